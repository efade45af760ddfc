// One side of the shared screen: its player, magic circle, 2,400 pooled objects in three lists,
// the collision grids, the script machine with its image, the generators, the effect pools,
// the registers shared with the background, and the attack meter.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/fixed.h"
#include "core/geometry.h"
#include "core/random.h"
#include "field/bullet.h"
#include "field/bullet_list.h"
#include "field/collision_grid.h"
#include "field/field_parts.h"
#include "field/field_services.h"
#include "script/i_machine.h"

namespace Rindel {
class Machine;
}  // namespace Rindel

class SpriteBatch;
class StateHash;

// One object of this field as a threat to the other side's player (the computer brain).
struct ThreatRecord {
    Bullet* object = nullptr;
    Fixed heading;   // the object's screen heading
    Fixed angle;     // from the other player to the object, [0, 360)
    Fixed distance;  // pixels
    Fixed miss;      // signed distance by which the object's path passes the other player
};

class PlayField {
public:
    static constexpr int kPoolSize = 2400;
    static constexpr int kListCount = 3;
    static constexpr int kThreads = 4096;
    static constexpr int kControllers = 4096;
    static constexpr size_t kImageCapacity = 262144;
    static constexpr int kSharedRegs = 4;
    static constexpr int kPoolKinds = 3;
    // Every host of a field: the player first, then the pooled objects in pool order.
    static constexpr int kHostCount = kPoolSize + 1;

    // Lists: 0 bullets (rows whose hitPoints is below 0), 1 targets, everything else made by
    // spawnBullet and particles, 2 the player's shots.
    enum ListId : int { kBullets = 0, kTargets = 1, kShots = 2 };

    PlayField(int side, SpriteBatch* batch, PlayField* other, IFieldPanel* panel,
              const FieldServices& services, IFieldParts& parts);
    virtual ~PlayField();
    PlayField(const PlayField&) = delete;
    PlayField& operator=(const PlayField&) = delete;

    // A stage or versus round: mode 0 scripted opponent, 1 story or practice player, 2 versus.
    void start(int mode, int character);
    // Starts the named script type on the player; false when the image has no such type.
    bool startPhase(const char* name, bool spell);
    void update();
    void collide();
    // The part of update after the scripts: every listed object's step, the recycling of
    // finished ones and the filing into the grids (the benchmarks time it on its own).
    void updateObjects();

    // GameError "弾限界数をオーバーしました。" when the pool is empty.
    Bullet* spawnBullet(Fixed x, Fixed y, int type, Fixed angle, Fixed speed);
    Bullet* spawnShot(Fixed x, Fixed y, int type, Fixed angle, Fixed speed, bool homing);
    Bullet* spawnScripted(Fixed x, Fixed y, int type, Fixed angle, Fixed speed, const char* name,
                          const Fixed* args, int argCount);
    void spawnParticles(Fixed x, Fixed y, int count, Fixed speed, Color colour);
    // Null for a kind outside 0..2 or a field without that pool.
    Efc* spawnEfc(Fixed x, Fixed y, int kind, const ObjectTypeRecord* row, Fixed p0, Fixed p1,
                  Fixed p2, int extra);
    Efc* spawnEfcOfType(Fixed x, Fixed y, int kind, int type, Fixed p0, Fixed p1, Fixed p2,
                        int extra);

    void killAll();
    void blast(int r);
    void drainMeter(int n);
    // The nearest homing target of this field (objects of list 1 and, in a spell phase, the
    // scripted player), with its whole-pixel squared distance; null when there is none.
    Bullet* nearestTarget(Fixed x, Fixed y, int* squaredDistance);
    void scanThreats();
    // The story stage flow advances on it.
    bool isPlayerDown() const;
    // The play record's versus life index (continues[7]), 0 when outside 0..3.
    int versusLifeIndex() const;
    // This side's character for the magic circle's spin row, 6 when outside 0..6.
    int circleCharacter() const;

    // Accessors.
    PlayerCore* player() const { return player_.get(); }
    int side() const { return side_; }
    bool mirrored() const { return side_ == 1; }
    int meter() const { return meter_; }
    const std::vector<ThreatRecord>& threats() const { return threats_; }
    BulletList& list(int i) { return lists_[static_cast<size_t>(i)]; }
    const BulletList& list(int i) const { return lists_[static_cast<size_t>(i)]; }
    const BulletList& freeList() const { return freeList_; }
    const CollisionGrid& grid(int i) const { return grids_[static_cast<size_t>(i)]; }
    PlayField* other() const { return other_; }
    SpriteBatch* batch() const { return batch_; }
    IMagicCircle* circle() const { return circle_.get(); }
    IEfcPool* pool(int kind) const {
        return (kind >= 0 && kind < kPoolKinds) ? pools_[static_cast<size_t>(kind)].get() : nullptr;
    }
    Rindel::IMachine& machine() const;
    const FieldServices& services() const { return services_; }
    const PlayRecord* record() const { return services_.record; }

    Fixed rand(Fixed n) { return scriptRandom_.below(n); }
    Fixed randRange(Fixed lo, Fixed hi) { return scriptRandom_.range(lo, hi); }
    Random& scriptRandom() { return scriptRandom_; }
    Random& effectRandom() { return effectRandom_; }
    // Registers 0..3; any other index reads 0 and ignores the write.
    Fixed sharedReg(int i) const;
    void setSharedReg(int i, Fixed v);

    // Row `type` of the object types; row 0 for a number outside 0..511.
    const ObjectTypeRecord* objectType(int type) const;
    int objectTypeIndex(const ObjectTypeRecord* row) const {
        return static_cast<int>(row - services_.objectTypes);
    }
    // Sounds 1..69 play; anything else is silent.
    void playSound(int index, int pan) const;
    // (2 x side - 1) x 80: this side's pan for its shots, hits and companions.
    int sidePan() const { return (2 * side_ - 1) * 80; }
    // The script word naming a host of this field (registered once at construction).
    Fixed referenceOf(Bullet* b) const;
    Bullet* objectOf(Fixed word) const;
    // The name of the image the last start asked for, and its size (0: none loaded).
    const char* imageName() const { return imageName_; }
    size_t imageSize() const { return imageSize_; }
    // Pooled object i (0..2399), for the simulator's dumps and tests.
    Bullet* poolObject(int i) const { return pool_[static_cast<size_t>(i)].get(); }

    void hashState(StateHash& h) const;

private:
    Bullet* takeFree();
    void fileGrids();
    void collidePlayer(PlayField& o, PlayerCore& p);
    void collideTargets(PlayField& o);
    void hitTargets(Bullet* a, const CellList& targets);

    uint8_t side_;
    SpriteBatch* batch_;
    PlayField* other_ = nullptr;
    std::unique_ptr<PlayerCore> player_;
    std::unique_ptr<IMagicCircle> circle_;
    std::array<BulletList, kListCount> lists_{BulletList(0), BulletList(1), BulletList(2)};
    BulletList freeList_{3};
    std::array<CollisionGrid, kListCount> grids_;
    int meter_ = 0;
    std::unique_ptr<uint8_t[]> scriptImage_;
    size_t imageSize_ = 0;
    char imageName_[32] = {};
    std::unique_ptr<Rindel::IMachine> machine_;
    Rindel::Machine* machineImpl_ = nullptr;  // the same machine, for the state hash
    Random scriptRandom_;
    Random effectRandom_;
    std::array<std::unique_ptr<IEfcPool>, kPoolKinds> pools_;
    std::array<Fixed, kSharedRegs> sharedRegs_{};
    std::vector<ThreatRecord> threats_;
    std::vector<std::unique_ptr<Bullet>> pool_;
    FieldServices services_;
};
