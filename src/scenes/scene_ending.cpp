#include "scenes/scene_ending.h"

#include <cstdio>

#include "scenes/scene_engine.h"
#include "scenes/scene_host.h"

SceneEnding::SceneEnding(SceneHost& sceneHost, SceneEngine& sceneEngine)
    : host(sceneHost), engine(sceneEngine) {
    PlayState& play = host.playState();
    const PlayRecord& record = play.currentRecord;
    ProgressRecord& progress = play.progress;
    // the record came through a game, but a table index is never taken on trust
    int c = record.character[0] % 10;
    if (c < 0 || c > 5) c = 0;
    const int d = record.difficulty >= 0 && record.difficulty < 4 ? record.difficulty : 0;

    int32_t& count = progress.clearCount[c][d];
    if (count < ProgressRecord::kMaxClearCount) ++count;
    const char* message = "";
    if (progress.heroUnlocked == 0) {
        progress.heroUnlocked = 1;
        message = kHeroMessage;
    }
    // Extra is earned by a story cleared on Hard
    if (d == 2) progress.extraUnlocked = 1;
    // saved now, so a crash before shut-down loses no clear
    if (!host.saveNow()) std::fprintf(stderr, "Velko.datの書き込みに失敗しました。\n");

    engine.setStr(engine.getVar("edMessage"), message);
    char layout[16];
    std::snprintf(layout, sizeof layout, "ed%d", c);
    engine.change(layout);
}

bool SceneEnding::update() {
    if (!host.updateQiv() && !titleAsked) {
        host.changeScene(static_cast<int>(SceneId::Title), true);
        titleAsked = true;
    }
    return true;
}

void SceneEnding::draw() { engine.draw(); }
