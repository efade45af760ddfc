/*
 * Accepts the device calls and answers with result codes, without touching a GPU. It still tracks
 * scene pairing and rejects bad draw arguments, so callers meet some of the failures a drawing
 * device reports. Reset stores the parameters that later size the back buffer image.
 */
#include "platform/render/null/null_device.h"

RenderResult NullDevice::reset(const PresentParams& params) {
    params_ = params;
    // States set before a reset are lost, so callers must set them again.
    state_.setDefaults();
    return RenderResult::ok;
}

RenderResult NullDevice::beginScene() {
    if (inScene_) {
        return RenderResult::invalidCall;
    }
    inScene_ = true;
    return RenderResult::ok;
}

RenderResult NullDevice::endScene() {
    if (!inScene_) {
        return RenderResult::invalidCall;
    }
    inScene_ = false;
    return RenderResult::ok;
}

RenderResult NullDevice::drawPrimitiveUp(PrimitiveType, uint32_t primitiveCount,
                                         const void* vertices, uint32_t stride) {
    return checkDraw(primitiveCount, vertices, stride);
}

RenderResult NullDevice::drawIndexedPrimitiveUp(PrimitiveType, uint32_t, uint32_t,
                                                uint32_t primitiveCount, const uint16_t* indices,
                                                const void* vertices, uint32_t stride) {
    return indices == nullptr ? RenderResult::invalidCall
                              : checkDraw(primitiveCount, vertices, stride);
}

RenderResult NullDevice::drawIndexedPrimitive(PrimitiveType, int, uint32_t, uint32_t, uint32_t,
                                              uint32_t primitiveCount) {
    // This draw reads the bound stream and indices, so both must be set first.
    return state_.stream == nullptr || state_.indices == nullptr || primitiveCount == 0
               ? RenderResult::invalidCall
               : RenderResult::ok;
}

RenderResult NullDevice::readBackBuffer(Image& out) {
    out.width = params_.backBufferWidth;
    out.height = params_.backBufferHeight;
    // Opaque black in every pixel, at the size given by the last reset.
    out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height),
                      0xFF000000u);
    return RenderResult::ok;
}
