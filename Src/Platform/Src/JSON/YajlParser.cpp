#include "Platform/JSON/YajlParser.h"

#include "Platform/IO/Stream.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Utils/System.h"
#include "JSON/YajlAlloc.h"

#include <yajl_parse.h>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace zp {
namespace {

using Listener = YajlParser::IYajlListener;

// The callback context: the listener and the numbers-as-text choice of the object's life.
struct Context
{
    Listener* listener;
    bool numbersAsText;
};

Listener* L(void* context)
{
    return static_cast<Context*>(context)->listener;
}

int OnNullEntry(void* c)
{
    return L(c)->OnNull() ? 1 : 0;
}
int OnBooleanEntry(void* c, int v)
{
    return L(c)->OnBoolean(v != 0) ? 1 : 0;
}
int OnStringEntry(void* c, const unsigned char* s, size_t n)
{
    return L(c)->OnString(reinterpret_cast<const char*>(s), n) ? 1 : 0;
}
int OnStartMapEntry(void* c)
{
    return L(c)->OnStartMap() ? 1 : 0;
}
int OnMapKeyEntry(void* c, const unsigned char* s, size_t n)
{
    return L(c)->OnMapKey(reinterpret_cast<const char*>(s), n) ? 1 : 0;
}
int OnEndMapEntry(void* c)
{
    return L(c)->OnEndMap() ? 1 : 0;
}
int OnStartArrayEntry(void* c)
{
    return L(c)->OnStartArray() ? 1 : 0;
}
int OnEndArrayEntry(void* c)
{
    return L(c)->OnEndArray() ? 1 : 0;
}

// The C locale for number reading, whatever the process locale is.
locale_t CLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

// Reads an integer as yajl does: optional '-', decimal digits; overflow is a failure.
bool ReadInteger(const char* s, size_t n, int64& out)
{
    bool negative = n && *s == '-';
    size_t i = negative ? 1 : 0;
    if (i == n)
        return false;
    uint64 limit = negative ? uint64(1) << 63 : (uint64(1) << 63) - 1;
    uint64 v = 0;
    for (; i < n; ++i) {
        uint32 d = uint32(s[i] - '0');
        if (d > 9 || v > (limit - d) / 10)
            return false;
        v = v * 10 + d;
    }
    out = negative ? int64(0 - v) : int64(v);
    return true;
}

} // namespace

// yajl reads doubles with the C library's strtod, which follows the process locale (a host may
// have set a decimal comma and "1.5" would read as 1). Every number therefore arrives here as
// text and is read in the C locale, as integer when it has no fraction and no exponent.
int YajlParser::NumberEntry(void* context, const char* text, size_t length)
{
    Context* c = static_cast<Context*>(context);
    if (c->numbersAsText)
        return c->listener->OnNumber(text, length) ? 1 : 0;
    bool isInteger = true;
    for (size_t i = 0; i < length; ++i)
        if (text[i] == '.' || text[i] == 'e' || text[i] == 'E')
            isInteger = false;
    if (isInteger) {
        int64 v = 0;
        if (!ReadInteger(text, length, v))
            return 0; // beyond 64 bits
        return c->listener->OnInteger(v) ? 1 : 0;
    }
    // std::from_chars reads the C form whatever the locale, and fast; what it cannot give (a
    // value out of range: overflow, or an underflow strtod rounds) takes the strtod path below.
    double quick = 0;
    std::from_chars_result r = std::from_chars(text, text + length, quick);
    if (r.ec == std::errc() && r.ptr == text + length)
        return c->listener->OnDouble(quick) ? 1 : 0;
    char local[64];
    char* copy = length < sizeof(local) ? local : static_cast<char*>(CoreAlloc(length + 1));
    if (!copy)
        return 0;
    std::memcpy(copy, text, length);
    copy[length] = 0;
    errno = 0;
    double d = strtod_l(copy, nullptr, CLocale());
    bool overflow = std::isinf(d) && errno == ERANGE;
    if (copy != local)
        CoreFree(copy);
    if (overflow)
        return 0;
    return c->listener->OnDouble(d) ? 1 : 0;
}

struct YajlParserTables
{
    yajl_callbacks callbacks;
    Context context;
};

YajlParser::YajlParser(IYajlListener* pListener) : m_listener(pListener)
{
    ZP_ASSERT(pListener != nullptr, "zp::YajlParser::YajlParser");
}

YajlParser::~YajlParser()
{
    DestroyHandle();
    CoreFree(m_callbacks);
}

void YajlParser::DestroyHandle()
{
    if (m_handle)
        yajl_free(m_handle);
    m_handle = nullptr;
}

bool YajlParser::BeginCall(bool numbersAsText)
{
    if (!m_handle) {
        if (!m_listener)
            return false;
        if (!m_callbacks) {
            auto* t = static_cast<YajlParserTables*>(CoreAlloc(sizeof(YajlParserTables)));
            if (!t)
                return false;
            std::memset(t, 0, sizeof(*t));
            t->callbacks.yajl_null = OnNullEntry;
            t->callbacks.yajl_boolean = OnBooleanEntry;
            t->callbacks.yajl_number = &YajlParser::NumberEntry;
            t->callbacks.yajl_string = OnStringEntry;
            t->callbacks.yajl_start_map = OnStartMapEntry;
            t->callbacks.yajl_map_key = OnMapKeyEntry;
            t->callbacks.yajl_end_map = OnEndMapEntry;
            t->callbacks.yajl_start_array = OnStartArrayEntry;
            t->callbacks.yajl_end_array = OnEndArrayEntry;
            t->context.listener = m_listener;
            t->context.numbersAsText = numbersAsText;
            m_numbersAsText = numbersAsText;
            m_callbacks = t;
        }
        auto* t = static_cast<YajlParserTables*>(m_callbacks);
        m_handle = yajl_alloc(&t->callbacks, const_cast<yajl_alloc_funcs*>(YajlCoreAllocFuncs()),
                              &t->context);
        if (!m_handle)
            return false;
        if (!yajl_config(m_handle, yajl_allow_comments, m_allowComments ? 1 : 0)) {
            DestroyHandle();
            return false;
        }
    }
    m_consumed = 0;
    return true;
}

uint64 YajlParser::GetOffset() const
{
    return m_handle ? yajl_get_bytes_consumed(m_handle) + m_consumed : 0;
}

void YajlParser::BuildError(StringA* error, uint64 offset, const char* text, size_t length)
{
    if (!error)
        return;
    unsigned char* message = yajl_get_error(m_handle, 0, nullptr, 0);
    error->Set(message ? reinterpret_cast<const char*>(message) : "");
    if (message)
        yajl_free_error(m_handle, message);
    error->AppendFormat("#offset: %I64u\n#arround here: ", offset);
    if (!text)
        return;
    size_t c = yajl_get_bytes_consumed(m_handle);
    size_t start = c >= 50 ? c - 50 : 0;
    if (start >= length)
        return;
    size_t n = start + 100 > length ? length - start : 100;
    error->Append(text + start, int32(n));
}

bool YajlParser::Parse(const char* text, size_t length, bool final, StringA* error,
                       bool numbersAsText)
{
    if (!BeginCall(numbersAsText))
        return false;
    yajl_status st = yajl_status_ok;
    uint64 count = 0;
    if (text) {
        st = yajl_parse(m_handle, reinterpret_cast<const unsigned char*>(text), length);
        count = yajl_get_bytes_consumed(m_handle);
        if (st != yajl_status_ok) {
            BuildError(error, count, text, length);
            DestroyHandle();
            return false;
        }
    }
    if (final) {
        st = yajl_complete_parse(m_handle);
        if (st != yajl_status_ok) {
            BuildError(error, yajl_get_bytes_consumed(m_handle), nullptr, 0);
            DestroyHandle();
            return false;
        }
        DestroyHandle();
    }
    m_consumed += count;
    return true;
}

bool YajlParser::ParseStream(Stream& input, StringA* error, bool numbersAsText)
{
    if (!BeginCall(numbersAsText))
        return false;
    uint64 fed = 0;
    bool ok = true;
    auto feed = [&](const char* piece, uint64 n) {
        if (yajl_parse(m_handle, reinterpret_cast<const unsigned char*>(piece), size_t(n)) !=
            yajl_status_ok) {
            BuildError(error, fed + yajl_get_bytes_consumed(m_handle), piece, size_t(n));
            return false;
        }
        fed += n;
        m_consumed += yajl_get_bytes_consumed(m_handle);
        return true;
    };
    const void* window = nullptr;
    uint64 n = input.GetReadBuffer(&window, 0);
    if (n > 0) {
        do {
            ok = feed(static_cast<const char*>(window), n);
            n = ok ? input.GetReadBuffer(&window, 0) : 0;
        } while (n > 0);
    } else {
        char* buffer = static_cast<char*>(CoreAlloc(kStreamPiece));
        if (!buffer) {
            DestroyHandle();
            return false;
        }
        // A stream answering more than was asked is broken: that read counts as a failure.
        while (ok && (n = input.Read(buffer, kStreamPiece)) > 0) {
            if (n > kStreamPiece) {
                ok = false;
                if (error)
                    error->Set("stream read failure");
                break;
            }
            ok = feed(buffer, n);
        }
        CoreFree(buffer);
    }
    if (ok && yajl_complete_parse(m_handle) != yajl_status_ok) {
        BuildError(error, fed + yajl_get_bytes_consumed(m_handle), nullptr, 0);
        ok = false;
    }
    DestroyHandle();
    return ok;
}

} // namespace zp
