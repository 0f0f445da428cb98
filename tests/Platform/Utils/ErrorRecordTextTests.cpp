// The string form of the last-error record.

#include "Platform/Strings/StringA.h"
#include "Platform/Utils/ErrorRecord.h"
#include "Platform/Utils/Platform.h"

#include <gtest/gtest.h>

using namespace zp;

TEST(ErrorRecordText, AsString)
{
    ASSERT_TRUE(Platform::Init(false));
    {
        ErrorInfo record;
        record.m_category = ErrOpenCloseFile;
        record.m_line = 9;
        StringA text = GetErrorRecordText(record);
        EXPECT_STREQ(text.GetPtr(),
                     "Error opening / closing file : sys err (0), details () ( :9 )");
    }
    Platform::Shutdown(false);
}
