/*
 * Lays out the sprite sheet: a table of sprite families is expanded into named cells, and each
 * cell gets a fixed place on a square sheet. The first call to cells builds the list; find and
 * family then search it by name. Positions follow from the table's order and sizes, so adding,
 * resizing or reordering an entry can move the cells after it.
 */
#include "sprite_atlas.h"

#include <stdexcept>

namespace atlas {

namespace {

constexpr int kGap = 4;  // keeps filtered samples of a cell off its neighbours

struct Family {
    const char* prefix;
    Kind kind;
    int w, h, frames, count;  // count 8 means one per bullet colour
};

// Shelf packing in list order: left to right, a new shelf when a strip does not fit.
class Shelves {
public:
    void place(Cell cell) {
        // Frames lie side by side without a gap, and w stays the width of one frame: a moth cell
        // takes 24 * 4 = 96 across.
        const int stripW = cell.w * cell.frames;
        if (x + stripW > kSheetSize) {
            x = 0;
            y += shelfH + kGap;
            shelfH = 0;
        }
        cell.x = x;
        cell.y = y;
        // Tested after any shelf change, so a cell that would pass the bottom edge throws and is
        // not stored.
        if (y + cell.h > kSheetSize) {
            throw std::logic_error("sprite sheet overflow at " + cell.name);
        }
        x += stripW + kGap;
        if (cell.h > shelfH) shelfH = cell.h;
        out.push_back(cell);
    }
    std::vector<Cell> out;

private:
    int x = 0, y = 0, shelfH = 0;
};

std::vector<Cell> build() {
    static const Family families[] = {
        {"dot", Kind::Dot, 8, 8, 1, 8},
        {"ball", Kind::Ball, 16, 16, 1, 8},
        {"rice", Kind::Rice, 16, 8, 1, 8},
        {"scale", Kind::Scale, 16, 16, 1, 8},
        {"star", Kind::Star, 16, 16, 1, 8},
        {"petal", Kind::Petal, 16, 16, 1, 8},
        {"kunai", Kind::Kunai, 24, 12, 1, 8},
        {"ring", Kind::Ring, 24, 24, 1, 8},
        {"large", Kind::Large, 32, 32, 1, 8},
        {"glow", Kind::Glow, 32, 32, 1, 8},
        {"orb", Kind::Orb, 64, 64, 1, 8},
        {"moth", Kind::Moth, 24, 24, 4, 8},
        {"laser", Kind::Laser, 64, 16, 1, 8},
        {"snake", Kind::Snake, 96, 16, 1, 8},
        {"shot", Kind::Shot, 24, 10, 1, 6},
        {"mate", Kind::Mate, 20, 20, 1, 4},
        {"item", Kind::Item, 16, 16, 1, 4},
        {"particle", Kind::Particle, 8, 8, 1, 1},
        {"spark", Kind::Spark, 8, 8, 1, 8},
        {"player", Kind::Player, 32, 40, 4, 6},
        {"player_alt", Kind::Player, 32, 40, 4, 6},
        {"enemy", Kind::Enemy, 32, 32, 4, 8},
        {"big_enemy", Kind::BigEnemy, 48, 48, 4, 4},
        {"cocoon", Kind::Cocoon, 40, 40, 1, 4},
        {"explosion", Kind::Explosion, 64, 64, 1, 1},
        {"gauge_burst", Kind::GaugeBurst, 64, 64, 1, 1},
        {"burst", Kind::Burst, 128, 128, 1, 1},
    };
    Shelves shelves;
    for (const Family& f : families) {
        for (int i = 0; i < f.count; ++i) {
            // Names become dot.red for a count of 8, shot.0 to shot.5 for other counts, and plain
            // burst for a single cell.
            std::string name = f.prefix;
            // appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "." + string
            if (f.count == 8) {
                name += '.';
                name += colourNames()[i];
            } else if (f.count > 1) {
                name += '.';
                name += std::to_string(i);
            }
            shelves.place(Cell{name, f.kind, 0, 0, f.w, f.h, f.frames, i});
        }
    }
    return shelves.out;
}

}  // namespace

const std::vector<std::string>& colourNames() {
    static const std::vector<std::string> names = {"red",  "orange", "yellow", "green",
                                                   "cyan", "blue",   "violet", "white"};
    return names;
}

const std::vector<Cell>& cells() {
    // Not changed once built, so the pointers that find and family hand out stay valid until
    // statics are destroyed at exit.
    static const std::vector<Cell> all = build();
    return all;
}

const Cell* find(const std::string& name) {
    for (const Cell& c : cells()) {
        // Needs the full name: moth.red matches, while moth alone ends in null.
        if (c.name == name) return &c;
    }
    return nullptr;
}

std::vector<const Cell*> family(const std::string& prefix) {
    std::vector<const Cell*> out;
    for (const Cell& c : cells()) {
        const size_t dot = c.name.find('.');
        // Without a dot, substr takes the whole name; the exact comparison keeps player apart from
        // player_alt.
        if (c.name.substr(0, dot) == prefix) out.push_back(&c);
    }
    return out;
}

}  // namespace atlas
