#include "Engine/ApiImpl/SdkFactories.h"

#include "Engine/ApiImpl/ListImplBase.h"
#include "Engine/ApiImpl/ParametersImpl.h"
#include "Engine/ApiImpl/StringImpl.h"

#include "tev/ListValueTypes.h"
#include "tev/String.h"
#include "tev/TextRecords.h"

namespace tevImpl {

namespace {

template <typename T> int32_t MakeValueList(IList<T>*& out)
{
    return MakeObject<CListImpl<T>>(out);
}

template <typename T> int32_t MakeNumberListList(IList<IList<T>>*& out)
{
    return MakeObject<CObjListImpl<IList<T>, CListImpl<T>, List<T>>>(out);
}

const char16_t* NameOf(const IString* name)
{
    return name ? name->c_str() : u"";
}

} // namespace

CSdkFactories::~CSdkFactories()
{
    RunShutdownCallbacks();
    delete m_isoCodes;
    delete m_stringFormatter;
    delete m_fileSystem;
    delete m_renderingUtils;
}

void CSdkFactories::RunShutdownCallbacks()
{
    std::vector<void (*)()> callbacks;
    {
        std::lock_guard<std::mutex> lock(m_callbacksLock);
        callbacks.swap(m_callbacks);
    }
    for (void (*callback)() : callbacks)
        if (callback)
            callback();
}

void CSdkFactories::ReleaseObject(const IShared* object)
{
    delete object;
}

void CSdkFactories::RegisterShutdownCallback(void (*callback)())
{
    std::lock_guard<std::mutex> lock(m_callbacksLock);
    m_callbacks.push_back(callback);
}

IISOCodeConversions* CSdkFactories::GetISOCodeConversions()
{
    if (!m_isoCodes)
        m_isoCodes = new CISOCodeConversions();
    return m_isoCodes;
}

IStringFormatter* CSdkFactories::GetStringFormatter()
{
    if (!m_stringFormatter)
        m_stringFormatter = new CStringFormatter();
    return m_stringFormatter;
}

IFileSystem* CSdkFactories::GetFileSystem()
{
    if (!m_fileSystem)
        m_fileSystem = new CFileSystem();
    return m_fileSystem;
}

IRenderingUtils* CSdkFactories::GetRenderingUtils()
{
    if (!m_renderingUtils)
        m_renderingUtils = new CRenderingUtils();
    return m_renderingUtils;
}

int32_t CSdkFactories::GetSavePolicy()
{
    return m_savePolicy;
}

void CSdkFactories::SetSavePolicy(int32_t policy)
{
    m_savePolicy = policy;
}

int32_t CSdkFactories::CreateRectList(IList<RectType<int>>*& out)
{
    return MakeValueList(out);
}
int32_t CSdkFactories::CreateFuelPricePairList(IList<vrp::FuelPricePair>*& out)
{
    return MakeValueList(out);
}
int32_t CSdkFactories::CreateOrderPairList(IList<vrp::OrderPair>*& out)
{
    return MakeValueList(out);
}
int32_t CSdkFactories::CreateExpiredContentList(IList<ExpiredContent>*& out)
{
    return MakeValueList(out);
}
int32_t CSdkFactories::CreateStyleLayerInfoList(IList<StyleLayerInfo>*& out)
{
    return MakeValueList(out);
}
int32_t CSdkFactories::CreateCustomDataList(IList<vrp::CustomData>*& out)
{
    return MakeValueList(out);
}
int32_t CSdkFactories::CreateWeatherParameterList(IList<weather::Parameter>*& out)
{
    return MakeValueList(out);
}
int32_t CSdkFactories::CreateSteepSectionList(IList<SteepSection>*& out)
{
    return MakeValueList(out);
}
int32_t CSdkFactories::CreateRoadTypeSectionList(IList<RoadTypeSection>*& out)
{
    return MakeValueList(out);
}
int32_t CSdkFactories::CreateSurfaceSectionList(IList<SurfaceSection>*& out)
{
    return MakeValueList(out);
}
int32_t CSdkFactories::CreateClimbSectionList(IList<ClimbSection>*& out)
{
    return MakeValueList(out);
}
int32_t CSdkFactories::CreateDataTypeList(IList<sense::EDataType>*& out)
{
    return MakeValueList(out);
}
int32_t CSdkFactories::CreateFloatList(IList<float>*& out)
{
    return MakeValueList(out);
}
int32_t CSdkFactories::CreateInt64List(IList<int64_t>*& out)
{
    return MakeValueList(out);
}
int32_t CSdkFactories::CreateIntList(IList<int>*& out)
{
    return MakeValueList(out);
}
int32_t CSdkFactories::CreateFloatListList(IList<IList<float>>*& out)
{
    return MakeNumberListList(out);
}
int32_t CSdkFactories::CreateInt64ListList(IList<IList<int64_t>>*& out)
{
    return MakeNumberListList(out);
}
int32_t CSdkFactories::CreateIntListList(IList<IList<int>>*& out)
{
    return MakeNumberListList(out);
}

int32_t CSdkFactories::CreateStringList(IList<IString>*& out)
{
    return MakeObject<CObjListImpl<IString, CString, String>>(out);
}

int32_t CSdkFactories::CreateParameterList(IList<IParameter>*& out)
{
    return MakeObject<CParameterList>(out);
}

int32_t CSdkFactories::CreateParameterWithList(IParameter*& out, const IString& key,
                                               const IList<IParameter>& value, const IString* name)
{
    return MakeObject<CParameter>(out, key, value, NameOf(name));
}

int32_t CSdkFactories::CreateParameterWithText(IParameter*& out, const IString& key,
                                               const IString& value, const IString* name)
{
    return MakeObject<CParameter>(out, key.c_str(), NameOf(name), value);
}

int32_t CSdkFactories::CreateParameterWithDouble(IParameter*& out, const IString& key, double value,
                                                 const IString* name)
{
    return MakeObject<CParameter>(out, key.c_str(), NameOf(name), value);
}

int32_t CSdkFactories::CreateParameterWithInt64(IParameter*& out, const IString& key, int64_t value,
                                                const IString* name)
{
    return MakeObject<CParameter>(out, key.c_str(), NameOf(name), value);
}

int32_t CSdkFactories::CreateParameterWithBool(IParameter*& out, const IString& key, bool value,
                                               const IString* name)
{
    return MakeObject<CParameter>(out, key.c_str(), NameOf(name), value);
}

int32_t CSdkFactories::CreateParameter(IParameter*& out)
{
    return MakeObject<CParameter>(out);
}

int32_t CSdkFactories::CreateStringFromUtf32(IString*& out, const uint32_t* text, int32_t count)
{
    return MakeObject<CString>(out, text, count);
}

int32_t CSdkFactories::CreateStringFromText(IString*& out, const char16_t* text, int32_t count)
{
    const int32_t code = MakeObject<CString>(out);
    if (code == tev::KNoError && out->Set(text, count) != tev::KNoError) {
        out->Release();
        out = nullptr;
        return tev::KNoMemory;
    }
    return code;
}

int32_t CSdkFactories::CreateStringFromUtf8(IString*& out, const char* text, int32_t count)
{
    const int32_t code = MakeObject<CString>(out);
    if (code == tev::KNoError && out->SetUtf8(text, count) != tev::KNoError) {
        out->Release();
        out = nullptr;
        return tev::KNoMemory;
    }
    return code;
}

int32_t CSdkFactories::CreateString(IString*& out)
{
    return MakeObject<CString>(out);
}

} // namespace tevImpl
