// The cached font file "Fonts2.chf": written by the font renderer's own builder from the style
// files already copied into the folder ("Font-2.sys", "Font-Bold2.sys"), so exactly one builder
// writes the format.

#include "ResGen.h"

#include "Platform/Graphics/FontRenderer.h"
#include "Platform/Strings/StringW.h"

#include <QString>

namespace resgen {

bool WriteCachedFontFile(const std::string& folder)
{
    const QString path = QString::fromStdString(folder);
    zp::StringW wide(reinterpret_cast<const char16_t*>(path.utf16()));
    zp::FontRenderer builder; // no engine data: the builder makes and drops its own
    return zp::FontRenderer::BuildCachedFontFile(builder, wide.GetPtr());
}

} // namespace resgen
