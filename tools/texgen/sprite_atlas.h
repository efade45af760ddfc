// The cells of sprite.png, named. The texture generator draws every cell here and the object-type
// compiler turns the names in data/tables/bullet.toml into texture rectangles, so the picture and
// the table cannot drift apart.
#pragma once

#include <string>
#include <vector>

namespace atlas {

inline constexpr int kSheetSize = 1024;  // animation frames step by width / 1024 in u

// What a cell shows; the generator picks its painter by kind.
enum class Kind {
    Dot,
    Ball,
    Large,
    Orb,
    Rice,
    Kunai,
    Scale,
    Star,
    Petal,
    Ring,
    Moth,
    Laser,
    Snake,
    Glow,
    Shot,
    Player,
    Mate,
    Enemy,
    BigEnemy,
    Cocoon,
    Explosion,
    Burst,
    GaugeBurst,
    Item,
    Particle,
    Spark,
};

struct Cell {
    std::string name;  // "dot.red", "player.3", "player_alt.3", ...
    Kind kind;
    int x, y, w, h;  // first frame
    int frames;      // frames side by side, each w wide
    int variant;     // colour index or character number
};

// The bullet colours, in the order of every colour family.
const std::vector<std::string>& colourNames();

// Every cell, in a fixed order, packed on the 1024 x 1024 sheet.
const std::vector<Cell>& cells();

// The cell of that name, or null.
const Cell* find(const std::string& name);

// The cells of a family ("dot" gives dot.red ... dot.white), in their order.
std::vector<const Cell*> family(const std::string& prefix);

}  // namespace atlas
