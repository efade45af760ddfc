/*
 * Compiles a small opponent script, runs it twice in fresh sims under the same inputs, and
 * requires the per-frame state hashes to agree for all 300 frames.
 */
#include "field_support.h"

namespace field_test {
namespace {

TEST(FieldSim, RunsAScriptedPhaseDeterministically) {
    const std::string opponent = R"(
bullet Dot<1> {
    func Action(a) { shoot(a, 3, this); }
}
bullet Phase00 {
    func Action() {
        var i;
        setType(8);
        moveTo(0, 320, 100);
        while (1) {
            for (i = 0; i < 12; i++) { new Dot(i * 30); }
            wait 5;
        }
    }
}
)";
    fieldsim::SimSetup setup;
    setup.phases = {"Phase00*"};
    auto run = [&] {
        auto sim = makeSim(setup, {{kOpponentImage, opponent}});
        std::vector<uint64_t> hashes;
        for (int f = 0; f < 300; ++f) {
            sim->step(f % 40 < 20 ? fieldsim::kShot | fieldsim::kLeft : fieldsim::kShot, 0);
            hashes.push_back(sim->hash());
        }
        // A ring of 12 Dots follows each 5-frame wait, so the field is busy; equal hashes of an
        // empty field would prove little.
        EXPECT_GT(sim->field(1).list(0).size(), 100);
        return hashes;
    };
    EXPECT_EQ(run(), run());
}

}  // namespace
}  // namespace field_test
