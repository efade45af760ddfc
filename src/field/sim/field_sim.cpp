/*
 * Runs two linked play fields frame by frame and reduces their state to a hash or to JSON lines.
 * The constructor fills the play record from the setup, then builds the inputs, batches and panels
 * before the fields that point at them. After start(), step() hands each side one byte, advances
 * the story phase, collides both fields and then updates them in turn. Both fields share one
 * sprite batch, record, sound sink and log, so the order of calls within a frame is part of the
 * result.
 */
#include "field/sim/field_sim.h"

#include <cstdio>
#include <cstring>

#include "field/efc_pool.h"
#include "field/magic_circle.h"
#include "field/state_hash.h"
#include "gfx/sprite_batch.h"
#include "input/cpu_brain.h"

namespace fieldsim {

namespace {

// Both fields' sprites (the objects, the player and 5,400 effects each, four vertices a
// sprite) fit the game's batch of 65,500 vertices.
constexpr int kVertices = 65500;
// Effects alone take 2 * 5,400 * 4 = 43,200 vertices, which leaves 22,300, so kHostCount can grow
// to 2,787 before this fails.
static_assert(kVertices >= 2 * (PlayField::kHostCount + 5400) * 4);
constexpr int kIndices = kVertices / 4 * 6;
// The game scene's HUD batch.
constexpr int kHudVertices = 800;
constexpr int kLifeBonus[4] = {3, 2, 1, 0};

}  // namespace

// Hands the player input the byte the simulator was given for this frame.
class FedBrain final : public ICpuBrain {
public:
    void evaluate() override {}
    uint8_t inputBits() override { return bits; }
    void setActive(bool) override {}
    uint8_t bits = 0;
};

// Returns the number of bytes copied. A missing name and a file larger than the buffer both give 0
// and leave the buffer untouched, which a caller can't tell from an empty file.
size_t MemoryFiles::readFile(const char* name, uint8_t* buffer, size_t capacity) {
    const auto it = files_.find(std::string_view(name));
    if (it == files_.end() || it->second.size() > capacity) return 0;
    std::memcpy(buffer, it->second.data(), it->second.size());
    return it->second.size();
}

std::unique_ptr<IMagicCircle> SimParts::makeCircle(PlayField*) {
    return std::make_unique<MagicCircle>();
}

std::unique_ptr<IEfcPool> SimParts::makePool(PlayField* field, SpriteBatch* batch, int kind) {
    return makeEfcPool(field, batch, kind);
}

std::unique_ptr<PlayerCore> SimParts::makePlayer(PlayField* field, SpriteBatch* batch,
                                                 IFieldPanel*) {
    // The panel argument goes unused: the field's side picks the StatusPanel and the input.
    const auto s = static_cast<size_t>(field->side());
    return std::make_unique<Player>(field, batch, panels_[s], inputs_[s]);
}

FieldSim::FieldSim(const SimSetup& setup, MemoryFiles files)
    : setup_(setup), files_(std::move(files)) {
    record_.mode = static_cast<uint8_t>(setup.mode == 1 ? 1 : 0);
    record_.character[0] = static_cast<int8_t>(setup.character[0]);
    record_.character[1] = static_cast<int8_t>(setup.character[1]);
    record_.difficulty = static_cast<int8_t>(setup.difficulty);
    record_.level = static_cast<int8_t>(setup.difficulty);
    record_.stage = static_cast<int8_t>(setup.stage);
    for (int s = 0; s < 2; ++s) {
        int lives = setup.startLives;
        // With 3 starting lives at difficulty 1 the record gets 3 - 2 = 1. Versus, or a difficulty
        // outside 0 to 3, stores the number unchanged.
        if (setup.mode == 0 && setup.difficulty >= 0 && setup.difficulty < 4) {
            lives -= kLifeBonus[setup.difficulty];
        }
        // Story picks its entry by stage, wrapped at eight: stages 1 and 9 both use entry 0.
        // Versus uses the side. In story, side 1 writes nothing to the record.
        const int entry = setup.mode == 0 ? (setup.stage - 1) & 7 : s;
        if (setup.mode == 1 || s == 0) {
            record_.lives[entry] = static_cast<int8_t>(lives);
            for (int j = 0; j < 4; ++j) {
                record_.mates[entry][j] = static_cast<int8_t>(setup.startMates[s][j]);
            }
        }
    }
    for (int s = 0; s < 2; ++s) {
        inputs_[s] = std::make_unique<PlayerInput>(keys_);
        auto brain = std::make_unique<FedBrain>();
        // The pointer is taken before release() empties the unique_ptr. feedInputs() writes
        // through it, so this brain has to stay installed in the input.
        brains_[s] = brain.get();
        inputs_[s]->setCpu(brain.release());
        inputs_[s]->reset(PlayerInput::kComputer);
    }
    batch_ = std::make_unique<SpriteBatch>(kVertices, kIndices);
    hudBatch_ = std::make_unique<SpriteBatch>(kHudVertices, kHudVertices / 4 * 6);
    panels_[0] = std::make_unique<StatusPanel>(hudBatch_.get(), 4, 4, 0);
    panels_[1] = std::make_unique<StatusPanel>(hudBatch_.get(), 636, 4, 1);
    FieldServices services;
    services.objectTypes = setup.rows;
    services.files = &files_;
    services.sounds = &sounds_;
    services.log = &log_;
    services.record = &record_;
    StatusPanel* panels[2] = {panels_[0].get(), panels_[1].get()};
    PlayerInput* inputs[2] = {inputs_[0].get(), inputs_[1].get()};
    SimParts parts(panels, inputs);
    // Side 0 gets no other field, since side 1 doesn't exist yet; side 1 is then given side 0.
    fields_[0] = std::make_unique<PlayField>(0, batch_.get(), nullptr, panels[0], services, parts);
    fields_[1] =
        std::make_unique<PlayField>(1, batch_.get(), fields_[0].get(), panels[1], services, parts);
}

// Defined here, where SpriteBatch is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
FieldSim::~FieldSim() = default;

Player& FieldSim::player(int side) {
    // The cast holds because SimParts::makePlayer() creates nothing but Player.
    return *static_cast<Player*>(fields_[static_cast<size_t>(side)]->player());
}

void FieldSim::start() {
    frame_ = 0;
    // No phase has begun, so the first advance in stepPhase() lands on index 0.
    phase_ = -1;
    sounds_.beginFrame(0);
    for (auto& in : inputs_) in->reset(PlayerInput::kComputer);
    if (setup_.mode == 1) {
        for (int s = 0; s < 2; ++s) fields_[s]->start(2, setup_.character[s]);
        // The round's opener, at screen x 660 on both sides.
        for (int s = 0; s < 2; ++s) {
            fields_[s]->spawnScripted(Fixed::fromInt(660), Fixed::fromInt(240), 0, Fixed{}, Fixed{},
                                      "VS_Stage", nullptr, 0);
        }
    } else {
        fields_[0]->start(1, setup_.character[0]);
        fields_[1]->start(0, setup_.character[1]);
    }
}

void FieldSim::stepPhase() {
    if (setup_.mode == 1 || !fields_[1]->isPlayerDown()) return;
    // Once the last phase has started, the index stays there and nothing is started again.
    if (phase_ + 1 >= static_cast<int>(setup_.phases.size())) return;
    ++phase_;
    std::string name = setup_.phases[static_cast<size_t>(phase_)];
    const bool spell = !name.empty() && name.back() == '*';
    // The star is only a marker and is cut off before the call: "Name*" starts "Name" with spell
    // set.
    if (spell) name.pop_back();
    fields_[1]->startPhase(name.c_str(), spell);
}

void FieldSim::step(uint8_t input0, uint8_t input1) {
    // Counting comes first, so the first step is frame 1. Sounds played during start() belong to
    // frame 0 and are dropped by the next line.
    ++frame_;
    sounds_.beginFrame(frame_);
    feedInputs(input0, input1);
    stepPhase();
    // Both collisions run before either field updates, so neither side is tested against an
    // opponent that has already had its update this frame.
    fields_[0]->collide();
    fields_[1]->collide();
    const auto updateSide = [this](int s) {
        fields_[s]->update();
        const PlayerCore* p0 = fields_[0]->player();
        const PlayerCore* p1 = fields_[1]->player();
        // Side 0's panel sees side 1's player before that player's update, while side 1's panel
        // sees both players updated.
        panels_[s]->update(p0->x().toInt(), p0->y().toInt(), p1->x().toInt(), p1->y().toInt());
    };
    updateSide(0);
    updateSide(1);
}

void FieldSim::feedInputs(uint8_t input0, uint8_t input1) {
    brains_[0]->bits = input0;
    brains_[1]->bits = input1;
    inputs_[0]->update();
    inputs_[1]->update();
}

uint64_t FieldSim::hash() const {
    StateHash h;
    h.add(frame_);
    h.add(phase_);
    fields_[0]->hashState(h);
    fields_[1]->hashState(h);
    panels_[0]->hashState(h);
    panels_[1]->hashState(h);
    // The sound count goes in ahead of the events. Their own frame number is left out because it
    // equals frame_, which is already in the hash.
    h.add(static_cast<int32_t>(sounds_.events().size()));
    for (const SoundEvent& e : sounds_.events()) {
        h.add(e.sound);
        h.add(e.pan);
    }
    return h.value();
}

void FieldSim::dumpFrame(std::string& out) const {
    char line[192];
    auto object = [&](int side, const char* list, const Bullet* b) {
        std::snprintf(line, sizeof line,
                      "{\"frame\":%d,\"side\":%d,\"list\":%s,\"row\":%d,\"x\":%d,\"y\":%d,"
                      "\"angle\":%d,\"speed\":%d}\n",
                      frame_, side, list, b->typeIndex(), b->x().raw, b->y().raw, b->angle().raw,
                      b->speed().raw);
        out += line;
    };
    // Indexed by list number, so PlayField::kListCount must not exceed these three names.
    static const char* const kLists[3] = {"0", "1", "2"};
    for (int s = 0; s < 2; ++s) {
        const PlayField& f = *fields_[s];
        // The format prints the list value without quotes, so the player's brings its own while
        // the list numbers stay plain JSON numbers.
        object(s, "\"player\"", f.player());
        for (int l = 0; l < PlayField::kListCount; ++l) {
            for (const Bullet* b = f.list(l).front(); b != nullptr; b = b->listNext) {
                object(s, kLists[l], b);
            }
        }
    }
    for (const SoundEvent& e : sounds_.events()) {
        std::snprintf(line, sizeof line, "{\"frame\":%d,\"sound\":%d,\"pan\":%d}\n", e.frame,
                      e.sound, e.pan);
        out += line;
    }
}

}  // namespace fieldsim
