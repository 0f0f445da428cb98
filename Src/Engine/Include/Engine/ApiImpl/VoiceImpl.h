#pragma once

// tevImpl::CVoice, the engine's IVoice: a value of language, name, file path, type and content
// identifier. The catalogue that fills voices comes with the content and sound subsystems.
//
// Threads: one thread at a time per object; the reference count is atomic.

#include "Engine/ApiImpl/Localization.h"
#include "Engine/ApiImpl/StringImpl.h"

#include "tev/IVoice.h"

#include "Platform/Alloc/MemMgr.h"

namespace tevImpl {

class CVoice : public tev::IVoice, public zp::zpAlloc
{
public:
    static constexpr int32_t KHumanVoice = 0;
    static constexpr int32_t KTextToSpeechVoice = 1;

    CVoice() = default;
    CVoice(const tev::ILanguage& language, const tev::IString& name, const tev::IString& path,
           int32_t type, int64_t contentId);
    CVoice(const CVoice&) = delete;
    CVoice& operator=(const CVoice&) = delete;

    const tev::IString& GetName() const override { return m_name; }
    const tev::ILanguage& GetLanguage() const override { return m_language; }
    const tev::IString& GetFilePath() const override { return m_path; }
    int32_t GetType() const override { return m_type; }
    int64_t GetContentId() const override { return m_contentId; }
    void Assign(const tev::IVoice& other) override;

private:
    CLanguage m_language;
    CString m_name;
    CString m_path;
    int32_t m_type = KHumanVoice;
    int64_t m_contentId = 0;
};

} // namespace tevImpl
