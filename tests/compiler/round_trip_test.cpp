// Compiled programs run on the real machine with a recording host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compile_helper.h"
#include "core/fixed.h"
#include "recording_host.h"
#include "script/i_controller.h"
#include "script/i_script_host.h"
#include "script/machine.h"
#include "script/natives.h"

namespace compiler_test {
namespace {

using Rindel::Native;

// Compiles a script, loads its image into a machine and runs it against a recording host, so that
// a test can compare what the script asked for with what it should have. The host keeps a pointer
// to log and the machine is handed a pointer into image, which is why both are members and live as
// long as the run.
struct ScriptRun {
    std::vector<uint8_t> image;
    Rindel::Machine machine{64, 64};
    std::vector<std::string> log;
    RecordingHost host;

    explicit ScriptRun(const std::string& source, int side = 0) : host("root", side, &log) {
        const Result r = compileSource(source);
        // EXPECT is used because gtest's fatal assertions cannot stand in a constructor. After a
        // failed compile the test goes on as far as its own ASSERT_TRUE on start().
        EXPECT_GT(r.size, 0) << r.message;
        image = r.image;
        EXPECT_TRUE(machine.load(image.data(), image.size()));
    }
    bool start(const char* entry, std::vector<Fixed> args = {}) {
        return machine.startByName(&host, entry, args.data(), static_cast<int>(args.size()));
    }
    // Log lines of playSound, the scripts' trace point, as raw argument words.
    std::vector<int32_t> sounds() const {
        std::vector<int32_t> out;
        for (const std::string& l : log) {
            const auto at = l.find("playSound(");
            // The 10 is the length of "playSound(", and stoi stops at the closing bracket, so
            // "root playSound(5120)" gives 5120. The object's name is ignored, so sounds of
            // children would be mixed in with those of the root.
            if (at != std::string::npos) out.push_back(std::stoi(l.substr(at + 10)));
        }
        return out;
    }
};

// Most expected values come from the fxm helpers, so the test holds compiled arithmetic to the
// same rounding as the core's. Several operations appear once with literals and once with
// variables, and both forms have to give the same word.
TEST(RoundTrip, ArithmeticRoundsLikeFixed) {
    ScriptRun run(
        "bullet Main { func Action(a, b) {\n"
        "  playSound(a * b); playSound(-3 * 0.001);\n"
        "  playSound(a / b); playSound(-3 / 0.001);\n"
        "  playSound(7 / 3); var s = 7; var t = 3; playSound(s / t);\n"
        "  playSound(-5.5 % 2); playSound(s % t); playSound(!s); playSound(s < t || 1);\n"
        "  playSound(1.5 + 2.25 - 0.125); playSound(s / 0);\n"
        "} }\n");
    // The raw word 1 is 1/1024, the same word the literal 0.001 becomes: 1.024 cut down to 1. So a
    // * b and -3 * 0.001 have equal operands.
    ASSERT_TRUE(run.start("Main", {Fixed::fromInt(-3), Fixed::fromRaw(1)}));
    run.machine.update();
    const int32_t a = -3072, b = 1;
    // One entry for each playSound, in script order. The last four are written out: !7 is 0, a
    // true || is 1.0 or 1024, 3.625 * 1024 is 3712, and division by zero yields 0.
    const std::vector<int32_t> expected = {fxm::mul(a, b),
                                           fxm::mul(-3072, 1),
                                           fxm::div(a, b),
                                           fxm::div(-3072, 1),
                                           fxm::div(7168, 3072),
                                           fxm::div(7168, 3072),
                                           fxm::mod(-5632, 2048),
                                           fxm::mod(7168, 3072),
                                           0,
                                           1024,
                                           3712,
                                           0};
    EXPECT_EQ(run.sounds(), expected);
    EXPECT_EQ(run.sounds()[0], -3);  // the product is floored
}

// Both continue and break leave the for body while sq is still declared, so each jump has to drop
// that word first. The continue at i == 2 must also still reach i++, or the loop would never get
// to 3.
TEST(RoundTrip, LoopsBreakAndContinue) {
    ScriptRun run(
        "bullet Main { func Action() {\n"
        "  var sum = 0;\n"
        "  for (var i = 0; i < 10; i++) { var sq = i * i; if (i == 2) continue; if (i > 4) break; "
        "sum += sq; }\n"
        "  playSound(sum);\n"
        "  var n = 0; while (1) { var k[3]; n++; if (n >= 100) break; }\n"
        "  playSound(n);\n"
        "} }\n");
    ASSERT_TRUE(run.start("Main"));
    run.machine.update();
    // 0 + 1 + 9 + 16; the loop of 100 rounds would overflow the stack if break kept k's words
    EXPECT_EQ(run.sounds(), (std::vector<int32_t>{26 * 1024, 100 * 1024}));
    EXPECT_EQ(run.machine.faultCount(), 0u);
}

// With n at 0 the declaration of x is skipped, yet y must sit in the same slot as if it had run.
// The while body declares z three times, and y still has to read 5 afterwards.
TEST(RoundTrip, ADeclarationAsABodyLeavesNoWordsBehind) {
    ScriptRun run(
        "bullet Main { func Action() {\n"
        "  var n = 0; if (n) var x = 9; var y = 5; playSound(y);\n"
        "  while (n < 3) var z = n++; playSound(n); playSound(y);\n"
        "} }\n");
    ASSERT_TRUE(run.start("Main"));
    run.machine.update();
    EXPECT_EQ(run.sounds(), (std::vector<int32_t>{5 * 1024, 3 * 1024, 5 * 1024}));
    EXPECT_EQ(run.machine.faultCount(), 0u);
}

TEST(RoundTrip, TasksRunLaterInTheSamePassAndWait) {
    ScriptRun run(
        "func tick(n) { var i; for (i = 0; i < n; i++) { playSound(100 + i); wait 1; } }\n"
        "bullet Main { func Action() { task tick(3); playSound(1); wait 1; playSound(2); } }\n");
    ASSERT_TRUE(run.start("Main"));
    run.machine.update();
    // Main runs on past the task statement to its own wait before tick gets its turn, so 1 sounds
    // ahead of 100. In the second pass Main again goes first, giving 2 before 101, and the third
    // pass has only 102.
    EXPECT_EQ(run.sounds(), (std::vector<int32_t>{1024, 100 * 1024}));
    run.machine.update();
    run.machine.update();
    EXPECT_EQ(run.sounds(), (std::vector<int32_t>{1024, 100 * 1024, 2048, 101 * 1024, 102 * 1024}));
}

// Covers the row given by the type (ROW, 4) against one given at the new expression (1 + 1, 2),
// and an initialiser that fills a whole array: hits[1] is 7, so Action(2) sounds 9 and Action(0)
// sounds 7.
TEST(RoundTrip, NewObjectsRunTheirActionAndMemberFunctions) {
    ScriptRun run(
        "const ROW = 4;\n"
        "bullet Shot<ROW> { var hits[2] = 7; func Action(a) { playSound(a + hits[1]); }\n"
        "  func poke(v) { hits[0] = v; playSound(hits[0]); } }\n"
        "bullet Main { func Action() {\n"
        "  var <Shot> s = new Shot(2);\n"
        "  shoot(90, 3, s);\n"
        "  s.poke(5);\n"
        "  s.setAlpha(9);\n"
        "  new Shot<(1 + 1)>(0);\n"
        "} }\n");
    ASSERT_TRUE(run.start("Main"));
    run.machine.update();
    ASSERT_EQ(run.host.children.size(), 2u);
    EXPECT_EQ(run.host.children[0]->option, 4);
    EXPECT_EQ(run.host.children[1]->option, 2);
    // The script's s holds the machine's reference to the child, whose value the test cannot know
    // beforehand. It is looked up here to complete the expected shoot line.
    const int32_t ref = run.machine.referenceOf(run.host.children[0].get()).raw;
    // the children's Actions run later in the same pass, in the order they were started
    const std::vector<std::string> expected = {
        "root shoot(92160,3072," + std::to_string(ref) + ")",
        "root.0 playSound(5120)",
        "root.0 setAlpha(9216)",
        "root.0 playSound(9216)",
        "root.1 playSound(7168)",
    };
    EXPECT_EQ(run.log, expected);
}

// The script must see the same coordinates on both sides. For side 1 the host stores 640 - 100 =
// 540, and getX turns it back into 100, so the sounds do not depend on side.
TEST(RoundTrip, NativesGetTheirArgumentsAndMirroringStaysWithTheHost) {
    const char* source =
        "bullet Main { func Action() {\n"
        "  var r = moveTo(0, 100, 50);\n"
        "  playSound(r); playSound(getX());\n"
        "  playSound(moveTo(30.4, getX() + 10, 0));\n"
        "  attachEffect(1, 2, 3, 4, 5);\n"
        "} }\n";
    for (int side : {0, 1}) {
        SCOPED_TRACE(side);
        ScriptRun run(source, side);
        ASSERT_TRUE(run.start("Main"));
        run.machine.update();
        EXPECT_EQ(run.log.front(), "root moveTo(0,102400,51200)");
        EXPECT_EQ(run.host.x, side == 1 ? 540 * 1024 : 100 * 1024);  // screen x
        EXPECT_EQ(run.sounds(), (std::vector<int32_t>{0, 100 * 1024, 30 * 1024}));
        // Index 3 because getX is answered without being logged: moveTo and two sounds come before
        // it. 30.4 is cut to 31129, and since its whole part is not 0 the host leaves x where it
        // was.
        EXPECT_EQ(run.log[3], "root moveTo(31129,112640,0)");
        EXPECT_EQ(run.log.back(), "root attachEffect(1024,2048,3072,4096,5120)");
    }
}

TEST(RoundTrip, GlobalFunctionsReturnValuesToTheirCallers) {
    ScriptRun run(
        "const MAXSPEED = 12;\n"
        "func clamp(s) { var r = s; if (r > MAXSPEED) r = MAXSPEED; return r; }\n"
        "func twice(x) { return clamp(x) * 2; }\n"
        "bullet Main { func Action() { playSound(twice(20)); playSound(twice(1.5)); } }\n");
    ASSERT_TRUE(run.start("Main"));
    run.machine.update();
    EXPECT_EQ(run.sounds(), (std::vector<int32_t>{24 * 1024, 3 * 1024}));
}

}  // namespace
}  // namespace compiler_test
