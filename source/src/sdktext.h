#pragma once

// Text between Qt and the SDK: UTF-16 code units copied unchanged both ways; file URLs as paths.

#include "tev/String.h"

#include <QString>
#include <QUrl>

namespace Tarvune {

inline tev::String toSdkString(const QString &text)
{
    return tev::String(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
}

inline QString fromSdkString(const tev::IString &text)
{
    return QString::fromUtf16(text.c_str(), text.Length());
}

// A local file URL gives its local file name, "qrc" gives ":" and the URL's path, anything else
// the URL's path.
inline QString urlToFilePath(const QUrl &url)
{
    if (url.isLocalFile())
        return url.toLocalFile();
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    return url.path();
}

} // namespace Tarvune
