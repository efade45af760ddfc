// What a stage background takes from the application: file bytes by name, the device it draws
// with, the scenery generator, the settings it reads and the sound player. Handed in when the
// background is built, so backgrounds and their tests need no global.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/file_source.h"
#include "platform/render/render_types.h"

class Random;
class RenderDevice;

// Files of the data archive by name: the program's one file source (an empty file counts as
// missing to a background).
using BgFileSource = IFileSource;

struct BgServices {
    RenderDevice* device = nullptr;
    BgFileSource* files = nullptr;
    // The application's scenery generator: stages 1, 2 and 4 reseed it on restart.
    Random* scenery = nullptr;
    bool lowEffect = false;  // the "_low" textures
    bool noFog = false;      // stage 1 only
    TextureFormat textureFormat = TextureFormat::a8r8g8b8;
    // Sound effect index and pan; may be empty (tools, benchmarks).
    std::function<void(int index, int pan)> playSound;
};
