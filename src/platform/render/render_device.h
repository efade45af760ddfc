// The render device: the subset of Direct3D 9 the game draws with, under our own names.
// Backends: OpenGL 3.3 (gl33/), recording for tests (recording/), null (null/).
// Texture and buffer creation is safe from any thread; everything else runs on the main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/render/gpu_buffer.h"
#include "platform/render/image.h"
#include "platform/render/render_types.h"
#include "platform/render/texture.h"

class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    virtual DeviceCaps caps() const = 0;
    virtual const PresentParams& presentParams() const = 0;

    // Back to every default state, with the back buffer in the given parameters.
    virtual RenderResult reset(const PresentParams& params) = 0;

    virtual RenderResult beginScene() = 0;
    virtual RenderResult endScene() = 0;
    // Shows the back buffer; the back buffer itself keeps its contents.
    virtual RenderResult present() = 0;

    virtual void setRenderState(RenderState state, uint32_t value) = 0;
    virtual uint32_t renderState(RenderState state) const = 0;
    virtual void setSamplerState(SamplerState state, uint32_t value) = 0;
    virtual uint32_t samplerState(SamplerState state) const = 0;
    virtual void setTextureStageState(TextureStageState state, uint32_t value) = 0;
    virtual uint32_t textureStageState(TextureStageState state) const = 0;
    virtual void setTransform(TransformKind kind, const Matrix& matrix) = 0;
    virtual const Matrix& transform(TransformKind kind) const = 0;
    virtual void setVertexFormat(uint32_t fvf) = 0;
    virtual uint32_t vertexFormat() const = 0;
    // Null draws with the vertex colour alone.
    virtual void setTexture(Texture* texture) = 0;
    virtual Texture* texture() const = 0;

    // Vertices from the caller's memory; stride must match the vertex format.
    virtual RenderResult drawPrimitiveUp(PrimitiveType type, uint32_t primitiveCount,
                                         const void* vertices, uint32_t stride) = 0;
    virtual RenderResult drawIndexedPrimitiveUp(PrimitiveType type, uint32_t minIndex,
                                                uint32_t numVertices, uint32_t primitiveCount,
                                                const uint16_t* indices, const void* vertices,
                                                uint32_t stride) = 0;

    virtual void setStreamSource(GpuBuffer* vertices, uint32_t stride) = 0;
    virtual void setIndices(GpuBuffer* indices) = 0;
    virtual RenderResult drawIndexedPrimitive(PrimitiveType type, int baseVertex, uint32_t minIndex,
                                              uint32_t numVertices, uint32_t startIndex,
                                              uint32_t primitiveCount) = 0;

    // Thread-safe creation; a null result with the reason in result.
    virtual std::unique_ptr<Texture> createTexture(int width, int height, TextureFormat format,
                                                   RenderResult* result = nullptr) = 0;
    virtual std::unique_ptr<GpuBuffer> createVertexBuffer(size_t bytes) = 0;
    virtual std::unique_ptr<GpuBuffer> createIndexBuffer(size_t count) = 0;

    // The 640x480 back buffer as 0xFFRRGGBB rows, top row first.
    virtual RenderResult readBackBuffer(Image& out) = 0;
};

// Vertex count of a primitive run.
uint32_t vertexCount(PrimitiveType type, uint32_t primitiveCount);

// Texture stage 0 modulates colour and alpha by the vertex colour: the game's one blend of
// texture and diffuse.
void setModulateStage(RenderDevice& device);
