/*
 * Turns a scene id into a new scene, giving it the host and the engine parts it needs. The
 * constructor wraps the engine calls for game scenes, and create picks the scene by id; an id with
 * no match, or without its engine part, falls through to the final throw.
 */
#include "app/scene_factory.h"

#include "app/qiv_game_layer.h"
#include "core/game_error.h"
#include "field/cpu_brain.h"
#include "scenes/field_game_parts.h"
#include "scenes/scene_ending.h"
#include "scenes/scene_game.h"
#include "scenes/scene_host.h"
#include "scenes/scene_opening.h"
#include "scenes/scene_title.h"

namespace {

const char* sceneName(int sceneId) {
    switch (sceneId) {
        case 1:
            return "タイトル";
        case 2:
            return "ゲーム";
        case 4:
            return "エンディング";
        default:
            return "";
    }
}

}  // namespace

SceneFactory::SceneFactory(QivApi* qiv, SceneEngine* engine) : engine_(engine) {
    if (qiv != nullptr) {
        gameQiv_ = std::make_unique<QivGameLayer>(*qiv);
    }
}

// Defined here because the header only declares GameQiv and IGameParts, and deleting them needs
// the full types.
SceneFactory::~SceneFactory() = default;

std::unique_ptr<Scene> SceneFactory::create(int sceneId, SceneHost& host) {
    if (!isValidSceneId(sceneId)) {
        throw GameError("シーン%dは存在しません。", sceneId);
    }
    if (sceneId == static_cast<int>(SceneId::Opening)) {
        return std::make_unique<SceneOpening>(host);
    }
    if (sceneId == static_cast<int>(SceneId::Title)) {
        return std::make_unique<SceneTitle>(host, engine_);
    }
    if (sceneId == static_cast<int>(SceneId::Game) && gameQiv_ != nullptr) {
        // Made once with the first game's input and reused, so later games share these parts and
        // they must outlive those scenes.
        if (gameParts_ == nullptr) gameParts_ = std::make_unique<FieldGameParts>(host.input());
        GameOptions options;
        options.switches = gameSwitches_;
        options.folder = host.userFolder();
        // Captures nothing, so the scene may call it at any time.
        options.makeBrain = [](PlayField& field) -> std::unique_ptr<ICpuBrain> {
            return std::make_unique<CpuBrain>(&field);
        };
        options.cpuPlayer = cpuPlayer_;
        return std::make_unique<SceneGame>(host, *gameQiv_, *gameParts_, options);
    }
    if (sceneId == static_cast<int>(SceneId::Ending) && engine_ != nullptr) {
        return std::make_unique<SceneEnding>(host, *engine_);
    }
    throw GameError("シーン%d（%s）はまだ作られていません。", sceneId, sceneName(sceneId));
}
