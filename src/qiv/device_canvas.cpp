/*
 * Draws the engine's quads on the render device, finding textures by integer id. beginLayers saves
 * the states it is about to change and sets up alpha blending, drawQuad runs in between, and
 * endLayers writes the saved values back. There is one set of saved values, so these pairs must
 * not be nested.
 */
#include "qiv/device_canvas.h"

namespace qiv {

namespace {

// Pre-transformed vertex: x, y, z, rhw, colour, u, v (28 bytes).
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(ScreenVertex) == kStrideXyzRhw);

}  // namespace

int DeviceCanvas::createTexture(int w, int h) {
    std::unique_ptr<Texture> t = device.createTexture(w, h, TextureFormat::a8r8g8b8);
    if (!t) return 0;
    // Ids start at 1 and are not reused, so 0 can mean failure and a released id finds nothing.
    const int id = nextId++;
    textures[id] = std::move(t);
    return id;
}

void DeviceCanvas::updateTexture(int texture, const uint32_t* pixels) {
    auto it = textures.find(texture);
    if (it == textures.end()) return;
    Texture& t = *it->second;
    t.writeRect(0, 0, t.width(), t.height(), pixels, t.width());
}

void DeviceCanvas::releaseTexture(int texture) { textures.erase(texture); }

const Texture* DeviceCanvas::textureOf(int texture) const {
    auto it = textures.find(texture);
    return it == textures.end() ? nullptr : it->second.get();
}

void DeviceCanvas::beginLayers() {
    for (size_t i = 0; i < kRenderStates.size(); ++i)
        savedRender[i] = device.renderState(kRenderStates[i]);
    for (size_t i = 0; i < kStageStates.size(); ++i)
        savedStage[i] = device.textureStageState(kStageStates[i]);
    savedFvf = device.vertexFormat();
    // Held as a plain pointer, so this texture must stay alive until endLayers binds it again.
    savedTexture = device.texture();

    device.setRenderState(RenderState::alphaBlendEnable, 1);
    device.setRenderState(RenderState::srcBlend, kBlendSrcAlpha);
    device.setRenderState(RenderState::destBlend, kBlendInvSrcAlpha);
    device.setRenderState(RenderState::alphaTestEnable, 0);
    device.setRenderState(RenderState::zEnable, 0);
    device.setRenderState(RenderState::fogEnable, 0);
    device.setRenderState(RenderState::cullMode, kCullNone);
    setModulateStage(device);
    device.setVertexFormat(kFvfXyzRhwDiffuseTex1);
}

void DeviceCanvas::endLayers() {
    for (size_t i = 0; i < kRenderStates.size(); ++i)
        device.setRenderState(kRenderStates[i], savedRender[i]);
    for (size_t i = 0; i < kStageStates.size(); ++i)
        device.setTextureStageState(kStageStates[i], savedStage[i]);
    device.setVertexFormat(savedFvf);
    device.setTexture(savedTexture);
}

void DeviceCanvas::drawQuad(int texture, const QivQuad& q) {
    auto it = textures.find(texture);
    // An unknown id, 0 included, still draws the quad, with no texture bound.
    device.setTexture(it == textures.end() ? nullptr : it->second.get());
    // half a pixel up and left: texel centres land on pixel centres
    const float l = q.x - 0.5f, t = q.y - 0.5f, r = q.x + q.w - 0.5f, b = q.y + q.h - 0.5f;
    // Corners go top left, top right, bottom left, bottom right, so the strip's two triangles
    // share a diagonal. A quad with x 0 and w 640 spans -0.5 to 639.5.
    const ScreenVertex v[4] = {
        {l, t, 0, 1, q.argb, q.u0, q.v0},
        {r, t, 0, 1, q.argb, q.u1, q.v0},
        {l, b, 0, 1, q.argb, q.u0, q.v1},
        {r, b, 0, 1, q.argb, q.u1, q.v1},
    };
    device.drawPrimitiveUp(PrimitiveType::triangleStrip, 2, v, kStrideXyzRhw);
}

}  // namespace qiv
