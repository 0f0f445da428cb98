#include "Engine/ApiImpl/HostFiles.h"

#include "Platform/IO/FileStream.h"
#include "Platform/IO/File/Files.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Utils/MD5.h"
#include "Platform/Utils/System.h"

#include <cstring>

namespace tevImpl {

namespace {

constexpr zp::uint32 kProbe = 0x5A5AA5A5;
constexpr zp::uint32 kLogField = 11;

bool ProbeFile(zp::BinFile& file)
{
    zp::uint8 out[4] = {static_cast<zp::uint8>(kProbe), static_cast<zp::uint8>(kProbe >> 8),
                        static_cast<zp::uint8>(kProbe >> 16), static_cast<zp::uint8>(kProbe >> 24)};
    zp::uint8 in[4] = {};
    return file.Write(out, 4) == 4 && file.Flush() && file.SeekStart() && file.Read(in, 4) == 4 &&
           std::memcmp(in, out, 4) == 0;
}

} // namespace

bool CheckWritableFolder(zp::StringW& lastTested, const zp::StringW& folder)
{
    if (lastTested.GetLength() == folder.GetLength() &&
        std::memcmp(lastTested.GetPtr(), folder.GetPtr(),
                    folder.GetLength() * sizeof(zp::wchar16)) == 0)
        return true;
    zp::StringW path(folder);
    zp::uint32 n = path.GetLength();
    if (n == 0 || path.GetPtr()[n - 1] != u'/')
        path.Append(u"/");
    if (!zp::Files::CreateFolder(path.GetPtr()))
        return false;
    path.Append(u"__tvtestRW__");
    bool writable = false;
    {
        zp::BinFile file;
        if (!file.Open(path.GetPtr(), zp::FileUpdateOrCreate))
            return false;
        writable = ProbeFile(file);
        file.Close();
    }
    zp::Files::DeleteFile(path.GetPtr());
    if (writable)
        lastTested = folder;
    return writable;
}

bool WriteLogAttachment(zp::TStreamContext& context, zp::Stream& log)
{
    zp::StreamWriter& writer = context.Writer();
    zp::int64 size = log.GetSize();
    if (size < 0)
        return false;
    if (static_cast<zp::uint64>(size) <= kLogAttachmentMax) {
        return writer.WriteTag(kLogField, zp::StreamWriter::KLength) &&
               writer.WriteVarUInt64(static_cast<zp::uint64>(size)) &&
               writer.CopyStream(log, static_cast<zp::uint64>(size));
    }
    if (!log.Seek(size - static_cast<zp::int64>(kLogAttachmentMax), zp::SeekFromStart))
        return false;
    // Skip the partial first line, then any further line feeds.
    zp::uint8 byte = 0;
    bool found = false;
    while (log.Read(&byte, 1) == 1) {
        if (byte == '\n') {
            found = true;
            break;
        }
    }
    if (!found)
        return true; // no line start in the last 10 MiB: the attachment is left out
    zp::int64 start = log.Tell();
    while (log.Read(&byte, 1) == 1) {
        if (byte != '\n') {
            start = log.Tell() - 1;
            break;
        }
        start = log.Tell();
    }
    zp::uint64 rest = static_cast<zp::uint64>(size - start);
    if (rest == 0)
        return true;
    zp::BinMem copy;
    if (!copy.SetSize(static_cast<zp::int64>(rest)) || !log.Seek(start, zp::SeekFromStart))
        return false;
    copy.SeekStart();
    zp::uint8 chunk[4096];
    zp::uint64 left = rest;
    while (left) {
        zp::uint64 n = left < sizeof chunk ? left : sizeof chunk;
        if (log.Read(chunk, n) != n || copy.Write(chunk, n) != n)
            return false;
        left -= n;
    }
    return writer.WriteTag(kLogField, zp::StreamWriter::KLength) && writer.WriteVarUInt64(rest) &&
           writer.CopyStream(copy, rest);
}

void GetSessionDigest(zp::StringA& out)
{
    out.Set("");
    const char* id = zp::System::GetUniqueId();
    zp::MD5 md5;
    md5.Update(id ? id : "", id ? static_cast<zp::uint32>(std::strlen(id)) : 0);
    md5.Final();
    char hex[33];
    md5.GetHexDigest(hex);
    out.Set(hex);
}

} // namespace tevImpl
