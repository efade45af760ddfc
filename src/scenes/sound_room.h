// The title's sound room: the twelve tracks four rows at a time, drawn by the engine's
// "soundRoom" layout, which learns through "NextMode" which track each row object shows and
// which one plays. SHOT plays the selected track, BOMB leaves, UP and DOWN move and scroll,
// F1 (held) exports the selected track from the archive into the working folder.
//
// SceneTitle holds one (constructed with its sprite batch) and, for mode-menu entry 5, runs
//     soundRoom.run(co);
// on its coroutine; the body returns 0 when the room is left, with the title's music playing.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "core/fixed.h"
#include "gfx/sprite.h"

class Corocont;
class SceneEngine;
class SceneHost;
class SpriteBatch;
class TitleFrame;

class SoundRoom {
public:
    static constexpr int kTracks = 12;
    static constexpr int kRows = 4;
    static constexpr int kCaptionCell = 5;
    static constexpr int kLeaving = -100;
    static constexpr int kExportCapacity = 15728640;  // 15 MiB
    static constexpr int kF1 = 0x3B;                  // keyboard scan code

    // The cursor sprite goes into batch (fontTexture). folder is where exports are written.
    SoundRoom(SceneHost& host, SceneEngine& engine, TitleFrame& frame, SpriteBatch* batch,
              std::string folder = ".");
    ~SoundRoom();
    SoundRoom(const SoundRoom&) = delete;
    SoundRoom& operator=(const SoundRoom&) = delete;

    // The whole visit: fade in, the rows filled one by one, the frame loop, the fade out.
    int run(Corocont& co);

    // One export of a track to "bgmNN.ogg" in the folder, written beside it and renamed into
    // place; hint line 1 tells "完了＞path" or "失敗＞path". False when the track is missing,
    // cut short or could not be written.
    bool exportTrack(int track);

    int top() const { return top_; }
    int row() const { return row_; }
    int selectedTrack() const { return top_ + row_; }
    int rowObject(int r) const { return rows[static_cast<size_t>(r)]; }
    const Sprite& cursor() const { return *cursor_; }
    // The export's file for a track (an absolute path).
    std::string exportPath(int track) const;

private:
    void setNextMode(int value);
    void placeRows();
    void moveCursor();
    void frameStep(Corocont& co);  // cursor motion, then one yield
    void setRowAlpha(int a);
    // The first key of the frame that applies; true when BOMB asked to leave.
    bool handleFrame();

    SceneHost& host;
    SceneEngine& engine;
    TitleFrame& frame;
    std::string folder;
    std::unique_ptr<Sprite> cursor_;
    std::array<int, kRows> rows{0, 1, 2, 3};  // row r shows object rows[r]
    int nextModeVar = 0;
    int top_ = 0;
    int row_ = 0;
    int phase = 0;
    Fixed targetY{};
};
