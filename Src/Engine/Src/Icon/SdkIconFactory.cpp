// The SDK's icon factory: icons of the icon files (kinds 0 and 5), the map scheme's POI category,
// settlement and chain icons (kinds 1, 2, 4) and the country data's flags (kind 3).

#include "Engine/Icon/SdkIconFactory.h"

#include "Engine/ApiImpl/IconImpl.h"
#include "Engine/Icon/IconUidUtils.h"
#include "Engine/Icon/ProtofileIcon.h"
#include "Engine/Sdk/Sdk.h"

#include "DBTools/CountryDataResource.h"
#include "DBTools/MapScheme.h"

using namespace zp;

namespace icon {

namespace {

// What a probe answers for a known uid: never handed out as an object.
IconImpl g_known(0);

tev::IIcon* Answer(bool probe, const Icon& blob, uint32 kind, uint32 main, uint32 sub)
{
    if (probe)
        return &g_known;
    return new CProtofileIcon(blob, kind, main, sub);
}

} // namespace

tev::IIcon* SdkIconFactory(Service& service, int32 uid, bool probe)
{
    const uint32 kind = IconUidUtils::GetKind(uid);
    const uint32 main = IconUidUtils::GetMainCategory(uid);
    const uint32 sub = IconUidUtils::GetSubcategory(uid);
    switch (kind) {
    case 0:
    case 5:
        if (service.GetDB().Contains(uid) != 0)
            return nullptr;
        return probe ? &g_known : new IconImpl(uint32(uid));
    case 1:
    case 2:
    case 4: {
        shared_ptr<mapcustomization::CMapSchemeResource> scheme = tevImpl::SDK::GetMapScheme();
        const mapcustomization::CScheme* style = scheme ? scheme->GetStyleData() : nullptr;
        if (!style || (kind != 1 && sub != 0))
            return nullptr;
        if (kind == 1) {
            const mapcustomization::CLabelInfo* info = style->GetPoiLabelInfo(main);
            if (info && info->GetId() == main && info->HasIcon())
                return Answer(probe, Icon(info->GetIcon()), 1, main, sub);
        } else if (kind == 2) {
            const mapcustomization::CLabelInfo* info = style->GetSettlementLabelInfo(main);
            if (info && info->GetId() == main && info->HasIcon())
                return Answer(probe, Icon(info->GetIcon()), 2, main, 0);
        } else {
            const mapcustomization::CChainInfo* info = style->GetChainInfo(main);
            if (info && info->GetId() == main && info->HasIcon())
                return Answer(probe, Icon(info->GetIcon()), 4, main, 0);
        }
        return nullptr;
    }
    case 3: {
        shared_ptr<CCountryDataResource> countries = tevImpl::SDK::GetCountryDataResource();
        const TFixedSizeIso<3> code(int32(IconUidUtils::GetId(uid)));
        if (!countries)
            return nullptr;
        const CCountryData data = countries->GetCountryDataByIso3Code(code);
        if (!data.IsValid())
            return nullptr;
        const Icon flag = data.GetFlag();
        if (!flag.IsValid())
            return nullptr;
        if (probe)
            return &g_known;
        return new CProtofileIcon(flag, code.GetText());
    }
    default:
        return nullptr;
    }
}

} // namespace icon
