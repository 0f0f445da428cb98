#include "Platform/IO/SystemLogger.h"

#include "OS/LocalTimeOS.h"
#include "Platform/Strings/DString.h"
#include "Platform/Strings/Printf.h"
#include "Platform/Utils/Platform.h"

#include <QtCore/QDebug>
#include <QtCore/QMessageLogger>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zp {

namespace {

const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};

constexpr int kRuleWidth = 78;

// A formatted text: on the stack when it fits, else on the C heap (formatting a log line must
// not move the memory counters it may be reporting).
class FormattedText
{
public:
    FormattedText(const char* format, va_list args)
    {
        va_list copy;
        va_copy(copy, args);
        const int32 n = VsnPrintfA(m_local, sizeof(m_local), format, copy);
        va_end(copy);
        if (n >= static_cast<int32>(sizeof(m_local))) {
            m_heap = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
            if (m_heap)
                VsnPrintfA(m_heap, static_cast<uint32>(n) + 1, format, args);
        } else if (n < 0) {
            m_local[0] = 0;
        }
    }
    ~FormattedText() { std::free(m_heap); }
    FormattedText(const FormattedText&) = delete;
    FormattedText& operator=(const FormattedText&) = delete;
    const char* Get() const { return m_heap ? m_heap : m_local; }

private:
    char m_local[2048];
    char* m_heap = nullptr;
};

const char* FileNamePart(const char* file)
{
    const char* slash = std::strrchr(file, '/');
    if (slash)
        return slash + 1;
    const char* backslash = std::strrchr(file, '\\');
    return backslash ? backslash + 1 : file;
}

void ToQt(int32 level, const char* text)
{
    QMessageLogger logger(nullptr, 0, "Log::SystemLog");
    switch (level) {
    case 0:
    case 1:
        logger.debug("%s", text);
        break;
    case 2:
        logger.info("%s", text);
        break;
    case 3:
        logger.warning("%s", text);
        break;
    case 4:
    case 5:
        logger.critical("%s", text);
        break;
    default:
        break;
    }
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

SystemLogger::~SystemLogger()
{
    delete m_hook;
    m_hook = nullptr;
}

void SystemLogger::SetHook(LogInterface* hook)
{
    ScopedLock lock(m_sync);
    // The logger owns its hooks: one that is replaced is deleted rather than lost.
    if (m_hook && m_hook != hook)
        delete m_hook;
    m_hook = hook;
    if (!hook)
        return;

    os::SystemTime now{};
    int64 offset = 0; // seconds, local minus UTC
    os::LocalTimeNow(now, &offset);
    const int64 hours = offset / 3600;
    const int64 minutes = (offset % 3600) / 60;
    char rule[kRuleWidth + 1];
    std::memset(rule, '#', kRuleWidth);
    rule[kRuleWidth] = 0;
    char banner[1024];
    std::snprintf(banner, sizeof(banner),
                  "\n\n%s\n"
                  "##################             Ostrelo log             ####################\n"
                  "################## Date %04d-%02d-%02d %02d:%02d:%02d.%03d UTC%c%02d:%02d "
                  "####################\n"
                  "##################      Version %02u.%02u.%02u.%02u.%s      "
                  "####################\n"
                  "%s\n",
                  rule, now.m_year, now.m_month, now.m_day, now.m_hour, now.m_minute, now.m_second,
                  now.m_milliseconds, hours > 0 ? '+' : '-',
                  static_cast<int>(hours < 0 ? -hours : hours),
                  static_cast<int>(minutes < 0 ? -minutes : minutes), Platform::GetVersionMajor(),
                  Platform::GetVersionMinor(), Platform::GetVersionBuild(),
                  Platform::GetVersionRevision(), Platform::GetRevision(), rule);
    hook->Print(Log::Info, banner, static_cast<uint32>(std::strlen(banner)));
    if (hook->UseConsole())
        ToQt(Log::Info, banner);
}

void SystemLogger::WriteSeparator()
{
    if (!m_hook)
        return;
    char rule[kRuleWidth + 1];
    std::memset(rule, '+', kRuleWidth);
    rule[kRuleWidth] = 0;
    m_hook->Print(Log::Info, rule, kRuleWidth);
    if (m_hook->UseConsole())
        ToQt(Log::Info, rule);
}

void SystemLogger::RemoveHook()
{
    ScopedLock lock(m_sync);
    if (!m_hook)
        return;
    WriteSeparator();
    delete m_hook;
    m_hook = nullptr;
}

bool SystemLogger::IsSilent(int32 level, const char* file, int32 line)
{
    return m_hook && m_hook->GetLevel(level, file, line) == 6;
}

void SystemLogger::WriteF(int32 level, const char* file, int32 line, const char* tag,
                          const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Write(level, file, line, tag, format, args);
    va_end(args);
}

void SystemLogger::Write(int32 level, const char* file, int32 line, const char* tag,
                         const char* format, va_list args)
{
    // The level test comes before the lock and the formatting.
    if (m_hook && level < m_hook->GetLevel(level, file, line))
        return;
    if (!format)
        return;
    ScopedLock lock(m_sync);
    FormattedText message(format, args);
    Distribute(level, file, line, tag, message.Get());
}

void SystemLogger::Distribute(int32 level, const char* file, int32 line, const char* tag,
                              const char* text)
{
    os::SystemTime now{};
    os::LocalTimeNow(now, nullptr);
    char prefix[96];
    std::snprintf(prefix, sizeof(prefix), "%c/%s %s %02d %02d:%02d:%02d.%03d ",
                  Log::LevelLetter(level), tag ? tag : "", kMonths[(now.m_month + 11) % 12],
                  now.m_day, now.m_hour, now.m_minute, now.m_second, now.m_milliseconds);
    char suffix[300] = "";
    if (file)
        std::snprintf(suffix, sizeof(suffix), " [ %s:%u ]", FileNamePart(file),
                      static_cast<unsigned>(line));
    const size_t prefixLen = std::strlen(prefix);
    const size_t suffixLen = std::strlen(suffix);

    const char* p = text;
    while (*p) {
        const char* end = std::strchr(p, '\n');
        if (!end)
            end = p + std::strlen(p);
        const char* first = p;
        const char* last = end;
        while (first < last && IsBlank(*first))
            ++first;
        while (last > first && IsBlank(last[-1]))
            --last;
        // Runs of '\n' give no empty lines; a line of blanks alone is kept as the empty text
        // with its suffix, as it was written.
        if (end > p) {
            const size_t bodyLen = static_cast<size_t>(last - first);
            const size_t total = prefixLen + bodyLen + suffixLen;
            char local[1024];
            char* line = total < sizeof(local) ? local : static_cast<char*>(std::malloc(total + 1));
            if (line) {
                std::memcpy(line, prefix, prefixLen);
                std::memcpy(line + prefixLen, first, bodyLen);
                std::memcpy(line + prefixLen + bodyLen, suffix, suffixLen);
                line[total] = 0;
                const bool prefixConsole = m_hook && m_hook->PrefixConsole();
                if (!m_hook || m_hook->UseConsole())
                    ToQt(level, prefixConsole ? line : line + prefixLen);
                if (m_hook)
                    m_hook->Print(level, line, static_cast<uint32>(total));
                if (line != local)
                    std::free(line);
            }
        }
        p = *end ? end + 1 : end;
    }
}

namespace Log {

void SystemLog(LogLevel level, const char* text, const char* file, int32 line)
{
    QMessageLogger logger(nullptr, 0, "Log::SystemLog");
    auto stream = [&](QDebug debug) {
        debug = debug.noquote().nospace();
        debug << (text ? text : "");
        if (file)
            debug << " [" << file << ":" << line << "]";
    };
    switch (level) {
    case Verbose:
    case Debug:
        stream(logger.debug());
        break;
    case Info:
        stream(logger.info());
        break;
    case Warning:
        stream(logger.warning());
        break;
    case Error:
    case Fatal:
        stream(logger.critical());
        break;
    default:
        break;
    }
}

void SystemLog(LogLevel level, const StringA& text, const char* file, int32 line)
{
    SystemLog(level, text.GetPtr(), file, line);
}

} // namespace Log
} // namespace zp
