// Random well-formed programs: they compile, load, and run without a single machine fault, and
// the same source gives the same image and the same run every time.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compile_helper.h"
#include "recording_host.h"
#include "script/machine.h"
#include "support/stack_check.h"

namespace compiler_test {
namespace {

// Builds the text of one random program from a seed. Each method returns a piece of source and
// draws its choices from rng_, while locals_, members_ and the arguments callable, inLoop and main
// carry what may be named or used at that point. One generator serves one program() call:
// members_, globalCount_ and counter_ are not set back.
class ProgramGenerator {
public:
    explicit ProgramGenerator(uint32_t seed) : rng_(seed) {}

    std::string program() {
        std::string s = "const K = " + number() + ";\n";
        const int globals = pick(1, 3);
        for (int g = 0; g < globals; ++g) {
            locals_.assign({"p"});
            // Function g gets callable = g, so it calls only lower-numbered functions: g2 may call
            // g0 and g1, g0 none. That rules out recursion.
            s += "func g" + std::to_string(g) + "(p) {\n" + statements(2, g, false) +
                 "return p;\n}\n";
            ++globalCount_;
        }
        s += "bullet Leaf<2> { var m = 1; var arr[3] = 2; func Action(a) {\n";
        locals_.assign({"a"});
        members_ = true;
        s += statements(2, globalCount_, false) + "} }\n";
        s += "bullet Main { var m; var arr[3]; func Action() {\n";
        // Main's Action has no parameter, so this is the one body where locals_ can be empty and
        // target() can return "".
        locals_.clear();
        s += statements(3, globalCount_, true) + "} }\n";
        return s;
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    std::string number() {
        return std::to_string(pick(0, 40)) + (pick(0, 1) ? "." + std::to_string(pick(0, 999)) : "");
    }

    // At depth 0 only the leaves, cases 0 to 4, can be drawn; cases 5 to 7 recurse with depth - 1,
    // so nesting ends.
    std::string operand(int depth) {
        switch (pick(0, depth > 0 ? 7 : 4)) {
            case 0:
                return number();
            case 1:
                return locals_.empty() ? "K"
                                       : locals_[static_cast<size_t>(
                                             pick(0, static_cast<int>(locals_.size()) - 1))];
            case 2:
                return members_ ? "m" : "K";
            case 3:
                return members_ ? "arr[" + std::to_string(pick(0, 2)) + "]" : "getX()";
            case 4:
                return "rand(10)";
            case 5:
                return "(" + expr(depth - 1) + ")";
            case 6:
                // The space keeps nested minuses apart: "- - m" is two negations, where "--m"
                // would read as a decrement.
                return "- " + operand(depth - 1);
            default:
                return "!" + operand(depth - 1);
        }
    }

    std::string expr(int depth) {
        static const char* kOps[] = {"+", "-", "*", "==", "<", ">=", "&&", "||", "!="};
        std::string e = operand(depth);
        if (pick(0, 2) == 0) return e;
        // Division is written only here, with a literal divisor from 1 to 9, so no generated
        // program divides by zero.
        if (pick(0, 5) == 0) return e + " / " + std::to_string(pick(1, 9));
        return e + " " + kOps[pick(0, 8)] + " " + operand(depth);
    }

    // Picks a place to assign to, or "" when no local is visible and no member was drawn. Loop
    // counters and consts are never offered, because they are not put in locals_.
    std::string target() {
        if (members_ && pick(0, 2) == 0)
            return pick(0, 1) ? "m" : "arr[" + std::to_string(pick(0, 2)) + "]";
        return locals_.empty()
                   ? ""
                   : locals_[static_cast<size_t>(pick(0, static_cast<int>(locals_.size()) - 1))];
    }

    // callable is how many global functions the statement may call, and main marks Main's own
    // body. At depth 0 only the flat cases 0 to 8 remain.
    std::string statement(int depth, int callable, bool inLoop, bool main) {
        const std::string t = target();
        switch (pick(0, depth > 0 ? 13 : 8)) {
            case 0: {
                const std::string name = "v" + std::to_string(counter_++);
                const std::string s = "var " + name + " = " + expr(2) + ";\n";
                // Added after the initializer is built, so a variable never appears in its own
                // initial value.
                locals_.push_back(name);
                return s;
            }
            case 1:
                return t.empty() ? "playSound(1);\n" : t + " = " + expr(2) + ";\n";
            case 2:
                return t.empty() ? "wait 1;\n" : t + " += " + expr(1) + ";\n";
            case 3:
                return t.empty() ? "zero();\n" : (pick(0, 1) ? "++" + t : t + "--") + ";\n";
            case 4:
                return "playSound(" + expr(2) + ");\n";
            case 5:
                return main ? "wait " + std::to_string(pick(0, 2)) + ";\n" : "zero();\n";
            case 6:
                // With callable 0 the pick below would be asked for the empty range 0 to -1.
                if (callable == 0) return "setAlpha(" + expr(1) + ");\n";
                return "playSound(g" + std::to_string(pick(0, callable - 1)) + "(" + expr(1) +
                       "));\n";
            case 7:
                // Tasks and Leaf bullets start only from Main. The bodies they run are generated
                // with main false, so they cannot start more.
                if (!main || callable == 0) return "getX();\n";
                return pick(0, 1) ? "task g" + std::to_string(pick(0, callable - 1)) + "(" +
                                        expr(1) + ");\n"
                                  : "new Leaf(" + expr(1) + ");\n";
            case 8:
                return inLoop ? (pick(0, 1) ? "break;\n" : "continue;\n") : "zero();\n";
            case 9:
                return "if (" + expr(2) + ") " + scoped(depth, callable, inLoop, main) +
                       (pick(0, 1) ? "else " + scoped(depth, callable, inLoop, main) : "");
            case 10: {
                const std::string i = "i" + std::to_string(counter_++);
                // The counter stays out of locals_, so the body cannot assign to it and the loop
                // makes at most 40 passes.
                return "for (var " + i + " = 0; " + i + " < " + std::to_string(pick(0, 40)) + "; " +
                       i + "++) " + scoped(depth, callable, true, main);
            }
            case 11: {
                // the counter steps first, so continue cannot loop forever
                const std::string w = "w" + std::to_string(counter_++);
                const std::string head = "var " + w + " = " + std::to_string(pick(0, 40)) +
                                         ";\nwhile (" + w + " > 0) {\n" + w + "--;\n";
                // The outer braces make the declaration and its loop one statement, as an unbraced
                // if or for body needs.
                return "{\n" + head + statements(depth - 1, callable, true, main) + "}\n}\n";
            }
            case 12:
                return pick(0, 1)
                           ? "var d" + std::to_string(counter_++) + ";\n"
                           : "const C" + std::to_string(counter_++) + " = " + number() + ";\n";
            default:
                return "{\n" + statements(depth - 1, callable, inLoop, main) + "}\n";
        }
    }

    // A sub-statement; its declarations are not visible after it.
    std::string scoped(int depth, int callable, bool inLoop, bool main) {
        const auto saved = locals_;
        // One time in four the body is a single unbraced statement, perhaps a var, so locals_ must
        // be restored here too and not only in statements().
        std::string s = pick(0, 3) == 0
                            ? statement(depth - 1, callable, inLoop, main)
                            : "{\n" + statements(depth - 1, callable, inLoop, main) + "}\n";
        locals_ = saved;
        return s;
    }

    std::string statements(int depth, int callable, bool main) {
        return statements(depth, callable, false, main);
    }
    std::string statements(int depth, int callable, bool inLoop, bool main) {
        const auto saved = locals_;
        std::string s;
        for (int n = pick(1, 4); n > 0; --n) s += statement(depth, callable, inLoop, main);
        locals_ = saved;
        return s;
    }

    std::mt19937 rng_;
    std::vector<std::string> locals_;
    bool members_ = false;
    int globalCount_ = 0;
    // Numbers the v, i, w, d and C names; it never steps back, so no two of them clash in a
    // program.
    int counter_ = 0;
};

// Runs Main for 20 updates on a new machine and host and returns the log of native calls. The
// checks are EXPECT because ASSERT macros need a function returning void.
std::vector<std::string> runProgram(const std::vector<uint8_t>& image, uint64_t* faults) {
    std::vector<std::string> log;
    Rindel::Machine machine(256, 256);
    RecordingHost host("root", 0, &log);
    EXPECT_TRUE(machine.load(image.data(), image.size()));
    EXPECT_TRUE(machine.startByName(&host, "Main"));
    for (int frame = 0; frame < 20; ++frame) machine.update();
    *faults = machine.faultCount();
    return log;
}

TEST(GeneratedPrograms, CompileAndRunWithoutFaults) {
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        ProgramGenerator gen(seed);
        const std::string source = gen.program();
        SCOPED_TRACE(source);
        const Result first = compileSource(source);
        ASSERT_GT(first.size, 0) << first.message;
        const Result second = compileSource(source);
        ASSERT_EQ(first.image, second.image);
        EXPECT_EQ(checkStackDepths(first.image), "");
        uint64_t faults = 0;
        const auto log = runProgram(first.image, &faults);
        EXPECT_EQ(faults, 0u);
        uint64_t again = 0;
        EXPECT_EQ(runProgram(first.image, &again), log);
    }
}

}  // namespace
}  // namespace compiler_test
