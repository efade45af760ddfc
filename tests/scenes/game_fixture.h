// The game scene over fakes: the scene host with keyboard input, an engine layer whose
// dialogues end after a number of SHOT presses and leave a "NextMode", the stand-in parts, and
// the test scripts of testdata/game compiled at start. A run drives the scene frame by frame
// and keeps the state hash of every play step.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/compile_helper.h"
#include "field/field_support.h"
#include "scenes/replay_file.h"
#include "scenes/scene_game.h"
#include "scenes/stand_in_parts.h"
#include "scenes/ui_host.h"

namespace gametest {

inline constexpr uint8_t kPauseCode = 1;

inline std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<uint8_t> compileTestScript(const char* name) {
    const std::string src = readText(std::string(VELKO_TEST_DATA_DIR) + "/game/" + name);
    compiler_test::Result r = compiler_test::compileSource(src);
    EXPECT_GT(r.size, 0) << name << ": " << r.message;
    return r.image;
}

// A dialogue of the fake engine: it ends after `presses` SHOT presses (or one skip) and leaves
// NextMode behind.
struct FakeDialogue {
    int presses = 1;
    int nextMode = 0;
};

class FakeQiv final : public GameQiv {
public:
    enum Handle : int {
        kNextMode = 1,
        kChara1,
        kChara2,
        kFace1,
        kFace2,
        kTxt1,
        kTxt2,
        kMain1,
        kMain2
    };

    void change(const char* name) override {
        changes.emplace_back(name);
        auto it = layouts.find(name);
        running = it != layouts.end();
        if (running) left = it->second.presses, pending = it->second.nextMode;
    }
    bool update(const QivInput* in) override {
        const bool shot = in->words[0] != 0;
        const bool press = shot && !lastShot;
        lastShot = shot;
        if (!running) return false;
        if (press) --left;
        if (left <= 0 || in->words[2] != 0) {
            running = false;
            vars[kNextMode] = pending;
            return false;
        }
        return true;
    }
    void setInt(int h, int v) override { vars[h] = v; }
    void draw() override { ++draws; }
    int getVar(const char* name) override {
        static const std::map<std::string, int> names = {
            {"NextMode", kNextMode}, {"Chara1", kChara1}, {"Chara2", kChara2},
            {"Face1", kFace1},       {"Face2", kFace2},   {"txtMain1", kTxt1},
            {"txtMain2", kTxt2},     {"Main1", kMain1},   {"Main2", kMain2}};
        auto it = names.find(name);
        return it == names.end() ? 0 : it->second;
    }
    int getPosX(int h) override { return pos[h].first; }
    int getPosY(int h) override { return pos[h].second; }
    void setPos(int h, int x, int y) override { pos[h] = {x, y}; }
    bool getVisible(int) override { return running; }
    uint32_t getColor(int) override { return 0xFFFFFFFFu; }
    int getInt(int h) override { return vars[h]; }
    bool isWritingText(int) override { return running; }

    std::map<std::string, FakeDialogue> layouts;
    std::vector<std::string> changes;
    std::map<int, int> vars;
    std::map<int, std::pair<int, int>> pos;
    bool running = false;
    bool lastShot = false;
    int left = 0;
    int pending = 0;
    int draws = 0;
};

inline const std::array<ObjectTypeRecord, kObjectTypeCount>& gameRows() {
    static const auto table = [] {
        auto t = field_test::rows();
        t[field_test::kBoss].hitFactor = Fixed::fromInt(1);  // easy to hit for the scripted player
        for (int c = 0; c < 6; ++c) t[static_cast<size_t>(field_test::kShot + c)].hitPoints = -300;
        return t;
    }();
    return table;
}

class GameHost : public scenetest::UiHost {
public:
    GameHost() {
        objectTypes = gameRows();
        const std::vector<uint8_t> opponent = compileTestScript("opponent.rds");
        const std::vector<uint8_t> versus = compileTestScript("versus.rds");
        for (int stage = 1; stage <= 5; ++stage) {
            memoryFiles.put("st0" + std::to_string(stage) + "n.rdl", opponent);
            for (int c = 0; c < 6; ++c) {
                char name[32];
                std::snprintf(name, sizeof name, "player%02d_%02d.rdl", c, stage);
                memoryFiles.put(name, versus);
            }
        }
        for (int p = 0; p < 2; ++p) {
            inputs.player(p).configure(0, scenetest::kKeys[static_cast<size_t>(p)], kPauseCode);
        }
    }
    // One frame of input: the (player, button) pairs held and the pause key.
    void press(const std::vector<std::pair<int, int>>& down, bool pause) {
        for (auto& row : scenetest::kKeys) {
            for (uint8_t code : row) backend.keyboard[code] = 0;
        }
        for (auto [p, b] : down) {
            backend.keyboard[scenetest::kKeys[static_cast<size_t>(p)][static_cast<size_t>(b)]] =
                0x80;
        }
        backend.keyboard[kPauseCode] = pause ? 0x80 : 0;
        inputs.pollInput();
    }
    void playSound(int index, int pan) override {
        UiHost::playSound(index, pan);
        allSounds.push_back(index);
    }
    std::vector<int> allSounds;
};

// A fresh folder for temp.dat and the replays of one test.
inline std::string testFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("velko_game_") + info->test_suite_name() + "_" + info->name() +
                       "_" + std::to_string(getpid());
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    const auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// The first player's scripted buttons: SHOT with a release every 50 frames (a dialogue press),
// sweeps up and down and to and fro around the opponent's line that come back to where they
// started every 150 frames, slow in every other 300.
inline std::vector<std::pair<int, int>> storyButtons(int f) {
    std::vector<std::pair<int, int>> b;
    if (f % 50 < 44) b.emplace_back(0, kButtonShot);
    const int phase = f % 150;
    if (phase < 20) b.emplace_back(0, kButtonUp);
    if (phase >= 40 && phase < 60) b.emplace_back(0, kButtonDown);
    if (phase >= 80 && phase < 90) b.emplace_back(0, kButtonRight);
    if (phase >= 100 && phase < 110) b.emplace_back(0, kButtonLeft);
    if ((f / 300) % 2 == 1) b.emplace_back(0, kButtonSlow);
    return b;
}

struct Frame {
    std::vector<std::pair<int, int>> down;
    bool pause = false;
};
using InputScript = std::function<Frame(int frame, const SceneGame& scene)>;

struct RunResult {
    std::vector<uint64_t> hashes;  // one per play step
    long steps = 0;
    long frames = 0;
    long playbackEndStep = -1;  // the step on which the first player's record ran out
    std::vector<int> stagesPlayed;
    std::vector<std::pair<int, bool>> sceneChanges;
};

// Drives the scene: each frame the input, one update and a draw; a posted stage set-up runs at
// once (the loading task). Ends when the scene leaves, a stage beyond `lastStage` is posted, or
// after maxFrames.
inline RunResult runGame(GameHost& host, SceneGame& scene, const InputScript& input, int lastStage,
                         long maxFrames) {
    RunResult r;
    r.stagesPlayed.push_back(host.play.currentRecord.stage);
    for (long f = 0; f < maxFrames; ++f) {
        const Frame in = input(static_cast<int>(f), scene);
        host.press(in.down, in.pause);
        const long before = scene.playSteps();
        scene.update();
        host.device.clearCalls();  // the recording device keeps one frame's calls
        scene.draw();
        ++r.frames;
        if (scene.playSteps() != before) {
            StateHash h;
            scene.hashState(h);
            r.hashes.push_back(h.value());
        }
        if (r.playbackEndStep < 0 && host.inputs.player(0).playbackFinished()) {
            r.playbackEndStep = scene.playSteps();
        }
        if (!host.sceneChanges.empty()) break;
        if (host.loadTask) {
            auto job = std::move(host.loadTask);
            host.loadTask = nullptr;
            if (host.play.currentRecord.stage > lastStage) break;
            job();
            r.stagesPlayed.push_back(host.play.currentRecord.stage);
        }
    }
    r.steps = scene.playSteps();
    r.sceneChanges = host.sceneChanges;
    return r;
}

// The first step whose hashes differ, -1 when the two runs agree throughout.
inline long firstDifference(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return static_cast<long>(i);
    }
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

inline PlayRecord storyRecord(int stage = 1) {
    PlayRecord r;
    r.mode = 0;
    r.character[0] = 0;
    r.difficulty = 1;
    r.stage = static_cast<int8_t>(stage);
    r.lives[0] = 3;
    for (auto& row : r.mates) {
        for (auto& m : row) m = -1;
    }
    return r;
}

inline PlayRecord versusRecord() {
    PlayRecord r = storyRecord();
    r.mode = 1;
    r.character[1] = 1;
    r.difficulty = 5;
    for (int i = 0; i < 4; ++i) r.lives[i] = 3;  // the real players read their lives here
    return r;
}

// Those not set already.
inline void storyLayouts(FakeQiv& qiv) {
    qiv.layouts.insert({"st01_00", {2, 0}});  // the ordinary phase 00
    qiv.layouts.insert({"st01_01", {2, 1}});  // the boss sub-phases of phase 01
    qiv.layouts.insert({"st01_02", {1, 2}});  // stage clear
    qiv.layouts.insert({"st02_00", {1, 0}});
    qiv.layouts.insert({"st02_01", {1, 2}});
}

inline void versusLayouts(FakeQiv& qiv) {
    qiv.layouts["vsIn"] = {2, 0};
    for (int c = 0; c < 6; ++c) qiv.layouts["vs0" + std::to_string(c)] = {2, 1};
}

}  // namespace gametest
