#pragma once

// tev::IVoice: a voice that speaks navigation instructions (shareable kind): a recorded human
// voice (type 0, downloaded as content, with its content identifier) or a text-to-speech voice
// (type 1, identifier 0), with its language, name and file path.
//
// Threads: one thread at a time per object; the reference count is atomic.

#include "tev/ApiObject.h"
#include "tev/ILanguage.h"
#include "tev/IString.h"
#include "tev/List.h"

#include <cstdint>

namespace tev {

class IVoice;
class Voice;

template <> struct ListElement<IVoice>
{
    using Stored = Voice;
};

class IVoice : public IShared
{
public:
    virtual const IString& GetName() const = 0;
    virtual const ILanguage& GetLanguage() const = 0;
    virtual const IString& GetFilePath() const = 0;
    virtual int32_t GetType() const = 0;
    virtual int64_t GetContentId() const = 0;
    virtual void Assign(const IVoice& other) = 0;
};

template <> struct ApiTraits<IVoice> : ApiTraitsBase<IVoice>
{
    static int32_t Create(ISdk& sdk, IVoice*& out) { return sdk.CreateVoice(out); }
    static void Assign(IVoice& target, const IVoice& source) { target.Assign(source); }
};

template <> struct ListFactory<IVoice>
{
    static int32_t Create(ISdk& sdk, IList<IVoice>*& out) { return sdk.CreateVoiceList(out); }
};

class Voice : public ApiObject<IVoice, true>
{
public:
    Voice() = default;
    IVoice* operator->() const { return m_impl; }

    using ApiObject::ApiObject;
    friend class ApiRef<Voice>;
};

} // namespace tev
