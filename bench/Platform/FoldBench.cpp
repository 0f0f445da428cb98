// Search folding of UTF-16 text against Qt's Unicode case folding, in one run. Both produce a
// new folded text from the same source each iteration: ours copies into a work buffer and folds
// in place (with the digraph contraction), the peer builds a case-folded QString.

#include "Platform/Strings/StrOps.h"

#include <QString>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Street and place names of several scripts, repeated to 64 KiB of UTF-16.
std::u16string MakeText()
{
    const char16_t* const names[] = {
        u"Müller-Straße 12, ", u"Saint-Étienne ",   u"ŁÓDŹ Piotrkowska ", u"Αθήνα Οδός ",
        u"Москва Тверская ",   u"Mueller Strasse ", u"Rue de l'Église ",  u"Ørestad Boulevard ",
    };
    std::u16string text;
    while (text.size() < 32 * 1024) {
        for (const char16_t* n : names)
            text += n;
    }
    return text;
}

const std::u16string& Text()
{
    static const std::u16string text = MakeText();
    return text;
}

void Fold_ours(benchmark::State& state)
{
    const std::u16string& text = Text();
    std::vector<char16_t> work(text.size() + 1);
    for (auto _ : state) {
        std::copy(text.begin(), text.end(), work.begin());
        work[text.size()] = 0;
        zp::wcs_normalize(work.data(), false);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}

void Fold_qt(benchmark::State& state)
{
    const std::u16string& text = Text();
    const QString source = QString::fromUtf16(text.data(), int(text.size()));
    for (auto _ : state) {
        QString folded = source.toCaseFolded();
        benchmark::DoNotOptimize(folded.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}

} // namespace

BENCHMARK(Fold_ours)->Name("FoldUtf16/64KiB:ours");
BENCHMARK(Fold_qt)->Name("FoldUtf16/64KiB:QString::toCaseFolded");
