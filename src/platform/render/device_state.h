// The state block every backend keeps: Direct3D 9's defaults until set, back to them on reset.
#pragma once

#include <array>

#include "platform/render/render_device.h"

struct DeviceState {
    std::array<uint32_t, static_cast<size_t>(RenderState::count)> render{};
    std::array<uint32_t, static_cast<size_t>(SamplerState::count)> sampler{};
    std::array<uint32_t, static_cast<size_t>(TextureStageState::count)> stage{};
    std::array<Matrix, static_cast<size_t>(TransformKind::count)> transforms{};
    uint32_t fvf = 0;
    Texture* texture = nullptr;
    GpuBuffer* stream = nullptr;
    uint32_t streamStride = 0;
    GpuBuffer* indices = nullptr;

    DeviceState() { setDefaults(); }
    void setDefaults();
};

// Keeps the state block and the creation functions; backends add drawing and presentation.
class RenderDeviceCommon : public RenderDevice {
public:
    const PresentParams& presentParams() const override { return params_; }

    void setRenderState(RenderState state, uint32_t value) override;
    uint32_t renderState(RenderState state) const override;
    void setSamplerState(SamplerState state, uint32_t value) override;
    uint32_t samplerState(SamplerState state) const override;
    void setTextureStageState(TextureStageState state, uint32_t value) override;
    uint32_t textureStageState(TextureStageState state) const override;
    void setTransform(TransformKind kind, const Matrix& matrix) override;
    const Matrix& transform(TransformKind kind) const override;
    void setVertexFormat(uint32_t fvf) override;
    uint32_t vertexFormat() const override;
    void setTexture(Texture* texture) override;
    Texture* texture() const override;
    void setStreamSource(GpuBuffer* vertices, uint32_t stride) override;
    void setIndices(GpuBuffer* indices) override;

    std::unique_ptr<Texture> createTexture(int width, int height, TextureFormat format,
                                           RenderResult* result = nullptr) override;
    std::unique_ptr<GpuBuffer> createVertexBuffer(size_t bytes) override;
    std::unique_ptr<GpuBuffer> createIndexBuffer(size_t count) override;

protected:
    // The texture-size limit creation checks against.
    virtual int maxTextureSize() const { return 8192; }
    // Who hears of destroyed textures (the GL backend frees their names).
    virtual TextureSink* textureSink() { return nullptr; }
    // Checks that a user draw's stride matches the vertex format and counts are sane.
    RenderResult checkDraw(uint32_t primitiveCount, const void* vertices, uint32_t stride) const;

    DeviceState state_;
    PresentParams params_;
    bool inScene_ = false;
};
