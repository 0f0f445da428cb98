#pragma once

// YajlGen: a handle on one JSON generator. The root handle (Create) owns the generator and sends
// every piece of text to its writer as soon as it is produced; OpenObject/OpenArray give child
// handles that close their container when closed or destroyed. All handles of a root write at the
// generator's current position; the root must stay at one address while it is open (the
// generator's print function points at it). A child must be closed before the next write to the
// enclosing level. One thread.
//
// VariantToJson::Parse writes a whole Variant map as one JSON object.

#include "Platform/STL/stl_function.h"
#include "Platform/Types.h"

struct yajl_gen_t;

namespace zp {

class Stream;
class Variant;

class YajlGen
{
public:
    using Writer = function<uint64, const void*, uint64>;

    enum Kind : int32 { KEmpty = 0, KRoot = 1, KObject = 2, KArray = 3 };

    YajlGen() = default;
    YajlGen(yajl_gen_t* generator, int32 kind, const Writer& writer);
    ~YajlGen();
    YajlGen(const YajlGen&) = delete;
    YajlGen& operator=(const YajlGen&) = delete;
    YajlGen(YajlGen&& other) noexcept;
    // Closes what this handle held, then takes the other's generator, writer and kind.
    YajlGen& operator=(YajlGen&& other) noexcept;

    bool Create(Stream* output, bool beautify);
    bool Create(const Writer& writer, bool beautify);
    // Root: frees the generator; object/array: closes the container. The writer is kept.
    void Close();

    YajlGen OpenObject();
    YajlGen OpenArray();
    // Inside an object: the key when one is due, else the value. Text must be valid UTF-8, or
    // hold UTF-16 surrogates as 3-byte sequences (what a lone "\udc00" reads as): a pair of them
    // is written as its 4-byte UTF-8, a lone one as a "\u" escape, so the output stays UTF-8.
    bool WriteString(const char* text, uint32 length);
    bool WriteInteger(int64 value);
    // Non-finite values are refused. Written in the C locale with up to 20 significant digits,
    // ".0" added when the text would read as an integer.
    bool WriteDouble(double value);
    bool WriteBool(bool value);
    bool WriteNull();

    int32 GetKind() const { return m_kind; }
    bool IsEmpty() const { return m_kind == KEmpty; }

private:
    static void Print(void* context, const char* text, size_t length);

    yajl_gen_t* m_generator = nullptr;
    int32 m_kind = KEmpty;
    Writer m_writer;
};

class VariantToJson
{
public:
    // Writes the map as one JSON object (members in the map's key order). Members that JSON
    // cannot carry (a non-finite double, a pointer, a tuple, bytes, a shared object ...) are left
    // out with their key and reported; the call then answers false, the rest is still written.
    static bool Parse(const Variant& map, Stream* output, bool beautify);
};

} // namespace zp
