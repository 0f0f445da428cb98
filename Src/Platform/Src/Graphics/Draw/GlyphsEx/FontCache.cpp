// The cached font file "Fonts2.chf": reading (the first half of LoadFont), the coverage lookup,
// the style file names and the builder that writes the file from the style fonts.
//
// Layout (little-endian): "CHFF", int16 version 5, then per style in style order a uint16 range
// count and that many (first, end) uint16 pairs, end exclusive. Ranges ascend and never touch.

#include "Platform/Graphics/FontEngineData.h"

#include "Platform/IO/File/Files.h"
#include "Platform/IO/FileStream.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <cstring>

namespace zp {

namespace {

const char* const KFunctionLoad = "zp::FontRenderer::LoadFont";
const char* const KSuffixes[FontRenderer::KStyleCount] = {
    "2", "Bold2", "Italic2", "Myanmar", "Ethiopia", "Arabic", "Cambodian"};
const int16 KVersion = 5;

void LogLoad(const char* message)
{
    ZP_LOG(Log::Error, "<%s><%s> %s", "Platform", KFunctionLoad, message);
}

} // namespace

const char* FontRenderer::GetStyleSuffix(int32 style)
{
    return style >= 0 && style < KStyleCount ? KSuffixes[style] : "";
}

StringW FontRenderer::GetStyleFileName(const wchar16* basePath, int32 style)
{
    // The last "." of the whole string, folders included, splits stem and extension.
    const StringW base(basePath);
    const int32 dot = base.ReverseFindChar(u'.');
    StringW name = dot >= 0 ? base.GetSubString(0, static_cast<uint32>(dot)) : base;
    const char* suffix = GetStyleSuffix(style);
    if (*suffix) {
        name.Append(u"-");
        name.Append(StringW(suffix).GetPtr());
    }
    name.Append(u".");
    if (dot >= 0)
        name.Append(base.GetPtr() + dot + 1);
    return name;
}

int32 FontRenderer::FindCharSlotSearch(uint16 c, const vector<CharRange>& ranges)
{
    // The first range whose end is not below c.
    uint64 lo = 0, hi = ranges.size();
    while (lo < hi) {
        const uint64 mid = (lo + hi) / 2;
        if (ranges[mid].end < c)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == ranges.size())
        return -1;
    const CharRange& r = ranges[lo];
    if (c < r.first || c == r.end)
        return -1;
    return r.base + (c - r.first);
}

bool FontRenderer::ReadCachedFontFile(Stream& stream)
{
    // A family read before belongs to other glyphs: nothing of it stays, even when this read
    // fails part way (the renderer is then unusable until a load succeeds).
    for (int32 style = 0; style < KStyleCount; ++style) {
        m_ranges[style].clear();
        m_glyphCount[style] = 0;
    }
    if (!stream.SeekStart())
        return false;
    char magic[4] = {};
    if (stream.Read(magic, 4) != 4 || std::memcmp(magic, "CHFF", 4) != 0) {
        LogLoad("Invalid cached font file");
        return false;
    }
    int16 version = 0;
    if (!stream.Read(version) || version != KVersion) {
        LogLoad("Invalid cached font file version");
        return false;
    }
    for (int32 style = 0; style < KStyleCount; ++style) {
        m_glyphCount[style] = 0;
        uint16 count = 0;
        if (!stream.Read(count)) {
            if (style == 0) {
                LogLoad("Unexpected style");
                return false;
            }
            continue; // the file ended: this and the later styles have no ranges
        }
        vector<CharRange>& ranges = m_ranges[style];
        if (!ranges.resize(count)) {
            ranges.clear_alloc_failed();
            LogLoad("Fail to allocate char ranges");
            return false;
        }
        int32 previousEnd = -1;
        for (uint16 i = 0; i < count; ++i) {
            CharRange& r = ranges[i];
            // Ranges ascend and never touch: an empty, reversed or overlapping range would wrap
            // the 16-bit slot arithmetic, so the file is refused.
            if (!stream.Read(r.first) || !stream.Read(r.end) || r.end <= r.first ||
                static_cast<int32>(r.first) <= previousEnd) {
                LogLoad("Fail to read range");
                ranges.resize(i); // keeps only what was read whole and valid
                return false;
            }
            previousEnd = r.end;
            r.base = static_cast<uint16>(m_glyphCount[style]);
            m_glyphCount[style] += static_cast<uint16>(r.end - r.first);
        }
    }
    return true;
}

namespace {

bool WriteStyleBlock(Stream& out, FT_Face face)
{
    // Runs of code points with a glyph; a run still open after U+FFFF is not written.
    vector<CharRange> ranges;
    int32 first = -1;
    for (uint32 c = 0; c <= 0xFFFF; ++c) {
        const bool covered = face && FT_Get_Char_Index(face, c) != 0;
        if (covered && first < 0) {
            first = static_cast<int32>(c);
        } else if (!covered && first >= 0) {
            CharRange r;
            r.first = static_cast<uint16>(first);
            r.end = static_cast<uint16>(c);
            if (!ranges.push_back(r))
                return false;
            first = -1;
        }
    }
    if (ranges.size() > 0xFFFF || !out.Write(static_cast<uint16>(ranges.size())))
        return false;
    for (const CharRange& r : ranges)
        if (!out.Write(r.first) || !out.Write(r.end))
            return false;
    return true;
}

} // namespace

bool FontRenderer::BuildCachedFontFile(FontRenderer& renderer, const wchar16* folder)
{
    if (!folder)
        return false;
    const bool created = renderer.m_data == nullptr;
    if (created && !renderer.CreateEngineData(false))
        return false;
    struct TDropCreated
    {
        FontRenderer& r;
        bool on;
        ~TDropCreated()
        {
            if (on)
                r.Unload();
        }
    } dropCreated{renderer, created};

    StringW cachePath(folder);
    cachePath.Append(u"Fonts2.chf");
    StringW base(folder);
    const uint32 n = base.GetLength();
    if (n == 0 || (base.GetPtr()[n - 1] != u'\\' && base.GetPtr()[n - 1] != u'/'))
        base.Append(u"\\");
    base.Append(u"Font.sys");
    base.ReplaceChars(u"\\", u'/');

    bool present[KStyleCount] = {};
    int32 lastPresent = -1;
    for (int32 style = 0; style < KStyleCount; ++style) {
        present[style] = Files::GetFileSize(GetStyleFileName(base.GetPtr(), style).GetPtr()) >= 0;
        if (present[style])
            lastPresent = style;
    }

    // Written under a temporary name so that a failure never leaves a partial "Fonts2.chf".
    StringW tempPath(cachePath);
    tempPath.Append(u".tmp");
    bool ok = true;
    {
        BinFile out;
        ok = out.Open(tempPath.GetPtr(), FileWrite) && out.Write("CHFF", 4) == 4 &&
             out.Write(static_cast<uint16>(KVersion));
        for (int32 style = 0; ok && style < KStyleCount; ++style) {
            if (!present[style]) {
                // A missing style below a present one keeps its place with an empty block, so
                // that the reader gives every later block to its own style.
                if (style < lastPresent)
                    ok = out.Write(static_cast<uint16>(0));
                continue;
            }
            if (created && !renderer.m_data->LoadFont(
                               GetStyleFileName(base.GetPtr(), style).GetPtr(), style)) {
                ok = false;
                break;
            }
            ok = WriteStyleBlock(out, renderer.m_data->GetFace(style));
        }
        out.Close();
    }
    if (ok)
        ok = Files::RenameFile(tempPath.GetPtr(), cachePath.GetPtr(), true);
    if (!ok)
        Files::DeleteFile(tempPath.GetPtr());
    return ok;
}

} // namespace zp
