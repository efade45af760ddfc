// The scriptc tool: images on success; the compiler's message and a failing exit otherwise.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the built tool through the shell in a directory of its own for each test, named after the
// test, so that tests do not see one another's files.
class Scriptc : public ::testing::Test {
protected:
    void SetUp() override {
        tool_ = fs::path(VELKO_BUILD_DIR) / "tools" / "scriptc" / "scriptc";
        // A fatal failure in SetUp makes gtest skip the test body, so nothing is run when the tool
        // has not been built.
        ASSERT_TRUE(fs::exists(tool_)) << tool_;
        dir_ = fs::path(VELKO_BUILD_DIR) / "tests" /
               ("scriptc_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left. Some tests check that a file is
        // absent, so the directory has to start out empty.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "lib");
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    int run(const std::string& args) {
        // Changing directory first lets the arguments, and the file names in the messages, stay
        // relative. Each run overwrites err.txt, so it has to be read before the next one.
        const std::string cmd =
            "cd '" + dir_.string() + "' && '" + tool_.string() + "' " + args + " 2> err.txt";
        const int status = std::system(cmd.c_str());
        // system() returns a wait status, not the exit code itself. If the shell did not exit
        // normally the result is -1, which cannot be taken for success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path tool_;
    fs::path dir_;
};

TEST_F(Scriptc, WritesTheImageOfItsRoots) {
    write("a.rds", "import \"lib/b.rds\"\nbullet A { func Action() { new B<1>; } }\n");
    write("lib/b.rds", "bullet B { func Action() { wait 1; } }\n");
    write("c.rds", "");
    ASSERT_EQ(run("-o out.rdl a.rds c.rds"), 0) << read("err.txt");
    const std::string image = read("out.rdl");
    ASSERT_GT(image.size(), 61u);
    EXPECT_EQ(image[0], 3);  // std, B, A
    EXPECT_EQ(read("err.txt"), "");
}

TEST_F(Scriptc, PrintsTheMessageAndFails) {
    write("a.rds", "import \"lib/b.rds\"\n");
    write("lib/b.rds", "func f() {\n  1 +;\n}\n");
    EXPECT_NE(run("-o out.rdl a.rds"), 0);
    // The chain of imports is listed from the root inwards, and the line number belongs to the
    // last file named.
    EXPECT_EQ(read("err.txt"), "in \"a.rds\"\nin \"lib/b.rds\"\n2: 構文エラー\n");
    // A failed compile must not leave an image behind for a later step to pick up.
    EXPECT_FALSE(fs::exists(dir_ / "out.rdl"));
    EXPECT_NE(run("-o out.rdl missing.rds"), 0);
    EXPECT_EQ(read("err.txt"), "missing.rdsの読み込みに失敗しました\n");
    EXPECT_NE(run("a.rds"), 0);  // no output named
}

}  // namespace
