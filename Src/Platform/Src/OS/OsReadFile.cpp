#include "OS/OsReadFile.h"

#include <QFile>
#include <QString>

namespace zp {
namespace os {

ReadFile::ReadFile() = default;
ReadFile::~ReadFile() = default;

bool ReadFile::Open(const wchar16* path)
{
    if (!path || !path[0])
        return false;
    QString name = QString::fromUtf16(path);
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    m_file.reset(new QFile(name));
    if (!m_file->open(QIODevice::ReadOnly)) {
        m_file.reset();
        return false;
    }
    return true;
}

int64 ReadFile::Read(void* buffer, int64 size)
{
    if (!m_file)
        return -1;
    return m_file->read(static_cast<char*>(buffer), size);
}

} // namespace os
} // namespace zp
