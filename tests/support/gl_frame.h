// The render states and the screen fill that the tests drawing through a device share.
#pragma once

#include <cstdint>

#include "platform/render/render_device.h"

namespace gltest {

// The device's defaults as the application leaves them after a reset.
inline void applyFrameStates(RenderDevice& d) {
    setModulateStage(d);
    d.setSamplerState(SamplerState::minFilter, kFilterLinear);
    d.setSamplerState(SamplerState::magFilter, kFilterLinear);
    d.setRenderState(RenderState::alphaBlendEnable, 1);
    d.setRenderState(RenderState::srcBlend, kBlendSrcAlpha);
    d.setRenderState(RenderState::destBlend, kBlendInvSrcAlpha);
    d.setRenderState(RenderState::cullMode, kCullNone);
    d.setRenderState(RenderState::zEnable, 0);
    d.setRenderState(RenderState::zWriteEnable, 0);
    d.setRenderState(RenderState::lighting, 0);
}

// Sprites blended over the picture: the modulating stage, alpha blending, no culling, no depth
// and no lighting.
inline void setBlendStates(RenderDevice& d) {
    setModulateStage(d);
    d.setRenderState(RenderState::alphaBlendEnable, 1);
    d.setRenderState(RenderState::srcBlend, kBlendSrcAlpha);
    d.setRenderState(RenderState::destBlend, kBlendInvSrcAlpha);
    d.setRenderState(RenderState::cullMode, kCullNone);
    d.setRenderState(RenderState::zEnable, 0);
    d.setRenderState(RenderState::lighting, 0);
}

// The back buffer is never cleared: the whole screen in one colour, blending off for it.
inline void fillScreen(RenderDevice& d, uint32_t argb) {
    struct V {
        float x, y, z, rhw;
        uint32_t c;
        float u, v;
    } q[4] = {{0, 0, 0, 1, argb, 0, 0},
              {0, 480, 0, 1, argb, 0, 0},
              {640, 0, 0, 1, argb, 0, 0},
              {640, 480, 0, 1, argb, 0, 0}};
    d.setVertexFormat(kFvfXyzRhwDiffuseTex1);
    d.setTexture(nullptr);
    d.setRenderState(RenderState::alphaBlendEnable, 0);
    d.drawPrimitiveUp(PrimitiveType::triangleStrip, 2, q, kStrideXyzRhw);
    d.setRenderState(RenderState::alphaBlendEnable, 1);
}

}  // namespace gltest
