// The external information object: every operation reaches the client it belongs to with its
// arguments, absent texts read as the object's own empty text, and Release cancels both clients
// before they are destroyed. The SDK-made object over the built-in clients answers as clients
// that know nothing.

#include "../../Networking/NetTestSupport.h"

#include "Engine/ApiImpl/ExternalInfoImpl.h"

#include "tev/Result.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using tevImpl::TProgressListener;
using Log = std::vector<std::string>;

std::string Arg(const void* p)
{
    return p ? "p" : "0";
}

std::string Who(const TProgressListener& l)
{
    return l.m_pListener ? "L" : "-";
}

struct Text : tevImpl::CString
{
    explicit Text(const char16_t* text) { Set(text, -1); }
};

class FakeWiki : public tevImpl::IWikiInfoClient
{
public:
    explicit FakeWiki(Log& log) : m_log(log) {}
    ~FakeWiki() override { m_log.push_back("wiki gone"); }
    bool HasWikiInfo(const tev::ILandmark& l) override { return Put("has " + Arg(&l)), true; }
    int32_t RequestWikiInfo(const tev::ILandmark& l, TProgressListener k) override
    {
        return Put("request " + Arg(&l) + Who(k)), 11;
    }
    const tev::IString* GetText1() override { return Put("text1"), &m_text; }
    const tev::IString* GetText2() override { return Put("text2"), nullptr; }
    const tev::IString* GetLanguageText() override { return Put("language"), &m_text; }
    const tev::IString* GetText3() override { return Put("text3"), nullptr; }
    int32_t GetImageCount() override { return Put("count"), 12; }
    int32_t RequestImage(TProgressListener k, tev::IIcon* i, int32_t a, int32_t b) override
    {
        return Put("image " + Who(k) + Arg(i) + std::to_string(a) + "," + std::to_string(b)), 13;
    }
    int32_t RequestImageInfo(TProgressListener k, int32_t a, tev::IString* o) override
    {
        return Put("info " + Who(k) + std::to_string(a) + Arg(o)), 14;
    }
    int32_t GetImageText1(int32_t a, tev::IString* o) override { return Image(1, a, o); }
    int32_t GetImageText2(int32_t a, tev::IString* o) override { return Image(2, a, o); }
    int32_t GetImageText3(int32_t a, int32_t b, tev::IString* o) override
    {
        return Image(3, a * 100 + b, o);
    }
    int32_t GetImageText4(int32_t a, tev::IString* o) override { return Image(4, a, o); }
    void Cancel() override { Put("wiki cancel"); }
    void CancelRequests(TProgressListener k) override { Put("wiki cancel " + Who(k)); }

private:
    void Put(const std::string& entry) { m_log.push_back(entry); }
    int32_t Image(int n, int32_t a, tev::IString* o)
    {
        return Put("image text" + std::to_string(n) + " " + std::to_string(a) + Arg(o)), 20 + n;
    }
    Log& m_log;
    Text m_text{u"page"};
};

class FakeReviews : public tevImpl::IReviewInfoClient
{
public:
    explicit FakeReviews(Log& log) : m_log(log) {}
    ~FakeReviews() override { m_log.push_back("reviews gone"); }
    bool HasReviewInfo(const tev::ILandmark& l) override { return Put("has " + Arg(&l)), false; }
    int32_t RequestReviewInfo(const tev::ILandmark& l, TProgressListener k) override
    {
        return Put("request " + Arg(&l) + Who(k)), 31;
    }
    const tev::IString* GetText1() override { return Put("text1"), nullptr; }
    const tev::IString* GetText2() override { return Put("text2"), &m_text; }
    const tev::IString* GetText3() override { return Put("text3"), nullptr; }
    double GetRating() override { return Put("rating"), 4.5; }
    const tev::IString* GetText4() override { return Put("text4"), &m_text; }
    int32_t GetReviewCount() override { return Put("count"), 32; }
    int32_t GetReviewText(int32_t a, tev::IString* o) override
    {
        return Put("review " + std::to_string(a) + Arg(o)), 33;
    }
    int32_t RequestImage(TProgressListener k, tev::IIcon* i, int32_t a) override
    {
        return Put("image " + Who(k) + Arg(i) + std::to_string(a)), 34;
    }
    void Cancel() override { Put("reviews cancel"); }
    void CancelRequests(TProgressListener k) override { Put("reviews cancel " + Who(k)); }

private:
    void Put(const std::string& entry) { m_log.push_back(entry); }
    Log& m_log;
    Text m_text{u"shop"};
};

class ExternalInfoTest : public zptest::NetTest
{
protected:
    void SetUp() override
    {
        StartPlatform(false);
        info = new tevImpl::CExternalInfo(new FakeWiki(wiki), new FakeReviews(reviews));
        ASSERT_NE(info, nullptr);
    }
    void TearDown() override
    {
        if (info)
            info->Release();
        info = nullptr;
        zptest::NetTest::TearDown();
    }

    Log wiki, reviews;
    tevImpl::CExternalInfo* info = nullptr;
    int anchor = 0;
    const tev::ILandmark& landmark = reinterpret_cast<const tev::ILandmark&>(anchor);
    tev::IIcon* icon = reinterpret_cast<tev::IIcon*>(&anchor);
    Text out{u""};
    TProgressListener listener{reinterpret_cast<tev::IProgressListener*>(&anchor)};
};

using ExternalInfoBuiltIn = ExternalInfoTest;

TEST_F(ExternalInfoTest, EveryOperationReachesItsClient)
{
    tev::IExternalInfo& x = *info;
    struct Case
    {
        const char* name;
        std::function<double()> call;
        Log* client;
        std::string entry;
        double result;
    };
    const Case cases[] = {
        {"HasWikiInfo", [&] { return double(x.HasWikiInfo(landmark)); }, &wiki, "has p", 1},
        {"RequestWikiInfo", [&] { return double(x.RequestWikiInfo(landmark, listener)); }, &wiki,
         "request pL", 11},
        {"GetWikiImageCount", [&] { return double(x.GetWikiImageCount()); }, &wiki, "count", 12},
        {"RequestWikiImage", [&] { return double(x.RequestWikiImage(listener, icon, 2, 320)); },
         &wiki, "image Lp2,320", 13},
        {"RequestWikiImageInfo", [&] { return double(x.RequestWikiImageInfo(listener, 3, &out)); },
         &wiki, "info L3p", 14},
        {"GetWikiImageText1", [&] { return double(x.GetWikiImageText1(4, &out)); }, &wiki,
         "image text1 4p", 21},
        {"GetWikiImageText2", [&] { return double(x.GetWikiImageText2(5, nullptr)); }, &wiki,
         "image text2 50", 22},
        {"GetWikiImageText3", [&] { return double(x.GetWikiImageText3(6, 7, &out)); }, &wiki,
         "image text3 607p", 23},
        {"GetWikiImageText4", [&] { return double(x.GetWikiImageText4(8, &out)); }, &wiki,
         "image text4 8p", 24},
        {"CancelWiki", [&] { return x.CancelWiki(), 0.0; }, &wiki, "wiki cancel", 0},
        {"CancelWikiRequest", [&] { return x.CancelWikiRequest(listener), 0.0; }, &wiki,
         "wiki cancel L", 0},
        {"CancelWikiImageRequest", [&] { return x.CancelWikiImageRequest({}), 0.0; }, &wiki,
         "wiki cancel -", 0},
        {"HasReviewInfo", [&] { return double(x.HasReviewInfo(landmark)); }, &reviews, "has p", 0},
        {"RequestReviewInfo", [&] { return double(x.RequestReviewInfo(landmark, listener)); },
         &reviews, "request pL", 31},
        {"GetReviewRating", [&] { return x.GetReviewRating(); }, &reviews, "rating", 4.5},
        {"GetReviewCount", [&] { return double(x.GetReviewCount()); }, &reviews, "count", 32},
        {"GetReviewText", [&] { return double(x.GetReviewText(9, &out)); }, &reviews, "review 9p",
         33},
        {"RequestReviewImage", [&] { return double(x.RequestReviewImage(listener, icon, 1)); },
         &reviews, "image Lp1", 34},
        {"CancelReviews", [&] { return x.CancelReviews(), 0.0; }, &reviews, "reviews cancel", 0},
        {"CancelReviewRequest", [&] { return x.CancelReviewRequest(listener), 0.0; }, &reviews,
         "reviews cancel L", 0},
    };
    for (const Case& c : cases) {
        wiki.clear();
        reviews.clear();
        EXPECT_EQ(c.call(), c.result) << c.name;
        EXPECT_EQ(*c.client, Log{c.entry}) << c.name;
        EXPECT_EQ(wiki.size() + reviews.size(), 1u) << c.name << ": one client only";
    }
}

TEST_F(ExternalInfoTest, AbsentTextsReadAsOneSharedEmptyText)
{
    tev::IExternalInfo& x = *info;
    EXPECT_EQ(std::u16string(x.GetWikiText1().c_str()), u"page");
    EXPECT_EQ(std::u16string(x.GetWikiLanguageText().c_str()), u"page");
    const tev::IString& empty = x.GetWikiText2();
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_EQ(&x.GetWikiText3(), &empty);
    EXPECT_EQ(&x.GetReviewText1(), &empty);
    EXPECT_EQ(&x.GetReviewText3(), &empty);
    EXPECT_EQ(std::u16string(x.GetReviewText2().c_str()), u"shop");
    EXPECT_EQ(std::u16string(x.GetReviewText4().c_str()), u"shop");
    EXPECT_EQ(wiki, (Log{"text1", "language", "text2", "text3"}));
    EXPECT_EQ(reviews, (Log{"text1", "text3", "text2", "text4"}));
}

TEST_F(ExternalInfoTest, ReleaseCancelsBothBeforeEitherGoes)
{
    wiki.clear();
    reviews.clear();
    info->Release();
    info = nullptr;
    EXPECT_EQ(wiki, (Log{"wiki cancel", "wiki gone"}));
    EXPECT_EQ(reviews, (Log{"reviews cancel", "reviews gone"}));
}

TEST_F(ExternalInfoBuiltIn, AnswersAsClientsThatKnowNothing)
{
    info->Release();
    info = new tevImpl::CExternalInfo();
    ASSERT_NE(info, nullptr);
    out.Set(u"kept", -1);
    listener = TProgressListener();
    EXPECT_FALSE(info->HasWikiInfo(landmark));
    EXPECT_FALSE(info->HasReviewInfo(landmark));
    EXPECT_EQ(info->RequestWikiInfo(landmark, listener), tev::KNotFound);
    EXPECT_EQ(info->RequestReviewInfo(landmark, listener), tev::KNotFound);
    EXPECT_EQ(info->GetWikiImageCount(), -1);
    EXPECT_EQ(info->GetReviewCount(), -1);
    EXPECT_EQ(info->GetReviewRating(), -1.0);
    EXPECT_EQ(info->RequestWikiImage(listener, icon, 0, 100), tev::KGeneral);
    EXPECT_EQ(info->RequestWikiImageInfo(listener, 0, &out), tev::KGeneral);
    EXPECT_EQ(info->GetWikiImageText3(0, 100, &out), tev::KGeneral);
    EXPECT_EQ(info->GetReviewText(0, &out), tev::KNotFound);
    EXPECT_EQ(info->RequestReviewImage(listener, icon, 0), tev::KNotFound);
    EXPECT_EQ(std::u16string(out.c_str()), u"kept");
    for (const tev::IString* text :
         {&info->GetWikiText1(), &info->GetWikiText2(), &info->GetWikiLanguageText(),
          &info->GetWikiText3(), &info->GetReviewText1(), &info->GetReviewText2(),
          &info->GetReviewText3(), &info->GetReviewText4()})
        EXPECT_EQ(text->Length(), 0);
}

} // namespace
