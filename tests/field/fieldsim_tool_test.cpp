// The fieldsim tool: per-frame hashes that repeat, the JSON dump, and its refusals.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the built fieldsim executable through the shell and judges it by its exit code and the text
// it prints. SetUp gives the running test its own directory with a small script and an input
// record, run() starts the tool inside it with output sent to files there, and read() fetches
// those files for comparison. Determinism is checked by running twice and comparing whole outputs,
// so runs to be compared need different output names.
class FieldsimTool : public ::testing::Test {
protected:
    void SetUp() override {
        tool_ = fs::path(VELKO_BUILD_DIR) / "tools" / "fieldsim" / "fieldsim";
        ASSERT_TRUE(fs::exists(tool_)) << tool_;
        // Named after the running test so that tests run in parallel do not share files; it is
        // emptied first because an aborted run may have left some behind.
        dir_ = fs::path(VELKO_BUILD_DIR) / "tests" /
               ("fieldsim_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        write("op.rds",
              "bullet Dot<1> { func Action(a) { shoot(a, 2, this); } }\n"
              "bullet Phase00 { func Action() { var i; while (1) {\n"
              "  for (i = 0; i < 8; i++) { new Dot(i * 45 + rand(10)); } wait 10; } } }\n");
        std::string input;
        // Two bytes a frame, side 0 then side 1. 17 is SHOT (16) plus direction bit 1 and 18 is
        // SHOT plus bit 2, swapping every 10 frames. The braces append the zero byte too, which a
        // C string would drop.
        for (int f = 0; f < 100; ++f) input += {static_cast<char>(f % 20 < 10 ? 17 : 18), 0};
        write("input.bin", input);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the data is on disk before
        // the tool starts.
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    int run(const std::string& args, const std::string& out = "out.txt") {
        // After the cd, file names in args and both redirections resolve inside dir_; the quotes
        // allow spaces in the paths. Each run overwrites err.txt.
        const std::string cmd = "cd '" + dir_.string() + "' && '" + tool_.string() + "' " + args +
                                " > " + out + " 2> err.txt";
        const int status = std::system(cmd.c_str());
        // std::system returns a wait status, not the exit code, so it has to be unpacked; -1
        // matches no code the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path tool_, dir_;
};

TEST_F(FieldsimTool, PrintsOneHashPerFrameThatRepeats) {
    const std::string args = "--side1 op.rds --phase Phase00 --input input.bin --frames 100";
    ASSERT_EQ(run(args, "a.txt"), 0) << read("err.txt");
    ASSERT_EQ(run(args, "b.txt"), 0);
    const std::string a = read("a.txt");
    EXPECT_EQ(a, read("b.txt"));
    std::istringstream lines(a);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        ++n;
        EXPECT_EQ(line.rfind(std::to_string(n) + " ", 0), 0u) << line;
        // Frame number, a space and 16 hash characters: 20 in all for frame 100.
        EXPECT_EQ(line.size(), std::to_string(n).size() + 1 + 16);
    }
    // Needed because the loop checks nothing when the output is empty.
    EXPECT_EQ(n, 100);
    // Another input record is another game.
    ASSERT_EQ(run("--side1 op.rds --phase Phase00 --frames 100", "c.txt"), 0);
    EXPECT_NE(a, read("c.txt"));
}

TEST_F(FieldsimTool, DumpsObjectsAndSoundsAsJsonLines) {
    ASSERT_EQ(run("--side1 op.rds --phase Phase00 --input input.bin --frames 3 --dump"), 0)
        << read("err.txt");
    const std::string out = read("out.txt");
    // Matched as raw text, so key order and spacing count as well.
    EXPECT_NE(out.find("{\"frame\":1,\"hash\":\""), std::string::npos);
    // Without --rows every row is empty: objects of row 1 are filed as targets.
    EXPECT_NE(out.find("{\"frame\":3,\"side\":1,\"list\":1,\"row\":1,"), std::string::npos);
    EXPECT_NE(out.find("{\"frame\":1,\"side\":0,\"list\":\"player\",\"row\":210,"),
              std::string::npos);
    EXPECT_NE(out.find("{\"frame\":1,\"sound\":31,\"pan\":-80}"), std::string::npos);
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.front(), '{');
        EXPECT_EQ(line.back(), '}');
    }
}

TEST_F(FieldsimTool, BrainsPlayAVersusWhoseRecordReplaysToTheSameHashes) {
    write("vs.rds",
          "bullet Dot<1> { func Action(a) { shoot(a, 2, this); } }\n"
          "bullet VS_Stage { func Action() { var i; moveTo(0, 480, 60); while (1) {\n"
          "  for (i = 0; i < 3; i++) { new Dot(angleToTarget() + i * 10 - 10); } wait 20; } } }\n");
    const std::string sides = "--mode versus --side0 vs.rds --side1 vs.rds --frames 400";
    ASSERT_EQ(run(sides + " --brains --record rec.bin", "a.txt"), 0) << read("err.txt");
    const std::string rec = read("rec.bin");
    // 400 frames of two bytes; asserted because the indexing below relies on it.
    ASSERT_EQ(rec.size(), 800u);
    // Both brains pressed: SHOT on frame 1 and a direction on every frame of either side.
    EXPECT_EQ(rec[0] & 16, 16);
    EXPECT_EQ(rec[1] & 16, 16);
    for (char c : rec) EXPECT_NE(c & 0x0F, 0);
    EXPECT_NE(rec.find(static_cast<char>(2 + 16)), std::string::npos);  // it dodged down
    ASSERT_EQ(run(sides + " --input rec.bin", "b.txt"), 0);
    EXPECT_EQ(read("a.txt"), read("b.txt"));
    // Without the brains the players stand still: another game.
    ASSERT_EQ(run(sides, "c.txt"), 0);
    EXPECT_NE(read("a.txt"), read("c.txt"));
}

TEST_F(FieldsimTool, RefusesWhatItCannotDo) {
    // Exit code 2 stands for a refused command line, 1 for a script that does not compile.
    EXPECT_EQ(run("--brains --input input.bin"), 2);
    EXPECT_NE(read("err.txt").find("choose one"), std::string::npos);
    EXPECT_EQ(run("--mode arcade"), 2);
    EXPECT_EQ(run("--frames"), 2);
    write("bad.rds", "bullet X { func Action() { nope(); } }");
    EXPECT_EQ(run("--side1 bad.rds"), 1);
    EXPECT_EQ(run("--help"), 0);
    EXPECT_NE(read("out.txt").find("--dump"), std::string::npos);
}

}  // namespace
