// The pull reader: byte input, tokens, the tree of entities and its edits.

#include "GeoJson/JsonParser.h"

#include "Platform/IO/Stream.h"
#include "Platform/STL/stl_base.h"
#include "Platform/Utils/Log.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace tb {

using namespace zp;

namespace {

constexpr uint64 KTextStep = 500;
constexpr uint64 KListBlock = 32;
constexpr int32 KEnd = -1;

// ---------------------------------------------------------------------------------------------
// Input

// The next byte without consuming it, KEnd at the end of the input.
int32 Peek(TJsonReader* r)
{
    if (r->head >= r->tail) {
        const int64 n = r->read(r, r->buffer, KJsonBufferSize);
        r->head = 0;
        r->tail = n > 0 ? (n < KJsonBufferSize ? n : KJsonBufferSize) : 0;
        if (r->tail == 0)
            return KEnd;
    }
    return static_cast<unsigned char>(r->buffer[r->head]);
}

void Consume(TJsonReader* r)
{
    if (r->buffer[r->head] == '\n')
        ++r->line;
    ++r->head;
}

// Peek and consume; KEnd at the end.
int32 Next(TJsonReader* r)
{
    const int32 c = Peek(r);
    if (c != KEnd)
        Consume(r);
    return c;
}

TJsonEntity* Fail(TJsonReader* r, const char* text)
{
    r->error = text;
    ++r->errorCount;
    return nullptr;
}

// Consumes the bytes of rest while they match; false at the first that differs.
bool Expect(TJsonReader* r, const char* rest)
{
    for (; *rest; ++rest) {
        if (Peek(r) != static_cast<unsigned char>(*rest))
            return false;
        Consume(r);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Token text

// Tree mode allocates each token's text (it moves into the entity); pull mode reuses one,
// inline until it outgrows its block.
using TText = TJsonText;

void TextInit(TText& t)
{
    t.p = static_cast<char*>(_stl_alloc(KTextStep));
    if (!t.p) {
        ZP_LOG(Log::Error, "<%s> Out of memory", "tb::string_init");
        return;
    }
    t.capacity = KTextStep;
    t.p[0] = 0;
}

void TextAppend(TText& t, char c)
{
    if (t.length + 2 >= t.capacity) {
        if (t.capacity > std::numeric_limits<uint64>::max() - KTextStep) {
            ZP_LOG(Log::Error, "<%s> String size overflowed", "tb::string_append");
            return;
        }
        char* p = nullptr;
        if (t.fixed && t.p == t.fixed) {
            p = static_cast<char*>(_stl_alloc(t.capacity + KTextStep));
            if (p)
                std::memcpy(p, t.p, t.length + 1);
        } else {
            p = static_cast<char*>(_stl_realloc(t.p, t.capacity + KTextStep));
        }
        if (!p) {
            ZP_LOG(Log::Error, "<%s> Out of memory", "tb::string_append");
            return;
        }
        t.p = p;
        t.capacity += KTextStep;
    }
    t.p[t.length++] = c;
    t.p[t.length] = 0;
}

void AppendUtf8(TText& t, uint32 v)
{
    if (v < 0x80) {
        TextAppend(t, char(v));
    } else if (v < 0x800) {
        TextAppend(t, char(0xC0 | (v >> 6)));
        TextAppend(t, char(0x80 | (v & 0x3F)));
    } else if (v < 0x10000) {
        TextAppend(t, char(0xE0 | (v >> 12)));
        TextAppend(t, char(0x80 | ((v >> 6) & 0x3F)));
        TextAppend(t, char(0x80 | (v & 0x3F)));
    } else {
        TextAppend(t, char(0xF0 | (v >> 18)));
        TextAppend(t, char(0x80 | ((v >> 12) & 0x3F)));
        TextAppend(t, char(0x80 | ((v >> 6) & 0x3F)));
        TextAppend(t, char(0x80 | (v & 0x3F)));
    }
}

// A high surrogate without its low half goes out as its own three-byte sequence.
void FlushSurrogate(TText& t, uint32& pending)
{
    if (pending) {
        TextAppend(t, char(0xE0 | (pending >> 12)));
        TextAppend(t, char(0x80 | ((pending >> 6) & 0x3F)));
        TextAppend(t, char(0x80 | (pending & 0x3F)));
        pending = 0;
    }
}

int32 HexValue(int32 c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Copies the buffered bytes up to the next quotation mark, backslash or control byte (none of
// which it consumes) in one go; they need no decoding and hold no line feed.
void AppendPlainRun(TJsonReader* r, TText& t)
{
    const char* begin = r->buffer + r->head;
    const char* end = r->buffer + r->tail;
    const char* p = begin;
    while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 32)
        ++p;
    const uint64 n = uint64(p - begin);
    if (n == 0)
        return;
    if (t.length + n + 2 < t.capacity) {
        std::memcpy(t.p + t.length, begin, n);
        t.length += n;
        t.p[t.length] = 0;
    } else {
        for (const char* q = begin; q < p; ++q)
            TextAppend(t, *q);
    }
    r->head += int64(n);
}

// After the opening quotation mark. Null: the error text when the string is malformed.
const char* ReadString(TJsonReader* r, TText& t)
{
    uint32 pending = 0;
    for (;;) {
        const int32 c = Next(r);
        if (c == KEnd)
            return "String without closing quote mark";
        if (c == '"') {
            FlushSurrogate(t, pending);
            return nullptr;
        }
        if (c != '\\') {
            if (c >= 32)
                FlushSurrogate(t, pending);
            TextAppend(t, char(c));
            if (c >= 32)
                AppendPlainRun(r, t);
            continue;
        }
        const int32 e = Next(r);
        if (e == 'u') {
            uint32 v = 0;
            for (int32 i = 0; i < 4; ++i) {
                const int32 h = HexValue(Next(r));
                if (h < 0)
                    return "Invalid \\u hex character";
                v = v * 16 + uint32(h);
            }
            if (v >= 0xD800 && v <= 0xDBFF) {
                FlushSurrogate(t, pending);
                pending = v;
                continue;
            }
            if (pending) {
                if (v >= 0xDC00)
                    v = (((pending - 0xD800) * 0x400) | (v - 0xDC00)) + 0x10000;
                else
                    FlushSurrogate(t, pending);
                pending = 0;
            }
            AppendUtf8(t, v);
            continue;
        }
        char byte;
        switch (e) {
        case '"':
        case '\\':
        case '/':
        case ' ':
        case '\t':
        case '\n':
        case '\r':
            byte = char(e);
            break;
        case 'b':
            byte = 8;
            break;
        case 'f':
            byte = 12;
            break;
        case 'n':
            byte = 10;
            break;
        case 'r':
            byte = 13;
            break;
        case 't':
            byte = 9;
            break;
        default:
            return "Found backslash followed by unknown character";
        }
        FlushSurrogate(t, pending);
        TextAppend(t, byte);
    }
}

bool IsDigit(int32 c)
{
    return c >= '0' && c <= '9';
}

void AppendDigits(TJsonReader* r, TText& t)
{
    while (IsDigit(Peek(r)))
        TextAppend(t, char(Next(r)));
}

// The first byte ("-" or a digit) is not consumed yet. Null or the error text.
const char* ReadNumber(TJsonReader* r, TText& t)
{
    if (Peek(r) == '-')
        TextAppend(t, char(Next(r)));
    const int32 first = Peek(r);
    if (!IsDigit(first))
        return "Minus sign without digits";
    TextAppend(t, char(Next(r)));
    if (first != '0')
        AppendDigits(r, t);
    if (Peek(r) == '.') {
        TextAppend(t, char(Next(r)));
        if (!IsDigit(Peek(r)))
            return "Decimal point without digits";
        AppendDigits(r, t);
    }
    if (Peek(r) == 'e' || Peek(r) == 'E') {
        TextAppend(t, char(Next(r)));
        if (Peek(r) == '+' || Peek(r) == '-')
            TextAppend(t, char(Next(r)));
        if (!IsDigit(Peek(r)))
            return "Exponent without digits";
        AppendDigits(r, t);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Entities

TJsonEntity* InitEntity(TJsonReader* r, EJsonType type, TJsonEntity* parent)
{
    void* block = _stl_alloc(sizeof(TJsonEntity));
    if (!block) {
        ZP_LOG(Log::Error, "<%s> Out of memory while trying to create json read object.",
               "tb::InitEntity");
        return nullptr;
    }
    TJsonEntity* e = new (block) TJsonEntity();
    e->type = type;
    e->parent = parent;
    e->reader = r;
    return e;
}

// Frees e and everything below it without touching its parent.
void FreeTree(TJsonEntity* e)
{
    if (!e)
        return;
    for (uint64 i = 0; e->array && i < e->length; ++i)
        FreeTree(e->array[i]);
    for (uint64 i = 0; e->keys && i < e->length; ++i) {
        FreeTree(e->keys[i]);
        FreeTree(e->values[i]);
    }
    _stl_free(e->array);
    _stl_free(e->keys);
    _stl_free(e->values);
    _stl_free(e->text);
    e->~TJsonEntity();
    _stl_free(e);
}

void ClearReader(TJsonEntity* e)
{
    if (!e)
        return;
    e->reader = nullptr;
    for (uint64 i = 0; e->array && i < e->length; ++i)
        ClearReader(e->array[i]);
    for (uint64 i = 0; e->keys && i < e->length; ++i) {
        ClearReader(e->keys[i]);
        ClearReader(e->values[i]);
    }
}

// Makes room for one more entry in a list of length entries, growing it by a block when full.
bool GrowList(TJsonEntity**& list, uint64 length, const char* overflowText)
{
    if (length % KListBlock != 0)
        return true;
    const uint64 max = std::numeric_limits<uint64>::max() / sizeof(TJsonEntity*);
    if (length > max - KListBlock) {
        ZP_LOG(Log::Error, overflowText, "tb::AddEntity");
        return false;
    }
    void* p = _stl_realloc(list, (length + KListBlock) * sizeof(TJsonEntity*));
    if (!p) {
        ZP_LOG(Log::Error, "<%s> Out of memory", "tb::AddEntity");
        return false;
    }
    list = static_cast<TJsonEntity**>(p);
    return true;
}

// Links a new entity of type into the open container (or makes it the root). Null on a
// structural error (text set) or a memory failure (logged only).
TJsonEntity* AddEntity(TJsonReader* r, EJsonType type, TText* text)
{
    TJsonEntity* c = r->container;
    TJsonEntity* e = InitEntity(r, type, c);
    if (!e)
        return nullptr;
    if (text) {
        e->text = text->p;
        e->length = text->length;
        e->textCapacity = text->capacity;
        *text = TText();
    }
    if (!c) {
        FreeTree(r->root);
        r->root = e;
        return e;
    }
    const char* error = nullptr;
    if (c->type == JT_ARRAY) {
        if (c->expect == JE_ITEM) {
            if (!GrowList(c->array, c->length, "<%s> Array size overflow")) {
                FreeTree(e);
                return nullptr;
            }
            c->array[c->length++] = e;
            c->expect = JE_COMMA;
            return e;
        }
        error = "Expected a comma, not a list item";
    } else if (c->expect == JE_VALUE) {
        c->values[c->length - 1] = e;
        c->expect = JE_COMMA;
        return e;
    } else if (c->expect == JE_KEY && type == JT_STRING) {
        // Keys and values grow together, so one capacity serves both.
        TJsonEntity** keys = c->keys;
        if (!GrowList(keys, c->length, "<%s> Hash size overflow")) {
            FreeTree(e);
            return nullptr;
        }
        c->keys = keys;
        if (!GrowList(c->values, c->length, "<%s> Hash size overflow")) {
            FreeTree(e);
            return nullptr;
        }
        c->keys[c->length] = e;
        c->values[c->length] = nullptr;
        ++c->length;
        c->expect = JE_COLON;
        return e;
    } else {
        error = c->expect == JE_KEY ? "Hash key is not a string" : "Expected a comma or colon";
    }
    FreeTree(e);
    return Fail(r, error);
}

bool IsNullEntity(const TJsonEntity* e)
{
    return e && e->type == JT_NULL;
}

TJsonEntity* OpenContainer(TJsonReader* r, EJsonType type, EJsonExpect expect)
{
    if (r->depth >= KJsonMaxDepth)
        return Fail(r, "Too deeply nested");
    TJsonEntity* e = AddEntity(r, type, nullptr);
    if (!e)
        return nullptr;
    e->expect = expect;
    r->container = e;
    ++r->depth;
    return e;
}

// A closing bracket: the container completes when it is of type and may end here.
TJsonEntity* CloseContainer(TJsonReader* r, EJsonType type, EJsonExpect emptyExpect,
                            const char* topLevel, const char* wrongType, const char* noFinal)
{
    TJsonEntity* c = r->container;
    if (!c)
        return Fail(r, topLevel);
    if (c->type != type)
        return Fail(r, wrongType);
    if (c->expect != JE_COMMA && !(c->expect == emptyExpect && c->length == 0))
        return Fail(r, noFinal);
    r->container = c->parent;
    --r->depth;
    return c;
}

// Skips blanks and byte-order marks; false on a corrupt mark (error set).
bool SkipBlanks(TJsonReader* r)
{
    for (;;) {
        const int32 c = Peek(r);
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == 30) {
            Consume(r);
        } else if (c == 0xEF) {
            Consume(r);
            if (!Expect(r, "\xBB\xBF")) {
                Fail(r, "Corrupt byte-order mark found");
                return false;
            }
        } else {
            return true;
        }
    }
}

int64 ReadFromString(TJsonReader* r, char* buffer, int64 capacity)
{
    const char* s = static_cast<const char*>(r->source);
    int64 n = 0;
    while (n < capacity && s[n])
        ++n;
    std::memcpy(buffer, s, size_t(n));
    r->source = const_cast<char*>(s + n);
    return n;
}

int64 ReadFromStream(TJsonReader* r, char* buffer, int64 capacity)
{
    return int64(static_cast<Stream*>(r->source)->Read(buffer, uint64(capacity)));
}

// Pull mode reads its text in place: once the buffer is used up there is nothing more.
int64 ReadNothing(TJsonReader*, char*, int64)
{
    return 0;
}

// Pull frames: the container's type, whether it holds an element yet, and what may come next.
constexpr uint8 KFrameHash = 0x80;
constexpr uint8 KFrameNonEmpty = 0x40;
constexpr uint8 KFrameExpect = 0x3F;

constexpr int32 KPullEnded = -1;
constexpr int32 KPullFailed = -2;

EJsonToken PullFail(TJsonPull& p, const char* text)
{
    if (text)
        Fail(&p.reader, text);
    p.depth = KPullFailed;
    return JK_ERROR;
}

// Where a value of type just read goes: JK_KEY or JK_SCALAR (the caller's kind for the value),
// JK_ERROR with the error set, as the tree mode links entities.
EJsonToken PullPlace(TJsonPull& p, EJsonType type, EJsonToken valueKind)
{
    if (p.depth == 0)
        return valueKind;
    uint8& f = p.frames[p.depth - 1];
    const uint8 expect = f & KFrameExpect;
    if (!(f & KFrameHash)) {
        if (expect == JE_ITEM) {
            f = uint8(KFrameNonEmpty | JE_COMMA);
            return valueKind;
        }
        return PullFail(p, "Expected a comma, not a list item");
    }
    if (expect == JE_VALUE) {
        f = uint8(KFrameHash | KFrameNonEmpty | JE_COMMA);
        return valueKind;
    }
    if (expect == JE_KEY && type == JT_STRING) {
        f = uint8(KFrameHash | KFrameNonEmpty | JE_COLON);
        return JK_KEY;
    }
    return PullFail(p, expect == JE_KEY ? "Hash key is not a string" : "Expected a comma or colon");
}

void PullResetText(TJsonPull& p)
{
    p.text.length = 0;
    p.text.p[0] = 0;
}

EJsonToken PullClose(TJsonPull& p, bool hash, const char* topLevel, const char* wrongType,
                     const char* noFinal)
{
    if (p.depth == 0)
        return PullFail(p, topLevel);
    const uint8 f = p.frames[p.depth - 1];
    if (bool(f & KFrameHash) != hash)
        return PullFail(p, wrongType);
    const uint8 expect = f & KFrameExpect;
    const uint8 emptyExpect = hash ? JE_KEY : JE_ITEM;
    if (expect != JE_COMMA && !(expect == emptyExpect && !(f & KFrameNonEmpty)))
        return PullFail(p, noFinal);
    --p.depth;
    return hash ? JK_HASH_END : JK_ARRAY_END;
}

// One pull token (its kind returned; text, type and number filled in token).
EJsonToken JsonPullStep(TJsonPull& p, TJsonToken& token)
{
    if (p.depth == KPullEnded)
        return JK_END;
    if (p.depth == KPullFailed)
        return JK_ERROR;
    TJsonReader* r = &p.reader;
    for (;;) {
        if (!SkipBlanks(r))
            return PullFail(p, nullptr);
        const int32 c = Peek(r);
        if (c == KEnd) {
            if (p.depth == 0) {
                p.depth = KPullEnded;
                return JK_END;
            }
            return PullFail(p, "Reached EOF without all containers being closed");
        }
        switch (c) {
        case '{':
        case '[': {
            Consume(r);
            const bool hash = c == '{';
            if (p.depth >= KJsonMaxDepth)
                return PullFail(p, "Too deeply nested");
            if (PullPlace(p, hash ? JT_HASH : JT_ARRAY, JK_SCALAR) == JK_ERROR)
                return JK_ERROR;
            p.frames[p.depth++] = hash ? uint8(KFrameHash | JE_KEY) : uint8(JE_ITEM);
            token.type = hash ? JT_HASH : JT_ARRAY;
            return hash ? JK_HASH_BEGIN : JK_ARRAY_BEGIN;
        }
        case '}':
            Consume(r);
            token.type = JT_HASH;
            return PullClose(p, true, "Found } at top level", "Found } not in a hash",
                             "Found } without final element");
        case ']':
            Consume(r);
            token.type = JT_ARRAY;
            return PullClose(p, false, "Found ] at top level", "Found ] not in an array",
                             "Found ] without final element");
        case ',': {
            Consume(r);
            if (p.depth > 0) {
                uint8& f = p.frames[p.depth - 1];
                if ((f & KFrameExpect) != JE_COMMA)
                    return PullFail(p, "Found unexpected comma");
                f = uint8((f & ~KFrameExpect) | ((f & KFrameHash) ? JE_KEY : JE_ITEM));
            }
            continue;
        }
        case ':': {
            Consume(r);
            if (p.depth == 0)
                return PullFail(p, "Found colon at top level");
            uint8& f = p.frames[p.depth - 1];
            if ((f & KFrameExpect) != JE_COLON)
                return PullFail(p, "Found unexpected colon");
            f = uint8((f & ~KFrameExpect) | JE_VALUE);
            continue;
        }
        case '"': {
            Consume(r);
            PullResetText(p);
            if (const char* error = ReadString(r, p.text))
                return PullFail(p, error);
            token.type = JT_STRING;
            token.text = p.text.p;
            token.length = p.text.length;
            return PullPlace(p, JT_STRING, JK_SCALAR);
        }
        case 't':
        case 'f':
        case 'n': {
            Consume(r);
            const char* rest = c == 't' ? "rue" : c == 'f' ? "alse" : "ull";
            if (!Expect(r, rest))
                return PullFail(p, c == 't'   ? "Found misspelling of true"
                                   : c == 'f' ? "Found misspelling of false"
                                              : "Found misspelling of null");
            token.type = c == 't' ? JT_TRUE : c == 'f' ? JT_FALSE : JT_NULL;
            return PullPlace(p, token.type, JK_SCALAR);
        }
        case 'I':
            Consume(r);
            return PullFail(p, Expect(r, "nfinity") ? "JSON does not allow Infinity"
                                                    : "Found misspelling of Infinity");
        case 'N':
            Consume(r);
            return PullFail(p, Expect(r, "aN") ? "JSON does not allow NaN"
                                               : "Found misspelling of NaN");
        default:
            break;
        }
        if (c == '-' || IsDigit(c)) {
            PullResetText(p);
            if (const char* error = ReadNumber(r, p.text))
                return PullFail(p, error);
            token.type = JT_NUMBER;
            token.text = p.text.p;
            token.length = p.text.length;
            token.number = std::atof(p.text.p);
            return PullPlace(p, JT_NUMBER, JK_SCALAR);
        }
        Consume(r);
        return PullFail(p, "Found unexpected character");
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

TJsonReader* JsonStart(TJsonReadFn read, void* source)
{
    void* block = _stl_alloc(sizeof(TJsonReader));
    char* buffer = block ? static_cast<char*>(_stl_alloc(uint64(KJsonBufferSize))) : nullptr;
    if (!buffer) {
        _stl_free(block);
        ZP_LOG(Log::Error, "<%s> Out of memory, could not allocate json read buffer.",
               "tb::JsonStart");
        return nullptr;
    }
    TJsonReader* r = new (block) TJsonReader();
    r->buffer = buffer;
    r->read = read;
    r->source = source;
    return r;
}

TJsonReader* JsonStartStream(Stream* stream)
{
    return JsonStart(&ReadFromStream, stream);
}

TJsonReader* JsonStartString(const char* text)
{
    // A null text reads as an empty one.
    return JsonStart(&ReadFromString, const_cast<char*>(text ? text : ""));
}

TJsonEntity* JsonRead(TJsonReader* reader)
{
    return JsonReadNotify(reader, nullptr, nullptr);
}

TJsonEntity* JsonReadNotify(TJsonReader* r, TJsonNotifyFn notify, void* user)
{
    if (!r->container) {
        FreeTree(r->root);
        r->root = nullptr;
    }
    for (;;) {
        if (!SkipBlanks(r))
            return nullptr;
        const int32 c = Peek(r);
        if (c == KEnd) {
            if (!r->container)
                return nullptr;
            return Fail(r, "Reached EOF without all containers being closed");
        }
        switch (c) {
        case '{':
        case '[': {
            Consume(r);
            const bool hash = c == '{';
            if (!OpenContainer(r, hash ? JT_HASH : JT_ARRAY, hash ? JE_KEY : JE_ITEM))
                return nullptr;
            if (notify)
                notify(hash ? JSON_EVENT_HASH : JSON_EVENT_ARRAY, r, user);
            continue;
        }
        case '}':
            Consume(r);
            return CloseContainer(r, JT_HASH, JE_KEY, "Found } at top level",
                                  "Found } not in a hash", "Found } without final element");
        case ']':
            Consume(r);
            return CloseContainer(r, JT_ARRAY, JE_ITEM, "Found ] at top level",
                                  "Found ] not in an array", "Found ] without final element");
        case ',': {
            Consume(r);
            TJsonEntity* k = r->container;
            if (k) {
                if (k->expect != JE_COMMA)
                    return Fail(r, "Found unexpected comma");
                k->expect = k->type == JT_HASH ? JE_KEY : JE_ITEM;
            }
            if (notify)
                notify(JSON_EVENT_COMMA, r, user);
            continue;
        }
        case ':': {
            Consume(r);
            TJsonEntity* k = r->container;
            if (!k)
                return Fail(r, "Found colon at top level");
            if (k->expect != JE_COLON)
                return Fail(r, "Found unexpected colon");
            k->expect = JE_VALUE;
            if (notify)
                notify(JSON_EVENT_COLON, r, user);
            continue;
        }
        case '"': {
            Consume(r);
            TText t;
            TextInit(t);
            const char* error = ReadString(r, t);
            if (!error) {
                TJsonEntity* e = AddEntity(r, JT_STRING, &t);
                _stl_free(t.p);
                return e;
            }
            _stl_free(t.p);
            return Fail(r, error);
        }
        case 't':
        case 'f':
        case 'n': {
            Consume(r);
            const char* rest = c == 't' ? "rue" : c == 'f' ? "alse" : "ull";
            if (!Expect(r, rest))
                return Fail(r, c == 't'   ? "Found misspelling of true"
                               : c == 'f' ? "Found misspelling of false"
                                          : "Found misspelling of null");
            return AddEntity(r, c == 't' ? JT_TRUE : c == 'f' ? JT_FALSE : JT_NULL, nullptr);
        }
        case 'I':
            Consume(r);
            return Fail(r, Expect(r, "nfinity") ? "JSON does not allow Infinity"
                                                : "Found misspelling of Infinity");
        case 'N':
            Consume(r);
            return Fail(r,
                        Expect(r, "aN") ? "JSON does not allow NaN" : "Found misspelling of NaN");
        default:
            break;
        }
        if (c == '-' || IsDigit(c)) {
            TText t;
            TextInit(t);
            const char* error = ReadNumber(r, t);
            if (error) {
                _stl_free(t.p);
                return Fail(r, error);
            }
            const double value = t.p ? std::atof(t.p) : 0.0;
            TJsonEntity* e = AddEntity(r, JT_NUMBER, &t);
            _stl_free(t.p);
            if (e)
                e->number = value;
            return e;
        }
        Consume(r);
        return Fail(r, "Found unexpected character");
    }
}

TJsonEntity* JsonReadTree(TJsonReader* reader)
{
    for (;;) {
        TJsonEntity* e = JsonRead(reader);
        if (!e || !e->parent)
            return e;
    }
}

TJsonEntity* JsonHashGet(const TJsonEntity* entity, const char* key)
{
    if (!entity || entity->type != JT_HASH || !key)
        return nullptr;
    const uint64 n = std::strlen(key);
    for (uint64 i = 0; i < entity->length; ++i) {
        const TJsonEntity* k = entity->keys[i];
        if (k && k->type == JT_STRING && k->length == n &&
            (n == 0 || std::memcmp(k->text, key, n) == 0))
            return entity->values[i];
    }
    return nullptr;
}

bool JsonIsScalar(const TJsonEntity* entity)
{
    return entity && (entity->type == JT_NUMBER || entity->type == JT_STRING ||
                      entity->type == JT_TRUE || entity->type == JT_FALSE);
}

void JsonDetach(TJsonEntity* entity)
{
    if (!entity)
        return;
    TJsonEntity* p = entity->parent;
    if (p && p->type == JT_ARRAY) {
        for (uint64 i = 0; i < p->length; ++i) {
            if (p->array[i] == entity) {
                std::memmove(p->array + i, p->array + i + 1,
                             (p->length - i - 1) * sizeof(TJsonEntity*));
                --p->length;
                break;
            }
        }
    } else if (p && p->type == JT_HASH) {
        for (uint64 i = 0; i < p->length; ++i) {
            if (p->keys[i] != entity && p->values[i] != entity)
                continue;
            // The slot keeps a null placeholder until both halves of the pair are gone.
            TJsonEntity*& slot = p->keys[i] == entity ? p->keys[i] : p->values[i];
            slot = InitEntity(p->reader, JT_NULL, p);
            if (IsNullEntity(p->keys[i]) && IsNullEntity(p->values[i])) {
                FreeTree(p->keys[i]);
                FreeTree(p->values[i]);
                const uint64 after = (p->length - i - 1) * sizeof(TJsonEntity*);
                std::memmove(p->keys + i, p->keys + i + 1, after);
                std::memmove(p->values + i, p->values + i + 1, after);
                --p->length;
            }
            break;
        }
    }
    if (entity->reader && entity->reader->root == entity)
        entity->reader->root = nullptr;
    ClearReader(entity);
    entity->parent = nullptr;
}

void JsonFree(TJsonEntity* entity)
{
    if (!entity)
        return;
    JsonDetach(entity);
    FreeTree(entity);
}

void JsonEnd(TJsonReader* reader)
{
    if (!reader)
        return;
    FreeTree(reader->root);
    _stl_free(reader->buffer);
    reader->~TJsonReader();
    _stl_free(reader);
}

// ---------------------------------------------------------------------------------------------
// Pull mode

void JsonPullStart(TJsonPull& p, const char* text, uint64 length)
{
    p.reader = TJsonReader();
    p.reader.buffer = const_cast<char*>(text ? text : "");
    p.reader.tail = text ? int64(length) : 0;
    p.reader.read = &ReadNothing;
    p.text = TJsonText();
    p.text.p = p.text.fixed = p.inlineText;
    p.text.capacity = KJsonPullInlineText;
    p.inlineText[0] = 0;
    p.depth = 0;
}

EJsonToken JsonPullNext(TJsonPull& p, TJsonToken& token)
{
    token = TJsonToken();
    token.kind = JsonPullStep(p, token);
    return token.kind;
}

bool JsonPullSkip(TJsonPull& p, const TJsonToken& first)
{
    if (first.kind != JK_HASH_BEGIN && first.kind != JK_ARRAY_BEGIN)
        return first.kind != JK_END && first.kind != JK_ERROR;
    int32 open = 1;
    TJsonToken t;
    while (open > 0) {
        switch (JsonPullNext(p, t)) {
        case JK_HASH_BEGIN:
        case JK_ARRAY_BEGIN:
            ++open;
            break;
        case JK_HASH_END:
        case JK_ARRAY_END:
            --open;
            break;
        case JK_END:
        case JK_ERROR:
            return false;
        default:
            break;
        }
    }
    return true;
}

void JsonPullEnd(TJsonPull& p)
{
    if (p.text.p && p.text.p != p.text.fixed)
        _stl_free(p.text.p);
    p.text.p = p.text.fixed = p.inlineText;
    p.text.capacity = KJsonPullInlineText;
    p.text.length = 0;
}

} // namespace tb
