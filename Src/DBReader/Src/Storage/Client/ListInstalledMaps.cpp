// The installed region maps: finding, checking, flagging and deleting region files.

#include "DBReader/Storage/Client/ListInstalledMaps.h"

#include "Storage/Client/SafeDelete.h"

#include "Platform/IO/File/ContentFileHeader.h"
#include "Platform/IO/File/Files.h"
#include "Platform/IO/File/FolderData.h"
#include "Platform/IO/File/Path.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

namespace DBReader {

using namespace zp;

namespace {

constexpr uint32 kRegionContentKind = 3;
constexpr int32 kFlagUnsupported = 0x40000;
constexpr uint32 kDirectoryStart = 64;
constexpr uint32 kMinDirectoryLength = 21; // the zero byte, L itself and the rectangle

// A "%s" argument of a wide text, freed at the end of the scope.
class WideText
{
public:
    explicit WideText(const wchar16* text) : m_p(Log::WideArg(text)) {}
    ~WideText() { CoreFree(m_p); }
    const char* Get() const { return m_p ? m_p : ""; }

private:
    char* m_p;
};

} // namespace

CInstalledMapsList::~CInstalledMapsList()
{
    Clear();
}

void CInstalledMapsList::Clear()
{
    for (TInstalledRegion* r : m_Regions)
        delete r;
    m_Regions.clear();
    m_Unsupported.clear();
}

bool CInstalledMapsList::Reload(uint32 worldVersion)
{
    Clear();
    if (ReloadRegionList(worldVersion))
        return true;
    ZP_LOG(Log::Error, "<%s><%s> Error reloading local maps", "DBReader",
           "DBReader::CInstalledMapsList::Reload");
    return false;
}

bool CInstalledMapsList::ReloadRegionList(uint32 worldVersion)
{
    shared_ptr<FolderData> listing;
    if (!FolderData::ScanStandardFolders(listing, u"Data\\Maps\\", u"*.cmap", false, false) ||
        !listing)
        return false;
    if (!m_Regions.reserve(m_Regions.size() + listing->GetEntryCount()))
        return false;
    for (uint64 i = 0; i < listing->GetEntryCount(); ++i) {
        const wchar16* path = listing->GetPathAt(static_cast<int32>(i));
        TInstalledRegion* region = new TInstalledRegion;
        if (!region) {
            System::SetLastError(1, 0, __LINE__, __FILE__, nullptr);
            continue;
        }
        TLoadResult result = LoadRegionData(*region, path, worldVersion);
        if (result.m_Ok && m_Regions.push_back(region))
            continue;
        region->m_File.Close();
        StringW title = Path::GetFileTitle(path);
        WideText titleText(title.GetPtr());
        if (result.m_Ok) {
            // loaded but no room in the list: the file is fine, only this run skips it
        } else if (result.m_Version != 0) {
            ZP_LOG(Log::Error, "<%s><%s> Unsupported cmap version %s: world %u.%u VS cmap %u.%u",
                   "DBReader", "DBReader::CInstalledMapsList::ReloadRegionList", titleText.Get(),
                   worldVersion & 0xFFFF, worldVersion >> 16, result.m_Version & 0xFFFF,
                   result.m_Version >> 16);
        } else {
            ZP_LOG(Log::Error, "<%s><%s> Corrupted cmap %s. Delete it !", "DBReader",
                   "DBReader::CInstalledMapsList::ReloadRegionList", titleText.Get());
            DeleteRegularFile(path);
        }
        System::SetLastError(9, 0, __LINE__, __FILE__, nullptr);
        delete region;
    }
    return true;
}

bool CInstalledMapsList::RewriteHeader(TInstalledRegion& region, const void* header)
{
    // A read-only file keeps its header: the flag is only a hint, and the file is not ours to
    // make writable.
    StringW path = region.m_File.GetPath();
    region.m_File.Close();
    if (IsReadOnlyFile(path.GetPtr()))
        return false;
    BinFile f;
    if (!f.Open(path.GetPtr(), FileUpdate))
        return false;
    bool ok = static_cast<const ContentFileHeader*>(header)->Write(f);
    f.Close();
    return ok;
}

CInstalledMapsList::TLoadResult CInstalledMapsList::LoadRegionData(TInstalledRegion& region,
                                                                   const wchar16* path,
                                                                   uint32 worldVersion)
{
    const TLoadResult unusable = {false, 0};
    BinFile& f = region.m_File;
    if (!f.Open(path, FileRead))
        return unusable;
    ContentFileHeader header;
    if (!header.Read(f) || (header.m_Flags & ContentFileHeader::kFlagComplete) == 0 ||
        header.m_Kind != kRegionContentKind)
        return unusable;
    region.m_RegionId = static_cast<int32>(header.m_Id);
    uint8 zero = 1;
    uint32 length = 0;
    if (!f.Seek(kDirectoryStart, SeekFromStart) || !f.Read(zero) || zero != 0 || !f.Read(length))
        return unusable;
    if (length < kMinDirectoryLength || (length - kMinDirectoryLength) % 5 != 0)
        return unusable;
    uint64 offset = kDirectoryStart + static_cast<uint64>(length);
    for (uint32 n = (length - kMinDirectoryLength) / 5; n > 0; --n) {
        uint8 id = 0;
        uint32 size = 0;
        if (!f.Read(id) || !f.Read(size))
            return unusable;
        TRegionSection* s = id == 1   ? &region.m_ZoneIndex
                            : id == 2 ? &region.m_Countries
                            : id == 3 ? &region.m_UFHeaders
                            : id == 4 ? &region.m_MapHeader
                                      : nullptr;
        if (s) {
            s->m_Offset = static_cast<uint32>(offset);
            s->m_Size = size;
        }
        offset += size;
    }
    int32 minX = 0, maxY = 0, maxX = 0, minY = 0;
    if (!f.Read(minX) || !f.Read(maxY) || !f.Read(maxX) || !f.Read(minY))
        return unusable;
    region.m_MinX = minX < maxX ? minX : maxX;
    region.m_MaxX = minX < maxX ? maxX : minX;
    region.m_MinY = minY < maxY ? minY : maxY;
    region.m_MaxY = minY < maxY ? maxY : minY;
    int64 size = f.GetSize();
    if (size < 0 || size > INT32_MAX)
        return unusable;
    region.m_FileSize = static_cast<int32>(size);

    uint32 version = header.GetVersion();
    WideText pathText(path);
    if (version == worldVersion) {
        if (header.m_Flags & kFlagUnsupported) {
            header.m_Flags &= ~kFlagUnsupported;
            RewriteHeader(region, &header);
            if (!f.Open(path, FileRead))
                return unusable;
        }
        ZP_LOG(Log::Info, "<%s><%s> Region %s loaded", "DBReader",
               "DBReader::CInstalledMapsList::LoadRegionData", pathText.Get());
        return {true, 0};
    }
    if ((header.m_Flags & kFlagUnsupported) == 0) {
        header.m_Flags |= kFlagUnsupported;
        RewriteHeader(region, &header);
    }
    TUnsupportedMap m;
    m.m_Path.Set(path);
    m.m_Version = version;
    m_Unsupported.push_back(m);
    return {false, version};
}

bool CInstalledMapsList::DeleteRegion(int32 regionId)
{
    for (uint64 i = 0; i < m_Regions.size(); ++i) {
        TInstalledRegion* r = m_Regions[i];
        if (r->m_RegionId != regionId)
            continue;
        StringW path = r->m_File.GetPath();
        r->m_File.Close();
        DeleteRegularFile(path.GetPtr());
        WideText pathText(path.GetPtr());
        ZP_LOG(Log::Warning, "<%s><%s> Region %s deleted", "DBReader",
               "DBReader::CInstalledMapsList::DeleteRegion", pathText.Get());
        m_Regions.erase(m_Regions.begin() + static_cast<int64>(i));
        delete r;
        return true;
    }
    return false;
}

void CInstalledMapsList::DeleteAllRegions()
{
    ZP_LOG(Log::Info, "<%s><%s> Delete world map old version data", "DBReader",
           "DBReader::CInstalledMapsList::DeleteAllRegions");
    for (TInstalledRegion* r : m_Regions) {
        StringW path = r->m_File.GetPath();
        r->m_File.Close();
        DeleteRegularFile(path.GetPtr());
        WideText pathText(path.GetPtr());
        ZP_LOG(Log::Info, "<%s><%s> Region %s deleted", "DBReader",
               "DBReader::CInstalledMapsList::DeleteAllRegions", pathText.Get());
        delete r;
    }
    m_Regions.clear();
}

deque<TUnsupportedMap> CInstalledMapsList::GetUnsupportedVerMaps(bool deleteFiles)
{
    if (!deleteFiles)
        return m_Unsupported;
    for (const TUnsupportedMap& m : m_Unsupported)
        if (DeleteRegularFile(m.m_Path.GetPtr())) {
            WideText pathText(m.m_Path.GetPtr());
            ZP_LOG(Log::Info, "<%s><%s> Unsupported region %s deleted", "DBReader",
                   "DBReader::CInstalledMapsList::GetUnsupportedVerMaps", pathText.Get());
        }
    deque<TUnsupportedMap> out = std::move(m_Unsupported);
    m_Unsupported.clear();
    return out;
}

TInstalledRegion* CInstalledMapsList::GetRegion(uint32 index) const
{
    return index < m_Regions.size() ? m_Regions[index] : nullptr;
}

TInstalledRegion* CInstalledMapsList::FindRegionById(int32 regionId) const
{
    for (TInstalledRegion* r : m_Regions)
        if (r->m_RegionId == regionId)
            return r;
    return nullptr;
}

uint32 CInstalledMapsList::FindRegionByName(const wchar16* fileName) const
{
    if (!fileName)
        return 0;
    for (TInstalledRegion* r : m_Regions) {
        StringW name = Path::GetFileName(r->m_File.GetPath().GetPtr());
        if (name.Compare(fileName) == 0)
            return static_cast<uint32>(r->m_RegionId);
    }
    return 0;
}

bool CInstalledMapsList::ReadTileIndex(TInstalledRegion& region, vector<TZoneIndexEntry>& out) const
{
    BinFile& f = region.m_File;
    if (!f.Seek(region.m_ZoneIndex.m_Offset, SeekFromStart))
        return false;
    auto varint = [&f](uint32& v) {
        v = 0;
        for (uint32 shift = 0;; shift += 7) {
            uint8 b = 0;
            if (!f.Read(b))
                return false;
            if (shift < 32)
                v |= static_cast<uint32>(b & 0x7F) << shift;
            if ((b & 0x80) == 0)
                return true;
        }
    };
    uint32 n = 0;
    if (!varint(n))
        return false;
    // every pair takes at least two bytes of the section
    if (static_cast<uint64>(n) * 2 > region.m_ZoneIndex.m_Size)
        return false;
    out.clear();
    if (!out.resize(n))
        return false;
    for (uint32 i = 0; i < n; ++i)
        if (!varint(out[i].m_ZoneKey) || !varint(out[i].m_Offset))
            return false;
    int64 p = f.Tell();
    if (p < 0)
        return false;
    uint32 at = static_cast<uint32>(p);
    for (uint32 i = 0; i < n; ++i) {
        uint32 size = out[i].m_Offset;
        out[i].m_Offset = at;
        at += size;
    }
    return true;
}

int64 CInstalledMapsList::GetFilesSize() const
{
    int64 total = 0;
    for (TInstalledRegion* r : m_Regions)
        total += r->m_FileSize;
    return total;
}

} // namespace DBReader
