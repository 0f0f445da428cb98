#include "Platform/XML/ExpatParser.h"

namespace zp {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// One pass with the meaning of normalising first and then removing every match of the
// expression "\<.*?\>" (ECMAScript, where '.' matches no line terminator; after normalising,
// line feeds are commas and only CR ends a line): each '<' that reaches a '>' before the end of its
// line is removed up to and with the first such '>'; a '<' that does not stays, and so does
// everything to the line end, since a later '<' on that line cannot reach a '>' either. No
// backtracking and no recursion, so long texts cost linear time and no stack.
void StripTags(StringA& text, bool normalise)
{
    uint32 length = text.GetLength();
    if (length == 0)
        return;
    char* s = text.GetPtr();
    uint32 begin = 0;
    uint32 end = length;
    if (normalise) {
        while (end > begin && IsBlank(s[end - 1]))
            --end;
        while (begin < end && IsBlank(s[begin]))
            ++begin;
    }
    // Compacts in place: out never passes the read position.
    uint32 out = 0;
    uint32 i = begin;
    while (i < end) {
        char c = s[i];
        if (c == '<') {
            uint32 j = i + 1;
            while (j < end && s[j] != '>' && s[j] != '\r' && (normalise || s[j] != '\n'))
                ++j;
            if (j < end && s[j] == '>') {
                i = j + 1;
                continue;
            }
            // No tag from here to the line end: copy that stretch unchanged.
            for (; i < j; ++i) {
                char d = s[i];
                if (normalise && d == '\t')
                    continue;
                s[out++] = d;
            }
            continue;
        }
        ++i;
        if (normalise && c == '\t')
            continue;
        s[out++] = normalise && c == '\n' ? ',' : c;
    }
    text.Truncate(out);
}

} // namespace zp
