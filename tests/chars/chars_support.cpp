/*
 * Runs scripted attacks and whole rounds on two play fields and samples them frame by frame for
 * the tests to judge. The data pack is read once and shared, while each scripted run builds its
 * own record, batch and fields, with a standing target as the player on both sides. Those runs
 * step the fields by hand, collisions first and updates second, and take their samples after both
 * updates. A played round leaves the stepping to the simulation and its inputs and infers hits
 * from falling life counts.
 */
#include "chars_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "core/game_error.h"
#include "core/trig.h"
#include "field/efc_pool.h"
#include "field/magic_circle.h"
#include "field/sim/sim_inputs.h"
#include "field/state_hash.h"
#include "qiv/archive.h"

namespace chars_test {
namespace {

// An environment variable that is set but empty counts as unset and falls back to the build
// directory.
std::string dataDir() {
    if (const char* d = std::getenv("VELKO_DATA_DIR"); d && *d) return d;
    return std::string(VELKO_BUILD_DIR) + "/data";
}

// The standing target on the far side and the game's circle and effect pools.
class TargetParts final : public IFieldParts {
public:
    std::unique_ptr<IMagicCircle> makeCircle(PlayField*) override {
        return std::make_unique<MagicCircle>();
    }
    std::unique_ptr<PlayerCore> makePlayer(PlayField* field, SpriteBatch* batch,
                                           IFieldPanel*) override {
        return std::make_unique<StandingTarget>(field, batch);
    }
    std::unique_ptr<IEfcPool> makePool(PlayField* field, SpriteBatch* batch, int kind) override {
        return makeEfcPool(field, batch, kind);
    }
};

// An effect in use is a slot that is not free, so each pool adds capacity minus free slots, and a
// kind without a pool adds nothing. The cast is unchecked: it relies on the pools TargetParts
// hands out being EfcPool objects.
int activeEffects(const PlayField& f) {
    int n = 0;
    for (int k = 0; k < PlayField::kPoolKinds; ++k) {
        const auto* p = static_cast<const EfcPool*>(f.pool(k));
        if (p != nullptr) n += p->capacity() - p->freeCount();
    }
    return n;
}

int liveObjects(const PlayField& f) {
    int n = 0;
    for (int l = 0; l < 3; ++l) n += f.list(l).size();
    return n;
}

}  // namespace

// Both numbers are padded to two digits, so character 2 on stage 3 gives player02_03.rdl. The
// archive lookup and the in-memory file set share this name.
std::string imageName(int character, int stage) {
    char name[32];
    std::snprintf(name, sizeof name, "player%02d_%02d.rdl", character, stage);
    return name;
}

const Pack& pack() {
    // The static runs this once, on the first call. A failed read is kept as well: ok then stays
    // false for the rest of the process.
    static const Pack p = [] {
        Pack k;
        qiv::Archive archive;
        if (!archive.open(dataDir() + "/stg00.dat")) return k;
        std::vector<uint8_t> bytes;
        if (!archive.readAll("bullet.dat", bytes)) return k;
        // The rows start as default records and the copy is capped at the table's size, so a short
        // bullet.dat leaves the rest at their defaults and a long one is cut.
        k.rows.assign(kObjectTypeCount, ObjectTypeRecord{});
        std::memcpy(k.rows.data(), bytes.data(),
                    std::min(bytes.size(), static_cast<size_t>(kObjectTypeTableBytes)));
        for (int c = 0; c < kCharacters; ++c) {
            for (int s = 1; s <= kStages; ++s) {
                std::vector<uint8_t> image;
                // A slot is pushed whether or not the read succeeds, which keeps the index formula
                // true: character 1, stage 3 is at 1 * 5 + 3 - 1 = 7. So ok speaks for the archive
                // and bullet.dat, and callers check an image for being empty themselves.
                archive.readAll(imageName(c, s).c_str(), image);
                k.images.push_back(image);
                k.files.set(imageName(c, s), image);
            }
        }
        k.ok = true;
        return k;
    }();
    return p;
}

// The row repeats every ten characters and, within those, every six: character 12 gives row 212
// and character 7 gives row 211.
void StandingTarget::start(int character, int mode) {
    const bool m = field()->mirrored();
    mode_ = mode;
    init(mirrorX(m, Fixed::fromInt(64)), Fixed::fromInt(240), 210 + character % 10 % 6, Fixed{},
         Fixed{});
    markGone();
    hitPoints_ = 7;
}

// The base class's result is dropped, so the target reports true on every frame.
bool StandingTarget::update() {
    Bullet::update();
    return true;
}

// The sign of the amount is ignored: hits of -3 and 2 make damage 5 and hits 2. hitPoints_ is left
// alone, so no attack can wear the target down before the script is over.
int StandingTarget::hit(int amount) {
    ++hits;
    damage += std::abs(amount);
    return 0;
}

// Objects, effects, rows, faults and free counts are sampled from the field of `side`, and damage
// from the target opposite. The registers are read from field 1 whichever side runs the entry.
EntryRun runEntry(int character, int stage, const char* entry, int level, int argCount,
                  int maxFrames, int side, const FrameHook& onFrame) {
    EntryRun run;
    const Pack& k = pack();
    PlayRecord record;
    record.stage = static_cast<int8_t>(stage);
    record.character[0] = static_cast<int8_t>(character);
    record.character[1] = static_cast<int8_t>(character);
    // The pack is const and shared, so the run works on its own copy. Like the record and the
    // batch, it is declared before the fields that get its address and so outlives them.
    fieldsim::MemoryFiles files = k.files;
    FieldServices s;
    s.objectTypes = k.rows.data();
    s.record = &record;
    s.files = &files;
    TargetParts parts;
    SpriteBatch batch(65500, 98250);
    PlayField f0(0, &batch, nullptr, nullptr, s, parts);
    PlayField f1(1, &batch, &f0, nullptr, s, parts);
    PlayField* fields[2] = {&f0, &f1};
    f0.start(2, character);
    f1.start(2, character);
    PlayField& own = *fields[side];
    auto* target = static_cast<StandingTarget*>(fields[1 - side]->player());
    const Fixed arg = Fixed::fromInt(level);
    const PlayerCore* me = own.player();
    if (std::strcmp(entry, "VS_Stage") == 0) {
        // The stage script starts at x 660, past the edge of the 640-pixel picture, and is
        // mirrored for the other side; other entries start on their own player.
        own.spawnScripted(mirrorX(own.mirrored(), Fixed::fromInt(660)), Fixed::fromInt(240), 0,
                          Fixed{}, Fixed{}, entry, &arg, argCount);
    } else {
        own.spawnScripted(me->x(), me->y(), 0, Fixed{}, Fixed{}, entry, &arg, argCount);
    }
    std::set<int> rows;
    // Needs a real starting value: from its default of 0 the minimum below could never rise to the
    // true count.
    run.leastFree = own.freeList().size();
    try {
        for (int frame = 1; frame <= maxFrames; ++frame) {
            // Both sides collide before either one moves, so neither is tested against an opponent
            // already a step ahead.
            f0.collide();
            f1.collide();
            f0.update();
            f1.update();
            if (onFrame) onFrame(frame, batch);
            const int objects = liveObjects(own);
            const int effects = activeEffects(own);
            for (int l = 0; l < 3; ++l) {
                for (const Bullet* b = own.list(l).front(); b != nullptr; b = b->listNext) {
                    rows.insert(own.objectTypeIndex(b->typeRecord()));
                }
            }
            // Sampled before the end check, so the last trace entry of a finished run is the empty
            // frame.
            run.trace.push_back({objects, effects});
            for (int r = 0; r < 4; ++r) run.registers[r].push_back(f1.sharedReg(r).toInt());
            run.peakObjects = std::max(run.peakObjects, objects);
            run.leastFree = std::min(run.leastFree, own.freeList().size());
            run.frames = frame;
            // Effects can outlast the objects, so both counts must be zero. An entry that spawns
            // nothing also ends here, on frame 1 with a peak of 0, which is why callers check the
            // peak too.
            if (objects == 0 && effects == 0) {
                run.ended = true;
                break;
            }
        }
    } catch (const GameError& e) {
        // The samples up to the last full frame are kept, ended stays false, and the totals below
        // are still collected.
        run.error = e.what();
    }
    run.faults = own.machine().faultCount();
    run.refused = own.machine().refusedCount();
    run.damage = target->damage;
    run.rowsUsed.assign(rows.begin(), rows.end());
    return run;
}

// Unlike runEntry, this catches nothing, so a game error reaches the caller.
std::vector<std::vector<HitCircle>> traceHitCircles(int character, int stage, const char* entry,
                                                    int level, int maxFrames, int tx, int ty) {
    const Pack& k = pack();
    PlayRecord record;
    record.stage = static_cast<int8_t>(stage);
    record.character[0] = static_cast<int8_t>(character);
    record.character[1] = static_cast<int8_t>(character);
    fieldsim::MemoryFiles files = k.files;
    FieldServices s;
    s.objectTypes = k.rows.data();
    s.record = &record;
    s.files = &files;
    TargetParts parts;
    SpriteBatch batch(65500, 98250);
    PlayField f0(0, &batch, nullptr, nullptr, s, parts);
    PlayField f1(1, &batch, &f0, nullptr, s, parts);
    f0.start(2, character);
    f1.start(2, character);
    PlayerCore* target = f1.player();
    // move takes an offset: going from (576, 240) to (520, 100) is (-56, -140). It comes before
    // the spawn so that the script finds the target in place from its first frame.
    target->move(Fixed::fromInt(tx) - target->x(), Fixed::fromInt(ty) - target->y());
    const Fixed arg = Fixed::fromInt(level);
    const PlayerCore* me = f0.player();
    f0.spawnScripted(me->x(), me->y(), 0, Fixed{}, Fixed{}, entry, &arg, 1);
    std::vector<std::vector<HitCircle>> frames;
    for (int frame = 1; frame <= maxFrames; ++frame) {
        f0.collide();
        f1.collide();
        f0.update();
        f1.update();
        std::vector<HitCircle> now;
        // The third list gives no circles, though its objects still keep the run going through
        // liveObjects.
        for (int l = 0; l < 2; ++l) {
            for (const Bullet* b = f0.list(l).front(); b != nullptr; b = b->listNext) {
                if (b->hitRadius() <= 0) continue;
                now.push_back({b->x().toInt(), b->y().toInt(), b->hitRadius(),
                               f0.objectTypeIndex(b->typeRecord())});
            }
        }
        frames.push_back(std::move(now));
        if (liveObjects(f0) == 0 && activeEffects(f0) == 0) break;
    }
    return frames;
}

namespace {

// The row of the object of the other field with a hit box nearest to side s's player, within
// 32 pixels, or -1.
int nearestThreat(fieldsim::FieldSim& sim, int s) {
    const PlayerCore& p = sim.player(s);
    const PlayField& other = sim.field(1 - s);
    // One more than 32 squared, because the test below is strict: a distance of exactly 32 gives
    // 1024 and still counts. On a tie the object found first stays.
    long best = 32L * 32L + 1;
    int row = -1;
    for (int l = 0; l < 2; ++l) {
        for (const Bullet* b = other.list(l).front(); b != nullptr; b = b->listNext) {
            if (b->hitRadius() <= 0) continue;
            const long dx = (b->x() - p.x()).toInt();
            const long dy = (b->y() - p.y()).toInt();
            if (dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                row = other.objectTypeIndex(b->typeRecord());
            }
        }
    }
    return row;
}

}  // namespace

RoundResult playRound(int character0, int character1, int stage, int maxFrames, int delay) {
    const Pack& k = pack();
    fieldsim::SimSetup setup;
    setup.mode = 1;
    setup.character[0] = character0;
    // A match of equal characters gives side 1 the number plus 10, so 3 against 3 is set up as 3
    // and 13.
    setup.character[1] = character1 == character0 ? character1 + 10 : character1;
    setup.stage = stage;
    setup.rows = k.rows.data();
    fieldsim::FieldSim sim(setup, k.files);
    sim.start();
    fieldsim::SimInputs inputs;
    inputs.useBrain(0, sim.field(0));
    if (delay == 0) inputs.useBrain(1, sim.field(1));
    RoundResult r;
    r.lives[0] = sim.player(0).hitPoints();
    r.lives[1] = sim.player(1).hitPoints();
    for (int f = 0; f < maxFrames; ++f) {
        int nearest[2] = {-1, -1};
        // Taken before the step, while the object about to hit is still in its list.
        for (int s = 0; s < 2; ++s) nearest[s] = nearestThreat(sim, s);
        // With a delay of 30, steps 0 to 29 run without side 1's brain. A delay of maxFrames or
        // more never attaches it.
        if (delay > 0 && f == delay) inputs.useBrain(1, sim.field(1));
        inputs.step(sim);
        r.frames = f + 1;
        for (int s = 0; s < 2; ++s) {
            const int lives = sim.player(s).hitPoints();
            // Two lives lost in one step record the same row twice; a life gained records nothing
            // and raises the baseline.
            for (int n = lives; n < r.lives[s]; ++n) r.hitBy[s].push_back(nearest[s]);
            r.lives[s] = lives;
        }
        if (sim.field(0).isPlayerDown() || sim.field(1).isPlayerDown()) break;
    }
    // Lives alone decide, so equal lives are a draw even when a side is down.
    r.winner = r.lives[0] > r.lives[1] ? 0 : r.lives[1] > r.lives[0] ? 1 : -1;
    r.finalHash = sim.hash();
    return r;
}

}  // namespace chars_test
