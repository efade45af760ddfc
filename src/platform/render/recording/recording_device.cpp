/*
 * Logs every overridden device call in order, so the calls can be inspected or printed as text
 * afterwards. Setters write a record and then pass the value to RenderDeviceCommon, which keeps
 * the current state; draws copy that state into their record. Calls are logged before they are
 * validated, so rejected ones appear too. The result fields let a caller choose what reset,
 * beginScene and present return. callsOf filters the log by kind, and trace turns it into lines.
 */
#include "platform/render/recording/recording_device.h"

#include <algorithm>
#include <cstdio>

namespace {

const char* kindName(RecordedCall::Kind kind) {
    switch (kind) {
        case RecordedCall::Kind::reset:
            return "reset";
        case RecordedCall::Kind::beginScene:
            return "beginScene";
        case RecordedCall::Kind::endScene:
            return "endScene";
        case RecordedCall::Kind::present:
            return "present";
        case RecordedCall::Kind::renderState:
            return "renderState";
        case RecordedCall::Kind::samplerState:
            return "samplerState";
        case RecordedCall::Kind::textureStageState:
            return "textureStageState";
        case RecordedCall::Kind::transform:
            return "transform";
        case RecordedCall::Kind::vertexFormat:
            return "vertexFormat";
        case RecordedCall::Kind::texture:
            return "texture";
        case RecordedCall::Kind::streamSource:
            return "streamSource";
        case RecordedCall::Kind::indices:
            return "indices";
        case RecordedCall::Kind::drawPrimitiveUp:
            return "drawPrimitiveUp";
        case RecordedCall::Kind::drawIndexedPrimitiveUp:
            return "drawIndexedPrimitiveUp";
        case RecordedCall::Kind::drawIndexedPrimitive:
            return "drawIndexedPrimitive";
    }
    // Reached only by a value outside the listed kinds. Having no default case lets compilers warn
    // when a new kind is left out.
    return "?";
}

const char* primitiveName(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::lineList:
            return "lines";
        case PrimitiveType::triangleList:
            return "list";
        case PrimitiveType::triangleStrip:
            return "strip";
    }
    return "?";
}

}  // namespace

RecordingDevice::RecordingDevice() {
    // Fixed capabilities, so what callers choose from them does not depend on the machine.
    caps_.maxTextureWidth = 8192;
    caps_.maxTextureHeight = 8192;
    caps_.presentationIntervals = kPresentIntervalOne;
}

// Appends an entry with only its kind set; the caller fills in the fields that matter to that kind
// through the reference.
RecordedCall& RecordingDevice::add(RecordedCall::Kind kind) {
    RecordedCall& call = calls_.emplace_back();
    call.kind = kind;
    return call;
}

RenderResult RecordingDevice::reset(const PresentParams& params) {
    add(RecordedCall::Kind::reset).value = params.windowed ? 1 : 0;
    // A configured failure leaves the parameters and states as they were, though the attempt is
    // already in the log.
    if (failed(resetResult)) {
        return resetResult;
    }
    params_ = params;
    state_.setDefaults();
    return RenderResult::ok;
}

RenderResult RecordingDevice::beginScene() {
    add(RecordedCall::Kind::beginScene);
    // A nested begin fails with invalidCall, whatever beginSceneResult says.
    if (inScene_) {
        return RenderResult::invalidCall;
    }
    // The scene opens only if the configured result is a success; after a chosen failure, endScene
    // is refused.
    inScene_ = !failed(beginSceneResult);
    return beginSceneResult;
}

RenderResult RecordingDevice::endScene() {
    add(RecordedCall::Kind::endScene);
    if (!inScene_) {
        return RenderResult::invalidCall;
    }
    inScene_ = false;
    return RenderResult::ok;
}

RenderResult RecordingDevice::present() {
    add(RecordedCall::Kind::present);
    return presentResult;
}

void RecordingDevice::setRenderState(RenderState s, uint32_t v) {
    RecordedCall& c = add(RecordedCall::Kind::renderState);
    c.state = static_cast<int>(s);
    c.value = v;
    // Without this forward, state_ would go stale and the snapshots in later draws would be wrong.
    // The other setters follow the same pattern.
    RenderDeviceCommon::setRenderState(s, v);
}

void RecordingDevice::setSamplerState(SamplerState s, uint32_t v) {
    RecordedCall& c = add(RecordedCall::Kind::samplerState);
    c.state = static_cast<int>(s);
    c.value = v;
    RenderDeviceCommon::setSamplerState(s, v);
}

void RecordingDevice::setTextureStageState(TextureStageState s, uint32_t v) {
    RecordedCall& c = add(RecordedCall::Kind::textureStageState);
    c.state = static_cast<int>(s);
    c.value = v;
    RenderDeviceCommon::setTextureStageState(s, v);
}

void RecordingDevice::setTransform(TransformKind k, const Matrix& m) {
    RecordedCall& c = add(RecordedCall::Kind::transform);
    c.state = static_cast<int>(k);
    c.matrix = m;
    RenderDeviceCommon::setTransform(k, m);
}

void RecordingDevice::setVertexFormat(uint32_t fvf) {
    add(RecordedCall::Kind::vertexFormat).value = fvf;
    RenderDeviceCommon::setVertexFormat(fvf);
}

void RecordingDevice::setTexture(Texture* t) {
    // Records the pointer itself, so callers can compare it with the texture they set.
    add(RecordedCall::Kind::texture).object = t;
    RenderDeviceCommon::setTexture(t);
}

void RecordingDevice::setStreamSource(GpuBuffer* v, uint32_t stride) {
    RecordedCall& c = add(RecordedCall::Kind::streamSource);
    c.object = v;
    c.stride = stride;
    RenderDeviceCommon::setStreamSource(v, stride);
}

void RecordingDevice::setIndices(GpuBuffer* i) {
    add(RecordedCall::Kind::indices).object = i;
    RenderDeviceCommon::setIndices(i);
}

RenderResult RecordingDevice::drawPrimitiveUp(PrimitiveType type, uint32_t primitiveCount,
                                              const void* vertices, uint32_t stride) {
    RecordedCall& c = add(RecordedCall::Kind::drawPrimitiveUp);
    c.primitive = type;
    c.primitiveCount = primitiveCount;
    c.stride = stride;
    // Taken before the check, so even a rejected draw shows the state it was issued with.
    c.snapshot = state_;
    RenderResult check = checkDraw(primitiveCount, vertices, stride);
    if (failed(check)) {
        return check;
    }
    // Filled in only for accepted draws, since the count is derived from the primitive type.
    c.numVertices = vertexCount(type, primitiveCount);
    if (copyVertices) {
        const auto* p = static_cast<const uint8_t*>(vertices);
        // Copies the bytes because the caller's array need only last for this call. With
        // copyVertices off, the record keeps just counts and state.
        c.vertices.assign(p, p + static_cast<size_t>(c.numVertices) * stride);
    }
    return RenderResult::ok;
}

RenderResult RecordingDevice::drawIndexedPrimitiveUp(PrimitiveType type, uint32_t minIndex,
                                                     uint32_t numVertices, uint32_t primitiveCount,
                                                     const uint16_t* indices, const void* vertices,
                                                     uint32_t stride) {
    RecordedCall& c = add(RecordedCall::Kind::drawIndexedPrimitiveUp);
    c.primitive = type;
    c.primitiveCount = primitiveCount;
    c.stride = stride;
    c.minIndex = minIndex;
    c.numVertices = numVertices;
    c.snapshot = state_;
    RenderResult check = checkDraw(primitiveCount, vertices, stride);
    // Any failed check is reported as invalidCall here, whereas drawPrimitiveUp passes on the
    // result of checkDraw.
    if (failed(check) || indices == nullptr) {
        return RenderResult::invalidCall;
    }
    uint32_t n = vertexCount(type, primitiveCount);
    for (uint32_t i = 0; i < n; ++i) {
        // Indices must lie in [minIndex, minIndex + numVertices): with 4 and 4, only 4 to 7 pass.
        // One stray index rejects the draw, and nothing has been copied by then.
        if (indices[i] < minIndex || indices[i] >= minIndex + numVertices) {
            return RenderResult::invalidCall;
        }
    }
    if (copyVertices) {
        c.indices.assign(indices, indices + n);
        const auto* p = static_cast<const uint8_t*>(vertices);
        // Copies from vertex 0 rather than minIndex, so the recorded indices address the copy
        // unchanged. With minIndex 4 and numVertices 4, that is 8 vertices.
        c.vertices.assign(p, p + static_cast<size_t>(minIndex + numVertices) * stride);
    }
    return RenderResult::ok;
}

RenderResult RecordingDevice::drawIndexedPrimitive(PrimitiveType type, int baseVertex,
                                                   uint32_t minIndex, uint32_t numVertices,
                                                   uint32_t startIndex, uint32_t primitiveCount) {
    RecordedCall& c = add(RecordedCall::Kind::drawIndexedPrimitive);
    c.primitive = type;
    c.primitiveCount = primitiveCount;
    c.baseVertex = baseVertex;
    c.minIndex = minIndex;
    c.numVertices = numVertices;
    c.startIndex = startIndex;
    // This call has no stride argument, so the one set with the stream is recorded.
    c.stride = state_.streamStride;
    c.snapshot = state_;
    if (state_.stream == nullptr || state_.indices == nullptr || primitiveCount == 0) {
        return RenderResult::invalidCall;
    }
    uint32_t n = vertexCount(type, primitiveCount);
    // Indices take 2 bytes each: startIndex 6 with 6 indices needs a buffer of at least 24 bytes.
    // Only the range is checked; the index values and the vertex range are not.
    if ((static_cast<size_t>(startIndex) + n) * 2 > state_.indices->size()) {
        return RenderResult::invalidCall;
    }
    return RenderResult::ok;
}

RenderResult RecordingDevice::readBackBuffer(Image& out) {
    out.width = params_.backBufferWidth;
    out.height = params_.backBufferHeight;
    // Nothing is rasterised, so the picture is opaque black at the size from the last successful
    // reset.
    out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height),
                      0xFF000000u);
    return RenderResult::ok;
}

std::vector<const RecordedCall*> RecordingDevice::callsOf(RecordedCall::Kind kind) const {
    std::vector<const RecordedCall*> out;
    for (const RecordedCall& c : calls_) {
        if (c.kind == kind) {
            // The pointers lead into the log itself, in call order, so they must not be used once
            // the log or the device is gone.
            out.push_back(&c);
        }
    }
    return out;
}

// Gives one line per call, such as "drawPrimitiveUp strip n=2 stride=24", so two runs can be
// compared as text.
std::string RecordingDevice::trace() const {
    std::string out;
    char line[128];
    for (const RecordedCall& c : calls_) {
        switch (c.kind) {
            case RecordedCall::Kind::renderState:
            case RecordedCall::Kind::samplerState:
            case RecordedCall::Kind::textureStageState:
                // States print as their enumerator numbers, so renumbering an enum changes the
                // trace.
                std::snprintf(line, sizeof line, "%s %d %u\n", kindName(c.kind), c.state, c.value);
                break;
            case RecordedCall::Kind::vertexFormat:
                std::snprintf(line, sizeof line, "%s 0x%X\n", kindName(c.kind), c.value);
                break;
            case RecordedCall::Kind::transform:
                // Only the transform kind is printed; the matrix has to be read from the record.
                std::snprintf(line, sizeof line, "%s %d\n", kindName(c.kind), c.state);
                break;
            case RecordedCall::Kind::texture:
                // Prints whether a texture was bound and not its address, which would differ from
                // run to run.
                std::snprintf(line, sizeof line, "%s %s\n", kindName(c.kind),
                              c.object != nullptr ? "set" : "null");
                break;
            case RecordedCall::Kind::drawPrimitiveUp:
            case RecordedCall::Kind::drawIndexedPrimitiveUp:
            case RecordedCall::Kind::drawIndexedPrimitive:
                std::snprintf(line, sizeof line, "%s %s n=%u stride=%u\n", kindName(c.kind),
                              primitiveName(c.primitive), c.primitiveCount, c.stride);
                break;
            default:
                // The remaining kinds print their name alone, so a stream's stride shows up only
                // in the draws that use it.
                std::snprintf(line, sizeof line, "%s\n", kindName(c.kind));
                break;
        }
        out += line;
    }
    return out;
}
