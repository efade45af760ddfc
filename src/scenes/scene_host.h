// What the scenes, the play fields and the backgrounds reach of the application object: the
// scene change, the shared textures and their loaders, the archive's files, the players' input,
// sounds and music, the two hint lines, the play state and save, the object types, the
// scenery's random source, the settings, the frame rate and the menu layers. Tests fake it
// (tests/support/fake_scene_host.h).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "core/geometry.h"
#include "core/random.h"
#include "field/object_type.h"
#include "scenes/game_config.h"
#include "scenes/play_state.h"

class IFileSource;
class InputSystem;
class RenderDevice;
class Scene;
class Texture;

using ObjectTypeTable = std::array<ObjectTypeRecord, kObjectTypeCount>;

// The five textures every scene shares, by their slot.
enum SharedTexture : int {
    kSpriteTexture = 0,    // "sprite.png", the play fields' sheet
    kSceneTexture = 1,     // 1024 x 1024, each scene's backdrop pictures
    kFontTexture = 2,      // 512 x 512, "font.png" in the band at (0, 384)
    kPortraitTexture = 3,  // 1024 x 1024, "tachigra.png"
    kLoadingTexture = 4,   // 1024 x 1024, "backLoading.png" at (0, 0)
    kSharedTextureCount = 5,
};

class SceneHost {
public:
    using Job = std::function<void()>;

    virtual ~SceneHost() = default;

    // The change happens at the start of the next update, never inside the caller's update.
    virtual void changeScene(int sceneId, bool showWipe) = 0;
    // A job for the worker behind the wipe (the game scene's stage set-up).
    virtual void setLoadTask(Job job, bool showWipe) = 0;
    // Null before the opening exists and while the next scene is being built.
    virtual Scene* currentScene() const = 0;

    virtual RenderDevice& renderDevice() = 0;
    // Read it at draw time: a device reset makes the textures again.
    virtual Texture* sharedTexture(int index) const = 0;
    // An archive file into the shared file buffer; the byte count. Use it before the next load.
    virtual int loadFile(const char* name) = 0;
    virtual const unsigned char* fileBuffer() const = 0;
    // An image file into a rectangle of level 0: cut when larger, transparent black beyond it.
    virtual void loadImageInto(Texture* texture, const Rect& rect, const char* name) = 0;

    virtual InputSystem& input() = 0;

    // Sounds 1..69; a pan other than 0 is set first and stays for later plays.
    virtual void playSound(int index, int pan) = 0;
    virtual void loadBgm(const char* name) = 0;
    virtual void playBgm() = 0;
    virtual void stopBgm() = 0;

    // Hint line 0 (the prompt) or 1 (the item's description): cleared, then the text put.
    void putHint(int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
    virtual void putHintText(int line, const char* text) = 0;
    virtual void setHintVisible(int line, bool visible) = 0;
    // The backing gets alpha x 96 / 255.
    virtual void setHintAlpha(int line, int alpha) = 0;
    virtual void updateHintTexts() = 0;
    // One engine frame with 1P's SHOT as advance and BOMB as skip; false once it has ended.
    virtual bool updateQiv() = 0;
    // One engine frame that no player's keys reach (the title's menus own them).
    virtual bool updateQivWithoutInput() = 0;
    // Switches the engine to the named layout.
    virtual void changeLayout(const char* name) = 0;
    // The engine's visible objects (the hint lines among them), at the caller's place in the
    // drawing order.
    virtual void drawQiv() = 0;

    // The data archive's files, for loaders that take whole files (backgrounds, the field).
    virtual IFileSource& files() = 0;
    // A texture of the image file's size rounded up to powers of two. Throws GameError.
    virtual void loadTexture(const char* name, std::unique_ptr<Texture>& out) = 0;
    // An empty texture in the game's texture format. Throws GameError.
    virtual void createTexture(int width, int height, std::unique_ptr<Texture>& out) = 0;

    // The save data, the replays and the game under way; the scenes change it in place.
    virtual PlayState& playState() = 0;
    // Writes progress and score tables to the save file now; false when it could not be written.
    virtual bool saveNow() = 0;
    // Where the game's own files go ("temp.dat", the folder "replay", exported music): the
    // working folder unless the host keeps them elsewhere (an installed game).
    virtual const std::string& userFolder() const {
        static const std::string workingFolder = ".";
        return workingFolder;
    }
    // The rows of "bullet.dat", read at start-up.
    virtual const ObjectTypeTable& objectTypeTable() const = 0;
    // Used and reseeded by the stage backgrounds; never by play.
    virtual Random& sceneryRandomSource() = 0;
    // The settings read at start-up (ViewFps, LowEffect, volumes, keys).
    virtual const GameConfig& settings() const = 0;
    // Frames a second over the last 60 frames; 0 before the first 60.
    virtual double frameRate() const = 0;
    // The engine handle of "layMenu0" .. "layMenu4".
    virtual int menuLayer(int index) const = 0;
    // The standard generator, seeded from the clock at start-up: the menus' random companions
    // and stages, never play. 0 .. 2^31 - 2.
    virtual int standardRand() = 0;
    // Ends the game the way the window's close box does.
    virtual void quit() = 0;
    // The screen whose keys this frame's update reads (a static name such as "title.mode") and
    // where its cursor stands (the menu's item, a replay slot 1..50; -1 none), told by the
    // waiting loops; scripted runs wait on them instead of on frame counts.
    virtual void noteScreen(const char* name, int cursor) {
        (void)name;
        (void)cursor;
    }
};
