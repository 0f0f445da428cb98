// Start-up and shut-down of the process's vector graphics state: the thick-line work area, then
// the vector image renderer, installed where the core and the graphics code find them.

#include "Graphics/CVG/CVGStartup.h"

#include "Graphics/CVG/CVGRenderer.h"

#include "Platform/Graphics/ThickLineEngine.h"

#include <new>

namespace zp {

namespace {
#ifdef TARVUNE_TEST_SWITCHES
int32 s_failStep = 0;
#endif

bool FailStep(int32 which)
{
#ifdef TARVUNE_TEST_SWITCHES
    return s_failStep == which;
#else
    (void)which;
    return false;
#endif
}
} // namespace

#ifdef TARVUNE_TEST_SWITCHES
void SetVectorGraphicsStartFailure(int32 which)
{
    s_failStep = which;
}
#endif

bool StartVectorGraphics(TThickLineData*& workArea, VectorImageRenderer*& renderer)
{
    // The work area owns its buffers: it comes from the memory manager like them, so the memory
    // report sees all of it.
    void* block = CoreAlloc(sizeof(TThickLineData));
    if (!block)
        return false;
    workArea = new (block) TThickLineData();
    if (FailStep(1) || !workArea->Init())
        return false;
    TThickLineData::SetProcessInstance(workArea);
    CCVGRenderer* cvg = new CCVGRenderer();
    if (!cvg)
        return false;
    renderer = cvg;
    if (FailStep(2) || !cvg->Init())
        return false;
    CCVGRenderer::SetProcessInstance(cvg);
    VectorImageRenderer::SetCurrent(cvg);
    return true;
}

void StopVectorGraphics(TThickLineData*& workArea, VectorImageRenderer*& renderer)
{
    if (workArea) {
        if (TThickLineData::GetProcessInstance() == workArea)
            TThickLineData::SetProcessInstance(nullptr);
        workArea->Free();
        workArea->~TThickLineData();
        CoreFree(workArea);
        workArea = nullptr;
    }
    if (renderer) {
        if (VectorImageRenderer::GetCurrent() == renderer)
            VectorImageRenderer::SetCurrent(nullptr);
        if (CCVGRenderer::GetProcessInstance() == renderer)
            CCVGRenderer::SetProcessInstance(nullptr);
        delete static_cast<CCVGRenderer*>(renderer);
        renderer = nullptr;
    }
}

} // namespace zp
