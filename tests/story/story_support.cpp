/*
 * Plays whole stages and single dialogues without a screen, so tests can check what came out.
 * Scripts and layouts come from one shared archive that is opened once per process. A stage run
 * hands its script images to a field simulation, then alternates dialogues with fights: the value
 * a dialogue leaves in NextMode picks what follows it, and the opponent going down moves the run
 * on. A computer brain steers side 0 throughout, and each frame's hits, bullets, score and state
 * hash go into the returned record.
 */
#include "story_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "field/bullet.h"
#include "field/cpu_brain.h"
#include "field/sim/field_sim.h"
#include "qiv/layout_parser.h"
#include "qiv/layout_player.h"
#include "script/script_image.h"

namespace story_test {

const std::vector<StageId>& builtStages() {
    static const std::vector<StageId> stages = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5},
                                                {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}};
    return stages;
}

// Stage 2 of protagonist 5 gives "st52", then the letter kDifficulty holds for the difficulty,
// then ".rdl". The difficulty is used as an index unchecked, so it must lie within that table.
std::string imageName(StageId s, int difficulty) {
    char name[32];
    std::snprintf(name, sizeof name, "st%d%d%c.rdl", s.protagonist, s.stage,
                  kDifficulty[difficulty]);
    return name;
}

std::string dialogueName(StageId s, int index) {
    char name[32];
    std::snprintf(name, sizeof name, "st%d%d_%02d", s.protagonist, s.stage, index);
    return name;
}

const Pack* Pack::get() {
    // The static runs its initialiser once, so a failed open is remembered too: every later call
    // returns null again without another try.
    static const std::unique_ptr<Pack> pack = [] {
        auto p = std::make_unique<Pack>();
        if (!p->archive_.open(std::string(VELKO_BUILD_DIR).append("/data/stg00.dat")))
            return std::unique_ptr<Pack>();
        std::vector<uint8_t> bytes, global;
        if (!p->archive_.readAll("bullet.dat", bytes) || !p->archive_.readAll("global.lay", global))
            return std::unique_ptr<Pack>();
        // Rows start out default-constructed and the copy is capped at the table size, so a short
        // bullet.dat leaves the remaining rows at their defaults and a long one cannot write past
        // the end.
        p->rows_.assign(kObjectTypeCount, ObjectTypeRecord{});
        std::memcpy(p->rows_.data(), bytes.data(),
                    std::min<size_t>(bytes.size(), kObjectTypeTableBytes));
        p->global_.assign(global.begin(), global.end());
        return p;
    }();
    return pack.get();
}

bool Pack::read(const std::string& name, std::vector<uint8_t>& out) const {
    return archive_.readAll(name.c_str(), out);
}

// The global declarations are parsed into the table first because the layout is then parsed
// against it. On failure the result is false and error tells why; out gets its name only on
// success.
bool Pack::layout(const std::string& name, qiv::EntryTable& table, qiv::Layout& out,
                  std::string& error) const {
    std::string font;
    if (!qiv::parseDeclarations(global_, table, font, error)) return false;
    std::vector<uint8_t> bytes;
    if (!read(std::string(name).append(".lay"), bytes)) {
        error = "missing";
        return false;
    }
    if (!qiv::parseLayout(std::string(bytes.begin(), bytes.end()), table, out, error)) return false;
    out.name = name;
    return true;
}

// An image that does not open yields an empty list, the same result as one without types.
std::vector<std::string> imageEntries(const std::vector<uint8_t>& image) {
    std::vector<std::string> names;
    Rindel::ScriptImage img;
    if (img.open(image.data(), image.size()) != Rindel::ImageError::None) return names;
    for (int i = 0; i < img.typeCount(); ++i) names.emplace_back(img.typeRecord(i).nameView());
    return names;
}

namespace {

class MusicLog final : public qiv::MusicPort {
public:
    void playMusic(const std::string& file) override { files.push_back(file); }
    void stopMusic() override {}
    std::vector<std::string> files;
};

// A dialogue in progress, played with advance pressed every other frame.
class Talk {
public:
    Talk(const Pack& pack, const std::string& name) {
        std::string error;
        qiv::Layout layout;
        if (!pack.layout(name, table, layout, error)) return;
        next = table.find("NextMode");
        table.get(next)->value = -100;  // a stale value, as the sound room leaves it
        player.start(std::move(layout));
    }
    // False once the dialogue has ended.
    bool update() {
        int32_t input[8] = {};
        input[0] = (frames++ % 2) == 0;
        return player.update(input, table, music);
    }
    // Without a NextMode entry, as after a failed load, this gives the same -100 that the
    // constructor plants, so both cases read as "no choice made".
    int nextMode() const { return next != 0 ? table.get(next)->value : -100; }
    // Picture entries count as left over when effectively visible, text entries when their text is
    // not empty. Names the layout does not declare are skipped.
    bool leftShown() const {
        for (const char* n : {"Chara1", "Chara2", "Main1", "Main2"}) {
            const int h = table.find(n);
            if (h != 0 && table.effectiveVisible(h)) return true;
        }
        for (const char* n : {"txtMain1", "txtMain2"}) {
            const int h = table.find(n);
            if (h != 0 && !table.get(h)->text.empty()) return true;
        }
        return false;
    }

    qiv::EntryTable table;
    qiv::LayoutPlayer player;
    MusicLog music;
    int next = 0;
    int frames = 0;
};

}  // namespace

// The frame on which the dialogue ends is counted: if the third update returns false, frames is 3.
// When maxFrames runs out first, ended stays as it was and the other results are still read from
// the unfinished dialogue.
DialogueRun playDialogue(const Pack& pack, const std::string& name, int maxFrames) {
    Talk talk(pack, name);
    DialogueRun run;
    while (run.frames < maxFrames) {
        ++run.frames;
        if (!talk.update()) {
            run.ended = true;
            break;
        }
    }
    run.nextMode = talk.nextMode();
    run.music = talk.music.files;
    run.leftShown = talk.leftShown();
    return run;
}

StageRun runStage(const Pack& pack, StageId s, int difficulty, bool unhittable, int maxFrames,
                  const StageWatch& watch, int brainDelay) {
    StageRun run;
    fieldsim::SimSetup setup;
    setup.mode = 0;
    setup.character[0] = s.protagonist;
    // Stages 1 to 4 use the stage number as the opponent's character; in stage 5 the two
    // protagonists meet, so 0 faces 5 and 5 faces 0.
    setup.character[1] = s.stage <= 4 ? s.stage : (s.protagonist == 0 ? 5 : 0);
    setup.stage = s.stage;
    setup.difficulty = difficulty;
    setup.startLives = 7;
    setup.rows = pack.rows();
    fieldsim::MemoryFiles files;
    std::vector<uint8_t> bytes;
    if (pack.read(imageName(s, difficulty), bytes)) files.set(imageName(s, difficulty), bytes);
    char own[32];
    std::snprintf(own, sizeof own, "player%02d_%02d.rdl", s.protagonist, s.stage);
    if (pack.read(own, bytes)) files.set(own, bytes);
    fieldsim::FieldSim sim(setup, std::move(files));
    sim.start();
    PlayField& opponent = sim.field(1);
    Player& hero = sim.player(0);
    const int lives = hero.lives();
    int heldLives = lives;

    // The game scene's phase counter: odd (and -1) between a fight and a dialogue.
    int counter = -1, sub = -1, nextMode = 0;
    std::unique_ptr<Talk> talk;
    // From counter -1 the first call opens dialogue 0 and makes counter 0. When that ends, counter
    // becomes 1: NextMode 0 starts Phase00, while 1 sets sub to 0, so later calls start
    // Phase00_00, Phase00_01 and so on. The first name that fails to start puts sub back to -1,
    // and the call after that opens dialogue 1 with counter 2.
    const auto stepPhase = [&] {
        if (counter < 0 || counter % 2 != 0) {
            if (sub == -1) {
                ++counter;
                run.dialogues.push_back(dialogueName(s, counter / 2));
                talk = std::make_unique<Talk>(pack, run.dialogues.back());
                return;
            }
            char name[32];
            std::snprintf(name, sizeof name, "Phase%02d_%02d", counter / 2, sub);
            if (opponent.startPhase(name, true)) {
                run.started.push_back(name);
                ++sub;
            } else {
                sub = -1;
            }
            return;
        }
        ++counter;
        if (nextMode == 0) {
            char name[32];
            std::snprintf(name, sizeof name, "Phase%02d", counter / 2);
            sub = -1;
            if (opponent.startPhase(name, false)) run.started.push_back(name);
        } else if (nextMode == 1) {
            sub = 0;
        } else if (nextMode == 2) {
            run.cleared = true;
        } else {
            // Any other value ends the run, including the -100 of a dialogue that never set
            // NextMode.
            run.stalled = true;
        }
    };

    std::vector<const Bullet*> before, now;
    before.reserve(2400);
    now.reserve(2400);
    CpuBrain brain(&sim.field(0));
    // A ring of brainDelay + 1 inputs. With a delay of 2, frame 5 writes slot 2 and reads slot 0,
    // filled on frame 3; the zeros stand in until the ring has filled. With no delay the one slot
    // is written and read in the same frame.
    std::vector<uint8_t> held(static_cast<size_t>(std::max(brainDelay, 0)) + 1, 0);
    stepPhase();
    while (!run.cleared && !run.stalled && run.frames < maxFrames) {
        bool fighting = true;
        if (talk) {
            fighting = false;
            if (!talk->update()) {
                // NextMode has to be fetched before the talk is destroyed, since stepPhase
                // branches on it.
                nextMode = talk->nextMode();
                talk.reset();
                stepPhase();
            }
        } else if (opponent.isPlayerDown()) {
            stepPhase();
        }
        // The brain steers side 0; in a dialogue the game holds its fire, here it rests.
        brain.evaluate();
        held[static_cast<size_t>(run.frames) % held.size()] = brain.inputBits();
        const uint8_t bits = held[static_cast<size_t>(run.frames + 1) % held.size()];
        sim.step(fighting ? bits : uint8_t{0}, 0);
        ++run.frames;
        run.hashes.push_back(sim.hash());
        // The loss is counted before the lives are topped up, and heldLives is taken after both
        // the top-up and the continue. In another order a hit would be missed, or a restored life
        // would upset the next comparison.
        if (hero.lives() < heldLives) ++run.hitsTaken;
        if (unhittable && hero.lives() < lives) hero.setLife(lives);
        if (hero.lives() == 0) {
            // The game offers a continue here: seven lives and two companions.
            ++run.continues;
            hero.giveStartMates();
        }
        heldLives = hero.lives();
        now.clear();
        for (const Bullet* b = opponent.list(0).front(); b != nullptr; b = b->listNext)
            now.push_back(b);
        // Sorted by address so the search below can tell which bullets were absent a frame ago.
        std::sort(now.begin(), now.end());
        if (fighting) {
            ++run.fightFrames;
            run.bulletFrames += static_cast<long>(now.size());
            run.peakBullets = std::max(run.peakBullets, static_cast<int>(now.size()));
            // sub is below 0 during a plain phase, so only the score reached in the numbered rows
            // counts.
            if (sub >= 0) run.bossScore = std::max(run.bossScore, sim.player(1).score());
            for (const Bullet* b : now)
                if (!std::binary_search(before.begin(), before.end(), b)) ++run.opponentShots;
        }
        // Swapped in dialogue frames as well, so bullets already on screen when a fight begins are
        // not counted as new shots.
        before.swap(now);
        // A watch that returns false stops the run after the frame is fully recorded, with neither
        // cleared nor stalled set by it.
        if (watch && !watch(sim, run)) break;
    }
    return run;
}

}  // namespace story_test
