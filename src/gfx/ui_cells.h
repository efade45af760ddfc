// Where the interface pictures keep their parts. The texture generator draws every part at these
// cells and the scenes and status panels cut them from the same numbers, so the two cannot drift.
// Rectangles are (x, y, width, height) in texels of the texture the picture is loaded into: the
// 512 x 512 font texture for logoGame.png and logoTitle.png (their band is y 0..384), the
// 1024 x 1024 scene texture for backGame.png, backTitle*.png and backChara.png.
#pragma once

#include "core/geometry.h"

namespace ui {

// logoGame.png: the status panels and the in-game menu items.
namespace hud {

inline constexpr Rect kBand{0, 0, 512, 384};
inline constexpr Rect kWhiteTexel{1, 1, 1, 1};  // the chain timer bar: must be opaque white
inline constexpr Rect kEmblem{240, 8, 48, 46};  // a ring: the first companion mark shows inside
inline constexpr Rect kSmallFrame{208, 32, 26, 24};  // a ring round the second mark
inline constexpr Rect kFrameBar{96, 128, 224, 16};   // the trough under the charge bar

// c = 0..5, or 10..15 for the second colours (the panel passes the unreduced number).
constexpr Rect nameBar(int c) { return Rect(0, 8 + 20 * c, 112, 20); }
constexpr Rect lifeIcon(int i) { return Rect(112 + 18 * i, 8, 18, 20); }  // i = 0..6
// Companion type t = 0..3; t = -1 lands on texels this picture keeps empty.
constexpr Rect firstMateMark(int t) { return Rect(112 + 40 * t, 62, 40, 40); }
constexpr Rect secondMateMark(int t) { return Rect(112 + 20 * t, 102, 20, 20); }
// Bar row 0..3: 2 x side for the shot charge, 2 x side + 1 for the companion charge.
constexpr Rect chargeBar(int row) { return Rect(96, 144 + 8 * row, 216, 6); }

// The in-game menu items: one column at x 320, rows 40 high, read 120 or 160 wide. The label
// of a row lies inside the first 120 texels; rows 1..3 carry an ornament in the last 40, which
// only the 160-wide reads show.
enum MenuRow { kBackToGame = 0, kAgain = 1, kQuit = 2, kGoOn = 3 };
inline constexpr int kItemNarrow = 120;
inline constexpr int kItemWide = 160;
constexpr Rect menuItem(int row, int width) { return Rect(320, 40 * row, width, 40); }

}  // namespace hud

// backGame.png on the scene texture: the windows of the in-game menus and the tally.
namespace game {

inline constexpr Rect kBand{0, 0, 560, 640};
inline constexpr Rect kStageClear{0, 0, 360, 270};
inline constexpr Rect kPause{360, 0, 200, 184};
inline constexpr Rect kReplayEnd{0, 272, 272, 176};
inline constexpr Rect kContinue{272, 272, 272, 176};

// Where the windows stand on the screen.
inline constexpr Rect kStageClearScreen{140, 100, 360, 270};
inline constexpr Rect kPauseScreen{220, 150, 200, 184};
inline constexpr Rect kMenuScreen{184, 152, 272, 176};  // replay end and continue

// Screen centres of the tally texts; the window's labels line up with them.
enum Tally { kStageBonus, kPanelScore, kLivesBonus, kLives, kChainBonus, kMaxChain, kTotal, kBest };
constexpr Point tallyCentre(int t) {
    constexpr Point centres[8] = {{400, 186}, {400, 210}, {400, 248}, {336, 248},
                                  {400, 272}, {336, 272}, {400, 310}, {400, 334}};
    return centres[t];
}
inline constexpr Point kCountdownCentre{320, 224};

}  // namespace game

// logoTitle.png: the title's menu items, labels and icons.
namespace title {

inline constexpr Rect kBand{0, 0, 512, 384};
inline constexpr Rect kWhiteTexel{2, 2, 2, 2};  // the name entry's cursors: opaque white

// 0 story, 1 practice, 2 versus, 3 replay, 4 ranking, 5 sound room, 6 exit.
constexpr Rect modeItem(int i) { return Rect(0, 8 + 36 * i, 240, 36); }
// 0 Easy, 1 Normal, 2 Hard, 3 Extra.
constexpr Rect difficultyItem(int i) { return Rect(256 + 128 * (i / 2), 36 * (i % 2), 128, 36); }
constexpr Rect yesNoItem(int i) { return Rect(288 + 64 * i, 168, 64, 36); }  // 0 yes, 1 no
// 0..4 stages 1..5, 5 random.
constexpr Rect stageItem(int i) { return Rect(160 * (i % 3), 272 + 56 * (i / 3), 160, 56); }
constexpr Rect characterItem(int i) {
    return Rect(304 + 104 * (i % 2), 72 + 32 * (i / 2), 104, 32);
}
// cpu 0: against the second player, 1: against the computer.
constexpr Rect versusLabel(int cpu) { return Rect(240, 80 + 32 * cpu, 64, 32); }
inline constexpr Rect kLifePanel{256, 208, 160, 48};
constexpr Rect lifeIcon(int j) { return Rect(416 + 18 * (j % 4), 212 + 20 * (j / 4), 18, 18); }
inline constexpr Rect kArrow{480, 352, 32, 32};  // points right; the left one is mirrored

// Where the set-up puts a side's life panel and icons (centres, 160 x 48 and 18 x 18).
constexpr Point lifePanelCentre(int side) { return Point{108 + 424 * side, 350}; }
constexpr Point lifeIconCentre(int side, int j) { return Point{47 + 424 * side + 20 * j, 358}; }

}  // namespace title

// The title's pictures on the scene texture.
namespace titleScene {

inline constexpr Rect kBackdrop{0, 0, 640, 304};      // backTitle00.png .. backTitle04.png
inline constexpr int kBackdropCount = 5;              // 0, 1, 2, 3 and 4 or more story clears
inline constexpr Rect kCharaBand{0, 400, 1024, 620};  // backChara.png
// Character k = 0..5, facing right (side 1 mirrors it).
constexpr Rect picture(int k) { return Rect(2 + 220 * (k % 3), 400 + 304 * (k / 3), 216, 304); }
inline constexpr Rect kPictureScreen0{0, 88, 216, 304};  // side 0; side 1 at x 424
// backTitle09.png, loaded after backChara.png: it covers the top-right corner of picture 2
// (x 640..657, y 400..511), so it carries those texels at the same place.
inline constexpr Rect kTitle09Band{640, 0, 384, 512};
inline constexpr Rect kLogo{640, 0, 216, 72};
inline constexpr Rect kFooter{640, 72, 344, 24};
// m = 0 story, 1 practice, 2 versus, 3 replay, 4 ranking, 5 sound room.
constexpr Rect caption(int m) { return Rect(704, 96 + 56 * m, 320, 56); }

}  // namespace titleScene

// A cell in the coordinates of the picture that fills band.
constexpr Rect inBand(const Rect& cell, const Rect& band) {
    return Rect(cell.left - band.left, cell.top - band.top, cell.width(), cell.height());
}

}  // namespace ui
