// The engine's canvas on the game's render device: one texture per picture or text, each quad a
// pre-transformed strip. The device's states are put back after the engine's layers.
#pragma once

#include <array>
#include <map>
#include <memory>

#include "platform/render/render_device.h"
#include "qiv/qiv_canvas.h"

namespace qiv {

class DeviceCanvas final : public QivCanvas {
public:
    explicit DeviceCanvas(RenderDevice& target) : device(target) {}

    int createTexture(int w, int h) override;
    void updateTexture(int texture, const uint32_t* pixels) override;
    void releaseTexture(int texture) override;
    void drawQuad(int texture, const QivQuad& quad) override;
    void beginLayers() override;
    void endLayers() override;

    const Texture* textureOf(int texture) const;

private:
    static constexpr std::array kRenderStates = {
        RenderState::alphaBlendEnable, RenderState::srcBlend, RenderState::destBlend,
        RenderState::alphaTestEnable,  RenderState::zEnable,  RenderState::fogEnable,
        RenderState::cullMode,
    };
    static constexpr std::array kStageStates = {
        TextureStageState::colorOp, TextureStageState::colorArg1, TextureStageState::colorArg2,
        TextureStageState::alphaOp, TextureStageState::alphaArg1, TextureStageState::alphaArg2,
    };

    RenderDevice& device;
    std::map<int, std::unique_ptr<Texture>> textures;
    int nextId = 1;
    std::array<uint32_t, kRenderStates.size()> savedRender{};
    std::array<uint32_t, kStageStates.size()> savedStage{};
    uint32_t savedFvf = 0;
    Texture* savedTexture = nullptr;
};

}  // namespace qiv
