// JSON to protobuf-wire through a schema: exact bytes, decoding back with the struct decoder,
// schema rules, type conversions, the converter function.

#include "ParsersTestSupport.h"

#include "Platform/Internet/CommBuffersIn.h"
#include "Platform/JSON/JsonToProtoBuff.h"

using namespace zp;
using namespace zptest;

namespace {

class JsonProto : public ParsersTest
{
};

std::string Hex(BinMem& m)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (int64 i = 0; i < m.GetSize(); ++i) {
        if (i)
            s += ' ';
        s += digits[m.GetData()[i] >> 4];
        s += digits[m.GetData()[i] & 15];
    }
    return s;
}

bool Convert2(const std::string& schema, const std::string& data, BinMem& out, StringA& error,
              const JsonToProtoBuff::Converter& converter = JsonToProtoBuff::Converter())
{
    BinMem s(schema.data(), schema.size(), false);
    BinMem d(data.data(), data.size(), false);
    return JsonToProtoBuff::Convert(s, d, &out, &error, converter);
}

const char* const kSchema = "{\"p_schema\":{"
                            "\"name\":{\"p_id\":1,\"p_type\":\"string\"},"
                            "\"items\":{\"p_id\":2,\"p_type\":\"struct\",\"COMMENT\":\"repeated\","
                            "\"p_struct\":{\"v\":{\"p_id\":1,\"p_type\":\"int\"}}}},"
                            "\"COMMENT\":\"example\"}";

struct Item
{
    int64 v = 0;
    bool RegisterFieldDecoders(StructDecoder& d) { return d.AddField(1, &v); }
};

struct Scene
{
    StringA name;
    vector<Item> items;
    bool RegisterFieldDecoders(StructDecoder& d)
    {
        return d.AddField(1, &name) &&
               d.AddStructArray(2, &items, [](StructDecoder& dec, Item& item) {
                   return item.RegisterFieldDecoders(dec);
               });
    }
};

TEST_F(JsonProto, TwoDocumentsGiveExactBytesThatDecodeBack)
{
    BinMem out;
    StringA error;
    ASSERT_TRUE(Convert2(kSchema,
                         "{\"name\":\"ab\",\"COMMENT\":\"x\",\"items\":[{\"v\":1},{\"v\":-2}]}",
                         out, error))
        << S(error);
    EXPECT_EQ(Hex(out), "03 0a 02 61 62 12 02 08 02 12 02 08 03 04");
    Scene scene;
    _CBMainStructDecoderRef<Scene> decoder(scene);
    out.SeekStart();
    EXPECT_EQ(StructDecoder::DecodeAll(decoder, out), CBDone);
    EXPECT_EQ(S(scene.name), "ab");
    ASSERT_EQ(scene.items.size(), 2u);
    EXPECT_EQ(scene.items[0].v, 1);
    EXPECT_EQ(scene.items[1].v, -2);
}

TEST_F(JsonProto, OneDocumentHoldsSchemaAndData)
{
    std::string doc = std::string(kSchema);
    doc.pop_back(); // the data members follow in the same object
    doc += ",\"name\":\"ab\",\"items\":[{\"v\":1},{\"v\":-2}]}";
    BinMem in(doc.data(), doc.size(), false);
    BinMem out;
    StringA error;
    ASSERT_TRUE(JsonToProtoBuff::Convert(in, &out, &error)) << S(error);
    EXPECT_EQ(Hex(out), "03 0a 02 61 62 12 02 08 02 12 02 08 03 04");
}

TEST_F(JsonProto, ASingleRootMemberWithoutFieldFramesTheMessage)
{
    std::string schema = "{\"p_schema\":{\"scene\":{\"p_type\":\"struct\",\"p_struct\":{"
                         "\"a\":{\"p_id\":1,\"p_type\":\"uint\"},"
                         "\"pt\":{\"p_id\":2,\"p_type\":\"struct\",\"p_struct\":{"
                         "\"x\":{\"p_id\":1,\"p_type\":\"double\"}}}}}}}";
    BinMem out;
    StringA error;
    ASSERT_TRUE(
        Convert2(schema, "{\"scene\":{\"a\":300,\"pt\":{\"x\":0.5},\"pt\":{}}}", out, error))
        << S(error);
    // The empty nested message writes nothing.
    EXPECT_EQ(Hex(out), "03 08 ac 02 12 09 09 00 00 00 00 00 00 e0 3f 04");
}

struct ScalarCase
{
    const char* type;
    const char* value;
    const char* bytes; // between 03 and 04
};

TEST_F(JsonProto, ScalarTypesAndConversions)
{
    const ScalarCase cases[] = {
        {"int", "true", "08 02"},
        {"uint", "true", "08 01"},
        {"int", "-1", "08 01"},
        {"default", "-2", "08 03"},
        {"int", "2.9", "08 04"},
        {"uint", "-1.5", "08 ff ff ff ff ff ff ff ff ff 01"},
        {"int", "\"-3\"", "08 05"},
        {"int", "\"12.5\"", "08 00"},
        {"float", "1", "0d 00 00 80 3f"},
        {"Fdefault", "\"0.5\"", "0d 00 00 00 3f"},
        {"double", "1", "09 00 00 00 00 00 00 f0 3f"},
        {"default", "0.5", "09 00 00 00 00 00 00 e0 3f"},
        {"string", "0.5", "0a 07 30 2e 35 30 30 30 30"},
        {"string", "\"\"", ""},
        {"blob", "\"z\"", "0a 01 7a"},
        // The whole 64-bit value, not only its low 32 bits.
        {"string", "4294967297", "0a 0a 34 32 39 34 39 36 37 32 39 37"},
        {"Istring", "1", nullptr},
        {"Udefault", "\"7\"", "08 07"},
        {"+array", "[1,2]", "0a 02 01 02"},
        {"array_int", "[1,-1,\"2\"]", "0a 03 02 01 04"},
        {"array_double", "[0.5]", "0a 08 00 00 00 00 00 00 e0 3f"},
        {"array_float", "[2]", "0a 04 00 00 00 40"},
        {"array_string", "[\"ab\",3,\"\"]", "0a 06 02 61 62 01 33 00"},
        {"array", "[]", ""},
        {"array", "[1,2.5]", nullptr},
        {"array", "[\"a\",\"b\"]", "0a 04 01 61 01 62"},
        {"array", "{}", nullptr},
        {"int", "{}", nullptr},
        {"int", "null", ""},
        {"nonsense", "1", nullptr},
    };
    for (const ScalarCase& c : cases) {
        std::string schema = std::string("{\"p_schema\":{\"m\":{\"p_id\":1,\"p_type\":\"") +
                             c.type + "\"},\"o\":{\"p_id\":2}}}";
        BinMem out;
        StringA error;
        bool ok = Convert2(schema, std::string("{\"m\":") + c.value + "}", out, error);
        if (!c.bytes) {
            EXPECT_FALSE(ok) << c.type << " " << c.value;
            EXPECT_NE(S(error).find("\n#Error location: "), std::string::npos) << S(error);
            continue;
        }
        ASSERT_TRUE(ok) << c.type << " " << c.value << ": " << S(error);
        std::string expected = std::string("03 ") + c.bytes + (*c.bytes ? " 04" : "04");
        EXPECT_EQ(Hex(out), expected) << c.type << " " << c.value;
    }
}

TEST_F(JsonProto, SchemaRules)
{
    const char* const bad[] = {
        // p_struct before p_type
        "{\"p_schema\":{\"s\":{\"p_id\":1,\"p_struct\":{\"a\":{\"p_id\":1}},\"p_type\":\"struct\"},"
        "\"t\":{\"p_id\":2}}}",
        // two members with one field number
        "{\"p_schema\":{\"a\":{\"p_id\":1},\"b\":{\"p_id\":1}}}",
        // a member without field number in a validated list
        "{\"p_schema\":{\"a\":{\"p_id\":1},\"b\":{}}}",
        // unknown keys, values of other types
        "{\"p_schema\":{\"a\":{\"p_id\":1,\"p_size\":2},\"b\":{\"p_id\":2}}}",
        "{\"schema\":{}}",
        "{\"p_schema\":{\"a\":{\"p_id\":0},\"b\":{\"p_id\":2}}}",
        "{\"p_schema\":{\"a\":{\"p_id\":1.5},\"b\":{\"p_id\":2}}}",
        "{\"p_schema\":{\"a\":{\"p_id\":1,\"p_type\":\"IUint\"},\"b\":{\"p_id\":2}}}",
        "{\"p_schema\":{\"a\":{\"p_id\":1,\"p_type\":\"Iint\"},\"b\":{\"p_id\":2}}}",
        "{\"p_schema\":{\"a\":[],\"b\":{\"p_id\":2}}}",
        "{\"p_schema\":{}}",
        "{\"p_schema\":{\"a\":{\"p_id\":1},\"a\":{\"p_id\":2}}}",
    };
    for (const char* schema : bad) {
        BinMem out;
        StringA error;
        EXPECT_FALSE(Convert2(schema, "{}", out, error)) << schema;
        EXPECT_NE(S(error).find("\n#Error location: "), std::string::npos) << schema;
    }
    BinMem out;
    StringA error;
    EXPECT_FALSE(Convert2(kSchema, "{\"undeclared\":1}", out, error));
}

TEST_F(JsonProto, ConverterFunctionTakesOverChosenMembers)
{
    std::string schema = "{\"p_schema\":{"
                         "\"a\":{\"p_id\":1,\"p_type\":\">int\"},"
                         "\"b\":{\"p_id\":2,\"p_type\":\">string\"},"
                         "\"c\":{\"p_id\":3,\"p_type\":\">default\"},"
                         "\"d\":{\"p_id\":4,\"p_type\":\"int\"}}}";
    std::string paths;
    JsonToProtoBuff::Converter converter =
        [&](const char* name, const char* text, int64* integer, double* number,
            JsonToProtoBuff::IValueConverter* writer) -> JsonToProtoBuff::TConvertRes {
        StringA path;
        paths += S(writer->GetPath(path)) + " ";
        if (integer) {
            *integer += 1; // changed, then written the usual way
            return JsonToProtoBuff::KConvertDefault;
        }
        if (text) {
            writer->WriteString((std::string(text) + "!").c_str());
            return JsonToProtoBuff::KConvertHandled;
        }
        return std::string(name) == "c" && *number < 0 ? JsonToProtoBuff::KConvertFailed
                                                       : JsonToProtoBuff::KConvertDefault;
    };
    BinMem out;
    StringA error;
    ASSERT_TRUE(Convert2(schema, "{\"a\":1,\"b\":\"x\",\"c\":0.5,\"d\":1}", out, error, converter))
        << S(error);
    EXPECT_EQ(Hex(out), "03 08 04 12 02 78 21 19 00 00 00 00 00 00 e0 3f 20 02 04");
    EXPECT_EQ(paths, "\\p_schema\\a \\p_schema\\b \\p_schema\\c ");
    BinMem out2;
    EXPECT_FALSE(Convert2(schema, "{\"c\":-1.5}", out2, error, converter));
}

} // namespace
