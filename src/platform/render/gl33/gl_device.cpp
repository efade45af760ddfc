/*
 * Draws Direct3D 9 style calls with one OpenGL 3.3 shader program into an off-screen back buffer,
 * which is scaled onto the window at present. Creation makes the context, then the objects that
 * live as long as it, then the back buffer through the same reset that later changes its size.
 * Setters only fill a state block; each draw turns that whole block into GL state and uniforms
 * before it sends vertices. Textures and buffers get their GL copies at the first draw that uses
 * them and again when their version changes. Their GL names are queued on destruction and freed at
 * the next scene start.
 */
#include "platform/render/gl33/gl_device.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef VELKO_SANITIZE
#include <dlfcn.h>
#include <link.h>
#endif

#include "platform/render/gl33/gl_shaders.h"
#include "platform/window/system_alloc_scope.h"

namespace {

// Source and destination factors both pass through here; a value outside the list becomes GL_ONE.
GLenum glBlend(uint32_t value) {
    switch (value) {
        case kBlendZero:
            return GL_ZERO;
        case kBlendOne:
            return GL_ONE;
        case kBlendSrcColor:
            return GL_SRC_COLOR;
        case kBlendInvSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case kBlendSrcAlpha:
            return GL_SRC_ALPHA;
        case kBlendInvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case kBlendDestAlpha:
            return GL_DST_ALPHA;
        case kBlendInvDestAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case kBlendDestColor:
            return GL_DST_COLOR;
        case kBlendInvDestColor:
            return GL_ONE_MINUS_DST_COLOR;
        default:
            return GL_ONE;
    }
}

// The triangle list leaves the switch for the shared return, so a value outside the enum also
// draws as a list.
GLenum glPrimitive(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::lineList:
            return GL_LINES;
        case PrimitiveType::triangleStrip:
            return GL_TRIANGLE_STRIP;
        case PrimitiveType::triangleList:
            break;
    }
    return GL_TRIANGLES;
}

// Returns 0 and puts the compiler's log in error on failure; on success error is left as it was,
// so setUp can compile both shaders before it looks at either.
GLuint compile(GLenum kind, const char* source, std::string& error) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        // Zeroed so that error gets a terminated string even when the driver writes no log; longer
        // logs are cut at 511 characters.
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// A query that GL rejects leaves the 0 in place, and a negative answer becomes 0 rather than a
// huge unsigned limit.
uint32_t getInt(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value > 0 ? static_cast<uint32_t>(value) : 0;
}

void setAttribute(bool on) { SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, on ? 1 : 0); }

#ifdef VELKO_SANITIZE
// Mesa unloads its driver when the last context goes, before LeakSanitizer reports at exit; the
// driver's own leftovers then come from an unknown module that no suppression can name. Keeping
// the driver loaded lets tests/lsan.supp match it, while our leaks are still reported.
int pinDriver(dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name;
    if (name != nullptr &&
        (std::strstr(name, "_dri.so") != nullptr || std::strstr(name, "libgallium") != nullptr)) {
        // RTLD_NOLOAD loads nothing, it only finds the library already in the process;
        // RTLD_NODELETE then keeps it mapped after its last close.
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    // Zero continues the walk over the loaded modules; another value would end it at the first
    // one.
    return 0;
}

void keepDriverLoaded() { dl_iterate_phdr(pinDriver, nullptr); }
#else
void keepDriverLoaded() {}
#endif

}  // namespace

// Returns an empty string when no context can be made or the renderer gives no name. SDL makes a
// new context current, so the probe displaces whichever one the calling thread had.
std::string GlDevice::probeRenderer(SDL_Window* window) {
    // The renderer names itself only inside a context; a short-lived one answers.
    SystemAllocScope scope;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext probe = SDL_GL_CreateContext(window);
    if (probe == nullptr) {
        return "";
    }
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // Copied before the context goes, because the characters belong to the driver.
    std::string name = renderer != nullptr ? renderer : "";
    SDL_GL_DeleteContext(probe);
    return name;
}

// Returns null with error filled on failure. Once the device object exists it owns the context, so
// a failure in setUp or reset cleans up through the destructor.
std::unique_ptr<GlDevice> GlDevice::create(SDL_Window* window, DeviceKind kind,
                                           const PresentParams& params, std::string& error) {
    SystemAllocScope scope;
    if (window == nullptr) {
        error = "no window";
        return nullptr;
    }
    if (kind == DeviceKind::hardware) {
        setAttribute(true);
    } else {
        // SDL's attributes are global and outlast an attempt, so a demand for acceleration left by
        // an earlier hardware try is dropped here. This must come before the version attributes,
        // which it would wipe too.
        SDL_GL_ResetAttributes();
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    // Placed after context creation, since the driver is in the process only from then on.
    keepDriverLoaded();
    std::unique_ptr<GlDevice> device(new GlDevice(window, context));
    if (!device->setUp(error) || failed(device->reset(params))) {
        // reset returns a code but no text, so an error still empty here is put down to the back
        // buffer.
        if (error.empty()) {
            error = "back buffer";
        }
        return nullptr;
    }
    return device;
}

GlDevice::GlDevice(SDL_Window* window, SDL_GLContext context)
    : window_(window), context_(context) {}

// GL calls act on the current context, so this one is made current first and deleted last, after
// the queued names and the device's own objects. GL ignores the name 0, which lets a device whose
// setUp stopped early take the same path.
GlDevice::~GlDevice() {
    SystemAllocScope scope;
    SDL_GL_MakeCurrent(window_, context_);
    flushDeletes();
    glDeleteProgram(program_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &streamVbo_);
    glDeleteBuffers(1, &streamIbo_);
    glDeleteSamplers(1, &sampler_);
    glDeleteTextures(1, &whiteTexture_);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &colorRb_);
    glDeleteRenderbuffers(1, &depthRb_);
    SDL_GL_DeleteContext(context_);
}

// Makes the objects that survive every reset and leaves the program, the vertex array and the
// sampler bound. Needs the new context to be current.
bool GlDevice::setUp(std::string& error) {
    // epoxy gives the version as ten times major plus minor: 3.2 is 32 and is refused, 3.3 is 33
    // and passes.
    if (epoxy_gl_version() < 33) {
        error = "OpenGL 3.3 is not available";
        return false;
    }
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    description_ = renderer != nullptr ? renderer : "OpenGL";
    GLuint vs = compile(GL_VERTEX_SHADER, glsl::kVertex, error);
    GLuint fs = compile(GL_FRAGMENT_SHADER, glsl::kFragment, error);
    if (vs == 0 || fs == 0) {
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // An attached shader is only marked for deletion; it stays until the program itself is
    // deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (linked == 0) {
        error = "shader link";
        return false;
    }
    glUseProgram(program_);
    // A uniform the linker dropped as unused gives -1, and GL ignores writes to that location.
    auto loc = [this](const char* name) { return glGetUniformLocation(program_, name); };
    // Filled by position, so this order has to match the order of the fields in the struct.
    u_ = {loc("uPretransformed"), loc("uWorldView"), loc("uProjection"), loc("uViewport"),
          loc("uColorOp"),        loc("uAlphaOp"),   loc("uColorArgs"),  loc("uAlphaArgs"),
          loc("uAlphaTest"),      loc("uAlphaFunc"), loc("uAlphaRef"),   loc("uFogMode"),
          loc("uFogStart"),       loc("uFogEnd"),    loc("uFogColor")};
    // A sampler uniform holds a texture unit number, not a texture name; unit 0 is also where
    // sampler_ is bound and where applyStates binds the texture.
    glUniform1i(loc("uTexture"), 0);

    // The core profile has no default vertex array, so attributes and draws need one bound.
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &streamVbo_);
    glGenBuffers(1, &streamIbo_);
    glGenSamplers(1, &sampler_);
    // A bound sampler object overrides the filter and wrap settings stored in the texture, so one
    // sampler serves whichever texture is drawn.
    glBindSampler(0, sampler_);

    // An untextured draw samples white, so the stage gives the vertex colour.
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    const uint32_t white = 0xFFFFFFFFu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    readCaps();
    return true;
}

// Reports the limits in Direct3D's terms, mixing what GL answers with what this device implements,
// such as one texture stage and one stream. Uses description_, so setUp must have read the
// renderer name first.
void GlDevice::readCaps() {
    bool software = description_.find("llvmpipe") != std::string::npos ||
                    description_.find("softpipe") != std::string::npos ||
                    description_.find("Software") != std::string::npos;
    DeviceCaps& c = caps_;
    c.presentationIntervals = kPresentIntervalOne | kPresentIntervalImmediate;
    // A software renderer is known only by its name; it reports neither hardware rasterization nor
    // hardware transform.
    c.devCaps = software ? 0 : (kDevCapsHwRasterization | kDevCapsHwTransformAndLight);
    c.rasterCaps = kRasterFogTable | kRasterFogVertex | kRasterWFog | kRasterZTest;
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
        c.rasterCaps |= kRasterAnisotropy;
    }
    c.textureCaps = kTextureCapsAlpha;  // any size, not only squares
    c.maxTextureWidth = getInt(GL_MAX_TEXTURE_SIZE);
    c.maxTextureHeight = c.maxTextureWidth;
    c.maxVolumeExtent = getInt(GL_MAX_3D_TEXTURE_SIZE);
    // A texture one texel high may be as wide as the limit, so the largest ratio equals the
    // largest width.
    c.maxTextureAspectRatio = c.maxTextureWidth;
    c.maxVertexW = 1e10f;
    c.maxSimultaneousTextures = 1;
    c.maxActiveLights = 0;
    c.maxVertexBlendMatrices = 0;
    GLfloat pointRange[2] = {1, 1};
    glGetFloatv(GL_POINT_SIZE_RANGE, pointRange);
    c.maxPointSize = pointRange[1];
    c.maxPrimitiveCount = getInt(GL_MAX_ELEMENTS_VERTICES);
    c.maxVertexIndex = 0xFFFF;  // 16-bit indices only
    c.maxStreams = 1;
    c.maxStreamStride = kStrideXyzRhw;
    // GL counts single floats while Direct3D counts registers of four: 1024 components are 256
    // constants.
    c.maxVertexShaderConst = getInt(GL_MAX_VERTEX_UNIFORM_COMPONENTS) / 4;
    c.numSimultaneousRTs = getInt(GL_MAX_DRAW_BUFFERS);
    c.maxTextureBlendStages = 1;
    c.vertexShaderVersion = 0x0300;
    c.pixelShaderVersion = 0x0300;
}

// With an unchanged size and format the existing buffer is kept, contents included; otherwise
// colour and depth are made anew and cleared. Returns false when GL finds the framebuffer
// incomplete.
bool GlDevice::makeBackBuffer(const PresentParams& params) {
    if (fbo_ != 0 && fboWidth_ == params.backBufferWidth && fboHeight_ == params.backBufferHeight &&
        fboFormat_ == params.backBufferFormat) {
        return true;
    }
    // On the first call these names are 0, which GL ignores.
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &colorRb_);
    glDeleteRenderbuffers(1, &depthRb_);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glGenRenderbuffers(1, &colorRb_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorRb_);
    GLenum format = params.backBufferFormat == BackBufferFormat::r5g6b5 ? GL_RGB565 : GL_RGBA8;
    glRenderbufferStorage(GL_RENDERBUFFER, format, params.backBufferWidth, params.backBufferHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
    glGenRenderbuffers(1, &depthRb_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, params.backBufferWidth,
                          params.backBufferHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        return false;
    }
    // A new back buffer starts black and opaque; the screen has no alpha to blend against.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    // glClear obeys the write masks, and a draw with zWriteEnable off leaves the depth mask shut;
    // without this line the new depth buffer might not be cleared.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    fboWidth_ = params.backBufferWidth;
    fboHeight_ = params.backBufferHeight;
    fboFormat_ = params.backBufferFormat;
    return true;
}

// Sizes of zero or below are refused before anything but the current context is touched. On
// success the state block is back at its defaults and an open scene is closed, so callers set
// their states again and call beginScene.
RenderResult GlDevice::reset(const PresentParams& params) {
    SDL_GL_MakeCurrent(window_, context_);
    if (params.backBufferWidth <= 0 || params.backBufferHeight <= 0) {
        return RenderResult::invalidCall;
    }
    if (!makeBackBuffer(params)) {
        return RenderResult::notAvailable;
    }
    // The interval is sent to SDL in both cases; vsync_ becomes true only if waiting was asked for
    // and SDL accepted it. A granted request for immediate presentation therefore still gives
    // false.
    vsync_ = SDL_GL_SetSwapInterval(params.intervalOne ? 1 : 0) == 0 && params.intervalOne;
    params_ = params;
    state_.setDefaults();
    inScene_ = false;
    return RenderResult::ok;
}

// Opens the scene that the draw calls insist on; a second call before endScene is refused. The
// program and vertex array bound here are relied on by the draws, which do not bind them again.
RenderResult GlDevice::beginScene() {
    if (inScene_) {
        return RenderResult::invalidCall;
    }
    // The queued names are freed here because this is a point where the context is in use by the
    // drawing thread.
    flushDeletes();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, fboWidth_, fboHeight_);
    glUseProgram(program_);
    glBindVertexArray(vao_);
    inScene_ = true;
    return RenderResult::ok;
}

// Only closes the bracket: nothing is sent to GL, and showing the picture is left to present.
RenderResult GlDevice::endScene() {
    if (!inScene_) {
        return RenderResult::invalidCall;
    }
    inScene_ = false;
    return RenderResult::ok;
}

RenderResult GlDevice::present() {
    SystemAllocScope scope;
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // The whole back buffer, scaled to fit with its shape kept; bars stay black. In whole
    // numbers: a scale of w / 640 multiplied back in floating point can fall a pixel short and
    // leave a black line along one edge.
    const int64_t across = static_cast<int64_t>(w) * fboHeight_;
    // Comparing the cross products tells which side limits the scale. A 640x480 buffer in a
    // 1920x1080 window gives across 921600 and down 691200, so height limits: dw = 691200 / 480 =
    // 1440, dh = 1080, and x0 = 240 leaves a bar on each side.
    const int64_t down = static_cast<int64_t>(h) * fboWidth_;
    int dw = across <= down ? w : static_cast<int>(down / fboHeight_);
    int dh = across <= down ? static_cast<int>(across / fboWidth_) : h;
    int x0 = (w - dw) / 2;
    int y0 = (h - dh) / 2;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    // A scissor would cut both the clear and the blit, and the colour mask left by a draw keeps
    // alpha shut. The next draw sets its own mask again in applyStates.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Back-buffer rows run top down; the screen's run bottom up.
    glBlitFramebuffer(0, 0, fboWidth_, fboHeight_, x0, y0 + dh, x0 + dw, y0, GL_COLOR_BUFFER_BIT,
                      dw == fboWidth_ && dh == fboHeight_ ? GL_NEAREST : GL_LINEAR);
    // Binds both the draw and the read target, so that later work goes to the back buffer and not
    // to the window.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    SDL_GL_SwapWindow(window_);
    return RenderResult::ok;
}

// Makes no GL call, only queues the name, so it works on a thread without the context; the mutex
// guards the list against flushDeletes.
void GlDevice::textureDestroyed(uint32_t gpuName) {
    std::lock_guard guard(deleteMutex_);
    pendingDeletes_.push_back(gpuName);
}

// Kept in a list of its own because GL numbers textures and buffers separately: texture 5 and
// buffer 5 are different objects.
void GlDevice::bufferDestroyed(uint32_t gpuName) {
    std::lock_guard guard(deleteMutex_);
    pendingBufferDeletes_.push_back(gpuName);
}

// Needs the device's context current; beginScene and the destructor call it.
void GlDevice::flushDeletes() {
    std::lock_guard guard(deleteMutex_);
    if (!pendingDeletes_.empty()) {
        glDeleteTextures(static_cast<GLsizei>(pendingDeletes_.size()), pendingDeletes_.data());
        pendingDeletes_.clear();
    }
    if (!pendingBufferDeletes_.empty()) {
        glDeleteBuffers(static_cast<GLsizei>(pendingBufferDeletes_.size()),
                        pendingBufferDeletes_.data());
        pendingBufferDeletes_.clear();
    }
}

// Binds the current texture to the active unit, creating its GL name on first use and uploading
// only when its version differs from the one last sent.
void GlDevice::bindTexture() {
    Texture* t = state_.texture;
    if (t == nullptr) {
        glBindTexture(GL_TEXTURE_2D, whiteTexture_);
        return;
    }
    if (t->gpuName == 0) {
        glGenTextures(1, &t->gpuName);
        // From now on the texture has a GL name to give back, and this device is the one to hear
        // of it.
        t->sink = this;
    }
    glBindTexture(GL_TEXTURE_2D, t->gpuName);
    // Read before the upload, so a version that moves on meanwhile still differs from the one
    // recorded below and the next bind looks again.
    uint64_t version = t->version();
    if (t->gpuVersion != version) {
        std::lock_guard guard(t->lock());
        bool full = t->format() == TextureFormat::a8r8g8b8;
        // With GL_BGRA the reversed type puts blue in the lowest four bits and alpha in the
        // highest, so 0xF00F is opaque blue.
        GLenum type = full ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT_4_4_4_4_REV;
        // Rows are tightly packed: three 16-bit texels take 6 bytes, and an alignment of 4 would
        // make GL skip to byte 8 for the next row.
        glPixelStorei(GL_UNPACK_ALIGNMENT, full ? 4 : 2);
        if (t->holdsPixels()) {
            // Only level 0 is ever sampled; said before the level is given, so the driver makes
            // room for that one level rather than guessing at a whole chain.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexImage2D(GL_TEXTURE_2D, 0, full ? GL_RGBA8 : GL_RGBA4, t->width(), t->height(), 0,
                         GL_BGRA, type, t->bytes().data());
            // The driver has its copy now; a device reset keeps the context and with it the
            // texture, so the pixels are not needed again.
            t->releasePixels();
        } else {
            // With the full pixels gone, changes come as rectangles written into the storage that
            // the first upload made.
            for (const Texture::Patch& p : t->takePatches()) {
                glTexSubImage2D(GL_TEXTURE_2D, 0, p.left, p.top, p.width, p.height, GL_BGRA, type,
                                p.bytes.data());
            }
        }
        t->gpuVersion = version;
    }
}

// Sends the whole state block each time instead of tracking changes, so GL state altered by
// present or a new back buffer cannot leak into a draw. The texture is bound here as well, which
// may upload it.
void GlDevice::applyStates(uint32_t fvf) {
    auto rs = [this](RenderState s) { return state_.render[static_cast<size_t>(s)]; };
    auto ss = [this](SamplerState s) { return state_.sampler[static_cast<size_t>(s)]; };
    auto ts = [this](TextureStageState s) {
        return static_cast<GLint>(state_.stage[static_cast<size_t>(s)]);
    };
    if (rs(RenderState::alphaBlendEnable) != 0) {
        glEnable(GL_BLEND);
        glBlendFunc(glBlend(rs(RenderState::srcBlend)), glBlend(rs(RenderState::destBlend)));
    } else {
        glDisable(GL_BLEND);
    }
    // The back buffer has no alpha channel: keep it at one.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    uint32_t cull = rs(RenderState::cullMode);
    if (cull == kCullNone) {
        glDisable(GL_CULL_FACE);
    } else {
        // Rows are stored top down, so screen windings arrive mirrored.
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        // A triangle that is clockwise on screen counts as counterclockwise to GL here and so is a
        // front face: kCullCcw removes the backs and keeps it. Other culling values remove the
        // fronts.
        glCullFace(cull == kCullCcw ? GL_BACK : GL_FRONT);
    }
    if (rs(RenderState::zEnable) != 0) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // GL writes no depth while the depth test is off, so this matters only together with zEnable.
    glDepthMask(rs(RenderState::zWriteEnable) != 0 ? GL_TRUE : GL_FALSE);

    bool pretransformed = fvf == kFvfXyzRhwDiffuseTex1;
    glUniform1i(u_.pretransformed, pretransformed ? 1 : 0);
    glUniform2f(u_.viewport, static_cast<float>(fboWidth_), static_cast<float>(fboHeight_));
    // In Direct3D's row-vector order the left factor acts first, so world precedes view. GL_FALSE
    // below passes the floats in memory order, four to a GLSL column.
    Matrix worldView = transform(TransformKind::world) * transform(TransformKind::view);
    glUniformMatrix4fv(u_.worldView, 1, GL_FALSE, &worldView.m[0][0]);
    glUniformMatrix4fv(u_.projection, 1, GL_FALSE, &transform(TransformKind::projection).m[0][0]);
    glUniform1i(u_.colorOp, ts(TextureStageState::colorOp));
    glUniform1i(u_.alphaOp, ts(TextureStageState::alphaOp));
    glUniform2i(u_.colorArgs, ts(TextureStageState::colorArg1), ts(TextureStageState::colorArg2));
    glUniform2i(u_.alphaArgs, ts(TextureStageState::alphaArg1), ts(TextureStageState::alphaArg2));
    glUniform1i(u_.alphaTest, rs(RenderState::alphaTestEnable) != 0 ? 1 : 0);
    glUniform1i(u_.alphaFunc, static_cast<GLint>(rs(RenderState::alphaFunc)));
    // Only the low byte counts, and it stays on the 0 to 255 scale: 0x1FF arrives as 255.
    glUniform1f(u_.alphaRef, static_cast<float>(rs(RenderState::alphaRef) & 0xFF));
    // 0 is no fog, 1 vertex fog, 2 table fog. A table mode that is neither none nor linear leaves
    // 0 even if the vertex mode is linear, and pretransformed vertices get no fog.
    int fogMode = 0;
    if (rs(RenderState::fogEnable) != 0 && !pretransformed) {
        // Table (per-pixel) fog wins over vertex fog; only the linear form exists here.
        if (rs(RenderState::fogTableMode) == kFogLinear) {
            fogMode = 2;
        } else if (rs(RenderState::fogTableMode) == kFogNone &&
                   rs(RenderState::fogVertexMode) == kFogLinear) {
            fogMode = 1;
        }
    }
    glUniform1i(u_.fogMode, fogMode);
    // Render states are 32-bit integers, so a float travels as its bit pattern: 0x3F800000 means
    // 1.0.
    glUniform1f(u_.fogStart, bitsFloat(rs(RenderState::fogStart)));
    glUniform1f(u_.fogEnd, bitsFloat(rs(RenderState::fogEnd)));
    uint32_t fc = rs(RenderState::fogColor);
    // The top byte is ignored: 0x00FF8000 gives red 1.0, green 128/255 and blue 0.
    glUniform3f(u_.fogColor, static_cast<float>((fc >> 16) & 0xFF) / 255.0f,
                static_cast<float>((fc >> 8) & 0xFF) / 255.0f,
                static_cast<float>(fc & 0xFF) / 255.0f);

    // Anything but linear becomes nearest, and neither result uses mipmaps, in keeping with the
    // single level that is uploaded.
    auto filter = [](uint32_t f) { return f == kFilterLinear ? GL_LINEAR : GL_NEAREST; };
    auto address = [](uint32_t a) {
        return a == kAddressClamp    ? GL_CLAMP_TO_EDGE
               : a == kAddressMirror ? GL_MIRRORED_REPEAT
                                     : GL_REPEAT;
    };
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, filter(ss(SamplerState::minFilter)));
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, filter(ss(SamplerState::magFilter)));
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, address(ss(SamplerState::addressU)));
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, address(ss(SamplerState::addressV)));
    // bindTexture works on whichever unit is active, so unit 0 is selected first.
    glActiveTexture(GL_TEXTURE0);
    bindTexture();
}

// Call it with the vertex buffer already bound to GL_ARRAY_BUFFER, since each attribute pointer
// remembers the buffer bound at that moment. Position, colour and texture coordinates take 12 + 4
// + 8 = 24 bytes, or 16 + 4 + 8 = 28 with rhw.
void GlDevice::bindVertexLayout(uint32_t fvf, uint32_t baseOffset) {
    bool rhw = fvf == kFvfXyzRhwDiffuseTex1;
    GLsizei stride = static_cast<GLsizei>(rhw ? kStrideXyzRhw : kStrideXyz);
    auto at = [baseOffset](uint32_t offset) {
        // With a buffer bound, GL takes this pointer argument as a byte offset into it.
        return reinterpret_cast<const void*>(static_cast<uintptr_t>(baseOffset + offset));
    };
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, rhw ? 4 : 3, GL_FLOAT, GL_FALSE, stride, at(0));
    // Colours are stored B, G, R, A in memory.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(rhw ? 16 : 12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(rhw ? 20 : 16));
}

// The vertices are copied into the stream buffer during the call, so the caller's array need not
// outlive it.
RenderResult GlDevice::drawPrimitiveUp(PrimitiveType type, uint32_t primitiveCount,
                                       const void* vertices, uint32_t stride) {
    RenderResult check = checkDraw(primitiveCount, vertices, stride);
    if (failed(check) || !inScene_) {
        return failed(check) ? check : RenderResult::invalidCall;
    }
    uint32_t n = vertexCount(type, primitiveCount);
    SystemAllocScope scope;  // the driver compiles and caches its shader variants here
    applyStates(state_.fvf);
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    // Giving the buffer a new store for each draw lets the driver hand out other memory instead of
    // waiting for the previous draw to finish with the old.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n) * stride, vertices, GL_STREAM_DRAW);
    bindVertexLayout(state_.fvf, 0);
    glDrawArrays(glPrimitive(type), 0, static_cast<GLsizei>(n));
    return RenderResult::ok;
}

RenderResult GlDevice::drawIndexedPrimitiveUp(PrimitiveType type, uint32_t minIndex,
                                              uint32_t numVertices, uint32_t primitiveCount,
                                              const uint16_t* indices, const void* vertices,
                                              uint32_t stride) {
    RenderResult check = checkDraw(primitiveCount, vertices, stride);
    if (failed(check) || indices == nullptr || !inScene_ || numVertices == 0) {
        return RenderResult::invalidCall;
    }
    uint32_t n = vertexCount(type, primitiveCount);
    SystemAllocScope scope;
    applyStates(state_.fvf);
    // Only the range the indices may reach is sent.
    const auto* base =
        static_cast<const uint8_t*>(vertices) + static_cast<size_t>(minIndex) * stride;
    glBindBuffer(GL_ARRAY_BUFFER, streamVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(numVertices) * stride, base,
                 GL_STREAM_DRAW);
    bindVertexLayout(state_.fvf, 0);
    // This binding belongs to the vertex array, and drawIndexedPrimitive puts its own index buffer
    // there, so it is set for each draw.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(n) * 2, indices, GL_STREAM_DRAW);
    // The negative base undoes the shift of the upload: with minIndex 100, vertex 100 sits at
    // position 0 and index 102 reads position 2.
    glDrawElementsBaseVertex(glPrimitive(type), static_cast<GLsizei>(n), GL_UNSIGNED_SHORT, nullptr,
                             -static_cast<GLint>(minIndex));
    return RenderResult::ok;
}

// Leaves the buffer bound to target, which drawIndexedPrimitive relies on. After a failed upload
// gpuVersion stays behind, so the next draw tries again.
bool GlDevice::uploadBuffer(GpuBuffer& buffer, unsigned target) {
    if (buffer.gpuName == 0) {
        glGenBuffers(1, &buffer.gpuName);
        buffer.sink = this;
    }
    glBindBuffer(target, buffer.gpuName);
    if (buffer.gpuVersion != buffer.version()) {
        // Empties old error flags, so the check after the upload sees only the upload's own.
        while (glGetError() != GL_NO_ERROR) {
        }
        glBufferData(target, static_cast<GLsizeiptr>(buffer.size()), buffer.data(),
                     GL_DYNAMIC_DRAW);
        // The GL copy is made here, late: a failure must reach the drawer, not pass for a draw.
        if (glGetError() != GL_NO_ERROR) return false;
        buffer.gpuVersion = buffer.version();
    }
    return true;
}

// The two unnamed arguments, the lowest index and the vertex count, are not needed because the
// whole vertex buffer is on the GPU.
RenderResult GlDevice::drawIndexedPrimitive(PrimitiveType type, int baseVertex, uint32_t, uint32_t,
                                            uint32_t startIndex, uint32_t primitiveCount) {
    GpuBuffer* vb = state_.stream;
    GpuBuffer* ib = state_.indices;
    uint32_t expected = state_.fvf == kFvfXyzRhwDiffuseTex1 ? kStrideXyzRhw : kStrideXyz;
    uint32_t n = vertexCount(type, primitiveCount);
    // The index range is checked in bytes, two per index: start 6 with 6 indices needs 24 bytes.
    // Widening to size_t comes before the sum, so it cannot wrap at 32 bits.
    if (vb == nullptr || ib == nullptr || !inScene_ || primitiveCount == 0 ||
        state_.streamStride != expected || (static_cast<size_t>(startIndex) + n) * 2 > ib->size()) {
        return RenderResult::invalidCall;
    }
    SystemAllocScope scope;
    applyStates(state_.fvf);
    // Must come before bindVertexLayout, which ties the attributes to the buffer bound here.
    if (!uploadBuffer(*vb, GL_ARRAY_BUFFER)) return RenderResult::outOfVideoMemory;
    bindVertexLayout(state_.fvf, 0);
    if (!uploadBuffer(*ib, GL_ELEMENT_ARRAY_BUFFER)) return RenderResult::outOfVideoMemory;
    glDrawElementsBaseVertex(glPrimitive(type), static_cast<GLsizei>(n), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * 2),
                             baseVertex);
    return RenderResult::ok;
}

// Row 0 of the result is the top of the picture, since the back buffer is stored top down and
// needs no flip. On failure out already has its new size, but its pixels are not to be used.
RenderResult GlDevice::readBackBuffer(Image& out) {
    out.width = fboWidth_;
    out.height = fboHeight_;
    out.pixels.resize(static_cast<size_t>(fboWidth_) * static_cast<size_t>(fboHeight_));
    // GL keeps an error flag until it is asked: one left by an earlier call is not this read's.
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, fboWidth_, fboHeight_, GL_BGRA, GL_UNSIGNED_BYTE, out.pixels.data());
    for (uint32_t& p : out.pixels) {
        // Makes each pixel opaque whatever alpha the read returned.
        p |= 0xFF000000u;
    }
    return glGetError() == GL_NO_ERROR ? RenderResult::ok : RenderResult::fail;
}
