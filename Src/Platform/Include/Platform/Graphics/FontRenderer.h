#pragma once

// FontRenderer: the glyph renderer over FreeType. One instance holds a font family of seven
// styles, described by the cached font file "Fonts2.chf" (the UTF-16 code points every style's
// font covers) and loaded from the style files named after a base path ("Font.sys" gives
// "Font-2.sys", "Font-Bold2.sys", ...). It keeps one size entry per (pixel size, style) with the
// font metrics and cached advances and extents, picks for every character a style that covers
// it, measures strings, shapes marked complex segments and draws into offscreen bitmaps.
//
// Threads: an instance is not locked; all its operations run on one thread at a time. Only the
// bidi parser collection (TParserCollection) is shared between threads, under its own lock.
//
// Units: pixel sizes are FreeType pixel heights (1 to 255); advances in pixels unless stated;
// pens and shaped advances in 26.6 fixed point.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Graphics/BidiParser.h"
#include "Platform/Graphics/Rect.h"
#include "Platform/Math/SlotPool.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Types.h"
#include "Platform/Utils/ThreadSync.h"

struct FT_FaceRec_;

namespace zp {

class Offscreen;
class Stream;
struct TFTData;

// Code points first to end - 1 covered by a style; base is the slot of first.
struct CharRange
{
    uint16 first = 0;
    uint16 end = 0;
    uint16 base = 0;
};

class FontRenderer : public zpAlloc
{
public:
    enum : int32 { KStyleCount = 7, KPageSize = 512 };

    struct TSizeEntry : public zpAlloc
    {
        int32 size = 0;       // pixel size
        int32 ascent = 0;     // pixels above the baseline
        int32 descent = 0;    // pixels below the baseline
        int32 maxAscent = 0;  // above the baseline, font bounding box
        int32 maxDescent = 0; // below the baseline, font bounding box
        int32 style = 0;      // 0 to 6
        // Caches indexed by FreeType glyph index (page = index / 512): advances in pixels and
        // (top, bottom) pairs; 0 means not computed yet. The tables hold enough pages for the
        // face's glyph count; pages are allocated on first use. An advance page is followed by
        // 512 bits that mark measured zero advances (combining marks).
        vector<uint8*> advancePages;
        vector<int16*> extentPages;
        // Set once the entry's metrics and tables belong to the loaded faces; a successful load
        // clears it (with the cached values) so the entry is set up again for the new family.
        bool ready = false;

        ~TSizeEntry();
        void DropCaches();
    };

    struct TShapingData; // FontEngineData.h

    class TParserCollection;

    // A parser from the pool and the function that gives it back, called on destruction.
    class TParserHandle
    {
    public:
        TParserHandle() = default;
        ~TParserHandle() { Reset(); }
        TParserHandle(const TParserHandle&) = delete;
        TParserHandle& operator=(const TParserHandle&) = delete;
        ICUBidiParser* Get() const { return m_parser; }
        void Set(ICUBidiParser* parser, void (*release)(ICUBidiParser*));
        void Reset();

    private:
        ICUBidiParser* m_parser = nullptr;
        void (*m_release)(ICUBidiParser*) = nullptr;
    };

    // Saves the current and fallback entries; puts both back on destruction and applies the
    // current entry's size to its face again. Does nothing for a null renderer.
    class TStateSaver
    {
    public:
        explicit TStateSaver(FontRenderer* renderer);
        ~TStateSaver();
        TStateSaver(const TStateSaver&) = delete;
        TStateSaver& operator=(const TStateSaver&) = delete;

    private:
        FontRenderer* m_renderer;
        TSizeEntry* m_current = nullptr;
        TSizeEntry* m_fallback = nullptr;
    };

    FontRenderer();
    virtual ~FontRenderer();
    FontRenderer(const FontRenderer&) = delete;
    FontRenderer& operator=(const FontRenderer&) = delete;

    // --- The family ---
    // Reads the cached font file from the stream's start, then loads the faces of the style files
    // named after fontFilePath that exist. reserved is not used; fScale must be above 0.
    bool LoadFont(Stream& cachedFontFile, const wchar16* fontFilePath, int32 reserved,
                  float fScale);
    // Drops the faces and the engine data; size entries and ranges stay.
    virtual void Unload();
    // Writes folder + "Fonts2.chf" (folder ends with a path separator) from the style files of
    // that folder. The file is written under a temporary name and renamed when complete.
    static bool BuildCachedFontFile(FontRenderer& renderer, const wchar16* folder);
    // The style file name formed from a base path: stem + "-" + suffix + "." + extension.
    static StringW GetStyleFileName(const wchar16* basePath, int32 style);
    static const char* GetStyleSuffix(int32 style);

    // The code point's slot in the style (0 to glyph count - 1), or -1 when not covered.
    int32 FindCharSlot(uint16 codePoint, int32 style) const
    {
        if (style < 0 || style >= KStyleCount)
            return -1;
        const vector<CharRange>& ranges = m_ranges[style];
        if (ranges.empty())
            return -1;
        const CharRange& r0 = ranges[0];
        if (codePoint >= r0.first && codePoint < r0.end)
            return r0.base + (codePoint - r0.first);
        return FindCharSlotSearch(codePoint, ranges);
    }
    const vector<CharRange>& GetRanges(int32 style) const { return m_ranges[style]; }
    int32 GetGlyphCount(int32 style) const { return m_glyphCount[style]; }

    // --- Sizes and styles ---
    bool GetGlyph(TSizeEntry*& slot, int32 pixelSize, int32 style);
    bool SelectFontForHeight(TSizeEntry*& slot, int32 pixelHeight, int32 style);
    int32 GetLoadedStyle(int32 style) const;
    // The entry to draw ch with (the current entry moves to the covering style); null without a
    // current entry.
    TSizeEntry* ResolveStyle(uint16 ch, int32& slotOut);
    TSizeEntry* ResolveStringStyle(const wchar16* text, int32 count, bool* mixed);
    TSizeEntry*& CurrentEntry() { return m_current; }
    TSizeEntry*& FallbackEntry() { return m_fallback; }
    // The face of an entry's style, or null when it is not loaded.
    FT_FaceRec_* GetFace(const TSizeEntry* entry) const;
    TFTData* GetEngineData() const { return m_data; }

    // --- Measuring ---
    int32 GetAdvance(TSizeEntry* entry, uint16 ch, int32 glyphIndex);
    int32 MeasureText(const wchar16* text, int32 maxChars, int32 maxWidth, int32* fitCount,
                      int32* advances, int32* top, int32* bottom);
    int32 GetMemoryUsage() const;

    // --- Bidi and shaping ---
    static StringW SplitMarkedSegment(const wchar16* text, int32& start, int32& end);
    static void AcquireBidiParser(TParserHandle& out);
    static void ReleaseBidiParser(ICUBidiParser* parser);
    TShapingData* GetShapingData(int32 style);
    static bool Shape(TShapingData& data, FontRenderer& renderer, FT_FaceRec_* face,
                      const wchar16* segment, int32 length);

    // --- Drawing ---
    bool DrawText(const wchar16* text, int32 x, int32 y, int32 reserved, float cosAngle,
                  float sinAngle, Offscreen& target, uint32 textColour, int32 haloWidth,
                  uint32 haloColour, const Rect& clip, bool replaceColour);
    static void BlendChar16(const uint8* coverage, Offscreen& target, const Rect& clip,
                            const Rect& glyphRect, const uint8 colour[4]);
    static void BlendChar24(const uint8* coverage, Offscreen& target, const Rect& clip,
                            const Rect& glyphRect, const uint8 colour[4]);
    static void BlendChar24Ex(const uint8* coverage, Offscreen& target, const Rect& clip,
                              const Rect& glyphRect, const uint8 colour[4]);
    // The halo offsets A and B (x, y) for a halo width and the text direction (cos, sin).
    static void GetHaloOffsets(int32 width, float cosAngle, float sinAngle, int32 a[2], int32 b[2]);
    // The four colour bytes of a 32-bit colour in a target's channel order (ColorType).
    static void GetColourBytes(uint32 colour, uint16 colorType, uint8 out[4]);

    // Non-spacing marks of the scripts the engine draws (Hebrew points, Arabic harakat, Thaana,
    // Thai vowel and tone marks).
    static bool IsNonSpacingMark(wchar16 c);

protected:
    static int32 FindCharSlotSearch(uint16 codePoint, const vector<CharRange>& ranges);
    bool ReadCachedFontFile(Stream& stream);
    bool CreateEngineData(bool withStroker);
    bool TakeParserCollection();
    void DropParserCollection();
    int32 GetExtents(TSizeEntry* entry, FT_FaceRec_* face, uint16 ch, int32 glyphIndex, int16& top,
                     int16& bottom);

    const char* m_suffixes[KStyleCount];
    vector<CharRange> m_ranges[KStyleCount];
    int32 m_glyphCount[KStyleCount] = {};
    map<uint16, TSizeEntry*> m_sizes;
    TSizeEntry* m_current = nullptr;
    TSizeEntry* m_fallback = nullptr;
    TFTData* m_data = nullptr;
    uint8 m_loaded = 0;
    shared_ptr<TParserCollection> m_parsers;
};

// The process-wide pool of bidi parsers: blocks of a SlotPool, each an ICUBidiParser once
// handed out; guarded by the pool's critical section. Shared by every loaded renderer and the
// label code (main and render threads).
class FontRenderer::TParserCollection : public zpAlloc
{
public:
    TParserCollection() = default;
    ~TParserCollection();
    bool Init();
    void AcquireParser(TParserHandle& out);
    void ReleaseParser(ICUBidiParser* parser);
    uint32 GetParserCount();

private:
    SlotPool m_pool;
    ThreadSync m_lock;              // guards m_built
    vector<ICUBidiParser*> m_built; // every block constructed as a parser
};

} // namespace zp
