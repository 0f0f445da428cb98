#pragma once

// Bidi parsers: put a logical UTF-16 text into visual left-to-right order, with Arabic letters
// shaped to their presentation forms and brackets mirrored. A parser is used by one thread between
// its acquisition from the shared pool (FontRenderer::AcquireBidiParser) and its release.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Types.h"

struct UBiDiTransform;

namespace zp {

class StringW;

class BaseBidiParser
{
public:
    virtual ~BaseBidiParser() = default;
    // Reads text to its terminating 0 (length is not used) and writes the visual text, followed
    // by a 0, into out, which holds the text's length plus two characters. Answers the number of
    // characters written.
    virtual int32 Transform(const wchar16* text, int32 length, wchar16* out) = 0;
    // Runs the first transform over in into out.
    virtual int32 Transform(const StringW& in, StringW& out) = 0;
};

class ICUBidiParser : public BaseBidiParser
{
public:
    ICUBidiParser();
    ~ICUBidiParser() override;
    ICUBidiParser(const ICUBidiParser&) = delete;
    ICUBidiParser& operator=(const ICUBidiParser&) = delete;

    int32 Transform(const wchar16* text, int32 length, wchar16* out) override;
    int32 Transform(const StringW& in, StringW& out) override;

    // The paragraph level follows the user-interface language's script (right-to-left scripts
    // start from UBIDI_DEFAULT_RTL). Until the SDK reports its language, "eng" is assumed.
    static bool IsUIRightToLeft();

private:
    UBiDiTransform* m_transform = nullptr; // null when ICU could not allocate it
};

} // namespace zp
