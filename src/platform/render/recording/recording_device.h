// A render device that draws nothing and writes down every call, for tests of what is drawn.
#pragma once

#include <string>
#include <vector>

#include "platform/render/device_state.h"

struct RecordedCall {
    enum class Kind {
        reset,
        beginScene,
        endScene,
        present,
        renderState,
        samplerState,
        textureStageState,
        transform,
        vertexFormat,
        texture,
        streamSource,
        indices,
        drawPrimitiveUp,
        drawIndexedPrimitiveUp,
        drawIndexedPrimitive,
    };

    Kind kind;
    int state = 0;                 // RenderState, SamplerState, TextureStageState or TransformKind
    uint32_t value = 0;            // the state's value, the vertex format
    Matrix matrix{};               // transform
    const void* object = nullptr;  // texture or buffer
    PrimitiveType primitive = PrimitiveType::triangleList;
    uint32_t primitiveCount = 0;
    uint32_t stride = 0;
    uint32_t minIndex = 0;
    uint32_t numVertices = 0;
    int baseVertex = 0;
    uint32_t startIndex = 0;
    std::vector<uint16_t> indices;  // copied index list of an indexed draw
    std::vector<uint8_t> vertices;  // copied vertex bytes (the whole range a draw may read)
    DeviceState snapshot;           // the states in force at a draw
};

class RecordingDevice : public RenderDeviceCommon {
public:
    RecordingDevice();

    DeviceCaps caps() const override { return caps_; }
    RenderResult reset(const PresentParams& params) override;
    RenderResult beginScene() override;
    RenderResult endScene() override;
    RenderResult present() override;

    void setRenderState(RenderState state, uint32_t value) override;
    void setSamplerState(SamplerState state, uint32_t value) override;
    void setTextureStageState(TextureStageState state, uint32_t value) override;
    void setTransform(TransformKind kind, const Matrix& matrix) override;
    void setVertexFormat(uint32_t fvf) override;
    void setTexture(Texture* texture) override;
    void setStreamSource(GpuBuffer* vertices, uint32_t stride) override;
    void setIndices(GpuBuffer* indices) override;

    RenderResult drawPrimitiveUp(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                 uint32_t stride) override;
    RenderResult drawIndexedPrimitiveUp(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                        uint32_t primitiveCount, const uint16_t* indices,
                                        const void* vertices, uint32_t stride) override;
    RenderResult drawIndexedPrimitive(PrimitiveType type, int baseVertex, uint32_t minIndex,
                                      uint32_t numVertices, uint32_t startIndex,
                                      uint32_t primitiveCount) override;

    RenderResult readBackBuffer(Image& out) override;

    const std::vector<RecordedCall>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    // Calls of one kind, in order.
    std::vector<const RecordedCall*> callsOf(RecordedCall::Kind kind) const;
    // One line per call ("renderState 12 1", "drawIndexedPrimitiveUp list n=6 stride=28" ...).
    std::string trace() const;

    // Knobs for tests.
    DeviceCaps caps_{};
    RenderResult presentResult = RenderResult::ok;
    RenderResult beginSceneResult = RenderResult::ok;
    RenderResult resetResult = RenderResult::ok;
    bool copyVertices = true;  // off in benchmarks

private:
    RecordedCall& add(RecordedCall::Kind kind);

    std::vector<RecordedCall> calls_;
};
