// The string form of the last-error record, apart so that the record's plain helpers do not
// bring the string classes along.

#include "Platform/Strings/StringA.h"
#include "Platform/Utils/ErrorRecord.h"

namespace zp {

StringA GetErrorRecordText(const ErrorInfo& record)
{
    // Details (128) and file (260) bound the text well below this size.
    char text[640];
    FormatErrorRecordText(record, text, sizeof(text));
    return StringA(text);
}

} // namespace zp
