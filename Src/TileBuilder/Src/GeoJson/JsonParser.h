#pragma once

// The tile builder's own JSON pull reader (namespace tb): reads JSON text from a source in chunks
// of KJsonBufferSize bytes and hands back each value as it completes (a scalar, or an array or
// hash whose closing bracket was just read) while building the values into a tree. A caller can
// walk a long document element by element and free what it has used.
//
// Ownership: every entity belongs to its reader's current tree. When a value completes at top
// level, the next JsonRead frees that tree; a caller that keeps a top-level value takes it out
// first with JsonDetach and frees it later with JsonFree.
//
// Errors never throw: JsonRead returns null and the reader keeps the error text and counts it.
// Memory failures are logged and also end in null, without an error text.
//
// Threads: a reader and its tree are used by one thread at a time; there is no lock.

#include "Platform/Types.h"

namespace zp {
class Stream;
}

namespace tb {

// Bytes of the input buffer; the read callback is always offered the whole buffer.
constexpr zp::int64 KJsonBufferSize = 10000;
// Arrays and hashes open at once; one more is the error "Too deeply nested" (the tree is freed
// recursively, so its depth must stay bounded).
constexpr zp::int32 KJsonMaxDepth = 1024;

enum EJsonType : zp::int32 {
    JT_HASH = 0,
    JT_ARRAY = 1,
    JT_NUMBER = 2,
    JT_STRING = 3,
    JT_TRUE = 4,
    JT_FALSE = 5,
    JT_NULL = 6,
};

// What may come next inside an open array or hash.
enum EJsonExpect : zp::int32 {
    JE_COMMA = 7, // an element is complete: a comma or the closing bracket
    JE_COLON = 8, // a key was read
    JE_ITEM = 9,  // an array element
    JE_KEY = 10,  // a hash key
    JE_VALUE = 11 // a hash value
};

// Events of JsonReadNotify's callback.
enum EJsonEvent : zp::int32 {
    JSON_EVENT_HASH = 0,
    JSON_EVENT_ARRAY = 1,
    JSON_EVENT_COMMA = 7,
    JSON_EVENT_COLON = 8,
};

struct TJsonReader;

struct TJsonEntity
{
    EJsonType type = JT_NULL;
    // Strings: the decoded bytes; numbers: the characters as read. NUL-terminated; null for the
    // other types.
    char* text = nullptr;
    double number = 0;
    // Strings and numbers: bytes of text; arrays and hashes: elements or pairs.
    zp::uint64 length = 0;
    EJsonExpect expect = JE_COMMA;
    TJsonEntity** array = nullptr;
    // Hash keys (string entities) and their values by index; a value not read yet is null.
    TJsonEntity** keys = nullptr;
    TJsonEntity** values = nullptr;
    TJsonEntity* parent = nullptr;
    // The owning reader; null once the entity was taken out of its tree.
    TJsonReader* reader = nullptr;
    zp::uint64 textCapacity = 0;
};

// Fills buffer with up to capacity bytes from reader->source; 0 or less ends the input.
using TJsonReadFn = zp::int64 (*)(TJsonReader* reader, char* buffer, zp::int64 capacity);
using TJsonNotifyFn = void (*)(zp::int32 event, TJsonReader* reader, void* user);

struct TJsonReader
{
    const char* error = nullptr; // last error text, null until an error
    zp::int32 errorCount = 0;
    zp::int32 line = 1; // incremented for every line feed read, also inside strings
    void* source = nullptr;
    char* buffer = nullptr;           // KJsonBufferSize bytes
    zp::int64 tail = 0;               // bytes in the buffer
    zp::int64 head = 0;               // next byte in the buffer
    TJsonEntity* container = nullptr; // innermost open array or hash, null at top level
    TJsonEntity* root = nullptr;      // top-level entity of the current value
    TJsonReadFn read = nullptr;
    zp::int32 depth = 0; // arrays and hashes open
};

TJsonReader* JsonStart(TJsonReadFn read, void* source);
// Reads from the stream's current position; the stream must outlive the reader.
TJsonReader* JsonStartStream(zp::Stream* stream);
// Reads the NUL-terminated text, which must outlive the reader.
TJsonReader* JsonStartString(const char* text);

TJsonEntity* JsonRead(TJsonReader* reader);
TJsonEntity* JsonReadNotify(TJsonReader* reader, TJsonNotifyFn notify, void* user);
// Reads until a value completes at top level (returned) or the input ends or fails (null).
TJsonEntity* JsonReadTree(TJsonReader* reader);

// The value of the first key equal to key byte for byte; null when absent or entity is no hash.
TJsonEntity* JsonHashGet(const TJsonEntity* entity, const char* key);
bool JsonIsScalar(const TJsonEntity* entity);

void JsonDetach(TJsonEntity* entity);
void JsonFree(TJsonEntity* entity);
void JsonEnd(TJsonReader* reader);

// ---------------------------------------------------------------------------------------------
// Tree-free pull mode: the same grammar and error texts as above, but each call hands back one
// token (a bracket, a key or a scalar) and nothing is kept once the next token is read. The text
// is read in place (no input buffer is allocated) and open containers are tracked in a fixed
// stack, so a pass over a short document allocates at most for a string or number longer than
// KJsonPullInlineText bytes.

enum EJsonToken : zp::int32 {
    JK_END = 0,   // the input ended after complete values
    JK_ERROR = 1, // malformed input or no memory: reader.error (null for memory) says which
    JK_HASH_BEGIN = 2,
    JK_HASH_END = 3,
    JK_ARRAY_BEGIN = 4,
    JK_ARRAY_END = 5,
    JK_KEY = 6,   // a hash key: text
    JK_SCALAR = 7 // type tells which; text for strings and numbers
};

constexpr zp::uint64 KJsonPullInlineText = 256;

// The pull's text storage: inline until a token outgrows it.
struct TJsonText
{
    char* p = nullptr;
    zp::uint64 length = 0;
    zp::uint64 capacity = 0;
    char* fixed = nullptr; // the inline block p starts at; never freed
};

struct TJsonToken
{
    EJsonToken kind = JK_END;
    EJsonType type = JT_NULL;
    // Strings and keys: the decoded bytes; numbers: the characters as read. NUL-terminated and
    // valid until the next JsonPullNext; empty for the other kinds.
    const char* text = "";
    zp::uint64 length = 0;
    double number = 0;
};

// One pass over a text; lives where its caller puts it (the stack, typically) and is not copied.
struct TJsonPull
{
    TJsonPull() = default;
    TJsonPull(const TJsonPull&) = delete;
    TJsonPull& operator=(const TJsonPull&) = delete;

    TJsonReader reader;           // input position, line and error; no tree, buffer = the text
    TJsonText text;               // the current token's text
    zp::int32 depth = 0;          // entries of frames in use
    zp::uint8 frames[KJsonMaxDepth]; // per open container: its type and what may come next
    char inlineText[KJsonPullInlineText];
};

// Starts a pass over length bytes of text (which must outlive the pass); never allocates.
void JsonPullStart(TJsonPull& pull, const char* text, zp::uint64 length);
// The next token; after JK_END or JK_ERROR every further call answers the same.
EJsonToken JsonPullNext(TJsonPull& pull, TJsonToken& token);
// Reads past the rest of the value whose first token was just read (nothing for a scalar or
// key); false when the input ends or fails first.
bool JsonPullSkip(TJsonPull& pull, const TJsonToken& first);
// Frees what the pass allocated for long texts.
void JsonPullEnd(TJsonPull& pull);

} // namespace tb
