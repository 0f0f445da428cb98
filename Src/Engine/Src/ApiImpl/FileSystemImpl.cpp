#include "Engine/ApiImpl/FileSystemImpl.h"

#include "tev/Result.h"

#include "Platform/IO/File/Files.h"
#include "Platform/IO/File/FolderData.h"
#include "Platform/IO/File/Path.h"

#include <string>

namespace tevImpl {

namespace {

// The code of a missing font renderer.
constexpr int32_t KNoFontRenderer = -2;

std::u16string Text(const tev::IString& text)
{
    return std::u16string(text.c_str(), size_t(text.Length()));
}

void SetText(tev::IString& out, const std::u16string& text)
{
    out.Set(text.c_str(), int32_t(text.size()));
}

// Fills out from listing: first a record per subfolder (filled the same way, depth first), then a
// record per file. False when a list cannot grow (out then holds what was appended before).
// The listing's cursors move.
bool Fill(tev::FileSystemFolder& out, zp::FolderData& cursor)
{
    cursor.ResetSubfolders();
    while (zp::FolderData* sub = cursor.GetSubfolder()) {
        tev::FileSystemFolder folder;
        folder.name = tev::String(sub->GetFolder().GetPtr());
        if (!Fill(folder, *sub) || out.folders.Append(folder) != tev::KNoError)
            return false;
        cursor.NextSubfolder();
    }
    for (cursor.Reset(); const char16_t* path = cursor.GetPath(); cursor.Next()) {
        tev::FileSystemFile file;
        file.name = tev::String(path);
        tev::ITime* modified = file.modified.Detach();
        if (!modified)
            return false;
        modified->SetUnixMilliseconds(cursor.GetTime()->ToUnixMilliseconds());
        file.size = cursor.GetValue();
        if (out.files.Append(file) != tev::KNoError)
            return false;
    }
    return true;
}

} // namespace

int32_t CFileSystem::GetFolderContent(const tev::IString& path, const tev::IString& fileFilter,
                                      const tev::IString& folderFilter, tev::FileSystemFolder& out,
                                      bool recursive) const
{
    zp::shared_ptr<zp::FolderData> listing = zp::MakeFolderData(path.c_str());
    if (!listing)
        return tev::KNoMemory;
    const bool listed = folderFilter.Length() > 0
                            ? listing->ListTree(fileFilter.c_str(), folderFilter.c_str(), recursive)
                            : listing->Open(fileFilter.c_str(), recursive);
    if (!listed)
        return tev::KIo;
    return Fill(out, *listing) ? tev::KNoError : tev::KNoMemory;
}

int32_t CFileSystem::GetLastPathElement(const tev::IString& path, tev::IString& out) const
{
    std::u16string text = Text(path);
    if (!text.empty() && text.back() == u'/')
        text.pop_back();
    const size_t slash = text.rfind(u'/');
    SetText(out, slash == std::u16string::npos ? std::u16string() : text.substr(slash + 1));
    return tev::KNoError;
}

int32_t CFileSystem::GetFileTitle(const tev::IString& path, tev::IString& out) const
{
    const zp::StringW title = zp::Path::GetFileTitle(path.c_str());
    out.Set(title.GetPtr(), -1);
    return tev::KNoError;
}

int32_t CFileSystem::GetExtension(const tev::IString& path, tev::IString& out) const
{
    const std::u16string text = Text(path);
    const size_t dot = text.rfind(u'.');
    SetText(out, dot == std::u16string::npos ? std::u16string() : text.substr(dot + 1));
    return tev::KNoError;
}

int32_t CFileSystem::GetParentFolder(const tev::IString& path, tev::IString& out) const
{
    std::u16string text = Text(path);
    if (!text.empty() && text.back() == u'/')
        text.pop_back();
    const size_t slash = text.rfind(u'/');
    if (slash != std::u16string::npos)
        SetText(out, text.substr(0, slash + 1));
    else if (text.size() > 1 && text[1] == u':')
        SetText(out, text);
    else
        SetText(out, u".");
    return tev::KNoError;
}

int32_t CFileSystem::CreateFolder(const tev::IString& path, bool forFile) const
{
    std::u16string text = Text(path);
    if (text.empty() || text.back() != u'/')
        text += u'/';
    const bool made = forFile ? zp::Files::CreateParentFolder(text.c_str())
                              : zp::Files::CreateFolder(text.c_str());
    return made ? tev::KNoError : tev::KInvalidInput;
}

int32_t CFileSystem::DeleteFile(const tev::IString& path) const
{
    if (zp::Files::DeleteFile(path.c_str()))
        return tev::KNoError;
    return zp::Files::GetFileSize(path.c_str()) == -1 ? tev::KNotFound : tev::KAccessDenied;
}

int32_t CRenderingUtils::DrawText(tev::IBitmap& target, const tev::IString&, int32_t, int32_t,
                                  int32_t, const uint32_t&, int32_t, int32_t, float) const
{
    const int32_t format = target.GetPixelFormat();
    if (format != 1 && format != 3 && format != 5)
        return tev::KNotSupported;
    return KNoFontRenderer;
}

int32_t CRenderingUtils::MeasureText(const tev::IString&, int32_t, int32_t out[2]) const
{
    return KNoFontRenderer;
}

} // namespace tevImpl
