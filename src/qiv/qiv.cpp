#include "qiv/qiv.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "qiv/archive.h"
#include "qiv/device_canvas.h"
#include "qiv/entry_table.h"
#include "qiv/layout_parser.h"
#include "qiv/layout_player.h"
#include "qiv/png_image.h"
#include "qiv/qiv_status.h"
#include "qiv/sound_bank.h"
#include "qiv/text_raster.h"

namespace {

using namespace qiv;

constexpr const char* kGlobalFile = "global.lay";
constexpr const char* kMusicHandle = "BGM";

class Engine final : public MusicPort {
public:
    Archive archive;
    EntryTable table;
    LayoutPlayer player;
    SoundBank sounds;
    TextRaster raster;
    QivCanvas* canvas = nullptr;
    std::unique_ptr<QivCanvas> ownedCanvas;  // the device's canvas; none for a caller's own

    void playMusic(const std::string& file) override {
        Entry* e = table.get(table.find(kMusicHandle));
        if (!e || e->kind != EntryKind::Music) return;
        loadMusic(*e, file.c_str());
        sounds.play(e->slot);
    }
    void stopMusic() override {
        Entry* e = table.get(table.find(kMusicHandle));
        if (e && e->kind == EntryKind::Music) sounds.stop(e->slot);
    }

    void loadMusic(Entry& e, const char* name) {
        std::vector<uint8_t> bytes;
        const bool found = archive.readAll(name, bytes);
        if (!found) note(std::string("missing music ") + name);
        // without a device nothing decodes; that was said when the engine started
        if (!sounds.loadMusic(e.slot, std::move(bytes)) && found && sounds.deviceOpen()) {
            note(std::string("cannot decode the music ") + name);
        }
    }

    void note(std::string what) {
        std::fprintf(stderr, "qiv: %s\n", what.c_str());
        lastError = std::move(what);
    }

    void releaseTextures() {
        for (int h = 1; h < table.size(); ++h) {
            Entry* e = table.get(h);
            if (e->texture && canvas) canvas->releaseTexture(e->texture);
            e->texture = 0;
            e->dirty = true;
        }
    }

    void drawObject(int h);

    std::string lastError;
};

// One lock for every call: the worker may call in while the main thread draws.
std::mutex engineMutex;
std::unique_ptr<Engine> engine;
std::string startError;  // why the last start failed, while there is no engine

Entry* entryOf(int handle) { return engine ? engine->table.get(handle) : nullptr; }

Entry* objectOf(int handle) {
    Entry* e = entryOf(handle);
    return e && e->isObject() ? e : nullptr;
}

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string archivePath(const char* name) {
    std::string path = name ? name : "";
    const char* dir = std::getenv("VELKO_DATA_DIR");
    if (!path.empty() && path[0] != '/' && dir && *dir) {
        const std::string inDir = std::string(dir) + "/" + path;
        if (isFile(inDir)) return inDir;
    }
    return path;
}

uint32_t textureColor(const Entry& e, int alpha) {
    // text pixels carry their colour already
    const uint32_t rgb = e.kind == EntryKind::Text ? 0xFFFFFFu : e.rgb;
    return (static_cast<uint32_t>(alpha) << 24) | rgb;
}

void Engine::drawObject(int h) {
    Entry& e = *table.get(h);
    if (e.kind == EntryKind::Group || !table.effectiveVisible(h)) return;
    const int alpha = table.effectiveAlpha(h);
    if (alpha <= 0 || e.w <= 0 || e.h <= 0) return;
    int ax = 0, ay = 0;
    table.absolutePos(h, ax, ay);
    QivQuad q;
    q.x = static_cast<float>(ax);
    q.y = static_cast<float>(ay);
    q.w = static_cast<float>(e.w);
    q.h = static_cast<float>(e.h);
    if (e.kind == EntryKind::Rect) {
        q.argb = (static_cast<uint32_t>(alpha) << 24) | e.rgb;
        canvas->drawQuad(0, q);
        return;
    }
    if (e.kind == EntryKind::Text) {
        if (e.text.empty()) return;
        if (e.dirty || !e.texture) {
            raster.render(e.text, e.shown, e.size, e.lineHeight, e.rgb, e.w, e.h, e.picture);
        }
    }
    if (e.picture.pixels.empty()) return;
    if (!e.texture) {
        e.texture = canvas->createTexture(e.picture.width, e.picture.height);
        e.dirty = true;
        if (!e.texture) return;
    }
    if (e.dirty) {
        canvas->updateTexture(e.texture, e.picture.pixels.data());
        e.dirty = false;
    }
    const auto pw = static_cast<float>(e.picture.width);
    const auto ph = static_cast<float>(e.picture.height);
    q.u0 = static_cast<float>(e.u) / pw;
    q.v0 = static_cast<float>(e.v) / ph;
    q.u1 = static_cast<float>(e.u + e.w) / pw;
    q.v1 = static_cast<float>(e.v + e.h) / ph;
    q.argb = textureColor(e, alpha);
    canvas->drawQuad(e.texture, q);
}

bool loadContent(Engine& en, std::string& why) {
    std::vector<uint8_t> bytes;
    if (!en.archive.readAll(kGlobalFile, bytes)) {
        why = std::string("missing ") + kGlobalFile;
        return false;
    }
    std::string font;
    std::string error;
    const std::string_view src(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!parseDeclarations(src, en.table, font, error)) {
        why = std::string(kGlobalFile) + " " + error;
        return false;
    }
    if (!font.empty()) {
        std::vector<uint8_t> fontBytes;
        if (!en.archive.readAll(font.c_str(), fontBytes) ||
            !en.raster.loadFont(std::move(fontBytes))) {
            why = "cannot read the font " + font;
            return false;
        }
    }
    for (int h = 1; h < en.table.size(); ++h) {
        Entry& e = *en.table.get(h);
        if (e.kind == EntryKind::Music) e.slot = en.sounds.createMusic();
        if (e.kind != EntryKind::Image) continue;
        if (!en.archive.readAll(e.file.c_str(), bytes) || !decodePng(bytes, e.picture)) {
            why = "cannot read the picture " + e.file;
            return false;
        }
        if (e.w == 0) e.w = e.picture.width - e.u;
        if (e.h == 0) e.h = e.picture.height - e.v;
    }
    return true;
}

}  // namespace

namespace {

bool initEngine(std::unique_ptr<QivCanvas> owned, QivCanvas* canvas, const char* archive) {
    std::lock_guard lock(engineMutex);
    if (engine) return false;  // once per session
    auto en = std::make_unique<Engine>();
    en->ownedCanvas = std::move(owned);
    const std::string path = archivePath(archive);
    std::string why;
    if (!en->archive.open(path))
        why = "cannot open the archive " + path;
    else if (!en->sounds.openDevice())
        en->note("no audio device; sound is off");
    if (why.empty() && loadContent(*en, why)) {
        en->canvas = canvas;
        engine = std::move(en);
        startError.clear();
        return true;
    }
    std::fprintf(stderr, "qiv: %s\n", why.c_str());
    startError = why;
    return false;
}

}  // namespace

bool qivInit(void* /*window*/, RenderDevice* device, int /*flags*/, const char* archive) {
    if (!device) return initEngine(nullptr, nullptr, archive);
    auto canvas = std::make_unique<DeviceCanvas>(*device);
    QivCanvas* raw = canvas.get();
    return initEngine(std::move(canvas), raw, archive);
}

bool qivInitCanvas(QivCanvas* canvas, const char* archive) {
    return initEngine(nullptr, canvas, archive);
}

void qivUninit() {
    std::lock_guard lock(engineMutex);
    if (!engine) return;
    engine->releaseTextures();
    engine.reset();
}

void qivReset() {
    std::lock_guard lock(engineMutex);
    if (engine) engine->releaseTextures();
}

void qivRestore() {
    std::lock_guard lock(engineMutex);
    if (!engine) return;
    for (int h = 1; h < engine->table.size(); ++h) engine->table.get(h)->dirty = true;
}

void qivChange(const char* name) {
    std::lock_guard lock(engineMutex);
    if (!engine || !name) return;
    Layout layout;
    layout.name = name;
    std::vector<uint8_t> bytes;
    std::string error;
    const std::string file = std::string(name) + ".lay";
    if (!engine->archive.readAll(file.c_str(), bytes)) {
        engine->note("missing layout " + file);
        engine->player.stop();
        return;
    }
    const std::string_view src(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!parseLayout(src, engine->table, layout, error)) {
        engine->note(file + " " + error);
        engine->player.stop();
        return;
    }
    engine->player.start(std::move(layout));
    engine->lastError.clear();
}

bool qivUpdate(const QivInput* input) {
    std::lock_guard lock(engineMutex);
    if (!engine) return false;
    return engine->player.update(input ? input->words : nullptr, engine->table, *engine);
}

void qivDraw() {
    std::lock_guard lock(engineMutex);
    if (!engine || !engine->canvas) return;
    engine->canvas->beginLayers();
    for (int h = 1; h < engine->table.size(); ++h) {
        if (engine->table.get(h)->isObject()) engine->drawObject(h);
    }
    engine->canvas->endLayers();
}

int qivGetVar(const char* name) {
    std::lock_guard lock(engineMutex);
    return engine && name ? engine->table.find(name) : 0;
}

int qivGetInt(int handle) {
    std::lock_guard lock(engineMutex);
    const Entry* e = entryOf(handle);
    return e && e->kind == EntryKind::Int ? e->value : 0;
}

void qivSetInt(int handle, int value) {
    std::lock_guard lock(engineMutex);
    Entry* e = entryOf(handle);
    if (e && e->kind == EntryKind::Int) e->value = value;
}

void qivSetStr(int handle, const char* text) {
    std::lock_guard lock(engineMutex);
    Entry* e = entryOf(handle);
    if (e && e->kind == EntryKind::Str) e->str = text ? text : "";
}

void qivSetVisible(int handle, bool visible) {
    std::lock_guard lock(engineMutex);
    if (Entry* e = objectOf(handle)) e->visible = visible;
}

bool qivGetVisible(int handle) {
    std::lock_guard lock(engineMutex);
    return objectOf(handle) && engine->table.effectiveVisible(handle);
}

void qivSetAlpha(int handle, int alpha) {
    std::lock_guard lock(engineMutex);
    if (Entry* e = objectOf(handle)) e->setAlpha(alpha);
}

void qivSetPos(int handle, int x, int y) {
    std::lock_guard lock(engineMutex);
    if (Entry* e = objectOf(handle)) {
        e->x = x;
        e->y = y;
    }
}

int qivGetPosX(int handle) {
    std::lock_guard lock(engineMutex);
    const Entry* e = objectOf(handle);
    return e ? e->x : 0;
}

int qivGetPosY(int handle) {
    std::lock_guard lock(engineMutex);
    const Entry* e = objectOf(handle);
    return e ? e->y : 0;
}

uint32_t qivGetColor(int handle) {
    std::lock_guard lock(engineMutex);
    const Entry* e = objectOf(handle);
    if (!e) return 0;
    return (static_cast<uint32_t>(engine->table.effectiveAlpha(handle)) << 24) | e->rgb;
}

bool qivIsWritingText(int handle) {
    std::lock_guard lock(engineMutex);
    const Entry* e = entryOf(handle);
    return e && e->isWriting();
}

void qivClearText(int handle) {
    std::lock_guard lock(engineMutex);
    Entry* e = entryOf(handle);
    if (e && e->kind == EntryKind::Text) e->clearText();
}

void qivPutText(int handle, const char* text) {
    std::lock_guard lock(engineMutex);
    Entry* e = entryOf(handle);
    if (e && e->kind == EntryKind::Text && text) e->appendText(text);
}

void qivUpdateObject(int handle) {
    std::lock_guard lock(engineMutex);
    if (Entry* e = objectOf(handle)) e->tick();
}

int qivLoadFile(void* buffer, int capacity, const char* name) {
    std::lock_guard lock(engineMutex);
    return engine ? engine->archive.readInto(buffer, capacity, name) : 0;
}

int qivCreateSound(const char* name) {
    std::lock_guard lock(engineMutex);
    if (!engine || !name) return 0;
    std::vector<uint8_t> bytes;
    if (!engine->archive.readAll(name, bytes)) engine->note(std::string("missing sound ") + name);
    Entry e;
    e.kind = EntryKind::Sound;
    e.slot = engine->sounds.createSound(bytes);
    return engine->table.add(std::move(e));
}

namespace {

Entry* soundOf(int handle) {
    Entry* e = entryOf(handle);
    return e && (e->kind == EntryKind::Sound || e->kind == EntryKind::Music) ? e : nullptr;
}

}  // namespace

void qivLoad(int handle, const char* name) {
    std::lock_guard lock(engineMutex);
    Entry* e = soundOf(handle);
    if (e && e->kind == EntryKind::Music && name) engine->loadMusic(*e, name);
}

void qivPlay(int handle) {
    std::lock_guard lock(engineMutex);
    if (Entry* e = soundOf(handle)) engine->sounds.play(e->slot);
}

void qivStop(int handle) {
    std::lock_guard lock(engineMutex);
    if (Entry* e = soundOf(handle)) engine->sounds.stop(e->slot);
}

void qivSetPan(int handle, int pan) {
    std::lock_guard lock(engineMutex);
    if (Entry* e = soundOf(handle)) engine->sounds.setPan(e->slot, pan);
}

void qivSetVolume(int handle, int volume) {
    std::lock_guard lock(engineMutex);
    if (Entry* e = soundOf(handle)) engine->sounds.setVolume(e->slot, volume);
}

std::string qivLastError() {
    std::lock_guard lock(engineMutex);
    return engine ? engine->lastError : startError;
}

qiv::SoundInfo qivSoundInfo(int handle) {
    std::lock_guard lock(engineMutex);
    const Entry* e = soundOf(handle);
    return e ? engine->sounds.info(e->slot) : qiv::SoundInfo{};
}

bool qivAudioOpen() {
    std::lock_guard lock(engineMutex);
    return engine && engine->sounds.deviceOpen();
}
