// FontRenderer: life cycle, loading the family and its faces, size entries and style choice.

#include "Platform/Graphics/FontEngineData.h"

#include "Platform/IO/File/Files.h"
#include "Platform/IO/FileStream.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <new>

namespace zp {

namespace {

const char* const KFunctionLoad = "zp::FontRenderer::LoadFont";
const char* const KFunctionFace = "zp::TFTData::LoadFont";

// FreeType's memory record: every block of the font engine comes from the core heap.
void* FtAlloc(FT_Memory, long size)
{
    return size > 0 ? CoreAlloc(static_cast<uint64>(size)) : nullptr;
}
void FtFree(FT_Memory, void* block)
{
    CoreFree(block);
}
void* FtRealloc(FT_Memory, long, long newSize, void* block)
{
    return CoreRealloc(block, newSize > 0 ? static_cast<uint64>(newSize) : 0);
}

// Stream callbacks of faces read on demand; the descriptor holds the open BinFile.
unsigned long FtStreamRead(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                           unsigned long count)
{
    BinFile* file = static_cast<BinFile*>(stream->descriptor.pointer);
    if (!file || !file->Seek(static_cast<int64>(offset), 0))
        return 0;
    if (count == 0)
        return 0;
    return static_cast<unsigned long>(file->Read(buffer, count));
}
void FtStreamClose(FT_Stream stream)
{
    delete static_cast<BinFile*>(stream->descriptor.pointer);
    stream->descriptor.pointer = nullptr;
}

template <class T> T* NewArray(int32 count)
{
    return static_cast<T*>(CoreCalloc(static_cast<uint64>(count), sizeof(T)));
}

} // namespace

// --- Size entries and handles ---

FontRenderer::TSizeEntry::~TSizeEntry()
{
    DropCaches();
}

void FontRenderer::TSizeEntry::DropCaches()
{
    for (uint8* page : advancePages)
        CoreFree(page);
    for (int16* page : extentPages)
        CoreFree(page);
    advancePages.clear();
    extentPages.clear();
    ready = false;
}

void FontRenderer::TParserHandle::Set(ICUBidiParser* parser, void (*release)(ICUBidiParser*))
{
    Reset();
    m_parser = parser;
    m_release = release;
}

void FontRenderer::TParserHandle::Reset()
{
    if (m_parser && m_release)
        m_release(m_parser);
    m_parser = nullptr;
    m_release = nullptr;
}

FontRenderer::TStateSaver::TStateSaver(FontRenderer* renderer) : m_renderer(renderer)
{
    if (m_renderer) {
        m_current = m_renderer->m_current;
        m_fallback = m_renderer->m_fallback;
    }
}

FontRenderer::TStateSaver::~TStateSaver()
{
    if (!m_renderer)
        return;
    m_renderer->m_current = m_current;
    m_renderer->m_fallback = m_fallback;
    FT_Face face = m_renderer->GetFace(m_current);
    if (face && m_current->size > 0 && face->size->metrics.y_ppem != m_current->size)
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(m_current->size));
}

// --- Life cycle ---

FontRenderer::FontRenderer()
{
    for (int32 style = 0; style < KStyleCount; ++style)
        m_suffixes[style] = GetStyleSuffix(style);
}

FontRenderer::~FontRenderer()
{
    Unload();
    DropParserCollection();
    for (auto it = m_sizes.begin(); it != m_sizes.end(); ++it)
        delete it->second;
    m_sizes.clear();
}

FT_Face FontRenderer::GetFace(const TSizeEntry* entry) const
{
    return entry && m_data ? m_data->GetFace(entry->style) : nullptr;
}

bool FontRenderer::CreateEngineData(bool withStroker)
{
    TFTData* data = new TFTData;
    if (!data)
        return false;
    m_data = data;
    data->faces = NewArray<FT_Face>(KStyleCount);
    data->shaping = NewArray<TShapingData*>(KStyleCount);
    if (!data->faces || !data->shaping) {
        Unload();
        return false;
    }
    data->memory.user = nullptr;
    data->memory.alloc = FtAlloc;
    data->memory.free = FtFree;
    data->memory.realloc = FtRealloc;
    if (FT_New_Library(&data->memory, &data->library) != 0) {
        data->library = nullptr;
        ZP_LOG(Log::Error, "<%s><%s> FT_New_Library failed", "Platform", KFunctionLoad);
        Unload();
        return false;
    }
    if (withStroker && FT_Stroker_New(data->library, &data->stroker) != 0) {
        data->stroker = nullptr;
        ZP_LOG(Log::Error, "<%s><%s> FT_Stroker_New failed", "Platform", KFunctionLoad);
        Unload();
        return false;
    }
    FT_Add_Default_Modules(data->library);
    return true;
}

void FontRenderer::Unload()
{
    m_current = nullptr;
    m_fallback = nullptr;
    TFTData* data = m_data;
    if (!data)
        return;
    m_data = nullptr;
    // HarfBuzz fonts read their faces: they go before the faces do.
    if (data->shaping) {
        for (int32 style = 0; style < KStyleCount; ++style) {
            if (TShapingData* shaping = data->shaping[style]) {
                if (shaping->font)
                    hb_font_destroy(shaping->font);
                delete shaping;
            }
        }
        CoreFree(data->shaping);
    }
    if (data->faces) {
        for (int32 style = 0; style < KStyleCount; ++style)
            if (data->faces[style])
                FT_Done_Face(data->faces[style]); // closes an on-demand stream's file
        CoreFree(data->faces);
    }
    if (data->stroker)
        FT_Stroker_Done(data->stroker);
    if (data->library)
        FT_Done_Library(data->library);
    if (data->buffers) {
        for (int32 style = 0; style < KStyleCount; ++style)
            CoreFree(data->buffers[style].data);
        CoreFree(data->buffers);
    }
    if (data->streams) {
        for (int32 style = 0; style < KStyleCount; ++style)
            delete static_cast<BinFile*>(data->streams[style].descriptor.pointer);
        CoreFree(data->streams);
    }
    delete data;
}

bool FontRenderer::LoadFont(Stream& cachedFontFile, const wchar16* fontFilePath, int32 reserved,
                            float fScale)
{
    (void)reserved;
    Unload();
    if (!TakeParserCollection()) {
        ZP_LOG(Log::Error, "<%s><%s> Bidi create failed", "Platform", KFunctionLoad);
        return false;
    }
    if (!(fScale > 0.f)) {
        ZP_ASSERT(fScale > 0.f, KFunctionLoad);
        return false;
    }
    if (!ReadCachedFontFile(cachedFontFile))
        return false;
    if (!CreateEngineData(true))
        return false;
    for (int32 style = 0; style < KStyleCount; ++style) {
        const StringW name = GetStyleFileName(fontFilePath ? fontFilePath : u"", style);
        if (Files::GetFileSize(name.GetPtr()) < 0)
            continue;
        if (!m_data->LoadFont(name.GetPtr(), style)) {
            char* narrow = Log::WideArg(name.GetPtr());
            ZP_LOG(Log::Error, "<%s><%s> FT data load failed: %s", "Platform", KFunctionLoad,
                   narrow ? narrow : "");
            CoreFree(narrow);
            Unload();
            return false;
        }
    }
    // Cached advances and extents are glyph-indexed: after a load they may belong to other
    // glyphs, so every entry is set up again for the faces just loaded.
    for (auto it = m_sizes.begin(); it != m_sizes.end(); ++it)
        it->second->DropCaches();
    m_current = nullptr;
    m_fallback = nullptr;
    m_loaded = 0;
    return true;
}

bool TFTData::LoadFont(const wchar16* path, int32 style)
{
    if (!faces || style < 0 || style >= FontRenderer::KStyleCount)
        return false;
    char* narrow = Log::WideArg(path);
    const char* name = narrow ? narrow : "";
    bool onDemand = false;
    {
        BinFile probe; // an existing, writable file is read on demand
        onDemand = probe.Open(path, FileUpdate);
        probe.Close();
    }
    bool ok = false;
    if (onDemand) {
        if (!streams)
            streams = NewArray<FT_StreamRec>(FontRenderer::KStyleCount);
        if (streams && streams[style].descriptor.pointer) {
            ok = true;
        } else if (streams) {
            BinFile* file = new BinFile;
            if (!file || !file->Open(path, FileRead)) {
                delete file;
                ZP_LOG(Log::Error, "<%s><%s> Font file %s does not exist !", "Platform",
                       KFunctionFace, name);
            } else {
                FT_StreamRec& rec = streams[style];
                rec = FT_StreamRec();
                rec.size = static_cast<unsigned long>(file->GetSize());
                rec.descriptor.pointer = file;
                rec.read = FtStreamRead;
                rec.close = FtStreamClose;
                FT_Open_Args args = {};
                args.flags = FT_OPEN_STREAM;
                args.stream = &rec;
                if (FT_Open_Face(library, &args, 0, &faces[style]) != 0) {
                    faces[style] = nullptr;
                    ZP_LOG(Log::Error, "<%s><%s> Font file %s corrupted !", "Platform",
                           KFunctionFace, name);
                    FtStreamClose(&rec); // FreeType may have closed it already
                } else {
                    ok = true;
                }
            }
        }
    } else {
        if (!buffers)
            buffers = NewArray<TFontBuffer>(FontRenderer::KStyleCount);
        if (buffers && buffers[style].data) {
            ok = true;
        } else if (buffers) {
            BinFile file;
            const int64 size = file.Open(path, FileRead) ? file.GetSize() : -1;
            uint8* data =
                size > 0 ? static_cast<uint8*>(CoreAlloc(static_cast<uint64>(size))) : nullptr;
            if (data && file.Read(data, static_cast<uint64>(size)) == static_cast<uint64>(size)) {
                buffers[style].data = data;
                buffers[style].size = static_cast<uint64>(size);
                if (FT_New_Memory_Face(library, data, static_cast<FT_Long>(size), 0,
                                       &faces[style]) != 0) {
                    faces[style] = nullptr;
                    ZP_LOG(Log::Error, "<%s><%s> Font file %s corrupted !", "Platform",
                           KFunctionFace, name);
                    CoreFree(buffers[style].data);
                    buffers[style] = TFontBuffer();
                } else {
                    ok = true;
                }
            } else {
                CoreFree(data);
            }
        }
    }
    CoreFree(narrow);
    return ok;
}

// --- Size entries ---

bool FontRenderer::GetGlyph(TSizeEntry*& slot, int32 pixelSize, int32 style)
{
    const uint16 key = static_cast<uint16>((pixelSize & 0xFF) | (style << 8));
    TSizeEntry* entry;
    auto it = m_sizes.find(key);
    if (it != m_sizes.end()) {
        entry = it->second;
    } else {
        entry = new TSizeEntry;
        if (!entry || m_sizes.insert(key, entry).first.is_null()) {
            m_sizes.clear_alloc_failed();
            delete entry;
            slot = nullptr;
            return false;
        }
    }
    slot = entry;
    const bool isNew = !entry->ready;
    if (isNew) {
        if (!m_data || !m_data->GetFace(style))
            return false;
        if (entry->size == 0) // an entry set up again after a load keeps its first size
            entry->size = pixelSize;
        entry->style = style;
    }
    FT_Face face = GetFace(entry);
    if (face && face->size->metrics.y_ppem != entry->size)
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(entry->size));
    if (isNew) {
        const FT_Size_Metrics& m = face->size->metrics;
        const FT_Long s = static_cast<FT_Long>(entry->size) * 64;
        const FT_Long r = FT_MulDiv(m.ascender, s, m.height);
        entry->ascent = static_cast<int32>((r + 32) >> 6);
        entry->descent = static_cast<int32>(((s - r + 32) >> 6) - 1);
        const FT_Long top = (FT_MulFix(face->bbox.yMax, m.y_scale) + 63) & -64;
        const FT_Long bottom = FT_MulFix(face->bbox.yMin, m.y_scale) & -64;
        entry->maxAscent = static_cast<int32>((FT_MulDiv(top, s, m.height) >> 6) + 1);
        entry->maxDescent = static_cast<int32>((FT_MulDiv(-bottom, s, m.height) >> 6) + 1);
        // Pages for every glyph index of the face, so no index reads past the table; a style
        // without covered code points gets none.
        const uint64 glyphs = m_glyphCount[style] > 0 && face->num_glyphs > 0
                                  ? static_cast<uint64>(face->num_glyphs)
                                  : 0;
        const uint64 pages = glyphs ? ((glyphs - 1) >> 9) + 1 : 0;
        if (!entry->advancePages.resize(pages)) {
            m_sizes.erase(key);
            delete entry;
            slot = nullptr;
            return false;
        }
        entry->ready = true;
    }
    return true;
}

bool FontRenderer::SelectFontForHeight(TSizeEntry*& slot, int32 pixelHeight, int32 style)
{
    const int32 loaded = GetLoadedStyle(style);
    FT_Face face = m_data ? m_data->GetFace(loaded) : nullptr;
    if (!face)
        return GetGlyph(slot, pixelHeight, style); // answers false without a face
    if (face->size->metrics.y_ppem != pixelHeight)
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight));
    const int32 size = static_cast<int32>(
        FT_MulDiv(pixelHeight, face->height, face->bbox.yMax - face->bbox.yMin) - 2);
    return GetGlyph(slot, size, style);
}

int32 FontRenderer::GetLoadedStyle(int32 style) const
{
    return m_data && m_data->GetFace(style) ? style : 0;
}

// --- Style resolution ---

FontRenderer::TSizeEntry* FontRenderer::ResolveStyle(uint16 ch, int32& slotOut)
{
    if (!m_current) {
        slotOut = FindCharSlot(ch, 0);
        return nullptr;
    }
    const int32 current = m_current->style;
    slotOut = FindCharSlot(ch, current);
    if (slotOut != -1)
        return m_current;
    const int32 size = m_current->size;
    for (int32 style = 0; style < KStyleCount; ++style) {
        if (style == current)
            continue;
        const int32 slot = FindCharSlot(ch, style);
        if (slot != -1) {
            slotOut = slot;
            GetGlyph(m_current, size, style);
            return m_current;
        }
    }
    slotOut = FindCharSlot(ch, 0);
    if (m_fallback && m_fallback->size == size && m_fallback->style == 0) {
        FT_Face face = GetFace(m_fallback);
        if (face && face->size->metrics.y_ppem != size)
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
        return m_fallback;
    }
    GetGlyph(m_fallback, size, 0);
    return m_fallback;
}

FontRenderer::TSizeEntry* FontRenderer::ResolveStringStyle(const wchar16* text, int32 count,
                                                           bool* mixed)
{
    if (mixed)
        *mixed = false;
    if (count <= 0 || !text)
        return m_current;
    int32 slot;
    TSizeEntry* first = ResolveStyle(text[0], slot);
    if (!mixed)
        return first;
    for (int32 i = 1; i < count; ++i) {
        if (ResolveStyle(text[i], slot) != first) {
            *mixed = true;
            break;
        }
    }
    return first;
}

int32 FontRenderer::GetMemoryUsage() const
{
    uint64 bytes = 0;
    for (int32 style = 0; style < KStyleCount; ++style)
        bytes += 6 * m_ranges[style].size();
    for (auto it = m_sizes.begin(); it != m_sizes.end(); ++it) {
        const TSizeEntry* e = it->second;
        bytes += 16 * (e->advancePages.size() + e->extentPages.size());
        for (const uint8* page : e->advancePages)
            bytes += page ? KPageSize : 0;
        for (const int16* page : e->extentPages)
            bytes += page ? KPageSize * 4 : 0;
    }
    return static_cast<int32>(bytes);
}

} // namespace zp
