#pragma once

// JSON to protobuf-wire through a schema. The schema is a JSON document of a fixed vocabulary:
//
//   {"p_schema": {"<member>": {"p_id": <field number>, "p_type": "<type>",
//                              "p_struct": {<members of a struct member>}}, ...},
//    "COMMENT": "..."}
//
// Types: "default", "struct", "array", "int", "uint", "float", "double", "string", "blob",
// "array_int", "array_uint", "array_float", "array_double", "array_string", optionally after a
// prefix '>' (custom conversion through the caller's converter function) and one of the type
// prefixes 'I', 'U' or '+', 'F', 'D', 'S'. The data members are then written as the fields of one
// root message framed by 0x03 and 0x04 (StructDecoder's group mode), structs as nested messages,
// arrays as packed fields. "COMMENT" keys are ignored everywhere.
//
// Failures give false and the parser's error text followed by "\n#Error location: <file>:<code>"
// when a check of the conversion failed. One thread.

#include "Platform/IO/MemStream.h"
#include "Platform/STL/stl_function.h"
#include "Platform/Strings/StringA.h"

namespace zp {

class JsonToProtoBuff
{
public:
    // Lets a converter function write the value of the current member itself.
    class IValueConverter
    {
    public:
        virtual bool WriteBlob(const BinMem& data) = 0;
        virtual bool WriteString(const char* text) = 0;
        virtual bool WriteDouble(double value) = 0;
        virtual bool WriteInteger(int64 value) = 0;
        // "\p_schema\<member>\..." down to the current member.
        virtual StringA& GetPath(StringA& path) = 0;

    protected:
        ~IValueConverter() = default;
    };

    // -1 failed, 1 handled, anything else: write the (possibly changed) value the usual way.
    using TConvertRes = int32;
    enum : int32 { KConvertFailed = -1, KConvertDefault = 0, KConvertHandled = 1 };

    // (member name, text or null, integer or null, double or null, writer). One of the three
    // values is given; the function may change the integer or double it is given.
    using Converter =
        function<TConvertRes, const char*, const char*, int64*, double*, IValueConverter*>;

    // One document: the schema under "p_schema", then the data members.
    static bool Convert(Stream& input, BinMem* output, StringA* error,
                        const Converter& converter = Converter());
    // A schema document, then a data document.
    static bool Convert(Stream& schema, Stream& input, BinMem* output, StringA* error,
                        const Converter& converter = Converter());
};

} // namespace zp
