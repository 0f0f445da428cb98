#include "Engine/ApiImpl/ExternalInfoImpl.h"

#include "tev/Result.h"

namespace tevImpl {

namespace {

// The encyclopedia client of a build without the encyclopedia lookups: no landmark carries a
// page reference, no image list is ever known.
class CNoWikiInfo : public IWikiInfoClient, public zp::zpAlloc
{
public:
    bool HasWikiInfo(const tev::ILandmark&) override { return false; }
    int32_t RequestWikiInfo(const tev::ILandmark&, TProgressListener) override
    {
        return tev::KNotFound;
    }
    const tev::IString* GetText1() override { return nullptr; }
    const tev::IString* GetText2() override { return nullptr; }
    const tev::IString* GetLanguageText() override { return nullptr; }
    const tev::IString* GetText3() override { return nullptr; }
    int32_t GetImageCount() override { return -1; }
    int32_t RequestImage(TProgressListener, tev::IIcon*, int32_t, int32_t) override
    {
        return tev::KGeneral;
    }
    int32_t RequestImageInfo(TProgressListener, int32_t, tev::IString*) override
    {
        return tev::KGeneral;
    }
    int32_t GetImageText1(int32_t, tev::IString*) override { return tev::KGeneral; }
    int32_t GetImageText2(int32_t, tev::IString*) override { return tev::KGeneral; }
    int32_t GetImageText3(int32_t, int32_t, tev::IString*) override { return tev::KGeneral; }
    int32_t GetImageText4(int32_t, tev::IString*) override { return tev::KGeneral; }
    void Cancel() override {}
    void CancelRequests(TProgressListener) override {}
};

// The review client of a build without the review lookups: no landmark can be asked about, no
// details or photo list are ever known.
class CNoReviewInfo : public IReviewInfoClient, public zp::zpAlloc
{
public:
    bool HasReviewInfo(const tev::ILandmark&) override { return false; }
    int32_t RequestReviewInfo(const tev::ILandmark&, TProgressListener) override
    {
        return tev::KNotFound;
    }
    const tev::IString* GetText1() override { return nullptr; }
    const tev::IString* GetText2() override { return nullptr; }
    const tev::IString* GetText3() override { return nullptr; }
    double GetRating() override { return -1.0; }
    const tev::IString* GetText4() override { return nullptr; }
    int32_t GetReviewCount() override { return -1; }
    int32_t GetReviewText(int32_t, tev::IString*) override { return tev::KNotFound; }
    int32_t RequestImage(TProgressListener, tev::IIcon*, int32_t) override
    {
        return tev::KNotFound;
    }
    void Cancel() override {}
    void CancelRequests(TProgressListener) override {}
};

} // namespace

CExternalInfo::CExternalInfo() : CExternalInfo(nullptr, nullptr) {}

CExternalInfo::CExternalInfo(IWikiInfoClient* wiki, IReviewInfoClient* reviews)
{
    m_wiki = wiki ? wiki : new CNoWikiInfo();
    m_reviews = reviews ? reviews : new CNoReviewInfo();
}

CExternalInfo::~CExternalInfo()
{
    delete m_wiki;
    delete m_reviews;
}

bool CExternalInfo::HasWikiInfo(const tev::ILandmark& landmark)
{
    return m_wiki->HasWikiInfo(landmark);
}

int32_t CExternalInfo::RequestWikiInfo(const tev::ILandmark& landmark, TProgressListener listener)
{
    return m_wiki->RequestWikiInfo(landmark, listener);
}

const tev::IString& CExternalInfo::GetWikiText1()
{
    return OrEmpty(m_wiki->GetText1());
}

const tev::IString& CExternalInfo::GetWikiText2()
{
    return OrEmpty(m_wiki->GetText2());
}

const tev::IString& CExternalInfo::GetWikiLanguageText()
{
    return OrEmpty(m_wiki->GetLanguageText());
}

const tev::IString& CExternalInfo::GetWikiText3()
{
    return OrEmpty(m_wiki->GetText3());
}

int32_t CExternalInfo::GetWikiImageCount()
{
    return m_wiki->GetImageCount();
}

int32_t CExternalInfo::RequestWikiImage(TProgressListener listener, tev::IIcon* image,
                                        int32_t index, int32_t size)
{
    return m_wiki->RequestImage(listener, image, index, size);
}

int32_t CExternalInfo::RequestWikiImageInfo(TProgressListener listener, int32_t index,
                                            tev::IString* out)
{
    return m_wiki->RequestImageInfo(listener, index, out);
}

int32_t CExternalInfo::GetWikiImageText1(int32_t index, tev::IString* out)
{
    return m_wiki->GetImageText1(index, out);
}

int32_t CExternalInfo::GetWikiImageText2(int32_t index, tev::IString* out)
{
    return m_wiki->GetImageText2(index, out);
}

int32_t CExternalInfo::GetWikiImageText3(int32_t index, int32_t size, tev::IString* out)
{
    return m_wiki->GetImageText3(index, size, out);
}

int32_t CExternalInfo::GetWikiImageText4(int32_t index, tev::IString* out)
{
    return m_wiki->GetImageText4(index, out);
}

void CExternalInfo::CancelWiki()
{
    m_wiki->Cancel();
}

void CExternalInfo::CancelWikiRequest(TProgressListener listener)
{
    m_wiki->CancelRequests(listener);
}

void CExternalInfo::CancelWikiImageRequest(TProgressListener listener)
{
    m_wiki->CancelRequests(listener);
}

bool CExternalInfo::HasReviewInfo(const tev::ILandmark& landmark)
{
    return m_reviews->HasReviewInfo(landmark);
}

int32_t CExternalInfo::RequestReviewInfo(const tev::ILandmark& landmark, TProgressListener listener)
{
    return m_reviews->RequestReviewInfo(landmark, listener);
}

const tev::IString& CExternalInfo::GetReviewText1()
{
    return OrEmpty(m_reviews->GetText1());
}

const tev::IString& CExternalInfo::GetReviewText2()
{
    return OrEmpty(m_reviews->GetText2());
}

const tev::IString& CExternalInfo::GetReviewText3()
{
    return OrEmpty(m_reviews->GetText3());
}

double CExternalInfo::GetReviewRating()
{
    return m_reviews->GetRating();
}

const tev::IString& CExternalInfo::GetReviewText4()
{
    return OrEmpty(m_reviews->GetText4());
}

int32_t CExternalInfo::GetReviewCount()
{
    return m_reviews->GetReviewCount();
}

int32_t CExternalInfo::GetReviewText(int32_t index, tev::IString* out)
{
    return m_reviews->GetReviewText(index, out);
}

int32_t CExternalInfo::RequestReviewImage(TProgressListener listener, tev::IIcon* image,
                                          int32_t index)
{
    return m_reviews->RequestImage(listener, image, index);
}

void CExternalInfo::CancelReviews()
{
    m_reviews->Cancel();
}

void CExternalInfo::CancelReviewRequest(TProgressListener listener)
{
    m_reviews->CancelRequests(listener);
}

void CExternalInfo::Release()
{
    // Cancel first: no completion may reach a listener once the object is gone.
    m_wiki->Cancel();
    m_reviews->Cancel();
    delete this;
}

} // namespace tevImpl
