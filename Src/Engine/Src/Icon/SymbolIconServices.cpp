#include "Engine/Icon/SymbolIconServices.h"

#include "Engine/Icon/IconService.h"
#include "Engine/Icon/ProtofileIcon.h"
#include "Engine/Sdk/Sdk.h"

#include "DBTools/MapScheme.h"

#include "Ambrel/Labels/SymbolRenderer.h"

namespace icon {

zp::shared_ptr<zp::IconBlobDataSource> SymbolIconBlob(tev::IIcon& icon)
{
    IIconBase* base = dynamic_cast<IIconBase*>(&icon);
    CProtofileIcon* blobIcon = base ? base->AsProtofileIcon() : nullptr;
    return blobIcon ? blobIcon->GetBlob().GetSource() : zp::shared_ptr<zp::IconBlobDataSource>();
}

// The process-wide icon service is gone (null) once the SDK released it.
bool RenderSymbolSubstitute(zp::Offscreen& target)
{
    Service* service = dynamic_cast<Service*>(IService::Get());
    return service && service->RenderIconToOffscreen(target, KSymbolSubstituteIcon) == 0;
}

// The scheme's entries answer for their own id only (a missing id gives the default entry).
tev::IIcon* SchemeSymbolIcon(zp::uint32 kind, zp::uint32 main, zp::uint32 sub)
{
    zp::shared_ptr<mapcustomization::CMapSchemeResource> scheme = tevImpl::SDK::GetMapScheme();
    const mapcustomization::CScheme* style = scheme ? scheme->GetStyleData() : nullptr;
    if (!style)
        return nullptr;
    using zp::CSymbolRenderer;
    if (kind == CSymbolRenderer::KSchemePoiIcon) {
        const mapcustomization::CLabelInfo* info = style->GetPoiLabelInfo(main);
        if (info && info->GetId() == main && info->HasIcon())
            return new CProtofileIcon(zp::Icon(info->GetIcon()), kind, main, sub);
    } else if (kind == CSymbolRenderer::KSchemeSettlementIcon && sub == 0) {
        const mapcustomization::CLabelInfo* info = style->GetSettlementLabelInfo(main);
        if (info && info->GetId() == main && info->HasIcon())
            return new CProtofileIcon(zp::Icon(info->GetIcon()), kind, main, 0);
    } else if (kind == CSymbolRenderer::KSchemeChainIcon && sub == 0) {
        const mapcustomization::CChainInfo* info = style->GetChainInfo(main);
        if (info && info->GetId() == main && info->HasIcon())
            return new CProtofileIcon(zp::Icon(info->GetIcon()), kind, main, 0);
    }
    return nullptr;
}

void RegisterSymbolIconServices()
{
    zp::CSymbolRenderer::SetDefaultIconServices(&SymbolIconBlob, &RenderSymbolSubstitute);
    zp::CSymbolRenderer::SetSchemeIcons(&SchemeSymbolIcon);
}

void UnregisterSymbolIconServices()
{
    zp::CSymbolRenderer::SetSchemeIcons(nullptr);
    zp::CSymbolRenderer::SetDefaultIconServices(nullptr, nullptr);
}

} // namespace icon
