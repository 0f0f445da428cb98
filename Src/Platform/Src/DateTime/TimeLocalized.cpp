#include "Platform/DateTime/Time.h"

#include "OS/OsTime.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/LanguageCode.h"
#include "Platform/Utils/System.h"

#include <ctime>

namespace zp {
namespace {

constexpr int32 kLocalizedRoom = 128; // characters, terminator included

} // namespace

bool Time::FormatLocalized(StringW& out, int32 kind) const
{
    // The formats the core asks for. The long forms ("%#x", "%#c" of the runtime the core was
    // written against) are spelled out: full weekday and month names, day without leading zero.
    static const char* const kFormats[5] = {"%x", "%c", "%A, %B %-d, %Y", "%A, %B %-d, %Y %H:%M:%S",
                                            "%H:%M:%S"};
    struct tm broken;
    if (!ToTm(broken))
        return false;
    if (!out.SetMaxSize(kLocalizedRoom))
        return false;
    if (kind < 0 || kind > 4)
        return true;
    const char* locale = nullptr;
    System::GetDefaultLanguage().GetLocaleName(&locale);
    wchar16 text[kLocalizedRoom];
    os::FormatTm(broken, kFormats[kind], locale, text, kLocalizedRoom);
    out.Set(text);
    return true;
}

StringW Time::FormatLocalized(int32 kind) const
{
    StringW out;
    FormatLocalized(out, kind);
    return out;
}

} // namespace zp
