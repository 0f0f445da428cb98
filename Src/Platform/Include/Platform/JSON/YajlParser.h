#pragma once

// YajlParser: the push parser every JSON reader of the engine runs on. One yajl handle per
// document (created by the first parse call of the document, destroyed when it completes or
// fails); each parse event becomes a call of the listener. A listener answering false stops the
// document ("client canceled parse").
//
// Error texts (into the caller's string): yajl's short message, "#offset: <n>", then
// "\n#arround here: " and up to 100 input bytes starting 50 bytes before the error.
// One thread per object; the listener is called synchronously inside the parse call.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Types.h"

#include <cstddef>

struct yajl_handle_t;

namespace zp {

class Stream;
class StringA;

class YajlParser : public zpAlloc
{
public:
    class IYajlListener
    {
    public:
        virtual ~IYajlListener() = default;
        virtual bool OnNull() = 0;
        virtual bool OnBoolean(bool value) = 0;
        virtual bool OnInteger(int64 value) = 0;
        virtual bool OnDouble(double value) = 0;
        // Only with numbers as text: the number's literal text instead of OnInteger/OnDouble.
        virtual bool OnNumber(const char* text, size_t length) { return false; }
        // Texts are not terminated and live only during the call.
        virtual bool OnString(const char* text, size_t length) = 0;
        virtual bool OnStartMap() = 0;
        virtual bool OnMapKey(const char* text, size_t length) = 0;
        virtual bool OnEndMap() = 0;
        virtual bool OnStartArray() = 0;
        virtual bool OnEndArray() = 0;
    };

    // The listener is required (a null one is reported and the object must not parse).
    explicit YajlParser(IYajlListener* listener);
    ~YajlParser();
    YajlParser(const YajlParser&) = delete;
    YajlParser& operator=(const YajlParser&) = delete;

    // For the handles created afterwards.
    void SetAllowComments(bool allow) { m_allowComments = allow; }

    // One chunk of a document (text may be null); final completes the document after it. The
    // choice of numbersAsText made by the object's first parse call holds for its whole life.
    bool Parse(const char* text, size_t length, bool final, StringA* error, bool numbersAsText);
    // One whole document from the stream's position to its end: memory streams from their own
    // buffer, others in pieces of 65,536 bytes.
    bool ParseStream(Stream& input, StringA* error, bool numbersAsText);
    // Input bytes consumed so far in the current (or last) parse call; 0 without a handle.
    uint64 GetOffset() const;

    static constexpr uint32 kStreamPiece = 65536;

private:
    bool BeginCall(bool numbersAsText);
    void DestroyHandle();
    void BuildError(StringA* error, uint64 offset, const char* text, size_t length);
    static int NumberEntry(void* context, const char* text, size_t length);

    yajl_handle_t* m_handle = nullptr;
    void* m_callbacks = nullptr; // yajl_callbacks, kept for the object's life
    bool m_allowComments = false;
    bool m_numbersAsText = false;
    uint64 m_consumed = 0;
    IYajlListener* m_listener;
};

} // namespace zp
