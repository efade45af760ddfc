// The render device over OpenGL 3.3 core: one shader pair stands in for the fixed-function
// pipeline, and a 640x480 framebuffer object is the back buffer that nothing ever clears.
#pragma once

#include <SDL.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/render/device_state.h"

class GlDevice : public RenderDeviceCommon, private TextureSink, private BufferSink {
public:
    // Makes a GL context on the window (hardware: an accelerated visual is asked for).
    // Null with the reason in error when the context or the back buffer cannot be made.
    static std::unique_ptr<GlDevice> create(SDL_Window* window, DeviceKind kind,
                                            const PresentParams& params, std::string& error);
    ~GlDevice() override;
    // What the adapter of the window calls itself, asked of a short-lived context (the GL
    // renderer string); empty when no context can be made.
    static std::string probeRenderer(SDL_Window* window);

    // What the adapter calls itself (the GL renderer string).
    const std::string& description() const { return description_; }
    // Whether a swap interval of one could be set: otherwise frames must be paced by the timer.
    bool vsyncAvailable() const { return vsync_; }

    DeviceCaps caps() const override { return caps_; }
    RenderResult reset(const PresentParams& params) override;
    RenderResult beginScene() override;
    RenderResult endScene() override;
    RenderResult present() override;

    RenderResult drawPrimitiveUp(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                 uint32_t stride) override;
    RenderResult drawIndexedPrimitiveUp(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                        uint32_t primitiveCount, const uint16_t* indices,
                                        const void* vertices, uint32_t stride) override;
    RenderResult drawIndexedPrimitive(PrimitiveType type, int baseVertex, uint32_t minIndex,
                                      uint32_t numVertices, uint32_t startIndex,
                                      uint32_t primitiveCount) override;

    RenderResult readBackBuffer(Image& out) override;

protected:
    int maxTextureSize() const override { return static_cast<int>(caps_.maxTextureWidth); }
    TextureSink* textureSink() override { return this; }

private:
    GlDevice(SDL_Window* window, SDL_GLContext context);
    bool setUp(std::string& error);
    bool makeBackBuffer(const PresentParams& params);
    void readCaps();
    void textureDestroyed(uint32_t gpuName) override;
    void bufferDestroyed(uint32_t gpuName) override;
    void flushDeletes();
    void applyStates(uint32_t fvf);
    void bindTexture();
    void bindVertexLayout(uint32_t fvf, uint32_t baseOffset);
    // False when GL could not make its copy of the buffer.
    bool uploadBuffer(GpuBuffer& buffer, unsigned target);

    SDL_Window* window_;
    SDL_GLContext context_;
    std::string description_;
    DeviceCaps caps_{};
    bool vsync_ = false;

    unsigned program_ = 0;
    unsigned vao_ = 0;
    unsigned streamVbo_ = 0;
    unsigned streamIbo_ = 0;
    unsigned sampler_ = 0;
    unsigned whiteTexture_ = 0;
    unsigned fbo_ = 0;
    unsigned colorRb_ = 0;
    unsigned depthRb_ = 0;
    BackBufferFormat fboFormat_ = BackBufferFormat::x8r8g8b8;
    int fboWidth_ = 0;
    int fboHeight_ = 0;

    struct Uniforms {
        int pretransformed, worldView, projection, viewport;
        int colorOp, alphaOp, colorArgs, alphaArgs;
        int alphaTest, alphaFunc, alphaRef;
        int fogMode, fogStart, fogEnd, fogColor;
    } u_{};

    std::mutex deleteMutex_;
    std::vector<unsigned> pendingDeletes_;
    std::vector<unsigned> pendingBufferDeletes_;
};
