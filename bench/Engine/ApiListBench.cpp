// Lists of the public interface against their peers, in one run: a value list through the client
// wrapper List<int> against std::vector<int> (append, indexed read), and an object list of
// parameters against a QList of the same values (append, iterate, copy then change one element;
// both copies are O(1) until the change).

#include "BenchMain.h"

#include "Engine/ApiImpl/ParametersImpl.h"
#include "Engine/ApiImpl/SdkFactories.h"

#include "tev/IParameter.h"
#include "tev/List.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

tevImpl::CSdkFactories* g_sdk = nullptr;

bool SetUp()
{
    g_sdk = new tevImpl::CSdkFactories();
    tev::SetSdk(g_sdk);
    return true;
}

void TearDown()
{
    delete g_sdk; // runs the shut-down list: the default objects go
    tev::SetSdk(nullptr);
}

zp::bench::BenchHooks hooks(&SetUp, &TearDown);

constexpr int kValues = 10000;
constexpr int kParameters = 10000;

void ValueListAppendOurs(benchmark::State& state)
{
    for (auto _ : state) {
        tev::List<int> list;
        for (int i = 0; i < kValues; ++i)
            list.Append(i);
        benchmark::DoNotOptimize(list.begin());
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void ValueListAppendStd(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<int> list;
        for (int i = 0; i < kValues; ++i)
            list.push_back(i);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void ValueListReadOurs(benchmark::State& state)
{
    tev::List<int> list;
    for (int i = 0; i < kValues; ++i)
        list.Append(i);
    for (auto _ : state) {
        int64_t sum = 0;
        const int32_t n = list.Size();
        for (int32_t i = 0; i < n; ++i)
            sum += list[i];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void ValueListReadStd(benchmark::State& state)
{
    std::vector<int> list;
    for (int i = 0; i < kValues; ++i)
        list.push_back(i);
    for (auto _ : state) {
        int64_t sum = 0;
        const size_t n = list.size();
        for (size_t i = 0; i < n; ++i)
            sum += list[i];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

// The QList peer's element: the same key, name and value.
struct PeerParameter
{
    QString key;
    QString name;
    QVariant value;
};

std::vector<tev::Parameter> MakeParameters()
{
    std::vector<tev::Parameter> out;
    out.reserve(kParameters);
    for (int i = 0; i < kParameters; ++i) {
        const std::u16string key = u"key" + std::u16string(1, char16_t(u'a' + i % 26));
        out.emplace_back(new tevImpl::CParameter(key.c_str(), u"", int64_t(i)),
                         tev::Parameter::AdoptTag());
    }
    return out;
}

QList<PeerParameter> MakePeers()
{
    QList<PeerParameter> out;
    for (int i = 0; i < kParameters; ++i)
        out.append(
            {QStringLiteral("key") + QChar(u'a' + i % 26), QString(), QVariant(qlonglong(i))});
    return out;
}

void ObjectListAppendOurs(benchmark::State& state)
{
    const std::vector<tev::Parameter> values = MakeParameters();
    for (auto _ : state) {
        tev::List<tev::Parameter> list;
        for (const tev::Parameter& p : values)
            list.Append(p);
        benchmark::DoNotOptimize(list.begin());
    }
    state.SetItemsProcessed(state.iterations() * kParameters);
}

void ObjectListAppendQt(benchmark::State& state)
{
    const QList<PeerParameter> values = MakePeers();
    for (auto _ : state) {
        QList<PeerParameter> list;
        for (const PeerParameter& p : values)
            list.append(p);
        benchmark::DoNotOptimize(list.constBegin());
    }
    state.SetItemsProcessed(state.iterations() * kParameters);
}

tev::List<tev::Parameter> FilledList()
{
    tev::List<tev::Parameter> list;
    for (const tev::Parameter& p : MakeParameters())
        list.Append(p);
    return list;
}

void ObjectListIterateOurs(benchmark::State& state)
{
    const tev::List<tev::Parameter> list = FilledList();
    for (auto _ : state) {
        int64_t sum = 0;
        for (const tev::Parameter& p : list)
            sum += p->GetInt64();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kParameters);
}

void ObjectListIterateQt(benchmark::State& state)
{
    const QList<PeerParameter> list = MakePeers();
    for (auto _ : state) {
        int64_t sum = 0;
        for (const PeerParameter& p : list)
            sum += p.value.toLongLong();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kParameters);
}

void ObjectListCopyOurs(benchmark::State& state)
{
    const tev::List<tev::Parameter> list = FilledList();
    tevImpl::CParameter changed(u"changed", u"", int64_t(-1));
    for (auto _ : state) {
        tev::List<tev::Parameter> copy(list);
        if (tev::IList<tev::IParameter>* own = copy.Detach())
            if (tev::IParameter* first = own->At(0))
                first->Assign(changed);
        benchmark::DoNotOptimize(copy.begin());
    }
    state.SetItemsProcessed(state.iterations() * kParameters);
}

void ObjectListCopyQt(benchmark::State& state)
{
    const QList<PeerParameter> list = MakePeers();
    const PeerParameter changed{QStringLiteral("changed"), QString(), QVariant(qlonglong(-1))};
    for (auto _ : state) {
        QList<PeerParameter> copy(list);
        copy[0] = changed;
        benchmark::DoNotOptimize(copy.constBegin());
    }
    state.SetItemsProcessed(state.iterations() * kParameters);
}

// The copy alone: O(1) on both sides.
void ObjectListShareOurs(benchmark::State& state)
{
    const tev::List<tev::Parameter> list = FilledList();
    for (auto _ : state) {
        tev::List<tev::Parameter> copy(list);
        benchmark::DoNotOptimize(copy.GetImpl());
    }
}

void ObjectListShareQt(benchmark::State& state)
{
    const QList<PeerParameter> list = MakePeers();
    for (auto _ : state) {
        QList<PeerParameter> copy(list);
        benchmark::DoNotOptimize(copy.constBegin());
    }
}

BENCHMARK(ValueListAppendOurs)->Name("ValueListAppend:ours");
BENCHMARK(ValueListAppendStd)->Name("ValueListAppend:std");
BENCHMARK(ValueListReadOurs)->Name("ValueListRead:ours");
BENCHMARK(ValueListReadStd)->Name("ValueListRead:std");
BENCHMARK(ObjectListAppendOurs)->Name("ObjectListAppend:ours");
BENCHMARK(ObjectListAppendQt)->Name("ObjectListAppend:qt");
BENCHMARK(ObjectListIterateOurs)->Name("ObjectListIterate:ours");
BENCHMARK(ObjectListIterateQt)->Name("ObjectListIterate:qt");
BENCHMARK(ObjectListCopyOurs)->Name("ObjectListCopy:ours");
BENCHMARK(ObjectListCopyQt)->Name("ObjectListCopy:qt");
BENCHMARK(ObjectListShareOurs)->Name("ObjectListShare:ours");
BENCHMARK(ObjectListShareQt)->Name("ObjectListShare:qt");

} // namespace
