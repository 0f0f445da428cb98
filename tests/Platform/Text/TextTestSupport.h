#pragma once

// Shared helpers of the text tests: the platform fixture, a temporary font family folder built
// at test time from the Debian font packages (DejaVu from fonts-dejavu-core, Noto from
// fonts-noto-core), cached font files written byte by byte, UTF-16 literals, and the fixture
// of a renderer over such a family.

#include "PlatformFixture.h"

#include "Platform/Graphics/FontEngineData.h"
#include "Platform/Graphics/FontRenderer.h"
#include "Platform/Graphics/Offscreen.h"
#include "Platform/IO/FileStream.h"
#include "Platform/IO/MemStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zptest {

inline const char* KDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* KDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline const char* KNotoMyanmar = "/usr/share/fonts/truetype/noto/NotoSansMyanmar-Regular.ttf";
inline const char* KNotoEthiopic = "/usr/share/fonts/truetype/noto/NotoSansEthiopic-Regular.ttf";
inline const char* KNotoArabic = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";
inline const char* KNotoKhmer = "/usr/share/fonts/truetype/noto/NotoSansKhmer-Regular.ttf";

inline std::u16string U16(const std::string& utf8)
{
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        uint32_t cp;
        int n;
        if (c < 0x80)
            cp = c, n = 1;
        else if (c < 0xE0)
            cp = c & 0x1F, n = 2;
        else if (c < 0xF0)
            cp = c & 0x0F, n = 3;
        else
            cp = c & 0x07, n = 4;
        for (int k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// A folder under the system's temporary folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tevtextXXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }
    // The folder with a trailing separator, as the builder expects it.
    std::u16string Folder() const { return U16(m_path + "/"); }

private:
    std::string m_path;
};

// Copies the fonts into the folder under their style file names (base "Font.sys").
inline void PlaceStyles(const TempFolder& folder,
                        const std::vector<std::pair<int, const char*>>& styles)
{
    for (const auto& s : styles) {
        const zp::StringW name = zp::FontRenderer::GetStyleFileName(u"Font.sys", s.first);
        std::string narrow;
        for (const char16_t* p = name.GetPtr(); *p; ++p)
            narrow += static_cast<char>(*p);
        std::filesystem::copy_file(s.second, folder.Path() + "/" + narrow,
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

inline std::vector<zp::uint8> ReadFileBytes(const std::string& path)
{
    std::vector<zp::uint8> bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        int c;
        while ((c = fgetc(f)) != EOF)
            bytes.push_back(static_cast<zp::uint8>(c));
        fclose(f);
    }
    return bytes;
}

// Loads the family of the folder the way the engine's callers do: "Fonts2.chf" as a stream and
// "Font.sys" of the same folder as the base path, scale 1.0.
inline bool LoadFamily(zp::FontRenderer& renderer, const TempFolder& folder)
{
    zp::BinFile file;
    const std::u16string chf = folder.Folder() + u"Fonts2.chf";
    if (!file.Open(chf.c_str(), zp::FileRead))
        return false;
    const std::u16string base = folder.Folder() + u"Font.sys";
    return renderer.LoadFont(file, base.c_str(), 0, 1.0f);
}

// A cached font file written byte by byte: magic, version and per style a list of ranges.
struct ChfBytes
{
    std::vector<zp::uint8> bytes;
    ChfBytes(const char* magic = "CHFF", int version = 5)
    {
        bytes.assign(magic, magic + 4);
        U16Value(static_cast<zp::uint16>(version));
    }
    void U16Value(zp::uint16 v)
    {
        bytes.push_back(static_cast<zp::uint8>(v));
        bytes.push_back(static_cast<zp::uint8>(v >> 8));
    }
    ChfBytes& Style(const std::vector<std::pair<zp::uint16, zp::uint16>>& ranges)
    {
        U16Value(static_cast<zp::uint16>(ranges.size()));
        for (const auto& r : ranges) {
            U16Value(r.first);
            U16Value(r.second);
        }
        return *this;
    }
};

class TextTest : public PlatformTest
{
};

// A renderer over a family that the test builds from fonts of its choice (BuildFamily, called
// from SetUp), and a FreeType library of the test's own that opens the same fonts for reference
// values (OwnFace).
class FamilyTest : public TextTest
{
protected:
    // Places the fonts under their style numbers, builds the cached font file and loads the
    // family into a new renderer.
    void BuildFamily(const std::vector<std::pair<int, const char*>>& styles)
    {
        m_owner.reset(new zp::FontRenderer);
        PlaceStyles(m_folder, styles);
        ASSERT_TRUE(zp::FontRenderer::BuildCachedFontFile(*m_owner, m_folder.Folder().c_str()));
        ASSERT_TRUE(LoadFamily(*m_owner, m_folder));
        ASSERT_EQ(FT_Init_FreeType(&m_library), 0);
    }
    void TearDown() override
    {
        for (FT_Face f : m_faces)
            FT_Done_Face(f);
        if (m_library)
            FT_Done_FreeType(m_library);
        m_owner.reset();
        TextTest::TearDown();
    }
    // The font at path opened by the test's own library at a pixel size; closed in TearDown.
    FT_Face OwnFace(const char* path, zp::int32 size)
    {
        FT_Face face = nullptr;
        EXPECT_EQ(FT_New_Face(m_library, path, 0, &face), 0);
        FT_Set_Pixel_Sizes(face, 0, size);
        m_faces.push_back(face);
        return face;
    }

    TempFolder m_folder;
    // Destroyed in TearDown, while the platform (its memory manager) still runs.
    std::unique_ptr<zp::FontRenderer> m_owner;
    FT_Library m_library = nullptr;
    std::vector<FT_Face> m_faces;
};

} // namespace zptest
