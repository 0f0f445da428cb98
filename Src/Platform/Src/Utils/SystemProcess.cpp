// System::Execute and the process handles: child processes through our OS layer. The command
// line is split into arguments here (blanks separate, double quotes group, \" is a quote); no
// command interpreter ever sees it.

#include "Platform/Utils/System.h"

#include "OS/OsSystem.h"
#include "Platform/IO/File/Path.h"
#include "Platform/Strings/StringA.h"

#include <cerrno>
#include <string>
#include <vector>

namespace zp {

namespace {

std::vector<std::string> SplitCommandLine(const char* text)
{
    std::vector<std::string> args;
    std::string current;
    bool inQuotes = false;
    bool any = false;
    for (const char* p = text; p && *p; ++p) {
        const char c = *p;
        if (c == '\\' && p[1] == '"') {
            current += '"';
            any = true;
            ++p;
        } else if (c == '"') {
            inQuotes = !inQuotes;
            any = true;
        } else if (!inQuotes && (c == ' ' || c == '\t')) {
            if (any)
                args.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        args.push_back(current);
    return args;
}

} // namespace

ProcessHandle System::Execute(const wchar16* application, const wchar16* commandLine,
                              const wchar16* workingFolder, bool wait, bool highPriority)
{
    StringW folder;
    if (workingFolder)
        folder.Set(workingFolder);
    else if (application)
        folder = Path::WithoutFileName(application);
    std::vector<std::string> args;
    if (application)
        args.push_back(StringA(application).GetPtr());
    const std::vector<std::string> rest =
        SplitCommandLine(StringA(commandLine ? commandLine : u"").GetPtr());
    args.insert(args.end(), rest.begin(), rest.end());
    if (args.empty()) {
        System::SetLastError(7, EINVAL, __LINE__, __FILE__, nullptr);
        return 0;
    }
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const StringA dir(folder);
    os::SpawnOptions options;
    options.workingFolder = dir.GetLength() ? dir.GetPtr() : nullptr;
    options.newProcessGroup = false;
    options.highPriority = highPriority;
    const pid_t pid = os::Spawn(argv.data(), options);
    if (pid < 0) {
        System::SetLastError(7, errno, __LINE__, __FILE__, nullptr);
        return 0;
    }
    if (wait) {
        os::WaitChild(pid, -1, nullptr);
        return -1;
    }
    return pid;
}

void System::TerminateProcess(ProcessHandle process)
{
    if (process > 0)
        os::KillChild(static_cast<pid_t>(process));
}

void System::CloseProcessHandle(ProcessHandle process)
{
    // Reaps a child that has ended; a running one is left to run.
    if (process > 0)
        os::WaitChild(static_cast<pid_t>(process), 0, nullptr);
}

} // namespace zp
