#pragma once

// CExternalInfo: the public external information object. It owns one encyclopedia client and one
// business review client, forwards every operation to one of them and adds only the ownership, a
// shared empty text for absent texts and the release (cancel both, then free).
//
// The two clients are seams: their HTTP lookups belong to the information clients of later
// subsystems. Until those land the SDK builds the object over clients that know nothing: no
// landmark has information (requests answer -11 with no request made), texts are absent, counts
// and the rating are -1, and per-item operations answer -1 (no list). Tests substitute clients.
//
// Threads: main thread; the clients complete their listeners on the main thread.

#include "tev/IExternalInfo.h"

#include "Engine/ApiImpl/StringImpl.h"

#include "Platform/Alloc/MemMgr.h"

namespace tevImpl {

using TProgressListener = tev::Listener<tev::IProgressListener>;

// The encyclopedia client; a null text means the client has none.
class IWikiInfoClient
{
public:
    virtual ~IWikiInfoClient() = default;
    virtual bool HasWikiInfo(const tev::ILandmark& landmark) = 0;
    virtual int32_t RequestWikiInfo(const tev::ILandmark& landmark, TProgressListener listener) = 0;
    virtual const tev::IString* GetText1() = 0;
    virtual const tev::IString* GetText2() = 0;
    virtual const tev::IString* GetLanguageText() = 0;
    virtual const tev::IString* GetText3() = 0;
    virtual int32_t GetImageCount() = 0;
    virtual int32_t RequestImage(TProgressListener listener, tev::IIcon* image, int32_t index,
                                 int32_t size) = 0;
    virtual int32_t RequestImageInfo(TProgressListener listener, int32_t index,
                                     tev::IString* out) = 0;
    virtual int32_t GetImageText1(int32_t index, tev::IString* out) = 0;
    virtual int32_t GetImageText2(int32_t index, tev::IString* out) = 0;
    virtual int32_t GetImageText3(int32_t index, int32_t size, tev::IString* out) = 0;
    virtual int32_t GetImageText4(int32_t index, tev::IString* out) = 0;
    virtual void Cancel() = 0;
    virtual void CancelRequests(TProgressListener listener) = 0;
};

// The business review client; a null text means the client has none.
class IReviewInfoClient
{
public:
    virtual ~IReviewInfoClient() = default;
    virtual bool HasReviewInfo(const tev::ILandmark& landmark) = 0;
    virtual int32_t RequestReviewInfo(const tev::ILandmark& landmark,
                                      TProgressListener listener) = 0;
    virtual const tev::IString* GetText1() = 0;
    virtual const tev::IString* GetText2() = 0;
    virtual const tev::IString* GetText3() = 0;
    virtual double GetRating() = 0;
    virtual const tev::IString* GetText4() = 0;
    virtual int32_t GetReviewCount() = 0;
    virtual int32_t GetReviewText(int32_t index, tev::IString* out) = 0;
    virtual int32_t RequestImage(TProgressListener listener, tev::IIcon* image, int32_t index) = 0;
    virtual void Cancel() = 0;
    virtual void CancelRequests(TProgressListener listener) = 0;
};

class CExternalInfo : public tev::IExternalInfo, public zp::zpAlloc
{
public:
    // Makes the encyclopedia client, then the review client.
    CExternalInfo();
    // Takes over the given clients (tests); a null one is replaced by a built-in one.
    CExternalInfo(IWikiInfoClient* wiki, IReviewInfoClient* reviews);
    ~CExternalInfo() override;
    CExternalInfo(const CExternalInfo&) = delete;
    CExternalInfo& operator=(const CExternalInfo&) = delete;

    bool HasWikiInfo(const tev::ILandmark& landmark) override;
    int32_t RequestWikiInfo(const tev::ILandmark& landmark, TProgressListener listener) override;
    const tev::IString& GetWikiText1() override;
    const tev::IString& GetWikiText2() override;
    const tev::IString& GetWikiLanguageText() override;
    const tev::IString& GetWikiText3() override;
    int32_t GetWikiImageCount() override;
    int32_t RequestWikiImage(TProgressListener listener, tev::IIcon* image, int32_t index,
                             int32_t size) override;
    int32_t RequestWikiImageInfo(TProgressListener listener, int32_t index,
                                 tev::IString* out) override;
    int32_t GetWikiImageText1(int32_t index, tev::IString* out) override;
    int32_t GetWikiImageText2(int32_t index, tev::IString* out) override;
    int32_t GetWikiImageText3(int32_t index, int32_t size, tev::IString* out) override;
    int32_t GetWikiImageText4(int32_t index, tev::IString* out) override;
    void CancelWiki() override;
    void CancelWikiRequest(TProgressListener listener) override;
    void CancelWikiImageRequest(TProgressListener listener) override;

    bool HasReviewInfo(const tev::ILandmark& landmark) override;
    int32_t RequestReviewInfo(const tev::ILandmark& landmark, TProgressListener listener) override;
    const tev::IString& GetReviewText1() override;
    const tev::IString& GetReviewText2() override;
    const tev::IString& GetReviewText3() override;
    double GetReviewRating() override;
    const tev::IString& GetReviewText4() override;
    int32_t GetReviewCount() override;
    int32_t GetReviewText(int32_t index, tev::IString* out) override;
    int32_t RequestReviewImage(TProgressListener listener, tev::IIcon* image,
                               int32_t index) override;
    void CancelReviews() override;
    void CancelReviewRequest(TProgressListener listener) override;

    void Release() override;

private:
    const tev::IString& OrEmpty(const tev::IString* text) const { return text ? *text : m_empty; }

    IWikiInfoClient* m_wiki = nullptr;      // owned, never null after construction
    IReviewInfoClient* m_reviews = nullptr; // owned, never null after construction
    CString m_empty;
};

} // namespace tevImpl
