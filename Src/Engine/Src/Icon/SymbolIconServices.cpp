#include "Engine/Icon/SymbolIconServices.h"

#include "Engine/Icon/IconService.h"
#include "Engine/Icon/ProtofileIcon.h"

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

void RegisterSymbolIconServices()
{
    zp::CSymbolRenderer::SetDefaultIconServices(&SymbolIconBlob, &RenderSymbolSubstitute);
}

void UnregisterSymbolIconServices()
{
    zp::CSymbolRenderer::SetDefaultIconServices(nullptr, nullptr);
}

} // namespace icon
