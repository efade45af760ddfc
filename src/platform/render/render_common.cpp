/*
 * Backend-independent half of the render layer: result names, matrix arithmetic, vertex counts and
 * the bookkeeping that device backends share. The setters store into one DeviceState, state_,
 * using the enum value as array index, and the getters read the same slots back, so nothing here
 * reaches a GPU. checkDraw judges a draw against that stored state, which is why the vertex format
 * has to be set before drawing. The creation functions hand ownership of the new object to the
 * caller.
 */
#include "platform/render/device_state.h"

// The switch has no default, so a compiler can warn when a new enumerator lacks a name. A value
// outside the enum falls through to "E_FAIL". The results are string literals, so callers never
// free them.
const char* resultName(RenderResult result) {
    switch (result) {
        case RenderResult::ok:
            return "D3D_OK";
        case RenderResult::fail:
            return "E_FAIL";
        case RenderResult::invalidCall:
            return "D3DERR_INVALIDCALL";
        case RenderResult::deviceLost:
            return "D3DERR_DEVICELOST";
        case RenderResult::notAvailable:
            return "D3DERR_NOTAVAILABLE";
        case RenderResult::outOfVideoMemory:
            return "D3DERR_OUTOFVIDEOMEMORY";
        case RenderResult::outOfMemory:
            return "E_OUTOFMEMORY";
        case RenderResult::invalidData:
            return "D3DXERR_INVALIDDATA";
    }
    return "E_FAIL";
}

Matrix Matrix::identity() {
    Matrix r{};
    for (int i = 0; i < 4; ++i) {
        r.m[i][i] = 1.0f;
    }
    return r;
}

// Entry (i, j) is row i of this matrix times column j of the other. With row vectors, v * (a * b)
// applies a first and b second, so swapping the operands changes the result. The sum goes into a
// separate matrix, which keeps m = m * m correct.
Matrix Matrix::operator*(const Matrix& o) const {
    Matrix r{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) {
                s += m[i][k] * o.m[k][j];
            }
            r.m[i][j] = s;
        }
    }
    return r;
}

// Both arguments of both operations are set because the defaults do not give this blend: there the
// second argument is kTaCurrent and alpha is taken from the texture alone. The calls go through
// the device interface, so a backend that overrides the setter sees all six.
void setModulateStage(RenderDevice& device) {
    device.setTextureStageState(TextureStageState::colorOp, kTopModulate);
    device.setTextureStageState(TextureStageState::colorArg1, kTaTexture);
    device.setTextureStageState(TextureStageState::colorArg2, kTaDiffuse);
    device.setTextureStageState(TextureStageState::alphaOp, kTopModulate);
    device.setTextureStageState(TextureStageState::alphaArg1, kTaTexture);
    device.setTextureStageState(TextureStageState::alphaArg2, kTaDiffuse);
}

// Lists share no vertices, while a strip needs two to start and one more per triangle: 4 triangles
// take 12 vertices as a list but 6 as a strip. An empty strip must give 0, not 2. An unknown type
// also gives 0.
uint32_t vertexCount(PrimitiveType type, uint32_t primitiveCount) {
    switch (type) {
        case PrimitiveType::lineList:
            return primitiveCount * 2;
        case PrimitiveType::triangleList:
            return primitiveCount * 3;
        case PrimitiveType::triangleStrip:
            return primitiveCount == 0 ? 0 : primitiveCount + 2;
    }
    return 0;
}

// Overwrites the states, transforms and bindings below with their starting values, so nothing set
// earlier in them survives.
void DeviceState::setDefaults() {
    auto r = [this](RenderState s, uint32_t v) { render[static_cast<size_t>(s)] = v; };
    r(RenderState::alphaBlendEnable, 0);
    r(RenderState::srcBlend, kBlendOne);
    r(RenderState::destBlend, kBlendZero);
    r(RenderState::alphaTestEnable, 0);
    r(RenderState::alphaRef, 0);
    r(RenderState::alphaFunc, kCmpAlways);
    r(RenderState::cullMode, kCullCcw);
    r(RenderState::clipping, 1);
    r(RenderState::zEnable, 1);  // on by default with an automatic depth buffer
    r(RenderState::zWriteEnable, 1);
    r(RenderState::lighting, 1);
    r(RenderState::ambient, 0);
    r(RenderState::fogEnable, 0);
    r(RenderState::fogColor, 0);
    // Fog distances share the integer state array, so they are stored as float bits: 1.0f becomes
    // 0x3F800000. A plain cast to integer would store 1, which reads back as a tiny float.
    r(RenderState::fogStart, floatBits(0.0f));
    r(RenderState::fogEnd, floatBits(1.0f));
    r(RenderState::fogVertexMode, kFogNone);
    r(RenderState::fogTableMode, kFogNone);
    r(RenderState::rangeFogEnable, 0);
    auto s = [this](SamplerState st, uint32_t v) { sampler[static_cast<size_t>(st)] = v; };
    s(SamplerState::minFilter, kFilterPoint);
    s(SamplerState::magFilter, kFilterPoint);
    s(SamplerState::mipFilter, kFilterNone);
    s(SamplerState::addressU, kAddressWrap);
    s(SamplerState::addressV, kAddressWrap);
    auto t = [this](TextureStageState st, uint32_t v) { stage[static_cast<size_t>(st)] = v; };
    t(TextureStageState::colorOp, kTopModulate);
    t(TextureStageState::colorArg1, kTaTexture);
    // In Direct3D, kTaCurrent at the first stage means the diffuse colour, as no earlier stage has
    // produced a result.
    t(TextureStageState::colorArg2, kTaCurrent);
    t(TextureStageState::alphaOp, kTopSelectArg1);
    t(TextureStageState::alphaArg1, kTaTexture);
    t(TextureStageState::alphaArg2, kTaCurrent);
    // Identity lets vertices pass unchanged until a transform is set; zeroed matrices would
    // collapse them all to one point.
    transforms.fill(Matrix::identity());
    // Zero matches neither format that checkDraw knows, so a draw with a nonzero stride is refused
    // until setVertexFormat has run.
    fvf = 0;
    texture = nullptr;
    stream = nullptr;
    streamStride = 0;
    indices = nullptr;
}

// The state is used as an index without a range check, so callers must pass a real state and not
// the count enumerator. The sampler, stage and transform accessors below rely on the same rule.
void RenderDeviceCommon::setRenderState(RenderState s, uint32_t v) {
    state_.render[static_cast<size_t>(s)] = v;
}
uint32_t RenderDeviceCommon::renderState(RenderState s) const {
    return state_.render[static_cast<size_t>(s)];
}
void RenderDeviceCommon::setSamplerState(SamplerState s, uint32_t v) {
    state_.sampler[static_cast<size_t>(s)] = v;
}
uint32_t RenderDeviceCommon::samplerState(SamplerState s) const {
    return state_.sampler[static_cast<size_t>(s)];
}
void RenderDeviceCommon::setTextureStageState(TextureStageState s, uint32_t v) {
    state_.stage[static_cast<size_t>(s)] = v;
}
uint32_t RenderDeviceCommon::textureStageState(TextureStageState s) const {
    return state_.stage[static_cast<size_t>(s)];
}
void RenderDeviceCommon::setTransform(TransformKind k, const Matrix& m) {
    state_.transforms[static_cast<size_t>(k)] = m;
}
const Matrix& RenderDeviceCommon::transform(TransformKind k) const {
    return state_.transforms[static_cast<size_t>(k)];
}
void RenderDeviceCommon::setVertexFormat(uint32_t fvf) { state_.fvf = fvf; }
uint32_t RenderDeviceCommon::vertexFormat() const { return state_.fvf; }
// Keeps a plain pointer without taking ownership, so a bound texture must stay alive until it is
// replaced or unbound with null. The same holds for the buffers given to setStreamSource and
// setIndices.
void RenderDeviceCommon::setTexture(Texture* t) { state_.texture = t; }
Texture* RenderDeviceCommon::texture() const { return state_.texture; }
void RenderDeviceCommon::setStreamSource(GpuBuffer* v, uint32_t stride) {
    state_.stream = v;
    state_.streamStride = stride;
}
void RenderDeviceCommon::setIndices(GpuBuffer* i) { state_.indices = i; }

std::unique_ptr<Texture> RenderDeviceCommon::createTexture(int width, int height,
                                                           TextureFormat format,
                                                           RenderResult* result) {
    // Each side must lie between 1 and maxTextureSize(). Refusing zero and negative sizes here
    // matters because Texture casts both sides to size_t, where a negative value would become a
    // huge allocation.
    if (width <= 0 || height <= 0 || width > maxTextureSize() || height > maxTextureSize()) {
        if (result != nullptr) {
            *result = RenderResult::invalidCall;
        }
        return nullptr;
    }
    auto texture = std::make_unique<Texture>(width, height, format);
    // Set before the texture is handed out, so that its destructor can report a GPU name whenever
    // one has been assigned.
    texture->sink = textureSink();
    if (result != nullptr) {
        *result = RenderResult::ok;
    }
    return texture;
}

std::unique_ptr<GpuBuffer> RenderDeviceCommon::createVertexBuffer(size_t bytes) {
    return std::make_unique<GpuBuffer>(GpuBuffer::Kind::vertex, bytes);
}

std::unique_ptr<GpuBuffer> RenderDeviceCommon::createIndexBuffer(size_t count) {
    // The count is in indices but the buffer is sized in bytes, two per 16-bit index: 300 indices
    // take 600 bytes.
    return std::make_unique<GpuBuffer>(GpuBuffer::Kind::index16, count * 2);
}

// Refuses a draw with no vertices, no primitives or a stride that disagrees with the current
// vertex format: 28 bytes for the pre-transformed format, 24 for the other. Any other format
// expects 0, so every nonzero stride fails.
RenderResult RenderDeviceCommon::checkDraw(uint32_t primitiveCount, const void* vertices,
                                           uint32_t stride) const {
    if (vertices == nullptr || primitiveCount == 0) {
        return RenderResult::invalidCall;
    }
    uint32_t expected = state_.fvf == kFvfXyzRhwDiffuseTex1 ? kStrideXyzRhw
                        : state_.fvf == kFvfXyzDiffuseTex1  ? kStrideXyz
                                                            : 0;
    return stride == expected ? RenderResult::ok : RenderResult::invalidCall;
}
