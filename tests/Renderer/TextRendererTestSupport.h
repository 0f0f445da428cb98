#pragma once

// The fonts of the GPU text renderer's tests: a resources root in a temporary folder with
// "Data/Res/Renderer" holding the style files (DejaVu Sans from fonts-dejavu-core as style 0,
// its bold as style 1, Noto Sans Arabic from fonts-noto-core as style 5) and the cached font
// file built from them by the glyph renderer's own builder. The root is made the resources root.

#include "../Platform/Text/TextTestSupport.h"

#include "Platform/Utils/System.h"

#include <filesystem>

namespace rtest {

class FontRoot
{
public:
    // Builds the folder; false when a font or the cached file could not be made.
    bool Build()
    {
        const std::string folder = m_root.Path() + "/Data/Res/Renderer";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec)
            return false;
        m_folder = folder + "/";
        const std::vector<std::pair<int, const char*>> styles = {
            {0, zptest::KDejaVu}, {1, zptest::KDejaVuBold}, {5, zptest::KNotoArabic}};
        for (const auto& s : styles) {
            const zp::StringW name = zp::FontRenderer::GetStyleFileName(u"Font.sys", s.first);
            std::string narrow;
            for (const char16_t* p = name.GetPtr(); *p; ++p)
                narrow += static_cast<char>(*p);
            std::filesystem::copy_file(s.second, m_folder + narrow,
                                       std::filesystem::copy_options::overwrite_existing, ec);
            if (ec)
                return false;
        }
        zp::FontRenderer builder;
        const std::u16string wide = zptest::U16(m_folder);
        if (!zp::FontRenderer::BuildCachedFontFile(builder, wide.c_str()))
            return false;
        return zp::System::SetPaths(zptest::U16(m_root.Path() + "/").c_str(), false, nullptr,
                                    false);
    }
    const std::string& Folder() const { return m_folder; }

private:
    zptest::TempFolder m_root;
    std::string m_folder;
};

} // namespace rtest
