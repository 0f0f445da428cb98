// libFuzzer target for the foreign database tiles, the value expressions and overlay tile blobs.
// The first byte picks (low two bits):
//   0  a foreign database tile body, processed into a tile of a provider; every sub-tile
//      collects its objects, every record reads its attributes and computes its label from
//      rules, and every polyline must hold points.
//   1  a value expression (the rest as text) evaluated over two attributes.
//   2  an overlay tile blob of format 1 (a geo tile) processed into items; every item answers
//      its attributes, position, packed points and name, and the sub-tiles collect objects.
//   3  an overlay format-2 extra section read into tile data; its strings read back.
// The corpus (fuzz/corpus/foreign_tile, written by make_foreign_corpus.py) is also replayed by a
// normal test (ForeignCorpusTests).

#include "DataProvider/ForeignDatabaseProvider.h"
#include "DataProvider/OverlayDataProvider.h"

#include "Platform/Utils/Platform.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace zp;

namespace {

class NeverOutdated : public dp::CForeignDatabaseProvider
{
public:
    bool IsTileOutdated(const TTilePtr&) override { return false; }
};

void Tile(const uint8_t* data, size_t size)
{
    shared_ptr<NeverOutdated> provider = dp::MakeProvider<NeverOutdated>();
    if (!provider)
        return;
    dp::CDataProvider::TTilePtr tile = provider->CreateTile(0x80 | 1 << 4 | 3);
    if (!tile)
        return;
    BinMem body(data, size, false);
    provider->Process(tile, body);
    auto* foreign = dynamic_cast<dp::CForeignTile*>(tile.get());
    if (!foreign)
        std::abort();
    foreign->GetSymbolTile()->CollectObjects(nullptr, nullptr);
    foreign->GetPolylineTile()->CollectObjects(nullptr, nullptr);
    foreign->GetPolygonTile()->CollectObjects(nullptr, nullptr);
    dp::TSymbolLayerStyle style;
    dp::TLabelRule rule;
    rule.m_continue = 1;
    rule.m_withKey = 1;
    rule.m_keyName = "name";
    style.m_labelRules.push_back(rule);
    rule.m_continue = 0;
    rule.m_keyName = "";
    rule.m_literal = "x";
    style.m_labelRules.push_back(rule);
    auto symbols = foreign->GetSymbolTile();
    for (uint32 i = 0; i < symbols->GetObjectCount(); ++i) {
        shared_ptr<dp::CSymbolDataProvider::CSymbol> symbol = symbols->GetObject(i);
        symbol->GetPosition();
        provider->GetSymbolCustomization()->PrepareLabel(symbol.get(), nullptr, style);
        if (symbol->GetLabel().GetLength() == 0)
            std::abort(); // the literal rule always gives text
    }
    auto lines = foreign->GetPolylineTile();
    for (uint32 i = 0; i < lines->GetObjectCount(); ++i) {
        dp::CPolylineDataProvider::CPolyline* line = lines->GetObject(i);
        if (line->GetPointCount() == 0 || !line->GetPoints())
            std::abort(); // records without points take no slot, pieces hold two or more
    }
    auto polygons = foreign->GetPolygonTile();
    for (uint32 i = 0; i < polygons->GetObjectCount(); ++i) {
        auto* polygon = dynamic_cast<dp::CPolygonDataProvider::CPolygon*>(polygons->GetObject(i));
        if (!polygon || (polygon->GetIndexCount() > 0) != (polygon->GetIndices() != nullptr))
            std::abort();
    }
    StringA value;
    for (const auto& record : foreign->records) {
        if (record)
            record->FindValue(value, StringA("name"));
    }
}

class CurrentOverlay : public dp::COverlayDataProvider
{
public:
    bool IsTileOutdated(const TTilePtr&) override { return false; }
};

class MakeAll : public dp::COverlayDataProvider::IListener
{
public:
    using TItem = shared_ptr<dp::COverlayItemData>;
    shared_ptr<dp::ITileObject> Make(const TItem& item)
    {
        if (!item || item->GetPointCount() == 0)
            return shared_ptr<dp::ITileObject>();
        return make_shared<dp::ITileObject>();
    }
    void OnInfoChanged() override {}
    shared_ptr<dp::ITileObject> CreateSymbol(const TItem& item) override { return Make(item); }
    shared_ptr<dp::ITileObject> CreatePolyline(const TItem& item) override
    {
        if (item->GetGeometry() == 4 && item->GetPointCount() < 2)
            std::abort(); // outline pieces hold two or more points
        return Make(item);
    }
    shared_ptr<dp::ITileObject> CreatePolygon(const TItem& item) override { return Make(item); }
    bool PrepareSymbol(dp::CSymbolDataProvider::CSymbol*, const dp::TSymbolLayerStyle&) override
    {
        return true;
    }
    bool OnProviderQuery(void*, void*) override { return false; }
    bool IsProcessingEnabled() override { return true; }
};

void Overlay(const uint8_t* data, size_t size)
{
    shared_ptr<CurrentOverlay> provider = dp::MakeProvider<CurrentOverlay>();
    if (!provider)
        return;
    MakeAll listener;
    provider->SetListener(&listener);
    dp::CDataProvider::TTilePtr tile = provider->CreateTile(0x80 | 2 << 4 | 1);
    BinMem body(data, size, false);
    provider->Process(tile, body);
    auto* overlay = dynamic_cast<dp::COverlayTile*>(tile.get());
    if (!overlay)
        std::abort();
    zp::vector<dp::TLabelRule> rules;
    dp::TLabelRule rule;
    rule.m_withKey = 1;
    rule.m_keyName = "a";
    rules.push_back(rule);
    StringA text;
    for (const auto& item : overlay->items) {
        if (!item)
            continue;
        item->GetPosition();
        item->GetPackedPoints();
        for (uint32 i = 0; i < item->GetAttributeCount(); ++i)
            item->GetKey(i, text);
        item->ComputeNameFromRules(rules);
    }
    overlay->GetSymbolTile()->CollectObjects(nullptr, nullptr);
    overlay->GetPolylineTile()->CollectObjects(nullptr, nullptr);
    overlay->GetPolygonTile()->CollectObjects(nullptr, nullptr);
}

void ExtraSection(const uint8_t* data, size_t size)
{
    dp::COverlayTileData tileData;
    BinMem extra(data, size, false);
    tileData.ReadExtraSection(extra);
    StringA text;
    for (uint64 k : tileData.labelKeyIds)
        tileData.ReadTableString(k, text);
}

void Expression(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    StringA result;
    dp::CValueExpression::Evaluate(result, StringA(text.c_str()),
                                   dp::TValueLookup([](StringA& out, const StringA& key) {
                                       if (key.Compare("name") == 0)
                                           out = "Main";
                                       else if (key.Compare("ele") == 0)
                                           out = "1200.5";
                                       else
                                           return false;
                                       return true;
                                   }));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The replaying test starts the platform itself; the fuzzer starts it once.
    if (!Platform::GetInstance() && !Platform::Init(false))
        return 0;
    if (size < 1)
        return 0;
    const uint8_t kind = data[0] & 3;
    ++data;
    --size;
    switch (kind) {
    case 0:
        Tile(data, size);
        break;
    case 1:
        Expression(data, size);
        break;
    case 2:
        Overlay(data, size);
        break;
    default:
        ExtraSection(data, size);
        break;
    }
    return 0;
}
