// Drives two play fields with wild native calls and with random scripts, then runs the same
// input again: no crash, no sanitizer report, and the same hash every frame of both runs.
// Input: a stream of commands (see Driver::command); a byte 0xFF starts a script source made
// from the remaining bytes for the opponent's phase.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/game_error.h"
#include "field/object_type.h"
#include "field/sim/field_sim.h"
#include "script/compiler/memory_source_provider.h"
#include "script/compiler/parser.h"
#include "script/natives.h"
#include "script/script_image.h"

namespace {

// Reads the input from front to back. A read past the end gives 0 instead of failing, so a command
// cut short by the end of the input still gets all its operands; loops that must end with the
// input therefore have to ask empty() themselves.
class Bytes {
public:
    Bytes(const uint8_t* d, size_t n) : d_(d), n_(n) {}
    bool empty() const { return at_ >= n_; }
    uint8_t u8() { return at_ < n_ ? d_[at_++] : 0; }
    // Low byte first, with bytes missing at the end counting as zero: with only 01 02 left the
    // result is 0x0201, or 513. The word is built unsigned so that a set top bit is not shifted
    // into a sign.
    int32_t s32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(u8()) << (8 * i);
        return static_cast<int32_t>(v);
    }
    size_t pos() const { return at_; }
    const uint8_t* rest() const { return d_ + at_; }
    size_t restSize() const { return at_ < n_ ? n_ - at_ : 0; }
    void skipAll() { at_ = n_; }

private:
    const uint8_t* d_;
    size_t n_;
    size_t at_ = 0;
};

// Rows with every kind of field the objects look at, some of them hostile (zero sizes and
// factors, huge values, sounds outside 1..69).
const ObjectTypeRecord* fuzzRows() {
    static ObjectTypeRecord rows[kObjectTypeCount] = {};
    static bool made = false;
    if (!made) {
        for (int i = 1; i < kObjectTypeCount; ++i) {
            ObjectTypeRecord& r = rows[i];
            r.width = (i * 7) % 40;
            r.height = (i * 11) % 48;
            r.rotationMode = i % 3;
            r.hitFactor = Fixed::fromRaw((i % 5) * 256);
            r.elongation = Fixed::fromRaw((i % 4 == 0) ? 1024 : 0);
            // Multiples of three get zero or negative hit points (row 3 gets -3, row 9 gets 0),
            // the others 0 to 12.
            r.hitPoints = (i % 3 == 0) ? -(i % 9) : (i % 13);
            r.layer = (i % 9) - 1;
            r.score = i;
            static const int kAnim[] = {0, -1, -5, 4, 2, 0, 7};
            r.animFrames = kAnim[i % 7];
            r.animInterval = (i % 6) - 1;
            // Gives -5 to 74, so it passes both ends of the valid sounds.
            r.sound = (i % 80) - 5;
        }
        rows[370].hitFactor = Fixed{};
        rows[280].hitFactor = Fixed{};
        made = true;
    }
    return rows;
}

// The values wild arguments are drawn from, besides raw words.
int32_t pickWord(Bytes& in, fieldsim::FieldSim& sim, int side) {
    const uint8_t k = in.u8();
    switch (k % 12) {
        case 0:
            return 0;
        case 1:
            return -1;
        case 2:
            return INT32_MIN;
        case 3:
            return INT32_MAX;
        case 4:
            return 360 * 1024;
        case 5:
            return -(k % 8) * 1024;
        case 6:
            return (k % 8) * 1024;
        case 7:  // a live reference
            return sim.field(side).referenceOf(sim.field(side).poolObject(in.u8() % 64)).raw;
        case 8:  // a reference to the player
            return sim.field(side).referenceOf(sim.field(side).player()).raw;
        case 9:  // a word that names nothing: another generation or an unused slot
            return 0x40000000 | (static_cast<int32_t>(in.u8()) << 16) | in.u8();
        case 10:
            // Whole multiples of 1024 from -128 to 127.
            return static_cast<int32_t>(in.u8()) * 1024 - 128 * 1024;
        default:
            return in.s32();
    }
}

// A random but well-formed script from the bytes: a bullet type and the phases that use it.
std::string randomScript(Bytes& in) {
    // The order matters: the Final body below picks only from the first twenty entries, which are
    // plain calls. Those that assign v or r, and wait and vanish, must stay after them.
    static const char* const kStmts[] = {
        "shoot(%A, %A, new Shot(%A, %A));",
        "moveTo(%A, %A, %A);",
        "moveBy(%A, %A, %A);",
        "glideTo(%A, %A, %A);",
        "glideBy(%A, %A, %A);",
        "turnTo(%A, %A);",
        "turnBy(%A, %A);",
        "accelTo(%A, %A);",
        "accelBy(%A, %A);",
        "setType(%A);",
        "setSize(%A, %A);",
        "setSpin(%A);",
        "setAlpha(%A);",
        "setVx(%A);",
        "setVy(%A);",
        "setShared(%A, %A);",
        "attachEffect(%A, %A, %A, %A, %A);",
        "setChildParam(%A, %A);",
        "setLife(%A);",
        "playSound(%A);",
        "v = v + getX() + targetY() + angleToTarget() + edgeDistance();",
        "v = isTargetWithin(%A) + isObjectWithin(r, %A) + getShared(%A);",
        "r = new Shot(%A, %A);",
        "if (r != 0) { r.shoot(%A, %A, r); r.turnBy(%A, %A); }",
        "wait %W;",
        "vanish();",
    };
    static const char* const kArgs[] = {
        "0",         "1",      "-1",     "360",         "-720",
        "0.5",       "100000", "v",      "rand(400)",   "randRange(-50, 50)",
        "sqrt(v)",   "abs(v)", "sin(v)", "atan2(v, 3)", "getAngle()",
        "getSpeed()"};
    // Copies a template, replacing each %A with an argument and each %W with a count from 1 to 5.
    // Each placeholder takes one byte, so the two %A of one call can differ.
    auto expand = [&](const char* t) {
        std::string s;
        for (const char* p = t; *p != '\0'; ++p) {
            if (p[0] == '%' && p[1] == 'A') {
                s += kArgs[in.u8() % (sizeof kArgs / sizeof kArgs[0])];
                ++p;
            } else if (p[0] == '%' && p[1] == 'W') {
                s += std::to_string(in.u8() % 5 + 1);
                ++p;
            } else {
                s += *p;
            }
        }
        return s;
    };
    // Declares v and r first because the templates and arguments use them. The closing wait 1
    // gives the endless loop a pause on each pass even when no statement was drawn, as with n = 0
    // or when the bytes run out.
    auto body = [&](int n) {
        std::string s = "var v = 0; var r = 0; while (1) { ";
        for (int i = 0; i < n && !in.empty(); ++i) {
            s += expand(kStmts[in.u8() % (sizeof kStmts / sizeof kStmts[0])]);
            s += ' ';
        }
        return s + "wait 1; }";
    };
    std::string src = "bullet Shot<" + std::to_string(in.u8() % 40) + "> { func Action(a, s) { " +
                      body(in.u8() % 8) + " } func Final() { " + expand(kStmts[in.u8() % 20]) +
                      " } }\n";
    src += "bullet Phase00 { func Action() { " + body(in.u8() % 16) + " } }\n";
    return src;
}

// Compiles the source held in memory and trims the buffer to the size the parser reports. An empty
// result means it did not compile, and the caller then registers no script.
std::vector<uint8_t> compile(const std::string& source) {
    Rindel::MemorySourceProvider sources;
    sources.set("a", source);
    Rindel::Parser parser(&sources);
    parser.addFile("a");
    std::vector<uint8_t> out(Rindel::kMaxImageSize);
    const int n = parser.compile(out.data(), out.size());
    if (n <= 0) return {};
    out.resize(static_cast<size_t>(n));
    return out;
}

// One run: the hashes of every frame, and where a pool ran out (a fatal end of the game).
struct Outcome {
    std::vector<uint64_t> hashes;
    bool exhausted = false;
};

// Everything that changes during a run is local, so a second call with the same bytes starts
// afresh. The first byte picks the mode and the rest are commands.
Outcome runOnce(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    fieldsim::SimSetup setup;
    setup.mode = in.u8() % 2;
    setup.rows = fuzzRows();
    setup.phases = {"Phase00*", "Phase00"};
    fieldsim::MemoryFiles files;
    // The script, when there is one, comes from the bytes after the marker.
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != 0xFF) continue;
        Bytes script(data + i + 1, size - i - 1);
        const std::vector<uint8_t> image = compile(randomScript(script));
        if (!image.empty()) {
            files.set("st01n.rdl", image);
            files.set("player00_01.rdl", image);
            files.set("player01_01.rdl", image);
        }
        break;
    }
    Outcome out;
    // Takes over the files, so they must all be set before this line. It stands outside the try
    // block because the handler still hashes it.
    fieldsim::FieldSim sim(setup, std::move(files));
    try {
        sim.start();
        if (setup.mode == 1) {
            sim.field(0).spawnScripted(Fixed::fromInt(100), Fixed::fromInt(100), 5, Fixed{},
                                       Fixed{}, "Phase00", nullptr, 0);
        }
        int frames = 0;
        // The limit is checked between commands, and one command can step up to eight frames, so
        // this loop can reach 407.
        while (!in.empty() && frames < 400) {
            const uint8_t cmd = in.u8();
            if (cmd == 0xFF) break;
            // Bit 0 picks the field, the next three bits the action, and bit 7 matters only to
            // action 0. So 0x81 calls a native on the player of field 1, and 0x87 is damage on
            // field 1.
            const int side = cmd & 1;
            PlayField& f = sim.field(side);
            switch ((cmd >> 1) % 8) {
                case 0: {  // a native on some object with wild words
                    Bullet* b = (cmd & 0x80) != 0 ? f.player() : f.poolObject(in.u8() % 64);
                    // All eight are filled whichever native is called, so none of them is left
                    // without a drawn value.
                    Fixed args[8];
                    for (Fixed& a : args) a = Fixed::fromRaw(pickWord(in, sim, side));
                    // The index runs from -1 to kNativeCount, one step outside the table at either
                    // end.
                    b->callNative(in.u8() % (Rindel::kNativeCount + 2) - 1, args);
                    break;
                }
                case 1:
                    f.spawnBullet(Fixed::fromRaw(in.s32() >> 8), Fixed::fromRaw(in.s32() >> 8),
                                  in.s32() % 600, Fixed::fromRaw(in.s32()),
                                  Fixed::fromRaw(in.s32() >> 12));
                    break;
                case 2:
                    f.spawnShot(Fixed::fromInt(in.u8() * 3), Fixed::fromInt(in.u8() * 2),
                                190 + in.u8() % 8, Fixed::fromInt(in.u8()),
                                Fixed::fromInt(in.u8() % 20), (in.u8() & 1) != 0);
                    break;
                case 3:
                    f.poolObject(in.u8() % 64)->damage(pickWord(in, sim, side));
                    break;
                case 4:
                    f.poolObject(in.u8() % 64)
                        ->kill(in.s32() % 700, in.u8(), (in.u8() & 1) != 0, (in.u8() & 1) != 0);
                    break;
                case 5:
                    // One byte value in eight clears the field; the others give a blast of 0 to
                    // 1020 in steps of 4.
                    if ((in.u8() & 7) == 0) {
                        f.killAll();
                    } else {
                        f.blast(in.u8() * 4);
                    }
                    break;
                case 6:
                    // The generated script never defines "Nothing", so this also asks for a phase
                    // that is not there.
                    f.startPhase((in.u8() & 1) != 0 ? "Phase00" : "Nothing", (in.u8() & 1) != 0);
                    break;
                default:
                    // Counts down to and including 0, so it steps one to eight frames.
                    for (int k = in.u8() % 8; k >= 0; --k) {
                        sim.step(in.u8(), in.u8());
                        out.hashes.push_back(sim.hash());
                        ++frames;
                    }
                    break;
            }
            // Hashing after each command as well shows a difference caused by one that steps no
            // frame.
            out.hashes.push_back(sim.hash());
        }
        // Lets whatever the last commands started run on for 30 frames with fixed input, needing
        // no more bytes.
        for (int k = 0; k < 30; ++k) {
            sim.step(0x10, 0x10);
            out.hashes.push_back(sim.hash());
        }
    } catch (const GameError&) {
        // An accepted ending, not a crash, but the state is still hashed so that both runs must
        // stop in the same one.
        out.exhausted = true;  // the pool ran out: the game would end here
        out.hashes.push_back(sim.hash());
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const Outcome a = runOnce(data, size);
    const Outcome b = runOnce(data, size);
    // A mismatch aborts, which the fuzzer reports as a crash and so keeps the input.
    if (a.exhausted != b.exhausted || a.hashes != b.hashes) {
        std::fprintf(stderr, "field run is not deterministic\n");
        std::abort();
    }
    return 0;
}
