#include "app/scene_factory.h"

#include "app/qiv_game_layer.h"
#include "core/game_error.h"
#include "scenes/scene_game.h"
#include "scenes/scene_opening.h"
#include "scenes/stand_in_parts.h"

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

SceneFactory::SceneFactory(QivApi* qiv) {
    if (qiv != nullptr) {
        gameQiv_ = std::make_unique<QivGameLayer>(*qiv);
        gameParts_ = std::make_unique<StandInParts>();
    }
}

SceneFactory::~SceneFactory() = default;

std::unique_ptr<Scene> SceneFactory::create(int sceneId, SceneHost& host) {
    if (!isValidSceneId(sceneId)) {
        throw GameError("シーン%dは存在しません。", sceneId);
    }
    if (sceneId == static_cast<int>(SceneId::Opening)) {
        return std::make_unique<SceneOpening>(host);
    }
    if (sceneId == static_cast<int>(SceneId::Game) && gameQiv_ != nullptr) {
        return std::make_unique<SceneGame>(host, *gameQiv_, *gameParts_);
    }
    throw GameError("シーン%d（%s）はまだ作られていません。", sceneId, sceneName(sceneId));
}
