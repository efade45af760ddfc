// The shader pair that does the fixed-function work: transforms or pre-transformed positions,
// texture stage 0, alpha test and linear fog.
#pragma once

namespace glsl {

// Draws in one pass pair: the vertex stage places a vertex and hands colour, texture coordinates,
// fog factor and view depth to the fragment stage, which combines, tests and fogs them.
// Pre-transformed x and y are pixels: at width 640, x = 0 gives 0.5 * 2 / 640 - 1, the centre of
// the first column. Scaling that position by w leaves the pixel unchanged but gives
// perspective-correct interpolation. The matrix path negates y so that both paths agree on row
// order.
inline constexpr const char* kVertex = R"(#version 330 core
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform bool uPretransformed;
uniform mat4 uWorldView;
uniform mat4 uProjection;
uniform vec2 uViewport;
uniform int uFogMode;
uniform float uFogStart;
uniform float uFogEnd;
out vec4 vColor;
out vec2 vUv;
out float vFog;
out float vDepth;
void main() {
    vColor = aColor;
    vUv = aUv;
    vFog = 1.0;
    vDepth = 0.0;
    if (uPretransformed) {
        // Pixel centres sit on whole numbers here, half a pixel from GL's.
        float w = aPos.w != 0.0 ? 1.0 / aPos.w : 1.0;
        vec2 ndc = (aPos.xy + 0.5) * 2.0 / uViewport - 1.0;
        gl_Position = vec4(ndc, aPos.z * 2.0 - 1.0, 1.0) * w;
    } else {
        // Matrices arrive as rows of a row-vector transform, so m * v is v * M.
        vec4 view = uWorldView * vec4(aPos.xyz, 1.0);
        vec4 clip = uProjection * view;
        vDepth = view.z;
        if (uFogMode == 1) {
            vFog = clamp((uFogEnd - view.z) / (uFogEnd - uFogStart), 0.0, 1.0);
        }
        // Rows run top down in the back buffer; shift by the same half pixel; z from [0, w].
        gl_Position = vec4(clip.x + clip.w / uViewport.x, -clip.y + clip.w / uViewport.y,
                           2.0 * clip.z - clip.w, clip.w);
    }
}
)";

// Op 1 in uColorOp switches the stage off for alpha as well, whatever uAlphaOp holds. Alpha is
// rounded to 0..255 before the test, so uAlphaRef must use that scale: 0.5 becomes 128 and passes
// func 7 against 128. The test precedes fog, and fog blends only rgb, so alpha leaves unfogged.
// Mode 1 takes the factor interpolated from the vertices, mode 2 works it out here from vDepth.
inline constexpr const char* kFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vUv;
in float vFog;
in float vDepth;
uniform sampler2D uTexture;
uniform int uColorOp;
uniform int uAlphaOp;
uniform ivec2 uColorArgs;
uniform ivec2 uAlphaArgs;
uniform bool uAlphaTest;
uniform int uAlphaFunc;
uniform float uAlphaRef;
uniform int uFogMode;
uniform float uFogStart;
uniform float uFogEnd;
uniform vec3 uFogColor;
out vec4 fragColor;
vec4 arg(int which, vec4 tex) { return which == 2 ? tex : vColor; }
vec4 combine(int op, ivec2 args, vec4 tex) {
    if (op == 2) return arg(args.x, tex);
    if (op == 3) return arg(args.y, tex);
    if (op == 4) return arg(args.x, tex) * arg(args.y, tex);
    return vColor;
}
bool passes(int func, float a, float ref) {
    if (func == 1) return false;
    if (func == 2) return a < ref;
    if (func == 3) return a == ref;
    if (func == 4) return a <= ref;
    if (func == 5) return a > ref;
    if (func == 6) return a != ref;
    if (func == 7) return a >= ref;
    return true;
}
void main() {
    vec4 tex = texture(uTexture, vUv);
    vec3 c = vColor.rgb;
    float a = vColor.a;
    if (uColorOp != 1) {
        c = combine(uColorOp, uColorArgs, tex).rgb;
        a = combine(uAlphaOp, uAlphaArgs, tex).a;
    }
    if (uAlphaTest && !passes(uAlphaFunc, floor(a * 255.0 + 0.5), uAlphaRef)) {
        discard;
    }
    float f = 1.0;
    if (uFogMode == 1) {
        f = vFog;
    } else if (uFogMode == 2) {
        f = clamp((uFogEnd - vDepth) / (uFogEnd - uFogStart), 0.0, 1.0);
    }
    fragColor = vec4(mix(uFogColor, c, f), a);
}
)";

}  // namespace glsl
