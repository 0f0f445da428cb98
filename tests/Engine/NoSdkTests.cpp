// Strings before any SDK exists (a process of its own: the empty string made now stays the
// default for the rest of the process). Without an SDK the String wrapper and the empty string
// are client-side StdString objects, which free themselves.

#include "tev/String.h"

#include <gtest/gtest.h>

namespace {

TEST(NoSdkTest, StringsAreClientSide)
{
    ASSERT_EQ(tev::GetSdk(), nullptr);
    tev::IString* first = tev::GetEmptyString();
    tev::IString* second = tev::GetEmptyString();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetRefCount(), 3); // the cache's reference and one per call
    EXPECT_EQ(first->GetOwnerKind(), 1);
    first->Release();
    second->Release();

    tev::String text(u"abc");
    EXPECT_EQ(text.GetImpl()->GetOwnerKind(), 1);
    EXPECT_TRUE(text == u"abc");
    tev::String empty;
    EXPECT_TRUE(empty.IsDefault());
    empty.Set(u"x"); // the default is copied first, never changed
    EXPECT_TRUE(empty == u"x");
    EXPECT_EQ(tev::GetEmptyString()->Length(), 0);
    tev::GetEmptyString()->Release();
    tev::String copy(text);
    EXPECT_EQ(copy.GetImpl(), text.GetImpl());
    copy.Append(u"d");
    EXPECT_TRUE(text == u"abc");
    EXPECT_TRUE(copy == u"abcd");
    tev::ApiRef<tev::String> view(text.GetImpl());
    tev::String fromView(view); // a private StdString copy
    EXPECT_NE(fromView.GetImpl(), text.GetImpl());
    EXPECT_TRUE(fromView == u"abc");
}

} // namespace
