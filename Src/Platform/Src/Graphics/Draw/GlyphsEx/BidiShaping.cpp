// Marked segments, the bidi parsers over ICU's transform, the process-wide parser pool and the
// HarfBuzz shaping of a segment.
//
// A marked segment starts after the first U+0007. With an even number of U+0007 from that one on
// it ends before the last one and the text after it follows; with an odd number it runs to the
// end. Every U+0007 from the first on is removed.

#include "Platform/Graphics/FontEngineData.h"

#include <hb-ft.h>
#include <unicode/ubidi.h>
#include <unicode/ubiditransform.h>
#include <unicode/ushape.h>

#include <new>

namespace zp {

namespace {

constexpr wchar16 KMarker = 0x0007;

// The collection every loaded renderer holds; the weak reference is what AcquireBidiParser and
// ReleaseBidiParser reach it through. g_collectionLock guards the weak pointer object itself.
ThreadSync g_collectionLock;
weak_ptr<FontRenderer::TParserCollection> g_collection;

shared_ptr<FontRenderer::TParserCollection> LiveCollection()
{
    ScopedLock lock(g_collectionLock);
    return g_collection.Lock();
}

} // namespace

// --- Splitting ---

StringW FontRenderer::SplitMarkedSegment(const wchar16* text, int32& start, int32& end)
{
    StringW out;
    if (!text || !text[0])
        return out;
    start = -1;
    end = -1;
    int32 length = 0, first = -1, last = -1, markers = 0;
    for (; text[length]; ++length) {
        if (text[length] == KMarker) {
            if (first < 0)
                first = length;
            last = length;
            ++markers;
        }
    }
    if (first < 0 || first == length - 1)
        return out;
    const bool even = (markers & 1) == 0;
    int32 stop = even ? last - 1 : length - 1; // inclusive, in the text
    vector<wchar16> buffer;
    if (!buffer.reserve(static_cast<uint64>(length) + 1))
        return out;
    for (int32 i = 0; i < first; ++i)
        buffer.push_back(text[i]);
    int32 skipped = 0;
    for (int32 i = first + 1; i <= stop; ++i) {
        if (text[i] == KMarker)
            ++skipped;
        else
            buffer.push_back(text[i]);
    }
    if (even)
        for (int32 i = last + 1; i < length; ++i)
            buffer.push_back(text[i]);
    buffer.push_back(0);
    start = first;
    end = stop - skipped;
    out.Set(buffer.data());
    return out;
}

// --- Parsers ---

ICUBidiParser::ICUBidiParser()
{
    UErrorCode error = U_ZERO_ERROR;
    m_transform = ubiditransform_open(&error);
    if (U_FAILURE(error) && m_transform) {
        ubiditransform_close(m_transform);
        m_transform = nullptr;
    }
}

ICUBidiParser::~ICUBidiParser()
{
    if (m_transform)
        ubiditransform_close(m_transform);
}

bool ICUBidiParser::IsUIRightToLeft()
{
    return false;
}

int32 ICUBidiParser::Transform(const wchar16* text, int32 length, wchar16* out)
{
    (void)length;
    if (!text || !out)
        return 0;
    // The copy, with U+200F after the first ")" so that a closing bracket at a run's end stays
    // with the right-to-left text before it.
    vector<wchar16> copy;
    int32 n = 0;
    while (text[n])
        ++n;
    if (!copy.reserve(static_cast<uint64>(n) + 2))
        return out[0] = 0, 0;
    bool marked = false;
    for (int32 i = 0; i < n; ++i) {
        copy.push_back(text[i]);
        if (!marked && text[i] == u')') {
            copy.push_back(0x200F);
            marked = true;
        }
    }
    n = static_cast<int32>(copy.size());
    for (int32 i = 0; i <= n; ++i) // defined contents even when ICU writes nothing
        out[i] = 0;
    if (m_transform && n > 0) {
        UErrorCode error = U_ZERO_ERROR;
        ubiditransform_transform(m_transform, copy.data(), n, out, n,
                                 IsUIRightToLeft() ? UBIDI_DEFAULT_RTL : UBIDI_DEFAULT_LTR,
                                 UBIDI_LOGICAL, UBIDI_LTR, UBIDI_VISUAL, UBIDI_MIRRORING_ON,
                                 U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_VISUAL_LTR |
                                     U_SHAPE_LENGTH_FIXED_SPACES_NEAR,
                                 &error);
    }
    int32 kept = 0;
    for (int32 i = 0; i < n; ++i) {
        const wchar16 c = out[i];
        if (c < 0x20 || c == u'[' || c == u']' || c == u'^' || c == u'{' || c == u'}' || c == u'~')
            continue;
        out[kept++] = c;
    }
    out[kept] = 0;
    return kept;
}

int32 ICUBidiParser::Transform(const StringW& in, StringW& out)
{
    const uint32 n = in.GetLength();
    vector<wchar16> buffer;
    if (!buffer.resize(static_cast<uint64>(n) + 2)) {
        out.Set(u"");
        return 0;
    }
    const int32 written = Transform(in.GetPtr(), static_cast<int32>(n), buffer.data());
    out.Set(buffer.data(), static_cast<uint32>(written));
    return written;
}

// --- The pool ---

static_assert(sizeof(ICUBidiParser) <= 16, "parser blocks are 16 bytes");

bool FontRenderer::TParserCollection::Init()
{
    return m_pool.Init(0, 16, 16, true, true); // grows one block at a time, locked
}

FontRenderer::TParserCollection::~TParserCollection()
{
    for (ICUBidiParser* parser : m_built)
        parser->~ICUBidiParser();
    m_built.clear();
    m_pool.Clear();
}

void FontRenderer::TParserCollection::AcquireParser(TParserHandle& out)
{
    out.Reset();
    bool fresh = false;
    void* block = m_pool.Alloc(16, &fresh);
    if (!block)
        return;
    if (fresh) {
        ScopedLock lock(m_lock);
        if (!m_built.push_back(static_cast<ICUBidiParser*>(block))) {
            m_built.clear_alloc_failed();
            m_pool.Free(block);
            return;
        }
        new (block) ICUBidiParser;
    }
    out.Set(static_cast<ICUBidiParser*>(block), &FontRenderer::ReleaseBidiParser);
}

void FontRenderer::TParserCollection::ReleaseParser(ICUBidiParser* parser)
{
    m_pool.Free(parser);
}

uint32 FontRenderer::TParserCollection::GetParserCount()
{
    ScopedLock lock(m_lock);
    return static_cast<uint32>(m_built.size());
}

bool FontRenderer::TakeParserCollection()
{
    if (m_parsers)
        return true;
    ScopedLock lock(g_collectionLock);
    m_parsers = g_collection.Lock();
    if (m_parsers)
        return true;
    shared_ptr<TParserCollection> created = make_shared<TParserCollection>();
    if (!created || !created->Init())
        return false;
    m_parsers = created;
    g_collection = m_parsers;
    return true;
}

void FontRenderer::DropParserCollection()
{
    if (!m_parsers)
        return;
    m_parsers.reset();
    ScopedLock lock(g_collectionLock);
    if (g_collection.expired())
        g_collection.reset();
}

void FontRenderer::AcquireBidiParser(TParserHandle& out)
{
    out.Reset();
    if (shared_ptr<TParserCollection> live = LiveCollection())
        live->AcquireParser(out);
}

void FontRenderer::ReleaseBidiParser(ICUBidiParser* parser)
{
    if (!parser)
        return;
    if (shared_ptr<TParserCollection> live = LiveCollection())
        live->ReleaseParser(parser);
}

// --- Shaping ---

FontRenderer::TShapingData* FontRenderer::GetShapingData(int32 style)
{
    if (!m_data || !m_data->shaping || style < 0 || style >= KStyleCount)
        return nullptr;
    TShapingData*& data = m_data->shaping[style];
    if (!data)
        data = new TShapingData;
    return data;
}

bool FontRenderer::Shape(TShapingData& data, FontRenderer& renderer, FT_Face face,
                         const wchar16* segment, int32 length)
{
    if (!data.font) {
        if (!face)
            return false;
        data.font = hb_ft_font_create(face, nullptr);
        if (!data.font)
            return false;
    }
    if (!renderer.m_parsers || !segment || length <= 0)
        return false;
    {
        TParserHandle handle;
        renderer.m_parsers->AcquireParser(handle);
        if (!handle.Get())
            return false;
        const StringW logical(segment, static_cast<uint32>(length));
        if (handle.Get()->Transform(logical, data.visualText) == 0)
            return false;
    }
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(data.visualText.GetPtr()), -1, 0,
                        -1);
    hb_buffer_guess_segment_properties(buffer);
    // The text is in visual order already (left to right, letters in their presentation
    // forms): shaped right to left it would come out reversed, its words mirrored.
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_shape(data.font, buffer, nullptr, 0);
    unsigned int count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    bool ok = data.glyphInfos.resize(count) && data.glyphPositions.resize(count);
    if (ok) {
        for (unsigned int i = 0; i < count; ++i) {
            data.glyphInfos[i] = infos[i];
            data.glyphPositions[i] = positions[i];
        }
    } else {
        data.glyphInfos.clear_alloc_failed();
        data.glyphPositions.clear_alloc_failed();
        data.glyphInfos.clear();
        data.glyphPositions.clear();
    }
    hb_buffer_destroy(buffer);
    return ok;
}

} // namespace zp
