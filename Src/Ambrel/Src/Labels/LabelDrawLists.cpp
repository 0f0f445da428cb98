// NCLabeller::Draw: the three draw lists over a 2-D projection of the viewport.

#include "Ambrel/Labels/Labeller.h"

#include "Platform/Math/DoubleToInt.h"
#include "Renderer/IRenderer.h"
#include "Renderer/TextRenderer.h"

namespace zp {

namespace {

constexpr uint32 KMatrixStacks = 3;
constexpr float KFontScale = 8.0f; // undoes the model-view's 0.125
constexpr uint32 KOpaqueWhite = 0x00FFFFFFu;

float Abs(float v)
{
    return v < 0.0f ? -v : v;
}

} // namespace

void NCLabeller::Draw(bool firstPass)
{
    if (!m_renderer) {
        // Without a renderer nothing can be drawn; the lists still go with this frame.
        if (firstPass) {
            m_drawLists[0].clear();
        } else {
            m_drawLists[1].clear();
            m_drawLists[2].clear();
        }
        return;
    }
    for (uint32 i = 0; i < KMatrixStacks; ++i)
        m_renderer->PushMatrix(i);
    int32 x = 0;
    int32 y = 0;
    int32 w = 0;
    int32 h = 0;
    m_renderer->GetViewport(x, y, w, h);
    m_projection.SetOrtho(0.0f, static_cast<float>(w), static_cast<float>(h), 0.0f, -1.0f, 1.0f,
                          true);
    const Mat4<float> identity = Mat4<float>::Identity();
    m_renderer->LoadMatrix(0, m_projection.GetData());
    m_renderer->LoadMatrix(1, m_modelView.GetData());
    m_renderer->LoadMatrix(2, identity.GetData());
    if (m_fontRenderer) {
        m_fontRenderer->SetScale(KFontScale);
        m_fontRenderer->SetPositionLimits(-4000.0f, 4000.0f, 0.0625f);
    }
    m_renderer->Enable(renderer::EPF_Blend | renderer::EPF_AlphaTexture);
    m_renderer->Disable(renderer::EPF_DepthTest);
    if (m_fontRenderer)
        m_renderer->SetActiveTexture(m_fontRenderer->GetTextureId());
    m_renderer->PushFlags();

    if (firstPass) {
        DrawList(m_drawLists[0], false, true);
        m_drawLists[0].clear();
    } else {
        DrawList(m_drawLists[1], false, false);
        DrawList(m_drawLists[2], true, false);
        m_drawLists[1].clear();
        m_drawLists[2].clear();
    }

    m_renderer->PopFlags();
    m_renderer->FlushAllBatches();
    for (uint32 i = 0; i < KMatrixStacks; ++i)
        m_renderer->PopMatrix(i);
}

void NCLabeller::DrawList(vector<LabelDrawItem>& list, bool flushEach, bool firstPass)
{
    NCScreenRenderer* screen = m_symbolRenderer.GetScreenRenderer();
    for (LabelDrawItem& item : list) {
        const NCScreenRenderer::TRectF rect = {item.rect[0], item.rect[1], item.rect[2],
                                               item.rect[3]};
        if (item.backgroundTexture != -1 && screen) {
            if (flushEach)
                m_renderer->FlushAllBatches();
            const bool wasOn = m_renderer->IsEnabled(renderer::EPF_AlphaTexture);
            if (!wasOn)
                m_renderer->Enable(renderer::EPF_AlphaTexture);
            const NCScreenRenderer::TRectF region = {
                item.backgroundTexRect[0], item.backgroundTexRect[1], item.backgroundTexRect[2],
                item.backgroundTexRect[3]};
            screen->DrawTexturedRectRegion(rect, static_cast<uint32>(item.backgroundTexture),
                                           region, &item.colour);
            if (!wasOn)
                m_renderer->Disable(renderer::EPF_AlphaTexture);
        }
        if (item.icon && screen) {
            if (flushEach)
                m_renderer->FlushAllBatches();
            const int32 iw = DoubleToIntRound<int32>(Abs(item.rect[2] - item.rect[0]));
            const int32 ih = DoubleToIntRound<int32>(Abs(item.rect[3] - item.rect[1]));
            float texRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            uint8 white = 0;
            const uint32 texture =
                m_symbolRenderer.GetIconTexture(*item.icon, texRect, white, iw, ih, 0);
            const uint32 colour =
                white ? item.colour : ((item.colour & 0xFF000000u) | KOpaqueWhite);
            const NCScreenRenderer::TRectF region = {texRect[0], texRect[1], texRect[2],
                                                     texRect[3]};
            screen->DrawTexturedRectRegion(rect, texture, region, &colour);
        }
        if (item.text.GetLength() != 0 && m_fontRenderer) {
            const renderer::TTextStyle saved = m_fontRenderer->GetStyle();
            m_fontRenderer->SetStyle(item.style);
            const float position[2] = {static_cast<float>(item.x), static_cast<float>(item.y)};
            m_fontRenderer->DisplayTextAt(item.text.GetPtr(), position, item.direction, item.count,
                                          firstPass ? item.boxWidth : -1.0f);
            m_fontRenderer->SetStyle(saved);
        }
    }
}

} // namespace zp
