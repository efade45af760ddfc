// Fakes for the stage backgrounds: an in-memory file source, a play field seen through
// BgFieldAccess, and a compact, named description of what a background drew.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bg/bg_field_access.h"
#include "bg/bg_services.h"
#include "core/random.h"
#include "fmf_fixture.h"
#include "platform/render/recording/recording_device.h"
#include "png_fixture.h"
#include "support/gl_frame.h"

namespace bgtest {

// Any ".png" name gives a small opaque texture unless the map holds the name itself.
class FakeFiles : public BgFileSource {
public:
    // Defined further down, because it calls the two map builders that follow this class.
    FakeFiles();
    bool load(const char* name, std::vector<uint8_t>& out) override {
        // Logged before the lookup, so wasRequested() also reports names that failed to load.
        requested.push_back(name);
        auto it = files.find(name);
        if (it != files.end()) {
            out = it->second;
            // An entry with no bytes stands for a file that fails to load, even when its name ends
            // in ".png".
            return !out.empty();
        }
        const std::string n = name;
        // The length test keeps the substr offset from wrapping below zero, and it also turns away
        // a bare ".png".
        if (anyTexture && n.size() > 4 && n.substr(n.size() - 4) == ".png") {
            out = texture;
            return true;
        }
        return false;
    }
    bool wasRequested(const std::string& name) const {
        for (const std::string& r : requested) {
            if (r == name) return true;
        }
        return false;
    }

    std::map<std::string, std::vector<uint8_t>> files;
    std::vector<uint8_t> texture;
    // Set to false to make images that are not in the map fail to load.
    bool anyTexture = true;
    std::vector<std::string> requested;
};

// Colour map 16 x 12: a cloud in each read slot of every column except column 5.
inline std::vector<uint8_t> testColorMap() {
    PngLayout s{16, 12, PNG_COLOR_TYPE_RGB, 8, false, false};
    std::vector<uint8_t> samples;
    for (int r = 0; r < 12; ++r) {
        for (int c = 0; c < 16; ++c) {
            const uint8_t blue = (c == 5) ? 0 : 255;
            // Green encodes the row, from 100 in row 0 to 210 in row 11, so a sampled colour
            // reveals which row it came from. Blue is what marks a cloud.
            samples.insert(samples.end(), {0, static_cast<uint8_t>(100 + 10 * r), blue});
        }
    }
    return writePng(s, samples);
}

// Chip map 16 x 9: a thorn ball (atlas column 0, row 1) in map column 2 row 3, and a vertical
// vine (column 1, row 0) in map column 6 row 5.
inline std::vector<uint8_t> testChipMap() {
    // Cells are stored row by row, so column 2 of row 3 is index 2 + 3 * 16 = 50 and column 6 of
    // row 5 is 86. The rest stay 0.
    std::vector<uint16_t> cells(16 * 9, 0);
    cells[2 + 3 * 16] = chip(0, 1);
    cells[6 + 5 * 16] = chip(1, 0);
    return writeFmf(16, 9, cells);
}

inline FakeFiles::FakeFiles() {
    PngLayout s{8, 8, PNG_COLOR_TYPE_RGBA, 8, false, false};
    std::vector<uint8_t> samples;
    for (int i = 0; i < 64; ++i) samples.insert(samples.end(), {200, 180, 160, 255});
    texture = writePng(s, samples);
    // Named entries win over the generic texture, which would otherwise be served for this name as
    // well. The .fmf map has no such fallback and fails without its entry.
    files["bg01_cmap.png"] = testColorMap();
    files["map03.fmf"] = testChipMap();
}

// A test sets the position; the remaining fields record what killShot() was asked to do.
struct FakeShot {
    Fixed x{}, y{};
    bool ending = false;
    int kills = 0;
    int type = 0, size = 0;
    bool runFinal = false, explode = false;
};

// Getters hand out the public members directly, so a test sets the scene by assigning them and
// reads the effects back from the same place. Register indices must lie in 0 to 3.
class FakeField : public BgFieldAccess {
public:
    Fixed sharedReg(int i) const override { return regs[i]; }
    void setSharedReg(int i, Fixed v) override { regs[i] = v; }
    int playerHitPoints() const override { return hitPoints; }
    bool playerInvincible() const override { return invincible; }
    Fixed playerX() const override { return px; }
    Fixed playerY() const override { return py; }
    // As the player does: a life lost, then a while of invincibility.
    void hitPlayer(int damage) override {
        // Damage is applied without consulting invincible, so a caller that skips
        // playerInvincible() shows up as extra hits. The flag stays set until the test clears it.
        hitPoints -= damage;
        ++hits;
        invincible = true;
    }
    void copyPlayerShots(std::vector<BgShot>& out) const override {
        out.clear();
        // The handle is the address of the element in shots, which killShot() later casts back and
        // modifies; the const_cast is needed because this method is const. Adding or removing
        // shots between the two calls can leave handles dangling. Shots already ending are listed
        // too.
        for (const FakeShot& s : shots) out.push_back(BgShot{const_cast<FakeShot*>(&s), s.x, s.y});
    }
    // As Bullet::kill: a shot already ending is left alone.
    void killShot(void* handle, int type, int size, bool runFinal, bool explode) override {
        auto* s = static_cast<FakeShot*>(handle);
        // A second kill therefore leaves kills at 1 and the first call's type, size and flags
        // intact.
        if (s->ending) return;
        s->ending = true;
        ++s->kills;
        s->type = type;
        s->size = size;
        s->runFinal = runFinal;
        s->explode = explode;
    }

    Fixed regs[4]{};
    int hitPoints = 3;
    bool invincible = false;
    Fixed px = Fixed::fromInt(-500), py = Fixed::fromInt(-500);
    int hits = 0;
    std::vector<FakeShot> shots;
};

// Stores addresses, so the device, files and random source must outlive whatever uses the returned
// services.
inline BgServices makeServices(RenderDevice& device, BgFileSource& files, Random& scenery) {
    BgServices s;
    s.device = &device;
    s.files = &files;
    s.scenery = &scenery;
    return s;
}

using gltest::applyFrameStates;

// The index is the numeric RenderState value, so the table must follow the enum's order; its 19
// names cover 0 to 18.
inline const char* stateName(int s) {
    static const char* const kNames[] = {
        "alphaBlend", "srcBlend",      "destBlend",    "alphaTest", "alphaRef",
        "alphaFunc",  "cull",          "clipping",     "z",         "zWrite",
        "lighting",   "ambient",       "fog",          "fogColor",  "fogStart",
        "fogEnd",     "fogVertexMode", "fogTableMode", "rangeFog"};
    return kNames[s];
}

// One line per call: "rs fog=1", "fvf 0x142", "tf world", "tex sea", "draw strip 12/24 sea",
// "list 60/24 cloud" (indexed user-pointer), "mesh 1922 water" (buffers), "ss min=0".
inline std::string describe(const std::vector<RecordedCall>& calls,
                            const std::map<const void*, std::string>& textures) {
    // Tells "null", no texture bound, from "?", a texture the caller gave no name.
    auto tex = [&](const void* t) -> std::string {
        if (t == nullptr) return "null";
        auto it = textures.find(t);
        return it == textures.end() ? "?" : it->second;
    };
    std::string out;
    // snprintf cuts longer text to fit, which would also lose the closing newline.
    char line[160];
    for (const RecordedCall& c : calls) {
        using K = RecordedCall::Kind;
        // Cleared for every call, so kinds without a case add nothing instead of repeating the
        // previous line.
        line[0] = 0;
        switch (c.kind) {
            case K::renderState:
                if (c.state == static_cast<int>(RenderState::fogColor)) {
                    std::snprintf(line, sizeof line, "rs fogColor=%08X\n", c.value);
                } else if (c.state == static_cast<int>(RenderState::fogStart) ||
                           c.state == static_cast<int>(RenderState::fogEnd)) {
                    // Fog distances travel as the bit pattern of a float. Printed as an integer,
                    // 200 would read 1128792064.
                    std::snprintf(line, sizeof line, "rs %s=%g\n", stateName(c.state),
                                  static_cast<double>(bitsFloat(c.value)));
                } else {
                    std::snprintf(line, sizeof line, "rs %s=%u\n", stateName(c.state), c.value);
                }
                break;
            case K::samplerState:
                std::snprintf(line, sizeof line, "ss %s=%u\n", c.state == 0 ? "min" : "mag",
                              c.value);
                break;
            case K::vertexFormat:
                std::snprintf(line, sizeof line, "fvf 0x%X\n", c.value);
                break;
            case K::transform: {
                // Indexed by the recorded transform kind, so the order has to match TransformKind.
                static const char* const kT[] = {"world", "view", "projection"};
                std::snprintf(line, sizeof line, "tf %s\n", kT[c.state]);
                break;
            }
            case K::texture:
                std::snprintf(line, sizeof line, "tex %s\n", tex(c.object).c_str());
                break;
            case K::drawPrimitiveUp:
                // Anything other than a line list prints as "strip". The texture comes from the
                // snapshot taken with the draw, so the line shows what was bound then, not the
                // latest "tex" line.
                std::snprintf(line, sizeof line, "draw %s %u/%u %s\n",
                              c.primitive == PrimitiveType::lineList ? "lines" : "strip",
                              c.primitiveCount, c.stride, tex(c.snapshot.texture).c_str());
                break;
            case K::drawIndexedPrimitiveUp:
                std::snprintf(line, sizeof line, "list %u/%u %s\n", c.primitiveCount, c.stride,
                              tex(c.snapshot.texture).c_str());
                break;
            case K::drawIndexedPrimitive:
                // A buffered draw takes its stride from the bound stream, hence the snapshot; the
                // vertex count follows after "v".
                std::snprintf(line, sizeof line, "mesh %u/%u v%u %s\n", c.primitiveCount,
                              c.snapshot.streamStride, c.numVertices,
                              tex(c.snapshot.texture).c_str());
                break;
            // A newly recorded kind stays out of the text until it gets a case here.
            default:
                break;
        }
        out += line;
    }
    return out;
}

}  // namespace bgtest
