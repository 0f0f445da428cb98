// The country data resource: process-wide instance and provider, look-ups, accessors and shields.

#include "CountryDataImpl.h"

#include <algorithm>
#include <cstring>

using namespace zp;

namespace {

struct TProcessState
{
    ThreadSync lock;
    weak_ptr<CCountryDataResource> instance;
    CCountryDataResource::Provider provider;
};

TProcessState& State()
{
    static TProcessState state;
    return state;
}

void AssertFalse(const char* expression, const char* function)
{
    System::Assert(false, expression, function, __FILE__, __LINE__);
}

const vector<StringA>& EmptyList()
{
    static const vector<StringA> empty;
    return empty;
}

const char kResourceImpl[] = "CCountryDataResource";
const char kImplAssert[] = "m_pImpl.get() != nullptr";

} // namespace

// --- process-wide instance ---

CCountryDataResource::~CCountryDataResource()
{
    TProcessState& s = State();
    ScopedLock hold(s.lock);
    // Only the published instance empties the holder and removes the provider.
    if (s.instance._object() == this) {
        s.instance = weak_ptr<CCountryDataResource>();
        s.provider = Provider();
    }
}

shared_ptr<CCountryDataResource> CCountryDataResource::GetInstance()
{
    TProcessState& s = State();
    Provider provider;
    {
        ScopedLock hold(s.lock);
        if (shared_ptr<CCountryDataResource> live = s.instance.lock())
            return live;
        provider = s.provider;
    }
    return provider.empty() ? shared_ptr<CCountryDataResource>() : provider();
}

shared_ptr<CCountryDataResource> CCountryDataResource::Create(const wchar16* path,
                                                              const TLanguageCode& language,
                                                              bool reuse)
{
    TProcessState& s = State();
    if (reuse) {
        ScopedLock hold(s.lock);
        if (shared_ptr<CCountryDataResource> live = s.instance.lock())
            return live;
    }
    shared_ptr<CCountryDataResource> made = make_shared<CCountryDataResource>();
    if (made && !made->Load(path, language))
        made = shared_ptr<CCountryDataResource>();
    SetInstance(made);
    return made;
}

void CCountryDataResource::SetInstance(const shared_ptr<CCountryDataResource>& instance)
{
    TProcessState& s = State();
    ScopedLock hold(s.lock);
    s.instance = instance;
}

void CCountryDataResource::SetProvider(const Provider& provider)
{
    TProcessState& s = State();
    ScopedLock hold(s.lock);
    s.provider = provider;
}

void CCountryDataResource::ResetProvider()
{
    SetProvider(Provider());
}

// --- table ---

CCountryData CCountryDataResourceImpl::GetCountryDataByIndex(uint64 index) const
{
    shared_ptr<CCountryDataImpl> result;
    if (index < m_Countries.size())
        result = m_Countries[index];
    if (!result) {
        AssertFalse("result.get() != nullptr", "CCountryDataResourceImpl::GetCountryDataByIndex");
        return CCountryData();
    }
    return CCountryData(result);
}

CCountryData CCountryDataResourceImpl::GetCountryDataByIso3Code(const TFixedSizeIso<3>& code) const
{
    const shared_ptr<CCountryDataImpl>* begin = m_Countries.begin();
    const shared_ptr<CCountryDataImpl>* end = m_Countries.end();
    const shared_ptr<CCountryDataImpl>* it = std::lower_bound(
        begin, end, code, [](const shared_ptr<CCountryDataImpl>& c, const TFixedSizeIso<3>& k) {
            if (!c) {
                AssertFalse("countryData.get() != nullptr",
                            "CCountryDataResourceImpl::CompareIsoCode");
                return true;
            }
            return std::strcmp(c->m_iso3.GetText(), k.GetText()) < 0;
        });
    if (it != end && *it && (*it)->m_iso3 == code && !code.IsEmpty())
        return CCountryData(*it);
    return CCountryData();
}

CCountryData CCountryDataResourceImpl::GetDefaultCountryData() const
{
    TFixedSizeIso<3> zzz;
    zzz.SetIsoFromString("ZZZ");
    return GetCountryDataByIso3Code(zzz);
}

bool CCountryDataResourceImpl::AddCountryData(const shared_ptr<CCountryDataImpl>& country)
{
    if (!m_Countries.empty() && !(m_Countries.back()->m_iso3 < country->m_iso3))
        AssertFalse("m_Countries.empty() || m_Countries.back()->GetIso3Code() < "
                    "countryData->GetIso3Code()",
                    "CCountryDataResourceImpl::AddCountryData");
    if (!m_Countries.push_back(country)) {
        m_Countries.clear_alloc_failed();
        return false;
    }
    return true;
}

// --- resource queries ---

uint64 CCountryDataResource::GetCountriesCount() const
{
    if (!m_pImpl) {
        AssertFalse(kImplAssert, kResourceImpl);
        return 0;
    }
    return m_pImpl->m_Countries.size();
}

CCountryData CCountryDataResource::GetCountryDataByIndex(uint64 index) const
{
    if (!m_pImpl) {
        AssertFalse(kImplAssert, kResourceImpl);
        return CCountryData();
    }
    return m_pImpl->GetCountryDataByIndex(index);
}

CCountryData CCountryDataResource::GetCountryDataByIso3Code(const TFixedSizeIso<3>& code) const
{
    if (!m_pImpl) {
        AssertFalse(kImplAssert, kResourceImpl);
        return CCountryData();
    }
    return m_pImpl->GetCountryDataByIso3Code(code);
}

Icon CCountryDataResource::GetDefaultFlag() const
{
    if (!m_pImpl) {
        AssertFalse(kImplAssert, kResourceImpl);
        return Icon();
    }
    CCountryData zzz = m_pImpl->GetDefaultCountryData();
    return zzz.IsValid() ? zzz.GetFlag() : Icon();
}

CCountryData::Shield CCountryDataResource::GetDefaultShield() const
{
    if (!m_pImpl) {
        AssertFalse(kImplAssert, kResourceImpl);
        return CCountryData::Shield();
    }
    CCountryData zzz = m_pImpl->GetDefaultCountryData();
    return zzz.IsValid() ? zzz.GetShield(0) : CCountryData::Shield();
}

namespace {

CCountryData Lookup(const TFixedSizeIso<3>& code)
{
    shared_ptr<CCountryDataResource> r = CCountryDataResource::GetInstance();
    if (!r || !r->GetImpl())
        return CCountryData();
    return r->GetImpl()->GetCountryDataByIso3Code(code);
}

} // namespace

StringA CCountryDataResource::GetCountryName(const TFixedSizeIso<3>& code)
{
    CCountryData c = Lookup(code);
    return c.IsValid() ? c.GetName() : StringA();
}

StringA CCountryDataResource::GetCountryAddressFormat(const TFixedSizeIso<3>& code)
{
    CCountryData c = Lookup(code);
    return c.IsValid() ? c.GetAddressFormat() : StringA();
}

void CCountryDataResource::GetCountryReferencePoint(const TFixedSizeIso<3>& code, double& lon,
                                                    double& lat)
{
    lon = lat = 0.0;
    CCountryData c = Lookup(code);
    if (c.IsValid())
        c.GetReferencePoint(lon, lat);
}

void CCountryDataResource::GetCountryBoundingRectangle(const TFixedSizeIso<3>& code,
                                                       double rect[4])
{
    rect[0] = rect[1] = rect[2] = rect[3] = 0.0;
    CCountryData c = Lookup(code);
    if (c.IsValid())
        c.GetBoundingRectangle(rect);
}

bool CCountryDataResource::IsLeftDriveSide(const TFixedSizeIso<3>& code)
{
    CCountryData c = Lookup(code);
    return c.IsValid() && c.GetLeftDriveSide();
}

CCountryData::Shield CCountryDataResource::GetCountryShield(const TFixedSizeIso<3>& code,
                                                            int32 type)
{
    shared_ptr<CCountryDataResource> r = GetInstance();
    if (!r || !r->GetImpl())
        return CCountryData::Shield();
    CCountryData c = r->GetImpl()->GetCountryDataByIso3Code(code);
    if (c.IsValid()) {
        CCountryData::Shield s = c.GetShield(type);
        if (s.IsValid())
            return s;
    }
    return r->GetDefaultShield();
}

// --- country accessors ---

#define COUNTRY_OR(expression, value)                                                              \
    do {                                                                                           \
        if (!m_CountryDataPtr) {                                                                   \
            AssertFalse(expression, "CCountryData");                                               \
            return value;                                                                          \
        }                                                                                          \
    } while (0)

TFixedSizeIso<3> CCountryData::GetIso3Code() const
{
    COUNTRY_OR("false", TFixedSizeIso<3>());
    return m_CountryDataPtr->m_iso3;
}

TFixedSizeIso<2> CCountryData::GetIso2Code() const
{
    COUNTRY_OR("false", TFixedSizeIso<2>());
    return m_CountryDataPtr->m_iso2;
}

StringA CCountryData::GetAddressFormat() const
{
    COUNTRY_OR("false", StringA());
    return m_CountryDataPtr->m_addressFormat;
}

void CCountryData::GetReferencePoint(double& longitude, double& latitude) const
{
    longitude = latitude = 0.0;
    COUNTRY_OR("false", );
    longitude = m_CountryDataPtr->m_referencePoint[0];
    latitude = m_CountryDataPtr->m_referencePoint[1];
}

void CCountryData::GetBoundingRectangle(double rect[4]) const
{
    rect[0] = rect[1] = rect[2] = rect[3] = 0.0;
    COUNTRY_OR("false", );
    std::memcpy(rect, m_CountryDataPtr->m_boundingRectangle, sizeof(double) * 4);
}

Icon CCountryData::GetFlag() const
{
    COUNTRY_OR("m_CountryDataPtr.get()", Icon());
    return Icon(shared_ptr<IconBlobDataSource>(m_CountryDataPtr->m_flag));
}

CCountryData::Shield CCountryData::GetShield(int32 type) const
{
    COUNTRY_OR("m_CountryDataPtr.get()", Shield());
    for (const shared_ptr<CShieldImpl>& s : m_CountryDataPtr->m_shields)
        if (s && s->m_type == type)
            return Shield(s);
    return Shield();
}

CountryNameTranslationsTokens CCountryData::GetCountryNameTranslationTokens() const
{
    COUNTRY_OR("m_CountryDataPtr.get()", CountryNameTranslationsTokens());
    const shared_ptr<CCountryTokenSource>& source = m_CountryDataPtr->m_tokenSource;
    return CountryNameTranslationsTokens(
        source ? source->Get(m_CountryDataPtr->m_index)
               : shared_ptr<CountryNameTranslationsTokensImpl>());
}

const vector<StringA>& CCountryData::GetWikiLanguages() const
{
    COUNTRY_OR("m_CountryDataPtr.get()", EmptyList());
    return m_CountryDataPtr->m_wikiLanguages;
}

const vector<StringA>& CCountryData::GetOfficialLanguages() const
{
    COUNTRY_OR("m_CountryDataPtr.get()", EmptyList());
    return m_CountryDataPtr->m_officialLanguages;
}

bool CCountryData::GetLeftDriveSide() const
{
    COUNTRY_OR("m_CountryDataPtr", false);
    return m_CountryDataPtr->m_leftDriveSide;
}

StringA CCountryData::GetName() const
{
    if (!m_CountryDataPtr)
        return StringA();
    ScopedLock hold(m_CountryDataPtr->m_file ? &m_CountryDataPtr->m_file->m_lock : nullptr);
    return StringA(m_CountryDataPtr->m_displayName);
}

StringA CCountryData::GetNativeName() const
{
    return m_CountryDataPtr ? m_CountryDataPtr->m_nativeName : StringA();
}

// --- shields ---

#define SHIELD_OR(value)                                                                           \
    do {                                                                                           \
        if (!m_ShieldImpl) {                                                                       \
            AssertFalse("m_ShieldImpl.get()", "CCountryData::Shield");                             \
            return value;                                                                          \
        }                                                                                          \
    } while (0)

Icon CCountryData::Shield::GetShield() const
{
    SHIELD_OR(Icon());
    return Icon(shared_ptr<IconBlobDataSource>(m_ShieldImpl->m_image));
}

void CCountryData::Shield::GetTextRectangle(float rect[4]) const
{
    rect[0] = rect[1] = rect[2] = rect[3] = 0.0f;
    SHIELD_OR();
    std::memcpy(rect, m_ShieldImpl->m_textRect, sizeof(float) * 4);
}

int32 CCountryData::Shield::GetType() const
{
    SHIELD_OR(0);
    return m_ShieldImpl->m_type;
}

uint32 CCountryData::Shield::GetRoutePriority() const
{
    SHIELD_OR(0);
    return m_ShieldImpl->m_routePriority;
}

uint32 CCountryData::Shield::GetRoadCodeImportance() const
{
    SHIELD_OR(0);
    return m_ShieldImpl->m_roadCodeImportance;
}

uint32 CCountryData::Shield::GetTextColor() const
{
    SHIELD_OR(0);
    return m_ShieldImpl->m_textColor;
}

uint32 CCountryData::Shield::GetSignpostBackgroundColor() const
{
    SHIELD_OR(0);
    return m_ShieldImpl->m_signpostBackgroundColor;
}

uint32 CCountryData::Shield::GetSignpostTextColor() const
{
    SHIELD_OR(0);
    return m_ShieldImpl->m_signpostTextColor;
}

bool CCountryData::Shield::UsePrefix() const
{
    SHIELD_OR(false);
    return m_ShieldImpl->m_usePrefix;
}

bool CCountryData::Shield::UseSuffix() const
{
    SHIELD_OR(false);
    return m_ShieldImpl->m_useSuffix;
}

bool CCountryData::Shield::AllowTextOnTwoLines() const
{
    SHIELD_OR(false);
    return m_ShieldImpl->m_allowTwoLines;
}
