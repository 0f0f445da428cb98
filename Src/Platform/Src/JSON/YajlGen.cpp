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

void YajlGen::Print(void* context, const char* text, size_t length)
{
    static_cast<YajlGen*>(context)->m_writer(text, uint64(length));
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
    return yajl_gen_string(m_generator, reinterpret_cast<const unsigned char*>(text ? text : ""),
                           length) == yajl_gen_status_ok;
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
