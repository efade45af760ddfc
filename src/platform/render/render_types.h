// Values of the render-device layer: results, states, formats, transforms and capabilities.
// The numbers follow the Direct3D 9 subset the game was written against, under our own names.
#pragma once

#include <cstdint>

enum class RenderResult : int {
    ok,
    fail,
    invalidCall,
    deviceLost,
    notAvailable,
    outOfVideoMemory,
    outOfMemory,
    invalidData,
};

// The error-text name of a result, in the style the game's messages append ("D3DERR_INVALIDCALL").
const char* resultName(RenderResult result);

inline bool failed(RenderResult result) { return result != RenderResult::ok; }

enum class RenderState : int {
    alphaBlendEnable,
    srcBlend,
    destBlend,
    alphaTestEnable,
    alphaRef,
    alphaFunc,
    cullMode,
    clipping,
    zEnable,
    zWriteEnable,
    lighting,
    ambient,
    fogEnable,
    fogColor,
    fogStart,  // float bits, as Direct3D takes them
    fogEnd,    // float bits
    fogVertexMode,
    fogTableMode,
    rangeFogEnable,
    count,
};

enum BlendValue : uint32_t {
    kBlendZero = 1,
    kBlendOne = 2,
    kBlendSrcColor = 3,
    kBlendInvSrcColor = 4,
    kBlendSrcAlpha = 5,
    kBlendInvSrcAlpha = 6,
    kBlendDestAlpha = 7,
    kBlendInvDestAlpha = 8,
    kBlendDestColor = 9,
    kBlendInvDestColor = 10,
};

enum CompareValue : uint32_t {
    kCmpNever = 1,
    kCmpLess = 2,
    kCmpEqual = 3,
    kCmpLessEqual = 4,
    kCmpGreater = 5,
    kCmpNotEqual = 6,
    kCmpGreaterEqual = 7,
    kCmpAlways = 8,
};

enum CullValue : uint32_t { kCullNone = 1, kCullCw = 2, kCullCcw = 3 };
enum FogModeValue : uint32_t { kFogNone = 0, kFogExp = 1, kFogExp2 = 2, kFogLinear = 3 };

enum class SamplerState : int { minFilter, magFilter, mipFilter, addressU, addressV, count };
enum FilterValue : uint32_t { kFilterNone = 0, kFilterPoint = 1, kFilterLinear = 2 };
enum AddressValue : uint32_t { kAddressWrap = 1, kAddressMirror = 2, kAddressClamp = 3 };

enum class TextureStageState : int {
    colorOp,
    colorArg1,
    colorArg2,
    alphaOp,
    alphaArg1,
    alphaArg2,
    count
};
enum TextureOpValue : uint32_t {
    kTopDisable = 1,
    kTopSelectArg1 = 2,
    kTopSelectArg2 = 3,
    kTopModulate = 4,
};
enum TextureArgValue : uint32_t { kTaDiffuse = 0, kTaCurrent = 1, kTaTexture = 2 };

enum class TransformKind : int { world, view, projection, count };

enum class PrimitiveType : int { lineList, triangleList, triangleStrip };

// Vertex formats by their flexible-format codes.
enum VertexFormat : uint32_t {
    kFvfXyzDiffuseTex1 = 0x142,     // x y z, colour, u v: 24 bytes
    kFvfXyzRhwDiffuseTex1 = 0x144,  // pre-transformed x y z rhw, colour, u v: 28 bytes
};
inline constexpr uint32_t kStrideXyz = 24;
inline constexpr uint32_t kStrideXyzRhw = 28;

enum class TextureFormat : int { a8r8g8b8, a4r4g4b4 };
enum class BackBufferFormat : int { x8r8g8b8, r5g6b5 };

enum class DeviceKind : int { hardware, reference };

// Row-vector matrix, v' = v * m, as the game's transforms are written.
struct Matrix {
    float m[4][4];

    static Matrix identity();
    Matrix operator*(const Matrix& other) const;
    bool operator==(const Matrix& other) const = default;
};

inline uint32_t floatBits(float value) {
    static_assert(sizeof(float) == sizeof(uint32_t));
    uint32_t bits;
    __builtin_memcpy(&bits, &value, sizeof bits);
    return bits;
}
inline float bitsFloat(uint32_t bits) {
    float value;
    __builtin_memcpy(&value, &bits, sizeof value);
    return value;
}

struct DisplayMode {
    int width = 0;
    int height = 0;
    int refreshRate = 0;  // 0 when the display does not say
    BackBufferFormat format = BackBufferFormat::x8r8g8b8;
};

struct PresentParams {
    int backBufferWidth = 640;
    int backBufferHeight = 480;
    BackBufferFormat backBufferFormat = BackBufferFormat::x8r8g8b8;
    bool windowed = true;
    bool intervalOne = true;  // wait for one retrace per present
};

// Capability words and limits; only the log reads them.
struct DeviceCaps {
    uint32_t caps = 0, caps2 = 0, caps3 = 0, presentationIntervals = 0, devCaps = 0;
    uint32_t cursorCaps = 0, rasterCaps = 0, shadeCaps = 0, textureCaps = 0;
    uint32_t textureAddressCaps = 0, lineCaps = 0, vertexTextureFilterCaps = 0;
    uint32_t maxTextureWidth = 0, maxTextureHeight = 0, maxVolumeExtent = 0;
    uint32_t maxTextureAspectRatio = 0;
    float maxVertexW = 0;
    uint32_t maxSimultaneousTextures = 0, maxActiveLights = 0, maxVertexBlendMatrices = 0;
    float maxPointSize = 0;
    uint32_t maxPrimitiveCount = 0, maxVertexIndex = 0, maxStreams = 0, maxStreamStride = 0;
    uint32_t maxVertexShaderConst = 0, numSimultaneousRTs = 0, maxTextureBlendStages = 0;
    uint32_t vertexShaderVersion = 0, pixelShaderVersion = 0;  // major in bits 8-15
};

// Capability bits the log names.
enum CapsBit : uint32_t {
    kDevCapsHwRasterization = 0x00080000,
    kDevCapsHwTransformAndLight = 0x00010000,
    kRasterAnisotropy = 0x00020000,
    kRasterFogRange = 0x00010000,
    kRasterFogTable = 0x00000100,
    kRasterFogVertex = 0x00000080,
    kRasterScissorTest = 0x01000000,
    kRasterWFog = 0x00100000,
    kRasterZFog = 0x00200000,
    kRasterZTest = 0x00000010,
    kTextureCapsAlpha = 0x00000004,
    kTextureCapsPow2 = 0x00000002,
    kTextureCapsSquareOnly = 0x00000020,
    kPresentIntervalOne = 0x00000001,
    kPresentIntervalImmediate = 0x80000000,
};
