#include "DataProvider/NodeDataProvider.h"

#include "Platform/Utils/System.h"

#include <cstring>
#include <mutex>

namespace dp {

using zp::int32;
using zp::uint32;
using zp::uint64;
using zp::wchar16;
using Node = CNodeDataProvider::CNodeData;
using NodeTile = CNodeDataProvider::CNodeTile;

namespace {

struct TMappingSlot
{
    std::mutex m_lock;
    zp::weak_ptr<IPoiCategoryMapping> m_mapping;
};

TMappingSlot& MappingSlot()
{
    static TMappingSlot slot;
    return slot;
}

// A name being joined from up to three texts; bounded, never past its buffer.
struct TJoined
{
    static constexpr uint32 KMax = 3 * 1024 + 2;
    wchar16 m_text[KMax + 1] = {};
    uint32 m_length = 0;

    void Append(const wchar16* text, uint32 length)
    {
        for (uint32 i = 0; i < length && m_length < KMax; ++i)
            m_text[m_length++] = text[i];
    }
};

// The decimal form ("%u") of value.
uint32 Decimal(uint32 value, wchar16 out[11])
{
    wchar16 digits[10];
    uint32 n = 0;
    do {
        digits[n++] = wchar16(u'0' + value % 10);
        value /= 10;
    } while (value);
    for (uint32 i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    out[n] = 0;
    return n;
}

const wchar16 KEmpty[1] = {0};

} // namespace

zp::shared_ptr<IPoiCategoryMapping> GetPoiCategoryMapping()
{
    std::lock_guard<std::mutex> lock(MappingSlot().m_lock);
    return MappingSlot().m_mapping.Lock();
}

void SetPoiCategoryMapping(const zp::shared_ptr<IPoiCategoryMapping>& mapping)
{
    std::lock_guard<std::mutex> lock(MappingSlot().m_lock);
    MappingSlot().m_mapping = mapping;
}

// --- the node ---

Node::CNodeData(CNodeData&& other) noexcept
    : m_record(std::move(other.m_record)), m_owner(other.m_owner)
{
    std::memcpy(m_names, other.m_names, sizeof(m_names));
}

bool Node::NameReference(uint32 i, uint32& ref) const
{
    // Below 4,096 the name word holds no reference count. A position below the count holds a
    // reference even when it is 0: offset 0 is the string section's first text.
    ref = 0;
    if (m_record.flags < 0x1000 || i >= m_record.GetNameCount())
        return false;
    ref = uint32(m_record.GetNameId(i));
    return true;
}

const wchar16* Node::GetName(bool alternative, bool full)
{
    const uint32 slot = alternative ? (full ? 2 : 0) : (full ? 3 : 1);
    if (m_names[slot] && m_names[slot][0])
        return m_names[slot];
    IMapStrings* strings = m_owner->GetStrings();
    const uint32 count = full ? m_record.GetNameCount() : 1;
    TJoined joined;
    static const wchar16 KSeparators[3] = {0, u' ', u'\r'};
    for (uint32 i = 0; strings && i < count && i < 3 && m_record.flags >= 0x1000; ++i) {
        uint32 ref = 0;
        if (!NameReference(i, ref))
            continue;
        const wchar16* text = nullptr;
        wchar16 number[11];
        if (m_record.kind == 14 && !(ref & 1)) {
            Decimal(ref >> 1, number);
            text = number;
        } else {
            const uint32 offset = m_record.kind == 14 ? ref >> 1 : ref;
            text = strings->ReadString(offset, m_record.stringTile, alternative ? 2 : 0);
        }
        if (i > 0)
            joined.Append(&KSeparators[i], 1);
        joined.Append(text, maptile::TextLength(text));
    }
    if (joined.m_length == 0)
        return m_names[slot] ? m_names[slot] : KEmpty;
    const wchar16* copy = m_owner->GetArena().CopyText(joined.m_text, joined.m_length);
    if (!copy)
        return KEmpty;
    m_names[slot] = copy;
    return copy;
}

const wchar16* Node::GetTwoLanguageName(bool localFirst)
{
    const uint32 slot = localFirst ? 4 : 5;
    if (m_names[slot] && m_names[slot][0])
        return m_names[slot];
    uint32 ref = 0;
    IMapStrings* strings = m_owner->GetStrings();
    if (!NameReference(0, ref) || !strings)
        return KEmpty;
    zp::TLanguageCode qaa("qaa");
    qaa.NormalizeLanguage(0);
    const zp::TLanguageCode map = strings->GetMapLanguage();
    const zp::TLanguageCode languages[2] = {localFirst ? qaa : map, localFirst ? map : qaa};
    static const wchar16 KFormat[] = u"%s\b%s";
    const wchar16* text = strings->ReadString2Langs(ref, m_record.stringTile, languages, KFormat);
    const uint32 length = maptile::TextLength(text);
    if (length == 0)
        return KEmpty;
    const wchar16* copy = m_owner->GetArena().CopyText(text, length);
    if (!copy)
        return KEmpty;
    m_names[slot] = copy;
    return copy;
}

// --- the tile ---

NodeTile::CNodeTile(uint64 tileId, const zp::shared_ptr<IMapStrings>& strings)
    : ITile(tileId), m_nodes(m_arena.GetAllocator()), m_strings(strings)
{
}

NodeTile::~CNodeTile()
{
    m_poi11.clear();
    m_poi12.clear();
    m_typeIndex.clear();
    m_nodes.clear();
}

bool NodeTile::Reserve(uint32 count)
{
    return m_nodes.reserve(count);
}

DBReader::TDrawNode* NodeTile::GetNode(uint32)
{
    ZP_ASSERT(false, "dp::CNodeDataProvider::CNodeTile::GetNode");
    return nullptr;
}

DBReader::TDrawNode* NodeTile::GetStartNode()
{
    ZP_ASSERT(false, "dp::CNodeDataProvider::CNodeTile::GetStartNode");
    return nullptr;
}

DBReader::TDrawNode* NodeTile::NewNode()
{
    if (m_nodes.size() >= m_nodes.capacity() || !m_nodes.emplace_back(this))
        return nullptr;
    return &m_nodes.back().GetRecord();
}

void NodeTile::AddNode(DBReader::TDrawNode* node)
{
    if (!node || m_nodes.empty())
        return;
    const uint32 index = uint32(m_nodes.size() - 1);
    maptile::AppendIndex(m_typeIndex, int32(node->kind), index);
    if (node->kind != 11 && node->kind != 12)
        return;
    int64_t generic = node->A;
    if (zp::shared_ptr<IPoiCategoryMapping> mapping = GetPoiCategoryMapping())
        generic = mapping->MapCategory(node->A);
    maptile::AppendIndex(node->kind == 11 ? m_poi11 : m_poi12, int32(generic), index);
}

const NodeTile::TIndexes* NodeTile::FindType(int32 type) const
{
    auto it = m_typeIndex.find(type);
    return it != m_typeIndex.end() ? &it->second : nullptr;
}

const NodeTile::TIndexes* NodeTile::FindPoiCategory(int32 type, int32 genericCategory) const
{
    if (type != 11 && type != 12)
        return nullptr;
    const zp::map<int32, TIndexes>& index = type == 11 ? m_poi11 : m_poi12;
    auto it = index.find(genericCategory);
    return it != index.end() ? &it->second : nullptr;
}

// --- the provider ---

CDataProvider::TTilePtr CNodeDataProvider::CreateTile(uint64 tileId)
{
    return TTilePtr(zp::make_shared<CNodeTile>(tileId, GetMapStrings()));
}

void CNodeDataProvider::Process(const TTilePtr& tile, zp::BinMem& data)
{
    CNodeTile* nodeTile = static_cast<CNodeTile*>(tile.get());
    DBReader::TTileHeader header;
    const DBReader::TTileHeader* tileData =
        nodeTile && GetTileHeader(tile->GetTileId(), header) ? &header : nullptr;
    if (!tileData) {
        ZP_ASSERT(tileData != nullptr, "dp::CNodeDataProvider::Process");
        return;
    }
    LoadNodes(*nodeTile, header, data);
}

void CNodeDataProvider::LoadNodes(CNodeTile& tile, const DBReader::TTileHeader& header,
                                  zp::BinMem& data)
{
    zp::shared_ptr<DBReader::CDBReader> reader = DBReader::CDBReader::GetInstance();
    const DBReader::CMapBaseValues* values = reader ? reader->GetBaseValues() : nullptr;
    if (!values || !header.HasSection(3))
        return;
    const uint32 size = header.m_Sizes[3];
    if (uint64(data.GetSize()) < size) {
        tile.SetPartial();
        return;
    }
    DBReader::TReaderCustomization context;
    context.m_Context = 3;
    context.m_pAllocator = &tile;
    DBReader::CNodeSectionReader sectionReader(*values);
    if (!sectionReader.LoadTileNodes(header, data.GetData(), size, context, tile))
        tile.SetPartial();
}

} // namespace dp
