// Fakes around the application object: an engine, a device, an input backend and scenes that
// write what is done to them into one shared log, so that orders can be checked across them.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/qiv_api.h"
#include "app/scene_factory.h"
#include "app/velko.h"
#include "app_fakes.h"
#include "core/file_source.h"
#include "core/game_error.h"
#include "platform/input/scripted/scripted_input_backend.h"
#include "platform/render/png_codec.h"
#include "scenes/scene_host.h"

// Calls from the main thread and the worker, in the order they happened.
class EventLog {
public:
    void add(const std::string& event) {
        std::lock_guard lock(mutex);
        events.push_back(event);
    }
    // Gives a copy made under the lock, so a test can walk through it while the worker goes on
    // adding.
    std::vector<std::string> snapshot() const {
        std::lock_guard lock(mutex);
        return events;
    }
    void clear() {
        std::lock_guard lock(mutex);
        events.clear();
    }
    bool has(const std::string& event) const {
        auto e = snapshot();
        return std::find(e.begin(), e.end(), event) != e.end();
    }
    // The place of the first such event, or -1 if there is none. An event that happened twice is
    // found at its earlier place, and -1 compares less than every real place.
    int index(const std::string& event) const {
        auto e = snapshot();
        auto it = std::find(e.begin(), e.end(), event);
        return it == e.end() ? -1 : static_cast<int>(it - e.begin());
    }

private:
    // Mutable so that the const readers can lock it as well.
    mutable std::mutex mutex;
    std::vector<std::string> events;
};

// Each expected event appears, after the one before it.
inline void expectInOrder(const EventLog& log, const std::vector<std::string>& expected) {
    auto events = log.snapshot();
    size_t at = 0;
    for (const std::string& e : expected) {
        auto it = std::find(events.begin() + static_cast<long>(at), events.end(), e);
        ASSERT_NE(it, events.end()) << "missing or out of order: " << e;
        at = static_cast<size_t>(it - events.begin()) + 1;
    }
}

// A PNG file's bytes with the pixel at (x, y) = 0xFF000000 | (x << 12 ^ y) (distinct texels).
inline std::vector<uint8_t> pngBytes(int w, int h) {
    Image image;
    image.width = w;
    image.height = h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The same formula as in fakeTexel(), which the tests compare with, so the two must
            // change together. While x and y stay below 4096 their bits do not overlap and the
            // alpha stays 0xFF: (63, 63) gives 0x3F000 ^ 0x3F, so 0xFF03F03F.
            image.pixels.push_back(0xFF000000u |
                                   ((static_cast<uint32_t>(x) << 12) ^ static_cast<uint32_t>(y)));
        }
    }
    std::string path = "fake_" + std::to_string(w) + "x" + std::to_string(h) + ".png";
    writePngRgba(path, image);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> bytes;
    for (int c; f != nullptr && (c = std::fgetc(f)) != EOF;) {
        bytes.push_back(static_cast<uint8_t>(c));
    }
    if (f != nullptr) {
        std::fclose(f);
    }
    // Removed again, so that tests which look at the folder's contents do not find it.
    std::remove(path.c_str());
    return bytes;
}

// What a pixel of a pngBytes() picture must be after loading. The coordinates are the picture's,
// not those of the texture it was put into.
inline uint32_t fakeTexel(int x, int y) {
    return 0xFF000000u | ((static_cast<uint32_t>(x) << 12) ^ static_cast<uint32_t>(y));
}

// An engine that does no work but remembers it. Names become handles through handleOf(), and the
// calls that matter for an order are written to the log with the name behind the handle, so the
// expected lists read without handle numbers. Frequent or unimportant calls, such as draw() and
// update(), leave the log alone and are counted, stored or ignored.
class FakeQiv : public QivApi {
public:
    explicit FakeQiv(EventLog& events) : log(events) {}

    bool init(void*, RenderDevice*, int, const char* archive) override {
        log.add(std::string("qiv init ") + archive);
        // The call is logged before it fails, so a refused start can be seen in the log too.
        return initResult;
    }
    void uninit() override { log.add("qiv uninit"); }
    void reset() override { log.add("qiv reset"); }
    void restore() override { log.add("qiv restore"); }
    void change(const char* name) override { log.add(std::string("qiv change ") + name); }
    bool update(const QivInput* input) override {
        // A copy, as the caller's input need not live longer than this call. Null is kept as a
        // default QivInput.
        lastInput = input != nullptr ? *input : QivInput{};
        return true;
    }
    void draw() override { ++draws; }
    int getVar(const char* name) override {
        log.add(std::string("getVar ") + name);
        return handleOf(name);
    }
    void setInt(int handle, int value) override { note("setInt", handle, value); }
    void setVisible(int handle, bool visible) override { note("visible", handle, visible); }
    void setAlpha(int handle, int alpha) override { note("alpha", handle, alpha); }
    void clearText(int handle) override { log.add("clear " + names[handle]); }
    void putText(int handle, const char* text) override {
        log.add("put " + names[handle] + " " + text);
    }
    void updateObject(int handle) override { log.add("updateObject " + names[handle]); }
    // A missing file and one larger than the buffer both give 0 and leave the buffer untouched.
    // The name is logged before the lookup, so failed tries appear in the log as well.
    int loadFile(void* buffer, int capacity, const char* name) override {
        log.add(std::string("loadFile ") + name);
        auto it = files.find(name);
        if (it == files.end() || static_cast<int>(it->second.size()) > capacity) {
            return 0;
        }
        std::copy(it->second.begin(), it->second.end(), static_cast<uint8_t*>(buffer));
        return static_cast<int>(it->second.size());
    }
    // Counted rather than logged. The count rises even if the name already has a handle.
    int createSound(const char* name) override {
        ++soundsMade;
        return handleOf(name);
    }
    void load(int handle, const char* name) override {
        log.add("load " + names[handle] + " " + name);
    }
    void play(int handle) override { log.add("play " + names[handle]); }
    // A handle without a value set by the test reads as 0, because the map makes the entry.
    int getInt(int handle) override { return ints[handle]; }
    void setStr(int, const char*) override {}
    bool getVisible(int) override { return false; }
    void setPos(int handle, int x, int y) override { positions[handle] = {x, y}; }
    int getPosX(int handle) override { return positions[handle].first; }
    int getPosY(int handle) override { return positions[handle].second; }
    uint32_t getColor(int) override { return 0xFFFFFFFFu; }
    bool isWritingText(int) override { return false; }
    std::map<int, int> ints;
    std::map<int, std::pair<int, int>> positions;
    void stop(int handle) override { log.add("stop " + names[handle]); }
    void setPan(int handle, int pan) override { note("pan", handle, pan); }
    // Of the numbered sounds just the first and the last are logged, which is enough for
    // startUpOrder() to see that the volume reached both ends of the row.
    void setVolume(int handle, int volume) override {
        if (names[handle] == "BGM" || names[handle] == "01.wav" || names[handle] == "69.wav") {
            note("volume", handle, volume);
        }
    }

    // One handle per name: the first new name gets 1, the second 2, and asking for the first again
    // gives 1. This lets a test ask for a name's handle after the application did and get the same
    // number.
    int handleOf(const std::string& name) {
        for (const auto& [h, n] : names) {
            if (n == name) {
                return h;
            }
        }
        int h = static_cast<int>(names.size()) + 1;
        names[h] = name;
        return h;
    }

    EventLog& log;
    bool initResult = true;
    std::map<std::string, std::vector<uint8_t>> files;
    // Read by the logging calls to turn a handle back into its name. Tests also use it to check
    // which object a handle stands for.
    std::map<int, std::string> names;
    int soundsMade = 0;
    int draws = 0;
    QivInput lastInput;

private:
    // Builds lines such as "pan 05.wav -80". A bool passed as the value becomes 0 or 1, hence
    // "visible Hint2 1".
    void note(const char* what, int handle, int value) {
        log.add(std::string(what) + " " + names[handle] + " " + std::to_string(value));
    }
};

class LoggingDevice : public RecordingDevice {
public:
    explicit LoggingDevice(EventLog& events) : log(events) {}
    // The application owns the device, so its destructor is the place where the release shows.
    ~LoggingDevice() override { log.add("device released"); }
    RenderResult reset(const PresentParams& params) override {
        log.add("device reset");
        return RecordingDevice::reset(params);
    }
    EventLog& log;
};

class LoggingProvider : public FakeProvider {
public:
    explicit LoggingProvider(EventLog& events) : log(events) {}
    // Ownership goes to the caller. last stays as a plain pointer for the tests to read recorded
    // calls and set results, and holds good until the application releases the device.
    std::unique_ptr<RenderDevice> createDevice(DeviceKind, const PresentParams&) override {
        log.add("device created");
        auto device = std::make_unique<LoggingDevice>(log);
        last = device.get();
        return device;
    }
    EventLog& log;
};

// The scripted keyboard, with the context's start and end logged.
class LoggingInput : public InputBackend {
public:
    explicit LoggingInput(EventLog& events) : log(events) {}
    // Logged before the inner call, so "input context" appears even when the script makes that
    // step fail.
    bool createContext() override {
        log.add("input context");
        return inner.createContext();
    }
    bool createKeyboard() override { return inner.createKeyboard(); }
    bool setKeyboardFormat() override { return inner.setKeyboardFormat(); }
    bool setKeyboardCooperation() override { return inner.setKeyboardCooperation(); }
    bool enumerateJoypads(const std::function<bool(int)>& visit) override {
        return inner.enumerateJoypads(visit);
    }
    bool createJoypad(int index, int slot) override { return inner.createJoypad(index, slot); }
    bool setJoypadFormat(int slot) override { return inner.setJoypadFormat(slot); }
    bool enumerateAxes(int slot, const std::function<bool(int)>& visit) override {
        return inner.enumerateAxes(slot, visit);
    }
    bool setAxisRange(int slot, int axis, int lo, int hi) override {
        return inner.setAxisRange(slot, axis, lo, hi);
    }
    bool setJoypadCooperation(int slot) override { return inner.setJoypadCooperation(slot); }
    void releaseDevice(int slot) override { inner.releaseDevice(slot); }
    void releaseContext() override {
        log.add("input released");
        inner.releaseContext();
    }
    bool acquire(int slot) override { return inner.acquire(slot); }
    void unacquire(int slot) override { inner.unacquire(slot); }
    bool readKeyboard(uint8_t* state) override { return inner.readKeyboard(state); }
    bool pollJoypad(int slot) override { return inner.pollJoypad(slot); }
    bool readJoypad(int slot, JoypadState* state) override { return inner.readJoypad(slot, state); }

    EventLog& log;
    // Public so that tests can set keys and the failing step directly. The other calls of this
    // class go straight through to it.
    ScriptedInputBackend inner;
};

// A scene that logs its life; the test decides what its updates do.
class FakeScene : public Scene {
public:
    // The constructor itself logs nothing; the factory has already written the "create scene"
    // line. Either function may be empty.
    FakeScene(int sceneId, EventLog& events, std::function<void(int update)> behaviour,
              std::function<void(int sceneId)> duringReset = {})
        : id(sceneId),
          log(events),
          onUpdate(std::move(behaviour)),
          onReset(std::move(duringReset)) {}
    ~FakeScene() override { add("deleted"); }
    bool update() override {
        // Counted before the test's function runs, so that function gets 1 at the first update.
        // The log line also comes first, and whatever the function sets off is logged behind it.
        ++updates;
        add("update");
        if (onUpdate) {
            onUpdate(updates);
        }
        return true;
    }
    void draw() override { add("draw"); }
    void onLostDevice() override { add("lost"); }
    void onResetDevice() override {
        // The test's function runs before the "reset" line. While it blocks, the line is missing
        // from the log, so its presence tells that the scene's reset is through.
        if (onReset) {
            onReset(id);
        }
        add("reset");
    }
    void hashState(StateHash& hash) const override {
        add("hashed");
        // The id goes into the hash, so a hash taken with this scene differs from one taken
        // without it.
        hash.addInt(id);
    }

    int id;
    int updates = 0;

private:
    void add(const char* what) const { log.add("scene " + std::to_string(id) + " " + what); }
    EventLog& log;
    std::function<void(int)> onUpdate;
    std::function<void(int)> onReset;
};

// Fake scenes by id; ids listed in real go to the game's own factory.
class FakeFactory : public SceneFactory {
public:
    explicit FakeFactory(EventLog& events) : log(events) {}
    // The steps have an order: the call is logged with its thread, then beforeCreate may hold it
    // up, then failOn may refuse it, and after that the scene is built. A test can therefore wait
    // for the log line while the build is still blocked.
    std::unique_ptr<Scene> create(int sceneId, SceneHost& host) override {
        log.add("create scene " + std::to_string(sceneId) +
                (std::this_thread::get_id() == mainThread ? " on main" : " on worker"));
        if (beforeCreate) {
            beforeCreate(sceneId);
        }
        if (failOn == sceneId) {
            // Leaves create() on whichever thread called it; during a scene change that is the
            // worker.
            throw GameError("no scene %d", sceneId);
        }
        if (real) {
            return SceneFactory::create(sceneId, host);
        }
        auto it = behaviour.find(sceneId);
        // An id without a behaviour gets an empty function, which the scene skips. duringReset is
        // copied in, so a change to it reaches the scenes built afterwards.
        auto scene = std::make_unique<FakeScene>(
            sceneId, log, it == behaviour.end() ? std::function<void(int)>() : it->second,
            duringReset);
        latest = scene.get();
        return scene;
    }

    EventLog& log;
    // The thread that builds the factory, which is the test's own, counts as the main one.
    std::thread::id mainThread = std::this_thread::get_id();
    std::map<int, std::function<void(int)>> behaviour;
    std::function<void(int)> beforeCreate;
    // Runs at the start of each fake scene's onResetDevice (on the worker for a built scene).
    std::function<void(int)> duringReset;
    int failOn = -1;
    // One switch for all ids. Set after init(), it leaves the opening a fake and sends the later
    // scenes to the game's factory; failOn still comes first.
    bool real = false;
    // Not owned, and good just while the application keeps that scene.
    FakeScene* latest = nullptr;
};

// A Velko over the fakes, in a folder of its own, with the data files a start-up reads.
class VelkoRig {
public:
    VelkoRig() {
        // These must be in place before init(), which loads them. The sizes differ from the
        // textures' rectangles on purpose of the cutting and padding checks: 700 x 500 goes into
        // 640 x 480, and 64 x 64 into a far larger texture.
        qiv.files["sprite.png"] = pngBytes(300, 200);
        qiv.files["font.png"] = pngBytes(600, 150);
        qiv.files["tachigra.png"] = pngBytes(64, 64);
        qiv.files["backLoading.png"] = pngBytes(700, 500);
        // With the fake clock the frame loops do not wait in real time, and a test can count or
        // hook the sleeps.
        app.setClock(clock);
    }
    void init() { app.init(window, provider); }

    // The order of the members matters. log comes before the fakes that refer to it, and app comes
    // last, so it is destroyed first: its shutdown still finds the fakes alive and the folder
    // there for the save file.
    TempFolder folder;
    EventLog log;
    FakeQiv qiv{log};
    LoggingProvider provider{log};
    LoggingInput input{log};
    FakeFactory scenes{log};
    FakeWindow window;
    FakeClock clock;
    MemoryFileSource files;
    Velko app{input, qiv, scenes, files};
};
