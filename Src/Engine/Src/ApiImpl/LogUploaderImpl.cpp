#include "Engine/ApiImpl/LogUploaderImpl.h"

#include "Engine/ApiImpl/StringImpl.h"
#include "Engine/ApiImpl/TimeImpl.h"
#include "Engine/Sdk/Sdk.h"

#include "Platform/IO/File/Path.h"
#include "Platform/IO/FileStream.h"
#include "Platform/JSON/YajlGen.h"
#include "Platform/Strings/StringA.h"

#include "tev/Result.h"

namespace tevImpl {

namespace {

constexpr const char* kOwner = "SensorLogUpload";

bool WriteMember(zp::YajlGen& object, const char* key, const zp::StringW& value)
{
    zp::StringA utf8;
    utf8.Set(value.GetPtr());
    const char* text = utf8.GetPtr() ? utf8.GetPtr() : "";
    return object.WriteString(key, zp::uint32(std::char_traits<char>::length(key))) &&
           object.WriteString(text, zp::uint32(std::char_traits<char>::length(text)));
}

// The folder (through the last '/') and the file name of a path that names a readable file;
// false for anything else (a folder).
bool SplitFile(const zp::StringW& path, zp::StringW& folder, zp::StringW& name)
{
    zp::BinFile file;
    if (path.GetLength() == 0 || !file.Open(path.GetPtr(), zp::FileRead))
        return false;
    file.Close();
    const zp::wchar16* text = path.GetPtr();
    int32_t slash = -1;
    for (int32_t i = 0; text[i]; ++i)
        if (text[i] == u'/')
            slash = i;
    folder.Set(text, zp::uint32(slash + 1));
    name.Set(text + slash + 1);
    return true;
}

} // namespace

CLogUploader::CLogUploader(const tev::Listener<tev::ILogUploaderListener>& listener,
                           TEngineFactory factory)
    : m_listener(listener), m_factory(std::move(factory))
{
}

bool CLogUploader::Init(bool flag)
{
    if (m_factory)
        m_engine = m_factory(kOwner, this);
    return m_engine || flag;
}

bool CLogUploader::WriteDetails(zp::BinMem& out, const tev::IString& name, const tev::IString& mail,
                                const tev::IString& details)
{
    zp::StringW lower(mail.c_str());
    lower.MakeLower();
    bool ok = false;
    {
        zp::YajlGen root;
        if (!root.Create(&out, false))
            return false;
        zp::YajlGen object = root.OpenObject();
        ok = !object.IsEmpty() && WriteMember(object, "name", zp::StringW(name.c_str())) &&
             WriteMember(object, "mail", lower) &&
             WriteMember(object, "details", zp::StringW(details.c_str()));
    }
    // A 32-bit zero terminates the text.
    return ok && out.Write(zp::uint32(0));
}

int32_t CLogUploader::Upload(const tev::IString& path, const tev::IString& name,
                             const tev::IString& mail, const tev::IString& details,
                             const tev::IList<tev::String>* files)
{
    if (!mail.c_str() || !*mail.c_str())
        return tev::KRequired;
    if (!m_engine && !Init(false))
        return tev::KInternalAbort;
    if (!m_engine)
        return tev::KInternalAbort;
    zp::BinMem record;
    if (!WriteDetails(record, name, mail, details))
        return tev::KNoMemory;
    const char* text = reinterpret_cast<const char*>(record.GetData());
    acq::CFileDataAcquisition::TFiles pairs;
    if (files) {
        for (int32_t i = 0; i < files->Size(); ++i) {
            const tev::String* file = files->At(i);
            const zp::StringW filePath(file ? file->c_str() : u"");
            pairs.emplace_back(filePath, zp::Path::GetFileName(filePath.GetPtr()));
        }
    }
    const zp::StringW target(path.c_str());
    zp::StringW folder, mask;
    if (!SplitFile(target, folder, mask)) {
        folder = target;
        mask.Set(u"*");
    }
    return m_engine->AddTask(folder, text, mask, files ? &pairs : nullptr, 1);
}

void CLogUploader::Cancel(const tev::IString& path)
{
    if (!m_engine)
        return;
    const zp::StringW target(path.c_str());
    zp::StringW folder, mask;
    if (!SplitFile(target, folder, mask)) {
        folder = target;
        mask.Set(u"*");
    }
    m_engine->CancelTask(folder, mask);
}

void CLogUploader::Release()
{
    if (SDK::IsStarted())
        delete this;
}

void CLogUploader::OnProgress(const zp::StringW& folder, const zp::StringW& mask, zp::int32 percent,
                              zp::int32 status, zp::int64 startTicks)
{
    zp::StringW path(folder);
    if (!(mask.GetLength() == 1 && mask.GetPtr()[0] == u'*'))
        zp::Path::Append(path, mask.GetPtr());
    CString text;
    text.Set(path.GetPtr(), -1);
    const CTime started{zp::Time(startTicks)};
    if (auto listener = m_listener.Resolve())
        listener->OnProgress(text, percent, status, started);
}

} // namespace tevImpl
