#include "Platform/JSON/YajlGen.h"

#include "Platform/IO/Stream.h"
#include "Platform/Utils/System.h"
#include "Platform/Utils/Variant.h"
#include "JSON/YajlAlloc.h"

#include <yajl_gen.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace zp {

YajlGen::YajlGen(yajl_gen_t* generator, int32 kind, const Writer& writer)
    : m_generator(generator), m_kind(kind), m_writer(writer)
{
}

YajlGen::~YajlGen()
{
    Close();
}

YajlGen::YajlGen(YajlGen&& other) noexcept
    : m_generator(other.m_generator), m_kind(other.m_kind), m_writer(std::move(other.m_writer))
{
    // A root's generator prints through the root's address: a moved root is re-pointed.
    if (m_kind == KRoot)
        yajl_gen_config(m_generator, yajl_gen_print_callback, &YajlGen::Print, this);
    other.m_generator = nullptr;
    other.m_kind = KEmpty;
}

YajlGen& YajlGen::operator=(YajlGen&& other) noexcept
{
    if (this == &other)
        return *this;
    Close();
    m_generator = other.m_generator;
    m_writer = std::move(other.m_writer);
    m_kind = other.m_kind;
    if (m_kind == KRoot)
        yajl_gen_config(m_generator, yajl_gen_print_callback, &YajlGen::Print, this);
    other.m_generator = nullptr;
    other.m_kind = KEmpty;
    return *this;
}

namespace {

// Set while WriteString sends a text holding UTF-16 surrogates encoded as 3-byte sequences
// (ED A0..BF xx): yajl passes them through, and the output would not be valid UTF-8. One
// generator belongs to one thread.
thread_local bool t_surrogatesInString = false;

bool IsSurrogateAt(const unsigned char* p, size_t left)
{
    return left >= 3 && p[0] == 0xED && (p[1] & 0xE0) == 0xA0;
}

uint32 SurrogateAt(const unsigned char* p)
{
    return 0xD000u | (uint32(p[1] & 0x3F) << 6) | uint32(p[2] & 0x3F);
}

bool HoldsSurrogates(const char* text, uint32 length)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (uint32 i = 0; i + 2 < length; ++i)
        if (IsSurrogateAt(p + i, length - i))
            return true;
    return false;
}

} // namespace

// yajl prints a string's bytes in runs between its own escapes (which are ASCII), so a
// 3-byte sequence always arrives whole in one piece.
void YajlGen::Print(void* context, const char* text, size_t length)
{
    Writer& writer = static_cast<YajlGen*>(context)->m_writer;
    if (!t_surrogatesInString) {
        writer(text, uint64(length));
        return;
    }
    // A pair (the CESU-8 form) becomes its 4-byte UTF-8; a lone surrogate the escape that JSON
    // has for it.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t start = 0;
    size_t i = 0;
    while (i < length) {
        if (!IsSurrogateAt(p + i, length - i)) {
            ++i;
            continue;
        }
        if (i > start)
            writer(text + start, uint64(i - start));
        uint32 unit = SurrogateAt(p + i);
        if (unit < 0xDC00 && IsSurrogateAt(p + i + 3, length - i - 3) &&
            SurrogateAt(p + i + 3) >= 0xDC00) {
            uint32 cp = 0x10000u + ((unit - 0xD800u) << 10) + (SurrogateAt(p + i + 3) - 0xDC00u);
            char utf8[4] = {char(0xF0 | (cp >> 18)), char(0x80 | ((cp >> 12) & 0x3F)),
                            char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
            writer(utf8, 4);
            i += 6;
        } else {
            static const char kHex[] = "0123456789abcdef";
            char escape[6] = {'\\',
                              'u',
                              kHex[unit >> 12],
                              kHex[(unit >> 8) & 15],
                              kHex[(unit >> 4) & 15],
                              kHex[unit & 15]};
            writer(escape, 6);
            i += 3;
        }
        start = i;
    }
    if (length > start)
        writer(text + start, uint64(length - start));
}

bool YajlGen::Create(Stream* output, bool beautify)
{
    Writer writer;
    if (output)
        writer = Writer([output](const void* data, uint64 n) { return output->Write(data, n); });
    return Create(writer, beautify);
}

bool YajlGen::Create(const Writer& writer, bool beautify)
{
    Close();
    yajl_gen g = yajl_gen_alloc(YajlCoreAllocFuncs());
    if (!g)
        return false;
    m_generator = g;
    m_kind = KRoot;
    bool ok = true;
    if (beautify) {
        ok = yajl_gen_config(g, yajl_gen_beautify, 1) != 0 &&
             yajl_gen_config(g, yajl_gen_indent_string, "  ") != 0;
    }
    ok = ok && yajl_gen_config(g, yajl_gen_validate_utf8, 1) != 0 &&
         yajl_gen_config(g, yajl_gen_print_callback, &YajlGen::Print, this) != 0;
    if (!ok) {
        Close();
        return false;
    }
    m_writer = writer;
    return true;
}

void YajlGen::Close()
{
    switch (m_kind) {
    case KRoot:
        yajl_gen_free(m_generator);
        break;
    case KObject:
        yajl_gen_map_close(m_generator);
        break;
    case KArray:
        yajl_gen_array_close(m_generator);
        break;
    default:
        break;
    }
    m_generator = nullptr;
    m_kind = KEmpty;
}

YajlGen YajlGen::OpenObject()
{
    if (m_generator && yajl_gen_map_open(m_generator) == yajl_gen_status_ok)
        return YajlGen(m_generator, KObject, m_writer);
    return YajlGen();
}

YajlGen YajlGen::OpenArray()
{
    if (m_generator && yajl_gen_array_open(m_generator) == yajl_gen_status_ok)
        return YajlGen(m_generator, KArray, m_writer);
    return YajlGen();
}

bool YajlGen::WriteString(const char* text, uint32 length)
{
    if (!m_generator || (!text && length))
        return false;
    const bool rewrite = text && HoldsSurrogates(text, length);
    t_surrogatesInString = rewrite;
    bool ok = yajl_gen_string(m_generator, reinterpret_cast<const unsigned char*>(text ? text : ""),
                              length) == yajl_gen_status_ok;
    t_surrogatesInString = false;
    return ok;
}

bool YajlGen::WriteInteger(int64 value)
{
    return m_generator && yajl_gen_integer(m_generator, value) == yajl_gen_status_ok;
}

bool YajlGen::WriteDouble(double value)
{
    // yajl formats doubles with the C library's printf, which follows the process locale (a
    // host may have set a decimal comma); the text is made here in the C locale instead.
    if (!m_generator || !std::isfinite(value))
        return false;
    char text[40];
    std::to_chars_result r =
        std::to_chars(text, text + sizeof(text) - 3, value, std::chars_format::general, 20);
    if (r.ec != std::errc())
        return false;
    size_t n = size_t(r.ptr - text);
    if (std::strspn(text, "0123456789-") >= n) {
        text[n++] = '.';
        text[n++] = '0';
    }
    return yajl_gen_number(m_generator, text, n) == yajl_gen_status_ok;
}

bool YajlGen::WriteBool(bool value)
{
    return m_generator && yajl_gen_bool(m_generator, value ? 1 : 0) == yajl_gen_status_ok;
}

bool YajlGen::WriteNull()
{
    return m_generator && yajl_gen_null(m_generator) == yajl_gen_status_ok;
}

namespace {

const char* const kWriteFunction = "zp::VariantToJson::Parse";

// Whether JSON can carry the value as it is (containers are checked member by member).
bool Representable(Variant& v)
{
    switch (v.GetKind()) {
    case Variant::KInteger:
    case Variant::KBoolean:
    case Variant::KText:
    case Variant::KNull:
    case Variant::KArray:
    case Variant::KMap:
        return true;
    case Variant::KDouble:
        return std::isfinite(*v.GetDouble());
    case Variant::KPointer:
        // JSON null reads back as a null pointer: that one is written as null.
        return *v.GetPointer() == nullptr;
    default:
        return false;
    }
}

bool WriteMembers(YajlGen& gen, Variant& map);

// Writes one representable value (the key, when any, is already written).
bool WriteValue(YajlGen& gen, Variant& v)
{
    bool ok = true;
    switch (v.GetKind()) {
    case Variant::KInteger:
        return gen.WriteInteger(*v.GetInteger());
    case Variant::KDouble:
        return gen.WriteDouble(*v.GetDouble());
    case Variant::KBoolean:
        return gen.WriteBool(*v.GetBoolean() != 0);
    case Variant::KText: {
        StringA* s = v.GetText();
        return gen.WriteString(s->GetPtr(), s->GetLength());
    }
    case Variant::KArray: {
        YajlGen array = gen.OpenArray();
        if (array.IsEmpty())
            return false;
        for (Variant& e : *v.GetArray()) {
            if (!Representable(e)) {
                ZP_ASSERT(false, kWriteFunction);
                ok = false;
                continue;
            }
            ok = WriteValue(array, e) && ok;
        }
        return ok;
    }
    case Variant::KMap: {
        YajlGen object = gen.OpenObject();
        if (object.IsEmpty())
            return false;
        return WriteMembers(object, v);
    }
    default:
        return gen.WriteNull();
    }
}

bool WriteMembers(YajlGen& gen, Variant& map)
{
    bool ok = true;
    for (auto& member : *map.GetMap()) {
        Variant& v = member.second;
        // Checked before the key goes out, so that a value left out takes its key with it.
        if (!Representable(v)) {
            ZP_ASSERT(false, kWriteFunction);
            ok = false;
            continue;
        }
        const StringA& key = member.first;
        if (!gen.WriteString(key.GetPtr(), key.GetLength()))
            return false;
        ok = WriteValue(gen, v) && ok;
    }
    return ok;
}

} // namespace

bool VariantToJson::Parse(const Variant& map, Stream* output, bool beautify)
{
    Variant& m = const_cast<Variant&>(map);
    if (!m.GetMap())
        return false;
    YajlGen root;
    if (!root.Create(output, beautify))
        return false;
    YajlGen object = root.OpenObject();
    if (object.IsEmpty())
        return false;
    bool ok = WriteMembers(object, m);
    object.Close();
    root.Close();
    return ok;
}

} // namespace zp
