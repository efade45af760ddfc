// A render device that keeps its states and draws nothing (benchmarks, tools).
#pragma once

#include "platform/render/device_state.h"

// Stands in for a drawing device by inheriting state handling from RenderDeviceCommon and
// overriding the calls that would reach a GPU. Scenes must be opened and closed in turn, while
// draws are only checked for their arguments. Reading the back buffer gives a black image whose
// size follows the stored present parameters.
class NullDevice : public RenderDeviceCommon {
public:
    DeviceCaps caps() const override { return {}; }
    RenderResult reset(const PresentParams& params) override;
    RenderResult beginScene() override;
    RenderResult endScene() override;
    // Succeeds whether or not a scene is open.
    RenderResult present() override { return RenderResult::ok; }
    RenderResult drawPrimitiveUp(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                 uint32_t stride) override;
    RenderResult drawIndexedPrimitiveUp(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                        uint32_t primitiveCount, const uint16_t* indices,
                                        const void* vertices, uint32_t stride) override;
    RenderResult drawIndexedPrimitive(PrimitiveType type, int baseVertex, uint32_t minIndex,
                                      uint32_t numVertices, uint32_t startIndex,
                                      uint32_t primitiveCount) override;
    RenderResult readBackBuffer(Image& out) override;
};
