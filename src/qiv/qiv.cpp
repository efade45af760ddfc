/*
 * Ties the archive, entry table, layout player, sound bank and text raster into one engine behind
 * the QivEngine methods and the qiv functions. Starting opens the archive, reads the declarations,
 * font and pictures, and publishes the engine only when all of that worked. After that, change
 * loads a layout, update advances it by a frame, and draw turns the table's visible objects into
 * textured quads. Callers hold integer handles into the table, and a handle of the wrong kind is
 * ignored or answered with a neutral value. Methods that touch the engine take its mutex, while
 * the private lookup helpers rely on the caller holding it.
 */
#include "qiv/qiv.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/file_source.h"
#include "platform/render/png_codec.h"
#include "qiv/archive.h"
#include "qiv/device_canvas.h"
#include "qiv/engine.h"
#include "qiv/entry_table.h"
#include "qiv/layout_parser.h"
#include "qiv/layout_player.h"
#include "qiv/qiv_status.h"
#include "qiv/sound_bank.h"
#include "qiv/text_raster.h"

namespace {

using namespace qiv;

constexpr const char* kGlobalFile = "global.lay";
constexpr const char* kMusicHandle = "BGM";
// far beyond any picture of ours; a header asking for more is refused before any allocation
constexpr int kMaxPictureSide = 4096;

}  // namespace

// All state of one session, dropped as a whole by uninit. It is also the MusicPort handed to the
// player, so layout music steps come back here while the engine lock is already held.
class qiv::LoadedEngine final : public MusicPort {
public:
    Archive archive;
    EntryTable table;
    LayoutPlayer player;
    SoundBank sounds;
    TextRaster raster;
    // Null when running without graphics; otherwise it points at ownedCanvas or at a canvas the
    // caller keeps alive.
    QivCanvas* canvas = nullptr;
    std::unique_ptr<QivCanvas> ownedCanvas;  // the device's canvas; none for a caller's own

    // Layout music goes through the one declared entry named by kMusicHandle, so a new tune takes
    // over the same slot and volume or pan calls on that handle address it as well. Without such
    // an entry the step does nothing.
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

    // The bytes go to the sound bank even when the file was missing. The found test then keeps one
    // failure from being noted twice, which would replace the "missing" message with a decoding
    // one.
    void loadMusic(Entry& e, const char* name) {
        std::vector<uint8_t> bytes;
        const bool found = archive.readAll(name, bytes);
        if (!found) note(std::string("missing music ") + name);
        // without a device nothing decodes; that was said when the engine started
        if (!sounds.loadMusic(e.slot, std::move(bytes)) && found && sounds.deviceOpen()) {
            note(std::string("cannot decode the music ") + name);
        }
    }

    // Prints first and moves afterwards, since the string is empty for practical purposes once
    // moved. lastError keeps just the latest note.
    void note(std::string what) {
        std::fprintf(stderr, "qiv: %s\n", what.c_str());
        lastError = std::move(what);
    }

    // Forgets the textures but keeps the decoded pictures, so drawObject can create and fill them
    // again without touching the archive.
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

namespace {

using Engine = qiv::LoadedEngine;

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A relative name is tried under VELKO_DATA_DIR first: with "/data", "a.bin" becomes "/data/a.bin"
// if that exists. Otherwise the name is returned unchanged, and absolute paths never consult the
// variable. Null gives an empty path.
std::string findArchive(const char* name) {
    std::string path = name ? name : "";
    const char* dir = std::getenv("VELKO_DATA_DIR");
    if (!path.empty() && path[0] != '/' && dir && *dir) {
        const std::string inDir = std::string(dir) + "/" + path;
        if (isFile(inDir)) return inDir;
    }
    return path;
}

// Packs alpha above the colour: alpha 128 with rgb 0x336699 gives 0x80336699 for an image and
// 0x80FFFFFF for text. Tinting text here would apply its colour a second time.
uint32_t textureColor(const Entry& e, int alpha) {
    // text pixels carry their colour already
    const uint32_t rgb = e.kind == EntryKind::Text ? 0xFFFFFFu : e.rgb;
    return (static_cast<uint32_t>(alpha) << 24) | rgb;
}

}  // namespace

// Draws one entry, creating or refreshing its texture on the way. It needs a valid handle and a
// canvas, both of which draw guarantees. Hidden or fully transparent objects leave before any
// upload, so their dirty flag waits until they are next shown.
void qiv::LoadedEngine::drawObject(int h) {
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
    // Rectangles are plain colour: they use texture 0 and need no picture.
    if (e.kind == EntryKind::Rect) {
        q.argb = (static_cast<uint32_t>(alpha) << 24) | e.rgb;
        canvas->drawQuad(0, q);
        return;
    }
    if (e.kind == EntryKind::Text) {
        if (e.text.empty()) return;
        // Text is rasterised again only after a change or when its texture is gone. The dirty flag
        // stays set here because the upload below still depends on it.
        if (e.dirty || !e.texture) {
            raster.render(e.text, e.shown, e.size, e.lineHeight, e.rgb, e.w, e.h, e.picture);
        }
    }
    if (e.picture.pixels.empty()) return;
    // A new texture has no content yet, so it is marked dirty to force the upload. If creation
    // fails, the handle stays 0 and the next draw tries again.
    if (!e.texture) {
        e.texture = canvas->createTexture(e.picture.width, e.picture.height);
        e.dirty = true;
        if (!e.texture) return;
    }
    if (e.dirty) {
        // The call passes no dimensions, so the picture must still have the size its texture was
        // created with.
        canvas->updateTexture(e.texture, e.picture.pixels.data());
        e.dirty = false;
    }
    const auto pw = static_cast<float>(e.picture.width);
    const auto ph = static_cast<float>(e.picture.height);
    // Turns the source rectangle from pixels into fractions of the picture: with width 256, u 64
    // and w 32, u0 is 0.25 and u1 is 0.375.
    q.u0 = static_cast<float>(e.u) / pw;
    q.v0 = static_cast<float>(e.v) / ph;
    q.u1 = static_cast<float>(e.u + e.w) / pw;
    q.v1 = static_cast<float>(e.v + e.h) / ph;
    q.argb = textureColor(e, alpha);
    canvas->drawQuad(e.texture, q);
}

namespace {

// Fills a fresh engine from its opened archive. Declarations come first because they name the font
// and create the entries that the later loop supplies with slots and pictures. On failure it sets
// why and leaves the engine half filled, so the caller has to discard it.
bool loadContent(Engine& en, std::string& why) {
    std::vector<uint8_t> bytes;
    if (!en.archive.readAll(kGlobalFile, bytes)) {
        why = std::string("missing ") + kGlobalFile;
        return false;
    }
    std::string font;
    std::string error;
    // This view points into bytes, which the picture loop below refills, so it must not be used
    // beyond the parsing.
    const std::string_view src(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!parseDeclarations(src, en.table, font, error)) {
        why = std::string(kGlobalFile) + " " + error;
        return false;
    }
    // read in place: a Japanese font is megabytes, and text needs only some of its glyphs
    if (!font.empty() && !en.raster.loadFont(en.archive.openFile(font.c_str()))) {
        why = "cannot read the font " + font;
        return false;
    }
    for (int h = 1; h < en.table.size(); ++h) {
        Entry& e = *en.table.get(h);
        // Music entries get just a slot here; their data arrives later through loadMusic.
        if (e.kind == EntryKind::Music) e.slot = en.sounds.createMusic();
        if (e.kind != EntryKind::Image) continue;
        if (!en.archive.readAll(e.file.c_str(), bytes) ||
            decodePng(bytes.data(), bytes.size(), e.picture, kMaxPictureSide) != RenderResult::ok) {
            why = "cannot read the picture " + e.file;
            return false;
        }
        // A size of 0 means the rest of the picture from the source offset: width 640 with u 100
        // gives w 540.
        if (e.w == 0) e.w = e.picture.width - e.u;
        if (e.h == 0) e.h = e.picture.height - e.v;
    }
    return true;
}

}  // namespace

// Builds the engine in a local pointer and moves it into place at the very end, so a failed start
// leaves no engine behind and may be tried again. When owned is set, canvas must be the same
// object; otherwise the caller keeps ownership.
bool QivEngine::start(std::unique_ptr<QivCanvas> owned, QivCanvas* canvas, const char* archive) {
    std::lock_guard lock(engineMutex);
    if (engine) return false;  // once per session
    auto en = std::make_unique<Engine>();
    en->ownedCanvas = std::move(owned);
    const std::string path = findArchive(archive);
    std::string why;
    // An empty why means success so far. A missing audio device is only noted, because the engine
    // can run silently, while an archive that does not open ends the start.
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
    // The local engine and its notes vanish on return, so the reason is kept in startError for
    // lastError.
    std::fprintf(stderr, "qiv: %s\n", why.c_str());
    startError = why;
    return false;
}

// Without a device the engine still loads and updates, and draw does nothing.
bool QivEngine::init(void* /*window*/, RenderDevice* device, int /*flags*/, const char* archive) {
    if (!device) return start(nullptr, nullptr, archive);
    auto canvas = std::make_unique<DeviceCanvas>(*device);
    // The raw pointer has to be taken before the move empties the unique_ptr.
    QivCanvas* raw = canvas.get();
    return start(std::move(canvas), raw, archive);
}

// Like the program-wide engine at exit: the textures die with their device, not one by one.
QivEngine::~QivEngine() = default;

// Takes no lock, so callers must hold engineMutex and must not keep the pointer after releasing
// it. Null before a start and after uninit.
qiv::Entry* QivEngine::entryOf(int handle) { return engine ? engine->table.get(handle) : nullptr; }

qiv::Entry* QivEngine::objectOf(int handle) {
    Entry* e = entryOf(handle);
    return e && e->isObject() ? e : nullptr;
}

std::string qivArchivePath(const char* archive) { return findArchive(archive); }

// The canvas stays the caller's and must live until uninit, which still releases textures through
// it.
bool QivEngine::initCanvas(QivCanvas* canvas, const char* archive) {
    return start(nullptr, canvas, archive);
}

// Textures go first, while the canvas that made them still exists. A later start is possible
// afterwards.
void QivEngine::uninit() {
    std::lock_guard lock(engineMutex);
    if (!engine) return;
    engine->releaseTextures();
    engine.reset();
}

// Gives up the textures but keeps the session; entries, layout position and sounds are untouched,
// and drawing recreates what it needs.
void QivEngine::reset() {
    std::lock_guard lock(engineMutex);
    if (engine) engine->releaseTextures();
}

// Keeps the texture handles and marks every entry dirty, so the next draw of each visible one
// uploads its pixels again.
void QivEngine::restore() {
    std::lock_guard lock(engineMutex);
    if (!engine) return;
    for (int h = 1; h < engine->table.size(); ++h) engine->table.get(h)->dirty = true;
}

// Loads "name.lay" and makes it the running layout. Parsing fills a local Layout, so the player
// never sees a partial one. Any failure stops the current layout too and leaves the reason in
// lastError, which a success clears.
void QivEngine::change(const char* name) {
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

bool QivEngine::update(const QivInput* input) {
    std::lock_guard lock(engineMutex);
    if (!engine) return false;
    // Null input counts as no buttons held. The engine is passed as the player's music port.
    return engine->player.update(input ? input->words : nullptr, engine->table, *engine);
}

void QivEngine::draw() {
    std::lock_guard lock(engineMutex);
    if (!engine || !engine->canvas) return;
    engine->canvas->beginLayers();
    // Objects are drawn in ascending handle order, so that order decides the layering.
    for (int h = 1; h < engine->table.size(); ++h) {
        if (engine->table.get(h)->isObject()) engine->drawObject(h);
    }
    engine->canvas->endLayers();
}

// Returns 0 when there is no engine or no name; valid handles start at 1.
int QivEngine::getVar(const char* name) {
    std::lock_guard lock(engineMutex);
    return engine && name ? engine->table.find(name) : 0;
}

// A 0 can be the stored value or the answer for a wrong handle; the two look alike to the caller.
int QivEngine::getInt(int handle) {
    std::lock_guard lock(engineMutex);
    const Entry* e = entryOf(handle);
    return e && e->kind == EntryKind::Int ? e->value : 0;
}

void QivEngine::setInt(int handle, int value) {
    std::lock_guard lock(engineMutex);
    Entry* e = entryOf(handle);
    if (e && e->kind == EntryKind::Int) e->value = value;
}

void QivEngine::setStr(int handle, const char* text) {
    std::lock_guard lock(engineMutex);
    Entry* e = entryOf(handle);
    if (e && e->kind == EntryKind::Str) e->str = text ? text : "";
}

void QivEngine::setVisible(int handle, bool visible) {
    std::lock_guard lock(engineMutex);
    if (Entry* e = objectOf(handle)) e->visible = visible;
}

// Asks for the effective visibility, the same test drawObject uses, whereas setVisible writes only
// the entry's own flag. The two can therefore disagree.
bool QivEngine::getVisible(int handle) {
    std::lock_guard lock(engineMutex);
    return objectOf(handle) && engine->table.effectiveVisible(handle);
}

void QivEngine::setAlpha(int handle, int alpha) {
    std::lock_guard lock(engineMutex);
    if (Entry* e = objectOf(handle)) e->setAlpha(alpha);
}

void QivEngine::setPos(int handle, int x, int y) {
    std::lock_guard lock(engineMutex);
    if (Entry* e = objectOf(handle)) e->setPos(x, y);
}

// Returns the entry's own coordinate as setPos takes it, not the absolute position used for
// drawing.
int QivEngine::getPosX(int handle) {
    std::lock_guard lock(engineMutex);
    const Entry* e = objectOf(handle);
    return e ? e->x : 0;
}

int QivEngine::getPosY(int handle) {
    std::lock_guard lock(engineMutex);
    const Entry* e = objectOf(handle);
    return e ? e->y : 0;
}

// Combines the effective alpha with the entry's own rgb, so a fade shows up in the top byte.
uint32_t QivEngine::getColor(int handle) {
    std::lock_guard lock(engineMutex);
    const Entry* e = objectOf(handle);
    if (!e) return 0;
    return (static_cast<uint32_t>(engine->table.effectiveAlpha(handle)) << 24) | e->rgb;
}

bool QivEngine::isWritingText(int handle) {
    std::lock_guard lock(engineMutex);
    const Entry* e = entryOf(handle);
    return e && e->isWriting();
}

void QivEngine::clearText(int handle) {
    std::lock_guard lock(engineMutex);
    Entry* e = entryOf(handle);
    if (e && e->kind == EntryKind::Text) e->clearText();
}

// Appends the string as given: ${name} is not expanded here, unlike in a layout's text steps.
void QivEngine::putText(int handle, const char* text) {
    std::lock_guard lock(engineMutex);
    Entry* e = entryOf(handle);
    if (e && e->kind == EntryKind::Text && text) e->appendText(text);
}

// Adds one tick for a single object. The update method already ticks the whole table, so calling
// both in a frame advances this object twice.
void QivEngine::updateObject(int handle) {
    std::lock_guard lock(engineMutex);
    if (Entry* e = objectOf(handle)) e->tick();
}

int QivEngine::loadFile(void* buffer, int capacity, const char* name) {
    std::lock_guard lock(engineMutex);
    return engine ? engine->archive.readInto(buffer, capacity, name) : 0;
}

// Lets code that knows only IFileSource read from the archive. The engine is looked up under the
// lock on each load, so one instance keeps working across uninit and a new start; in between,
// loads fail with an empty result.
class QivEngine::Files final : public IFileSource {
public:
    explicit Files(QivEngine& owner) : owner_(owner) {}
    bool load(const char* name, std::vector<uint8_t>& out) override {
        std::lock_guard lock(owner_.engineMutex);
        if (!owner_.engine) {
            out.clear();
            return false;
        }
        return owner_.engine->archive.readAll(name, out);
    }

private:
    QivEngine& owner_;
};

QivEngine::QivEngine() : files_(std::make_unique<Files>(*this)) {}

// A missing file is noted but still yields an entry and a handle, so callers can go on using it.
// Each call adds another entry, even for a name used before.
int QivEngine::createSound(const char* name) {
    std::lock_guard lock(engineMutex);
    if (!engine || !name) return 0;
    std::vector<uint8_t> bytes;
    if (!engine->archive.readAll(name, bytes)) engine->note(std::string("missing sound ") + name);
    Entry e;
    e.kind = EntryKind::Sound;
    e.slot = engine->sounds.createSound(bytes);
    return engine->table.add(std::move(e));
}

// Sounds and music both address the bank by slot, so playback, pan and volume accept either kind.
qiv::Entry* QivEngine::soundOf(int handle) {
    Entry* e = entryOf(handle);
    return e && (e->kind == EntryKind::Sound || e->kind == EntryKind::Music) ? e : nullptr;
}

// Replaces the data of a music entry only; a sound gets its data once, in createSound.
void QivEngine::load(int handle, const char* name) {
    std::lock_guard lock(engineMutex);
    Entry* e = soundOf(handle);
    if (e && e->kind == EntryKind::Music && name) engine->loadMusic(*e, name);
}

void QivEngine::play(int handle) {
    std::lock_guard lock(engineMutex);
    if (Entry* e = soundOf(handle)) engine->sounds.play(e->slot);
}

void QivEngine::stop(int handle) {
    std::lock_guard lock(engineMutex);
    if (Entry* e = soundOf(handle)) engine->sounds.stop(e->slot);
}

void QivEngine::setPan(int handle, int pan) {
    std::lock_guard lock(engineMutex);
    if (Entry* e = soundOf(handle)) engine->sounds.setPan(e->slot, pan);
}

void QivEngine::setVolume(int handle, int volume) {
    std::lock_guard lock(engineMutex);
    if (Entry* e = soundOf(handle)) engine->sounds.setVolume(e->slot, volume);
}

// After a failed start there is no engine to ask, so startError answers. The text is returned by
// value and stays valid after the lock is released.
std::string QivEngine::lastError() {
    std::lock_guard lock(engineMutex);
    return engine ? engine->lastError : startError;
}

qiv::SoundInfo QivEngine::soundInfo(int handle) {
    std::lock_guard lock(engineMutex);
    const Entry* e = soundOf(handle);
    return e ? engine->sounds.info(e->slot) : qiv::SoundInfo{};
}

bool QivEngine::audioOpen() {
    std::lock_guard lock(engineMutex);
    return engine && engine->sounds.deviceOpen();
}

// Built on the first call, and shared by all the free functions below; other QivEngine objects
// keep their own separate state.
QivEngine& qivDefaultEngine() {
    static QivEngine engine;
    return engine;
}

bool qivInit(void* window, RenderDevice* device, int flags, const char* archive) {
    return qivDefaultEngine().init(window, device, flags, archive);
}
bool qivInitCanvas(QivCanvas* canvas, const char* archive) {
    return qivDefaultEngine().initCanvas(canvas, archive);
}
void qivUninit() { qivDefaultEngine().uninit(); }
void qivReset() { qivDefaultEngine().reset(); }
void qivRestore() { qivDefaultEngine().restore(); }
void qivChange(const char* name) { qivDefaultEngine().change(name); }
bool qivUpdate(const QivInput* input) { return qivDefaultEngine().update(input); }
void qivDraw() { qivDefaultEngine().draw(); }
int qivGetVar(const char* name) { return qivDefaultEngine().getVar(name); }
int qivGetInt(int handle) { return qivDefaultEngine().getInt(handle); }
void qivSetInt(int handle, int value) { qivDefaultEngine().setInt(handle, value); }
void qivSetStr(int handle, const char* text) { qivDefaultEngine().setStr(handle, text); }
void qivSetVisible(int handle, bool visible) { qivDefaultEngine().setVisible(handle, visible); }
bool qivGetVisible(int handle) { return qivDefaultEngine().getVisible(handle); }
void qivSetAlpha(int handle, int alpha) { qivDefaultEngine().setAlpha(handle, alpha); }
void qivSetPos(int handle, int x, int y) { qivDefaultEngine().setPos(handle, x, y); }
int qivGetPosX(int handle) { return qivDefaultEngine().getPosX(handle); }
int qivGetPosY(int handle) { return qivDefaultEngine().getPosY(handle); }
uint32_t qivGetColor(int handle) { return qivDefaultEngine().getColor(handle); }
bool qivIsWritingText(int handle) { return qivDefaultEngine().isWritingText(handle); }
void qivClearText(int handle) { qivDefaultEngine().clearText(handle); }
void qivPutText(int handle, const char* text) { qivDefaultEngine().putText(handle, text); }
void qivUpdateObject(int handle) { qivDefaultEngine().updateObject(handle); }
int qivLoadFile(void* buffer, int capacity, const char* name) {
    return qivDefaultEngine().loadFile(buffer, capacity, name);
}
IFileSource& qivFileSource() { return qivDefaultEngine().files(); }
int qivCreateSound(const char* name) { return qivDefaultEngine().createSound(name); }
void qivLoad(int handle, const char* name) { qivDefaultEngine().load(handle, name); }
void qivPlay(int handle) { qivDefaultEngine().play(handle); }
void qivStop(int handle) { qivDefaultEngine().stop(handle); }
void qivSetPan(int handle, int pan) { qivDefaultEngine().setPan(handle, pan); }
void qivSetVolume(int handle, int volume) { qivDefaultEngine().setVolume(handle, volume); }
std::string qivLastError() { return qivDefaultEngine().lastError(); }
qiv::SoundInfo qivSoundInfo(int handle) { return qivDefaultEngine().soundInfo(handle); }
bool qivAudioOpen() { return qivDefaultEngine().audioOpen(); }
