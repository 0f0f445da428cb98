// The cached font file "Fonts2.chf": "CHFF", the version 5, then per style the ranges of code
// points its font has a glyph for. This writer covers style 0 (the only style file shipped); the
// renderer's own builder takes its place once the font renderer lands.

#include "ResGen.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>

namespace resgen {

bool WriteCachedFontFile(const std::string& fontPath, const std::string& outPath)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(library);
        return false;
    }
    // A run of consecutive code points with a glyph is one range, ending (exclusive) at the
    // first code point without one; a run still open after U+FFFF is not written.
    std::vector<std::pair<uint16_t, uint16_t>> ranges;
    bool open = false;
    uint32_t first = 0;
    for (uint32_t c = 0; c <= 0xFFFF; ++c) {
        const bool has = FT_Get_Char_Index(face, c) != 0;
        if (has && !open) {
            open = true;
            first = c;
        } else if (!has && open) {
            open = false;
            ranges.emplace_back(uint16_t(first), uint16_t(c));
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    Bytes out = "CHFF";
    Fixed16(out, 5);
    Fixed16(out, uint16_t(ranges.size()));
    for (const auto& r : ranges) {
        Fixed16(out, r.first);
        Fixed16(out, r.second);
    }
    return WriteFile(outPath, out);
}

} // namespace resgen
