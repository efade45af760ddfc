// The stage backgrounds' common part: the projection and view, the camera moved by a script on
// a coroutine, the brightness that dims as the screen fills with additive light, and side 1's
// shared registers, through which the stage script tells the background when to change.
#pragma once

#include <memory>

#include "bg/bg_field_access.h"
#include "bg/bg_services.h"
#include "core/coroutine.h"
#include "core/fixed.h"
#include "core/geometry.h"
#include "core/state_hash.h"
#include "platform/render/matrix_math.h"
#include "platform/render/render_types.h"
#include "platform/render/texture.h"

class RenderDevice;

class BGBase {
public:
    enum CameraVector : int { kEye = 0, kAt = 1, kUp = 2 };
    static constexpr int kMinBrightness = 96;
    static constexpr int kMaxBrightness = 255;
    // The scripts call into sound and formatting: far more than the 1024 bytes once asked for.
    static constexpr int kScriptStack = 64 * 1024;
    static constexpr float kFovY = 0.5235988f;  // 30 degrees
    static constexpr float kAspect = 1.3333334f;
    static constexpr float kNear = 0.1f;

    // Either field may be null only where nothing reads it (tools); the camera scripts read side 1.
    BGBase(const BgServices& services, BgFieldAccess* side0, BgFieldAccess* side1);
    virtual ~BGBase();
    BGBase(const BGBase&) = delete;
    BGBase& operator=(const BGBase&) = delete;

    virtual void releaseTextures() = 0;
    // Loads the missing textures and sets the fog states (held until the next update or draw).
    virtual void loadTextures() = 0;
    virtual void update() {}
    virtual void draw() {}
    virtual void drawOverlay() {}
    // Fighting frames only, before the fields' own collision passes.
    virtual void collideFields() {}
    // The per-frame digest: the camera, which the update steps; a background whose state
    // reaches the play (stage 3's thorns) adds that.
    virtual void hashState(StateHash& h) const;
    // Back to the first frame; every override calls this first.
    virtual void restart();

    void stepCamera();
    void setProjection(float fovY, float aspect, float zNear, float zFar);
    void applyTransforms();
    void rampVelocity(int vector, int frames, const Vec3& target);
    void addVelocity(int vector, int frames, const Vec3& delta);
    void easeTo(int vector, int frames, const Vec3& target);
    Fixed sharedReg(int i) const;
    void setSharedReg(int i, Fixed v);
    // Once per drawn frame, before draw.
    void dimByLoad(int load);

    const Vec3& eye() const { return camera_[kEye]; }
    const Vec3& at() const { return camera_[kAt]; }
    const Vec3& up() const { return camera_[kUp]; }
    const Vec3& velocity(int vector) const { return velocity_[vector]; }
    const Vec3& acceleration(int vector) const { return acceleration_[vector]; }
    int counter(int vector, int component) const { return counters_[vector][component]; }
    int brightness() const { return brightness_; }
    void setBrightness(int b) { brightness_ = b; }
    const Matrix& projection() const { return projection_; }
    const Matrix& view() const { return view_; }
    const BgServices& services() const { return services_; }
    bool scriptDone() const { return script_.isDone(); }

protected:
    // The camera script: one frame per resume.
    virtual int run(Corocont& c) = 0;
    // Drops a running script and runs the new one up to its first wait.
    void restartScript();
    void resumeScript() { script_.resume(); }
    // Yields a frame at a time while register 0 is below k.
    void waitForRegister(Corocont& c, int k);

    // Loads the texture unless it is there. GameError when the file is missing or no texture.
    void loadTexture(std::unique_ptr<Texture>& slot, const char* name);
    // The file's bytes. GameError "%sのロードに失敗しました。" when missing.
    std::vector<uint8_t> readFile(const char* name);
    // Set-up runs on the worker, which may create textures but must leave the device's states
    // to the main thread (the loading wipe draws with them meanwhile): the fog states are kept
    // here and reach the device at the start of the next update or draw.
    void setFog(Color color, float start, float end, uint32_t vertexMode, uint32_t tableMode,
                bool setRangeFog);
    // Main thread only; first thing in every update and draw that has fog.
    void applyFog();
    void playSound(int index, int pan);

    RenderDevice& device() { return *services_.device; }
    Random& scenery() { return *services_.scenery; }

    BgServices services_;
    BgFieldAccess* side0_;
    BgFieldAccess* side1_;

private:
    Matrix projection_ = Matrix::identity();
    Matrix view_ = Matrix::identity();
    int counters_[3][3] = {};
    Vec3 camera_[3] = {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}};
    Vec3 velocity_[3] = {};
    Vec3 acceleration_[3] = {};
    int brightness_ = kMaxBrightness;
    struct FogStates {
        Color color{};
        float start = 0, end = 0;
        uint32_t vertexMode = 0, tableMode = 0;
        bool setRangeFog = false;
    };
    FogStates fog_;
    bool fogPending_ = false;
    Coroutine script_{kScriptStack};
};
