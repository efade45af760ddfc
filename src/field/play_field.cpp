/*
 * Builds one side's field and runs its frame. Objects are allocated once in the constructor and
 * then move between the free list and the three live lists: spawning takes from the front of the
 * free list, and updateObjects puts finished ones at its back. The script machine knows the player
 * and the pooled objects by words handed out at construction. start prepares a round by emptying
 * the lists, loading the image and resetting the player. Two fields point at one another, and
 * blast and scanThreats reach across that link.
 */
#include "field/play_field.h"

#include <cmath>
#include <cstdio>

#include "core/game_error.h"
#include "core/play_record.h"
#include "core/trig.h"
#include "field/efc.h"
#include "field/state_hash.h"
#include "script/machine.h"

namespace {

const char* const kPoolExhausted = "弾限界数をオーバーしました。";
constexpr int kRowParticle = 370;
constexpr int kRowBurst = 281;
constexpr int kSoundPhase = 29;
constexpr int kSoundCount = 70;  // 1..69 are files; 0 stays silent

// A field made without rows still has a row 0 to point at.
const ObjectTypeRecord kNoRows[kObjectTypeCount] = {};

}  // namespace

PlayField::PlayField(int side, SpriteBatch* batch, PlayField* other, IFieldPanel* panel,
                     const FieldServices& services, IFieldParts& parts)
    : side_(static_cast<uint8_t>(side == 1 ? 1 : 0)), batch_(batch), services_(services) {
    if (services_.objectTypes == nullptr) services_.objectTypes = kNoRows;
    circle_ = parts.makeCircle(this);
    // Zeroed once, so nothing the machine could ever see is uninitialised.
    scriptImage_ = std::make_unique<uint8_t[]>(kImageCapacity);
    // Both scanned lists draw on the same 2,400 objects, so this room is never exceeded and
    // push_back in scanThreats does not reallocate during play.
    threats_.reserve(2 * kPoolSize);
    auto machine = std::make_unique<Rindel::Machine>(kThreads, kControllers);
    machineImpl_ = machine.get();
    machine_ = std::move(machine);
    if (panel != nullptr) panel->setField(this);
    other_ = other;
    if (other_ != nullptr) other_->other_ = this;
    player_ = parts.makePlayer(this, batch, panel);
    if (player_ == nullptr) throw GameError("Player is missing");
    pool_.reserve(kPoolSize);
    for (int i = 0; i < kPoolSize; ++i) {
        pool_.push_back(std::make_unique<Bullet>(this, batch));
        // The index stands for the object in the state hash, where an address would differ from
        // run to run.
        pool_.back()->poolIndex = static_cast<int16_t>(i);
        freeList_.pushBack(pool_.back().get());
    }
    for (int k = 0; k < kPoolKinds; ++k) {
        pools_[static_cast<size_t>(k)] = parts.makePool(this, batch, k);
    }
    // Every host gets its word now, in a fixed order, and keeps it for the field's life: the
    // words scripts see never depend on what happened before.
    machine_->referenceOf(player_.get());
    for (const auto& b : pool_) machine_->referenceOf(b.get());
}

PlayField::~PlayField() {
    // The survivor's link is cleared if it still points here, so its blast and scanThreats see
    // null and return early.
    if (other_ != nullptr && other_->other_ == this) other_->other_ = nullptr;
}

Rindel::IMachine& PlayField::machine() const { return *machine_; }

const ObjectTypeRecord* PlayField::objectType(int type) const {
    if (type < 0 || type >= kObjectTypeCount) type = 0;
    return services_.objectTypes + type;
}

void PlayField::playSound(int index, int pan) const {
    if (index < 1 || index >= kSoundCount || services_.sounds == nullptr) return;
    services_.sounds->playSound(index, pan);
}

Fixed PlayField::referenceOf(Bullet* b) const { return machine_->referenceOf(b); }

Bullet* PlayField::objectOf(Fixed word) const {
    // Every host of this field is a Bullet (the pool and the player).
    return static_cast<Bullet*>(machine_->hostOf(word));
}

Fixed PlayField::sharedReg(int i) const {
    return (i >= 0 && i < kSharedRegs) ? sharedRegs_[static_cast<size_t>(i)] : Fixed{};
}

void PlayField::setSharedReg(int i, Fixed v) {
    if (i >= 0 && i < kSharedRegs) sharedRegs_[static_cast<size_t>(i)] = v;
}

// Live objects go back to the free list before the new image is loaded, and the player starts
// after that, onto empty lists and a freshly seeded script generator. A missing or damaged image
// is logged and leaves imageSize_ at 0; it does not stop the round from starting.
void PlayField::start(int mode, int character) {
    for (auto& p : pools_) {
        if (p != nullptr) p->clear();
    }
    for (BulletList& l : lists_) {
        for (Bullet* b = l.front(); b != nullptr; b = b->listNext) {
            b->markGone();
            b->hide();  // a batch the scene did not empty keeps no freed object
        }
        freeList_.spliceBack(l);
    }
    // The grids follow the lists: a collision pass before the next update finds nothing.
    for (CollisionGrid& g : grids_) {
        g.clear();
        g.build();
    }
    sharedRegs_.fill(Fixed{});

    const PlayRecord* r = services_.record;
    const int stage = r != nullptr ? r->stage : 0;
    if (mode != 0) {
        std::snprintf(imageName_, sizeof imageName_, "player%02d_%02d.rdl", character % 10, stage);
    } else {
        const int difficulty = r != nullptr ? r->difficulty : 0;
        const char letter = (difficulty >= 0 && difficulty < 4) ? "enhx"[difficulty] : '-';
        // The name uses character[0] whichever side this is: character 1, stage 3, difficulty 2
        // gives "st13h.rdl". A difficulty outside 0..3 gives '-' as the letter.
        std::snprintf(imageName_, sizeof imageName_, "st%d%d%c.rdl",
                      r != nullptr ? r->character[0] : 0, stage, letter);
    }
    imageSize_ = services_.files != nullptr
                     ? services_.files->readFile(imageName_, scriptImage_.get(), kImageCapacity)
                     : 0;
    if (imageSize_ == 0) {
        // Nothing is loaded: every start fails, which the stage flow already allows.
        machine_->load(nullptr, 0);
        if (services_.log != nullptr) {
            char line[96];
            std::snprintf(line, sizeof line, "%sの読み込みに失敗しました", imageName_);
            services_.log->writeLine(line);
        }
    } else if (!machine_->load(scriptImage_.get(), imageSize_)) {
        imageSize_ = 0;
        if (services_.log != nullptr) {
            char line[96];
            std::snprintf(line, sizeof line, "%sが壊れています", imageName_);
            services_.log->writeLine(line);
        }
    }
    // The fixed seed makes each round begin the same script sequence. effectRandom_ is not
    // reseeded here and runs on from the previous round.
    scriptRandom_.seed(1);
    player_->start(character, mode);
    if (circle_ != nullptr) circle_->start();
}

int PlayField::versusLifeIndex() const {
    const PlayRecord* r = services_.record;
    const int v = r != nullptr ? r->continues[7] : 0;
    return (v >= 0 && v < 4) ? v : 0;
}

int PlayField::circleCharacter() const {
    const PlayRecord* r = services_.record;
    const int c = r != nullptr ? r->character[side_] : 0;
    return (c >= 0 && c <= 6) ? c : 6;
}

// Meter and hit points are part of what makes the scripted player a homing target, see
// nearestTarget. A spell phase sets both; a plain phase, or a name the image lacks, clears both.
bool PlayField::startPhase(const char* name, bool spell) {
    const bool found = machine_->startByName(player_.get(), name);
    if (found && spell) {
        meter_ = 600;
        const PlayRecord* r = services_.record;
        // Side 0 takes its hit points from the level and side 1 from the difficulty: difficulty 2
        // on side 1 gives 5.
        const int level = r == nullptr ? 0 : side_ == 0 ? r->level : r->difficulty;
        player_->setHitPoints(level + 3);
        player_->attachEfc(0, kRowBurst, Fixed::fromInt(20), Fixed::fromInt(512), Fixed{});
        playSound(kSoundPhase, (2 * side_ - 1) * 100);
        if (circle_ != nullptr) circle_->set(circleCharacter(), 128, 30, 36000);
    } else {
        meter_ = 0;
        player_->setHitPoints(0);
    }
    return found;
}

// The object returned is in no list; the caller must push it onto one, or it is lost to the pool.
Bullet* PlayField::takeFree() {
    Bullet* b = freeList_.popFront();
    if (b == nullptr) throw GameError("%s", kPoolExhausted);
    return b;
}

Bullet* PlayField::spawnBullet(Fixed x, Fixed y, int type, Fixed angle, Fixed speed) {
    Bullet* b = takeFree();
    b->init(x, y, type, angle, speed);
    // The row is known once init has run, so the list is picked after it. A row with hitPoints 0
    // goes with the targets, -1 with the bullets.
    lists_[b->typeRecord()->hitPoints >= 0 ? kTargets : kBullets].pushBack(b);
    return b;
}

Bullet* PlayField::spawnShot(Fixed x, Fixed y, int type, Fixed angle, Fixed speed, bool homing) {
    Bullet* b = takeFree();
    b->init(x, y, type, angle, speed);
    if (homing) b->setHoming();
    lists_[kShots].pushBack(b);
    return b;
}

Bullet* PlayField::spawnScripted(Fixed x, Fixed y, int type, Fixed angle, Fixed speed,
                                 const char* name, const Fixed* args, int argCount) {
    Bullet* b = spawnBullet(x, y, type, angle, speed);
    machine_->startByName(b, name, args, argCount);  // an unknown name leaves a plain object
    return b;
}

void PlayField::spawnParticles(Fixed x, Fixed y, int count, Fixed speed, Color colour) {
    // Checked for the whole batch first, so a shortage throws before any particle is made, and
    // popFront below cannot return null.
    if (freeList_.size() < count) throw GameError("%s", kPoolExhausted);
    const Fixed half = speed / 2;
    for (int i = 0; i < count; ++i) {
        Bullet* b = freeList_.popFront();
        // Speed 3 gives 1.5 plus a draw below 3. Speed is drawn before angle, both from the effect
        // generator, so these draws leave the script sequence untouched.
        const Fixed s = half + effectRandom_.below(speed);
        const Fixed a = effectRandom_.below(Fixed::fromInt(360));
        b->init(x, y, kRowParticle, a, s);
        b->becomeParticle(colour);
        lists_[kTargets].pushBack(b);
    }
}

Efc* PlayField::spawnEfc(Fixed x, Fixed y, int kind, const ObjectTypeRecord* row, Fixed p0,
                         Fixed p1, Fixed p2, int extra) {
    IEfcPool* p = pool(kind);
    if (p == nullptr) return nullptr;
    return p->spawn(x, y, row, p0, p1, p2, extra);
}

Efc* PlayField::spawnEfcOfType(Fixed x, Fixed y, int kind, int type, Fixed p0, Fixed p1, Fixed p2,
                               int extra) {
    return spawnEfc(x, y, kind, objectType(type), p0, p1, p2, extra);
}

// Nothing is unlinked here: the objects stay in their lists until updateObjects finds their step
// finished and recycles them.
void PlayField::killAll() {
    for (Bullet* b = lists_[kTargets].front(); b != nullptr; b = b->listNext) {
        b->kill(280, 128, false, false);
    }
    for (int l : {kBullets, kShots}) {
        for (Bullet* b = lists_[static_cast<size_t>(l)].front(); b != nullptr; b = b->listNext) {
            b->kill(280, 32, false, false);
        }
    }
}

// Works on the other field's objects around this field's player. The reach is half of r, so the
// 256 passed by Player::hit means 128. Targets with a hit box are damaged by 100 in each of two
// passes, then the bullets in reach are killed, also in two passes.
void PlayField::blast(int r) {
    if (other_ == nullptr) return;
    PlayerCore* p = player_.get();
    BulletList& targets = other_->list(kTargets);
    for (int pass = 0; pass < 2; ++pass) {
        for (Bullet* b = targets.front(); b != nullptr; b = b->listNext) {
            if (b->typeRecord()->hitFactor != 0 && b->closerThan(p, r / 2)) b->damage(100);
        }
    }
    BulletList& bullets = other_->list(kBullets);
    for (int pass = 0; pass < 2; ++pass) {
        for (Bullet* b = bullets.front(); b != nullptr; b = b->listNext) {
            if (b->closerThan(p, r / 2)) b->kill(280, 32, true, false);
        }
    }
}

// With 5 left, a drain of 8 gives -3: the player takes one hit and the meter restarts at 800, the
// overshoot of 3 being dropped.
void PlayField::drainMeter(int n) {
    meter_ = fxm::sub(meter_, n);
    if (meter_ <= 0) {
        player_->hit(1);
        meter_ = 800;
    }
}

namespace {

// Whole-pixel squared distance, wrapping as 32-bit ints do.
int32_t squaredPixels(const Bullet* b, Fixed x, Fixed y) {
    const int32_t dx = (b->x() - x).toInt();
    const int32_t dy = (b->y() - y).toInt();
    return fxm::add(fxm::mulInt(dx, dx), fxm::mulInt(dy, dy));
}

}  // namespace

// Objects with no hit points or no hit box are passed over. The comparison is strict, so at equal
// distance the earlier object in the list wins, and the player loses to an object just as near.
// With no target the distance written is INT32_MAX.
Bullet* PlayField::nearestTarget(Fixed x, Fixed y, int* squaredDistance) {
    Bullet* best = nullptr;
    int32_t bestD = INT32_MAX;
    for (Bullet* b = lists_[kTargets].front(); b != nullptr; b = b->listNext) {
        const ObjectTypeRecord* row = b->typeRecord();
        if (row->hitPoints == 0 || row->hitFactor == 0) continue;
        const int32_t d = squaredPixels(b, x, y);
        if (d < bestD) {
            bestD = d;
            best = b;
        }
    }
    PlayerCore* p = player_.get();
    if (p->controlMode() == 0 && p->typeRecord() != objectType(0) && meter_ != 0 &&
        p->hitPoints() != 0 && !p->isInvincible()) {
        const int32_t d = squaredPixels(p, x, y);
        if (d < bestD) {
            bestD = d;
            best = p;
        }
    }
    if (squaredDistance != nullptr) *squaredDistance = bestD;
    return best;
}

void PlayField::scanThreats() {
    threats_.clear();
    if (other_ == nullptr) return;
    const PlayerCore* p = other_->player();
    for (int l : {kBullets, kTargets}) {
        for (Bullet* b = lists_[static_cast<size_t>(l)].front(); b != nullptr; b = b->listNext) {
            ThreatRecord t;
            t.object = b;
            const Fixed dx = b->x() - p->x();
            const Fixed dy = b->y() - p->y();
            const double ddx = dx.toDouble();
            const double ddy = dy.toDouble();
            t.distance = Fixed::fromDouble(std::sqrt(ddx * ddx + ddy * ddy));
            t.angle = normalizeAngle(angleOf(dy, dx));
            t.heading = mirrorAngle(mirrored(), b->angle());
            // cos(90 - d) is sin(d), with d = angle - heading. At distance 100, angle 120 and
            // heading 30 the path passes 100 pixels away; heading 300 points straight at the
            // player and gives 0. So does heading 120, straight away from it, so 0 alone does not
            // mean approaching.
            t.miss =
                t.distance *
                fixedCos(normalizeAngle(Fixed::fromInt(90) - normalizeAngle(t.angle - t.heading)));
            threats_.push_back(t);
        }
    }
}

// Even the last hit grants invincible frames, so the player counts as down once those have run
// out.
bool PlayField::isPlayerDown() const { return player_->isDown() && !player_->isInvincible(); }

// Objects step before the player and therefore see its position of the previous frame, while the
// circle follows the player and gets the new one. Shots the player fires now are listed after the
// grids were built, so they enter a grid in the next update.
void PlayField::update() {
    machine_->update();
    updateObjects();
    player_->update();
    if (circle_ != nullptr) circle_->update(player_->x(), player_->y());
    for (auto& p : pools_) {
        if (p != nullptr) p->update();
    }
}

void PlayField::updateObjects() {
    for (CollisionGrid& g : grids_) g.clear();
    for (int i = 0; i < kListCount; ++i) {
        BulletList& l = lists_[static_cast<size_t>(i)];
        CollisionGrid& g = grids_[static_cast<size_t>(i)];
        for (Bullet* b = l.front(); b != nullptr;) {
            // Read before the step, since remove and pushBack rewrite the links of a recycled
            // object.
            Bullet* next = b->listNext;
            if (b->update()) {
                b->release();
                l.remove(b);
                freeList_.pushBack(b);
            } else if (b->typeRecord()->hitFactor != 0) {
                const int cell = CollisionGrid::cellOf(b->x(), b->y());
                if (cell >= 0) g.file(b, cell);
            }
            b = next;
        }
        g.build();
    }
}

// The hash depends on the order of the values, so reordering or adding one makes it differ from
// hashes taken before. List sizes go in ahead of their contents to mark where one list ends.
void PlayField::hashState(StateHash& h) const {
    h.add(static_cast<int32_t>(side_));
    h.add(meter_);
    h.add(scriptRandom_.current());
    h.add(effectRandom_.current());
    for (Fixed r : sharedRegs_) h.add(r);
    h.add(static_cast<uint32_t>(imageSize_));
    for (const BulletList& l : lists_) {
        h.add(l.size());
        for (const Bullet* b = l.front(); b != nullptr; b = b->listNext) b->hashState(h);
    }
    h.add(freeList_.size());
    // The order of the free list decides which object the next spawn takes, so it is part of the
    // state.
    for (const Bullet* b = freeList_.front(); b != nullptr; b = b->listNext) {
        h.add(static_cast<int32_t>(b->poolIndex));
    }
    player_->hashState(h);
    player_->hashPlayer(h);
    if (circle_ != nullptr) circle_->hashState(h);
    for (const auto& p : pools_) {
        if (p != nullptr) p->hashState(h);
    }
    h.add(machineImpl_->runningCount());
    h.add(machineImpl_->freeControllerCount());
    machineImpl_->forEachRunning([&h](const Rindel::ScriptThread& t) {
        h.add(t.pc());
        h.add(t.sp());
        h.add(t.fp());
        h.add(t.waitCount());
        for (int i = 0; i < t.sp(); ++i) h.add(t.word(i));
    });
}
