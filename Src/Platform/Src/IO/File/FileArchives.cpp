// gzip and tar archives made by the system's tools, run as child processes: one argument per
// path after "--" (no command interpreter, no option injection by a file name), no inherited
// descriptors, a bounded wait, and the tool's exit status decides the result.

#include "Platform/IO/File/Files.h"

#include "OS/OsSystem.h"
#include "Platform/IO/File/Path.h"
#include "Platform/Strings/StrOps.h"
#include "Platform/Utils/System.h"

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zp {

namespace {

constexpr int32 kRemoveAttempts = 1000;

std::string Local(const wchar16* s)
{
    return QFile::encodeName(QString::fromUtf16(s ? s : u"")).toStdString();
}

// Runs argv in folder (null: ours) with standard output to outFd (-1: ours); true when it ended
// within the time limit with status 0.
bool RunTool(const std::vector<std::string>& args, const char* folder, int outFd)
{
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    os::SpawnOptions options;
    options.workingFolder = folder;
    options.outputFd = outFd;
    const pid_t pid = os::Spawn(argv.data(), options);
    if (pid < 0)
        return false;
    int32 status = -1;
    const int32 ended = os::WaitChild(pid, Files::kToolTimeoutMs, &status);
    if (ended != 1) {
        os::KillChild(pid);
        return false;
    }
    return status == 0;
}

// The folder part of a path (up to and including its last '/'), empty when it has none.
std::string FolderOf(const wchar16* path)
{
    StringW p(path);
    if (p.ReverseFindChar(u'/') < 0)
        return std::string();
    Path::RemoveFileName(p);
    return Local(p.GetPtr());
}

// Runs a listing tool and collects its standard output.
bool CaptureTool(const std::vector<std::string>& args, std::string& out)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvune-list-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    int fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::unlink(buf.data());
    const bool ok = RunTool(args, nullptr, fd);
    out.clear();
    if (ok) {
        ::lseek(fd, 0, SEEK_SET);
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(fd, chunk, sizeof(chunk))) > 0)
            out.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

// A member name that would land outside the target folder.
bool Escapes(const std::string& name)
{
    if (name.empty())
        return false;
    if (name[0] == '/')
        return true;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The last C-quoted token of a listing line ("--quoting-style=c"): a link's target. Quoting
// keeps a " -> " inside a name from being taken for the separator; '/' and '.' are never
// escaped, so the quoted text can be checked as it is.
bool LastQuoted(const std::string& line, std::string& out)
{
    if (line.size() < 2 || line.back() != '"')
        return false;
    for (size_t i = line.size() - 1; i-- > 0;) {
        if (line[i] != '"')
            continue;
        size_t slashes = 0;
        while (slashes < i && line[i - 1 - slashes] == '\\')
            ++slashes;
        if (slashes % 2 == 0) {
            out = line.substr(i + 1, line.size() - i - 2);
            return true;
        }
    }
    return false;
}

} // namespace

bool Files::GzipFile(const wchar16* src, const wchar16* dst, bool best, bool removeSource)
{
    if (!src || !src[0] || !dst)
        return false;
    const std::string folder = FolderOf(src);
    // The tool runs in the file's folder and is given the bare name after "--".
    const std::string name = Local(Path::GetFileName(src).GetPtr());
    if (!RunTool({"gzip", "-n", "-f", best ? "-9" : "-5", "--", name},
                 folder.empty() ? nullptr : folder.c_str(), -1))
        return false;
    StringW compressed(src);
    compressed.Append(u".gz");
    if (removeSource) {
        // gzip removes the source itself; this only catches a copy that is left, a bounded
        // number of times.
        for (int32 i = 0; i < kRemoveAttempts && GetFileSize(src) != -1; ++i) {
            QFile::remove(QString::fromUtf16(src));
            if (GetFileSize(src) != -1)
                ::sched_yield();
        }
    }
    if (compressed.Compare(dst) == 0)
        return true;
    return RenameFile(compressed.GetPtr(), dst, true);
}

bool Files::GunzipFile(const wchar16* src, const wchar16* dst)
{
    if (!src || !src[0] || !dst)
        return false;
    StringW archive(src);
    if (WcsICmp(Path::FindExtension(src), u"gz") != 0) {
        // The tool only takes ".gz" names: x.zip becomes x.gz, a name without '.' gains ".gz".
        StringW renamed(src);
        Path::RemoveExtension(renamed);
        renamed.Append(u".gz");
        RenameFile(src, renamed.GetPtr(), true);
        archive = renamed;
    }
    const std::string folder = FolderOf(archive.GetPtr());
    const std::string name = Local(Path::GetFileName(archive.GetPtr()).GetPtr());
    if (!RunTool({"gzip", "-d", "-f", "--", name}, folder.empty() ? nullptr : folder.c_str(), -1))
        return false;
    StringW plain(archive);
    Path::RemoveExtension(plain);
    if (plain.Compare(dst) == 0)
        return true;
    return RenameFile(plain.GetPtr(), dst, true);
}

bool Files::TarCreate(const wchar16* folder, const wchar16* member, const wchar16* archive,
                      bool gzip, bool removeFiles)
{
    if (!folder || !member || !archive)
        return false;
    const std::string dir = Local(folder);
    std::string out = Local(archive);
    if (!out.empty() && out[0] != '/')
        out = dir + (dir.empty() || dir.back() == '/' ? "" : "/") + out;
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::vector<std::string> args{"tar", "-c"};
    if (gzip)
        args.push_back("-z");
    if (removeFiles)
        args.push_back("--remove-files");
    args.push_back("-f");
    args.push_back("-");
    args.push_back("--");
    args.push_back(Local(member));
    const bool ok = RunTool(args, dir.c_str(), fd);
    ::close(fd);
    return ok;
}

bool Files::TarExtract(const wchar16* archive, const wchar16* folder)
{
    if (!archive || !folder)
        return false;
    const std::string file = Local(archive);
    const std::string dir = Local(folder);
    // Every member is looked at before anything is written: absolute names, ".." elements and
    // links that point outside the folder refuse the whole archive.
    std::string names;
    if (!CaptureTool({"tar", "-t", "-f", file}, names))
        return false;
    size_t start = 0;
    while (start < names.size()) {
        size_t end = names.find('\n', start);
        if (end == std::string::npos)
            end = names.size();
        if (Escapes(names.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    std::string verbose;
    if (!CaptureTool({"tar", "-t", "-v", "--numeric-owner", "--quoting-style=c", "-f", file},
                     verbose))
        return false;
    start = 0;
    while (start < verbose.size()) {
        size_t end = verbose.find('\n', start);
        if (end == std::string::npos)
            end = verbose.size();
        const std::string line = verbose.substr(start, end - start);
        start = end + 1;
        if (line.empty() || (line[0] != 'l' && line[0] != 'h'))
            continue;
        std::string target;
        if (!LastQuoted(line, target) || Escapes(target))
            return false;
    }
    return RunTool({"tar", "-x", "--no-same-owner", "-f", file, "-C", dir}, nullptr, -1);
}

} // namespace zp
