#pragma once

// tev::IExternalInfo: information about a place from two online clients, an encyclopedia client
// (page texts and page images of a landmark) and a business review client (details, rating,
// reviews and photos). The object forwards every operation to one of the two; the meaning of the
// numbered texts and of the integer arguments is the clients'.
//
// Results are result codes unless another type is given. A text getter never answers null: with
// no text it answers an empty string that the object keeps. Requests complete through the given
// progress listener on the main thread. Release cancels every request of both clients first, so
// no completion reaches a listener after the object is gone; it then frees the object.
//
// Threads: main thread.

#include "tev/IString.h"
#include "tev/Listener.h"

#include <cstdint>

namespace tev {

class IIcon;
class ILandmark;
class IProgressListener;

class IExternalInfo
{
public:
    // Destroys both clients; cancels nothing (Release does).
    virtual ~IExternalInfo() = default;

    // --- Encyclopedia ---
    virtual bool HasWikiInfo(const ILandmark& landmark) = 0;
    virtual int32_t RequestWikiInfo(const ILandmark& landmark,
                                    Listener<IProgressListener> listener) = 0;
    virtual const IString& GetWikiText1() = 0;
    virtual const IString& GetWikiText2() = 0;
    virtual const IString& GetWikiLanguageText() = 0;
    virtual const IString& GetWikiText3() = 0;
    // -1 before the image list is known.
    virtual int32_t GetWikiImageCount() = 0;
    virtual int32_t RequestWikiImage(Listener<IProgressListener> listener, IIcon* image,
                                     int32_t index, int32_t size) = 0;
    virtual int32_t RequestWikiImageInfo(Listener<IProgressListener> listener, int32_t index,
                                         IString* out) = 0;
    virtual int32_t GetWikiImageText1(int32_t index, IString* out) = 0;
    virtual int32_t GetWikiImageText2(int32_t index, IString* out) = 0;
    virtual int32_t GetWikiImageText3(int32_t index, int32_t size, IString* out) = 0;
    virtual int32_t GetWikiImageText4(int32_t index, IString* out) = 0;
    // Cancels every encyclopedia request and drops the results.
    virtual void CancelWiki() = 0;
    virtual void CancelWikiRequest(Listener<IProgressListener> listener) = 0;
    virtual void CancelWikiImageRequest(Listener<IProgressListener> listener) = 0;

    // --- Reviews ---
    virtual bool HasReviewInfo(const ILandmark& landmark) = 0;
    virtual int32_t RequestReviewInfo(const ILandmark& landmark,
                                      Listener<IProgressListener> listener) = 0;
    virtual const IString& GetReviewText1() = 0;
    virtual const IString& GetReviewText2() = 0;
    virtual const IString& GetReviewText3() = 0;
    // -1 when there is none.
    virtual double GetReviewRating() = 0;
    virtual const IString& GetReviewText4() = 0;
    // -1 when none are known.
    virtual int32_t GetReviewCount() = 0;
    virtual int32_t GetReviewText(int32_t index, IString* out) = 0;
    virtual int32_t RequestReviewImage(Listener<IProgressListener> listener, IIcon* image,
                                       int32_t index) = 0;
    // Cancels every review request and drops the results.
    virtual void CancelReviews() = 0;
    virtual void CancelReviewRequest(Listener<IProgressListener> listener) = 0;

    virtual void Release() = 0;
};

} // namespace tev
