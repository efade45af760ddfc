/*
 * A visit to the sound room is one call of run on the title's coroutine: it fades the rows in,
 * hands each key frame to handleFrame, then fades out and restarts bgm00.ogg. The four row objects
 * are reused while scrolling: rows says which object stands in which row, and top_ plus row_ gives
 * the selected track. The engine's layout hears of changes through a single integer variable, so
 * the sign and hundreds of the value carry its meaning. Exporting touches neither the selection
 * nor the music.
 */
#include "scenes/sound_room.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/atomic_file.h"
#include "core/coroutine.h"
#include "core/trig.h"
#include "input/input_system.h"
#include "scenes/scene_engine.h"
#include "scenes/scene_host.h"
#include "scenes/title_frame.h"

namespace {

constexpr int kSoundMove = 45;
constexpr int kSoundCancel = 47;
constexpr int kRowX = 320;
constexpr int kRowTop = 136;
constexpr int kRowStep = 36;
constexpr int kCursorX = 60;
// The 32 by 26 cell matches the size the constructor gives the sprite; change both together.
const UvRect kCursorCell = UvRect::fromPixels(512, 224, 448, 32, 26);

// Rows 0 to 3 stand at 136, 172, 208 and 244.
int rowY(int r) { return kRowTop + kRowStep * r; }

bool anyPressed(SceneHost& host, int button) {
    return host.input().anyPlayerButton(button, InputState::Pressed);
}

}  // namespace

SoundRoom::SoundRoom(SceneHost& sceneHost, SceneEngine& sceneEngine, TitleFrame& titleFrame,
                     SpriteBatch* batch, std::string exportFolder)
    : host(sceneHost),
      engine(sceneEngine),
      frame(titleFrame),
      folder(std::move(exportFolder)),
      cursor_(std::make_unique<Sprite>(batch)) {
    cursor_->set(Fixed::fromInt(kCursorX), Fixed::fromInt(kRowTop), 32, 26, kCursorCell, false);
}

// run hides the cursor when the room is left; this covers a visit dropped midway along with its
// coroutine.
SoundRoom::~SoundRoom() {
    if (cursor_->isShown()) cursor_->hide();
}

void SoundRoom::setNextMode(int value) { engine.setInt(nextModeVar, value); }

// Needed after each rotation of rows, since a rotation changes which object belongs in a row but
// moves nothing on screen.
void SoundRoom::placeRows() {
    for (int r = 0; r < kRows; ++r) {
        engine.setPos(host.menuLayer(rows[static_cast<size_t>(r)]), kRowX, rowY(r));
    }
}

// Each frame closes a quarter of the distance to the target and adds a push of at most half a
// pixel per axis. The push turns 6 degrees a frame, so the cursor circles once in 60 frames and
// never quite rests.
void SoundRoom::moveCursor() {
    phase += 6;
    if (phase >= 360) phase -= 360;
    const Fixed a = Fixed::fromInt(phase);
    const Fixed x = cursor_->x();
    const Fixed y = cursor_->y();
    cursor_->setPos(x + (Fixed::fromInt(kCursorX) - x) / 4 + fixedCos(a) / 2,
                    y + (targetY - y) / 4 + fixedSin(a) / 2);
    cursor_->updateVertices();
}

void SoundRoom::frameStep(Corocont& co) {
    moveCursor();
    co.yield();
}

// Covers all the objects, so their current order in rows does not matter.
void SoundRoom::setRowAlpha(int a) {
    for (int o = 0; o < kRows; ++o) engine.setAlpha(host.menuLayer(o), a);
}

int SoundRoom::run(Corocont& co) {
    frame.showCaption(kCaptionCell);
    // setNextMode writes through this handle, so the lookup has to come before its first call.
    nextModeVar = engine.getVar("NextMode");
    engine.change("soundRoom");
    for (int r = 0; r < kRows; ++r) {
        const int o = host.menuLayer(r);
        engine.setPos(o, kRowX, rowY(r));
        engine.setAlpha(o, 0);
        engine.setVisible(o, true);
        rows[static_cast<size_t>(r)] = r;
    }
    // Selection and scroll start afresh on each visit, matching the rows just reset to objects 0
    // to 3.
    phase = 0;
    row_ = 0;
    top_ = 0;
    targetY = Fixed::fromInt(rowY(0));
    cursor_->setPos(Fixed::fromInt(kCursorX), Fixed::fromInt(kRowTop));
    cursor_->setColor(Color{0, 255, 255, 255});
    cursor_->show();
    host.putHint(0, "全12曲です。ごゆっくりどうぞ。");
    host.putHint(1, "[F1]キーを押すと音楽ファイルの保存(Ogg形式)を行います。");

    for (int j = 1; j <= 20; ++j) {
        const int a = j * 255 / 20;
        cursor_->setAlpha(a);
        setRowAlpha(a);
        frame.setLogoAlpha(a);
        frame.setCaptionAlpha(a);
        frameStep(co);
    }
    // the rows fill one after the other
    for (int r = 0; r < kRows; ++r) {
        // Object number plus one in the hundreds, track in the rest: 100, 201, 302, 403. The
        // variable holds one value, so the eight frames keep each from being overwritten at once
        // by the next.
        setNextMode((rows[static_cast<size_t>(r)] + 1) * 100 + r);
        for (int f = 0; f < 8; ++f) frameStep(co);
    }

    for (;;) {
        co.yield();
        host.noteScreen("soundroom", -1);
        if (handleFrame()) break;
        moveCursor();
    }

    for (int k = 1; k <= 10; ++k) {
        const int a = (10 - k) * 255 / 10;
        frame.setLogoAlpha(a);
        frame.setCaptionAlpha(a);
        host.setHintAlpha(0, a);
        host.setHintAlpha(1, a);
        setRowAlpha(a);
        co.yield();
    }
    frame.hideCaption();
    cursor_->hide();
    for (int line = 0; line < 2; ++line) {
        host.putHint(line, "%s", "");
        // The fade left both lines at alpha 0; later hints would stay invisible without this.
        host.setHintAlpha(line, 255);
    }
    for (int o = 0; o < kRows; ++o) engine.setVisible(host.menuLayer(o), false);
    host.stopBgm();
    host.loadBgm("bgm00.ogg");
    host.playBgm();
    return 0;
}

// One action a frame: with several keys at once the earliest branch wins, so SHOT beats BOMB.
bool SoundRoom::handleFrame() {
    if (anyPressed(host, kButtonShot)) {
        char name[16];
        std::snprintf(name, sizeof name, "bgm%02d.ogg", selectedTrack());
        host.stopBgm();
        host.loadBgm(name);
        host.playBgm();
        // Playing is sent as a negative, -1 for track 0 to -12 for track 11, which stays clear of
        // kLeaving. The added one gives track 0 a sign.
        setNextMode(-(selectedTrack() + 1));
    } else if (anyPressed(host, kButtonBomb)) {
        setNextMode(kLeaving);
        host.playSound(kSoundCancel, 0);
        return true;
    } else if (anyPressed(host, kButtonUp)) {
        if (--row_ < 0) {
            row_ = 0;
            if (top_ > 0) {
                --top_;
                // the bottom object comes round to the top and shows the new first track
                std::rotate(rows.rbegin(), rows.rbegin() + 1, rows.rend());
                // Scrolling up from top_ 5 with rows {0,1,2,3} gives {3,0,1,2} and sends 404:
                // object 3 now shows track 4.
                setNextMode((rows[0] + 1) * 100 + top_);
                placeRows();
            }
        }
        targetY = Fixed::fromInt(rowY(row_));
        host.playSound(kSoundMove, 0);
    } else if (anyPressed(host, kButtonDown)) {
        if (++row_ >= kRows) {
            row_ = kRows - 1;
            if (top_ < kTracks - kRows) {
                ++top_;
                // the top object goes round to the bottom and shows the new last track
                std::rotate(rows.begin(), rows.begin() + 1, rows.end());
                // From the first screen, scrolling down gives rows {1,2,3,0} and sends 104: object
                // 0 now shows track 4.
                setNextMode((rows[kRows - 1] + 1) * 100 + top_ + kRows - 1);
                placeRows();
            }
        }
        targetY = Fixed::fromInt(rowY(row_));
        host.playSound(kSoundMove, 0);
    } else if (host.input().table().down(0, kF1)) {
        // the keyboard's row: F1 works whatever device the first player uses
        exportTrack(selectedTrack());
    }
    return false;
}

std::string SoundRoom::exportPath(int track) const {
    char name[16];
    std::snprintf(name, sizeof name, "bgm%02d.ogg", track);
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::absolute(folder, ec);
    // Without an absolute form the folder is used as given, so the export can still be tried.
    if (ec) dir = folder;
    return (dir.lexically_normal() / name).string();
}

bool SoundRoom::exportTrack(int track) {
    char name[16];
    std::snprintf(name, sizeof name, "bgm%02d.ogg", track);
    const std::string path = exportPath(track);
    auto buffer = std::make_unique<unsigned char[]>(kExportCapacity);
    // 0 is a missing track and one larger than the buffer alike: neither is a whole file
    const int n = engine.loadFile(buffer.get(), kExportCapacity, name);
    bool ok = n > 0;
    if (ok) {
        AtomicFile out(path);
        // The steps short-circuit: commit is reached only after all n bytes were written, and its
        // check compares the file's length with n.
        ok = out.open() && out.file().write(buffer.get(), n) == n && out.commit([n](MyFile& back) {
            return back.seek(0, SEEK_END) && back.tell() == static_cast<long>(n);
        });
    }
    host.putHint(1, ok ? "完了＞%s" : "失敗＞%s", path.c_str());
    return ok;
}
