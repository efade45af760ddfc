#include "app/scene_factory.h"

#include "core/game_error.h"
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

std::unique_ptr<Scene> SceneFactory::create(int sceneId, SceneHost& host) {
    if (!isValidSceneId(sceneId)) {
        throw GameError("シーン%dは存在しません。", sceneId);
    }
    if (sceneId == static_cast<int>(SceneId::Opening)) {
        return std::make_unique<SceneOpening>(host);
    }
    if (sceneId == static_cast<int>(SceneId::Title)) {
        return std::make_unique<SceneTitle>(host);
    }
    throw GameError("シーン%d（%s）はまだ作られていません。", sceneId, sceneName(sceneId));
}
