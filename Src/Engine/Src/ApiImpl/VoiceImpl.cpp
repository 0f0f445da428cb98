#include "Engine/ApiImpl/VoiceImpl.h"

namespace tevImpl {

CVoice::CVoice(const tev::ILanguage& language, const tev::IString& name, const tev::IString& path,
               int32_t type, int64_t contentId)
    : m_type(type), m_contentId(contentId)
{
    m_language.Assign(language);
    m_name.Set(name);
    m_path.Set(path);
}

void CVoice::Assign(const tev::IVoice& other)
{
    if (&other == this)
        return;
    m_language.Assign(other.GetLanguage());
    m_name.Set(other.GetName());
    m_path.Set(other.GetFilePath());
    m_type = other.GetType();
    m_contentId = other.GetContentId();
}

} // namespace tevImpl
