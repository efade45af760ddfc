// The application as a scene, a play field or a background sees it, over fakes: a recording
// device, scripted input, files held in memory, a play state and settings to set by hand.
// Derive and override what a test watches.
#pragma once

#include <deque>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/file_source.h"
#include "input/input_system.h"
#include "platform/input/scripted/scripted_input_backend.h"
#include "platform/render/recording/recording_device.h"
#include "platform/render/texture.h"
#include "scenes/scene_host.h"

namespace testsupport {

// Calls are recorded in the public members, answered from them, or ignored. A test sets the
// answers before the code under test runs and reads the records afterwards.
class FakeSceneHost : public SceneHost {
public:
    // The change is only noted, in order with its wipe flag; currentScene stays null whatever is
    // requested.
    void changeScene(int sceneId, bool showWipe) override {
        sceneChanges.emplace_back(sceneId, showWipe);
    }
    // The job is kept, not run, so nothing it loads is there until the test runs loadTask. A
    // second call replaces the first job.
    void setLoadTask(Job job, bool) override { loadTask = std::move(job); }
    Scene* currentScene() const override { return nullptr; }
    RenderDevice& renderDevice() override { return device; }
    Texture* sharedTexture(int) const override { return nullptr; }
    // Reports 0 bytes for every name, matching the null fileBuffer. Files put in memoryFiles are
    // reached through files() alone.
    int loadFile(const char*) override { return 0; }
    const unsigned char* fileBuffer() const override { return nullptr; }
    void loadImageInto(Texture*, const Rect&, const char*) override {}
    InputSystem& input() override { return inputs; }
    void playSound(int index, int) override { soundsPlayed.push_back(index); }
    void loadBgm(const char*) override {}
    void playBgm() override {}
    void stopBgm() override {}
    void putHintText(int, const char*) override {}
    void setHintVisible(int, bool) override {}
    void setHintAlpha(int, int) override {}
    void updateHintTexts() override {}
    bool updateQiv() override { return false; }
    // Counted, unlike updateQiv, so a test can tell which of the two was called; both return
    // false.
    bool updateQivWithoutInput() override {
        ++idleQivUpdates;
        return false;
    }
    void changeLayout(const char* name) override { layouts.emplace_back(name); }
    void drawQiv() override { ++qivDraws; }

    IFileSource& files() override { return memoryFiles; }
    // Nothing is looked up or decoded: every name, known or not, yields a 256 by 256 texture, so
    // sizes taken from it say nothing about the real picture.
    void loadTexture(const char* name, std::unique_ptr<Texture>& out) override {
        texturesLoaded.emplace_back(name);
        out = device.createTexture(256, 256, TextureFormat::a8r8g8b8);
    }
    void createTexture(int width, int height, std::unique_ptr<Texture>& out) override {
        out = device.createTexture(width, height, TextureFormat::a8r8g8b8);
    }
    PlayState& playState() override { return play; }
    // Counts attempts, not successes: with saveSucceeds false the count still rises.
    bool saveNow() override {
        ++saves;
        return saveSucceeds;
    }
    const ObjectTypeTable& objectTypeTable() const override { return objectTypes; }
    Random& sceneryRandomSource() override { return sceneryRandom; }
    const GameConfig& settings() const override { return config; }
    double frameRate() const override { return fps; }
    int menuLayer(int index) const override { return index + 1; }
    // The pinned draws first, then a minimal-standard sequence from 1.
    int standardRand() override {
        // With 5 and 7 pinned the calls return 5, 7 and then 48271, the first value of the
        // default-seeded sequence. Pinned draws leave that sequence where it was, and its values
        // stay below 2^31, so the cast to int keeps them.
        if (!standardDraws.empty()) {
            int v = standardDraws.front();
            standardDraws.pop_front();
            return v;
        }
        return static_cast<int>(standardSequence());
    }
    void quit() override { ++quits; }

    ScriptedInputBackend backend;
    // Must stay declared after backend: members are built in declaration order, and this one is
    // constructed from it.
    InputSystem inputs{backend};
    RecordingDevice device;
    MemoryFileSource memoryFiles;
    PlayState play;
    ObjectTypeTable objectTypes{};
    Random sceneryRandom;
    GameConfig config;
    double fps = 60.0;
    bool saveSucceeds = true;
    int saves = 0;
    Job loadTask;
    std::vector<std::pair<int, bool>> sceneChanges;
    std::vector<int> soundsPlayed;
    std::vector<std::string> texturesLoaded;
    std::deque<int> standardDraws;
    std::minstd_rand standardSequence;
    std::vector<std::string> layouts;
    int idleQivUpdates = 0;
    int qivDraws = 0;
    int quits = 0;
};

}  // namespace testsupport
