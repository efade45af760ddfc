/*
 * Saves through AtomicFile in a scratch folder and checks what is left on disk after success and
 * after failure. The new bytes go to path + ".tmp", commit() hands them to a check, and only then
 * do a rename and a folder sync follow. NotedMoves sits between AtomicFile and the real file
 * system to record those two moves or refuse one. The other tests cover permissions, a link in the
 * temporary's place, and the folder helpers that the sync relies on.
 */
#include "core/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The real moves, each noted; either can be made to fail.
class NotedMoves : public FileMoves {
public:
    bool rename(const std::string& from, const std::string& to) override {
        // Noted before the outcome is known, so a refused rename is listed too. A refusal skips
        // the real move and leaves the old file in place.
        steps.push_back("rename " + from + " " + to);
        return !failRename && FileMoves::rename(from, to);
    }
    bool syncFolder(const std::string& folder) override {
        // what the rename left in the folder when it was synced
        steps.push_back("sync " + folder + (fs::exists(folder + "/save.dat.tmp") ? " +tmp" : ""));
        // By now the rename has happened, so a refusal here leaves the new content under the final
        // name.
        return !failSync && FileMoves::syncFolder(folder);
    }
    std::vector<std::string> steps;
    bool failRename = false;
    bool failSync = false;
};

class AtomicFileTest : public testing::Test {
protected:
    // Named after the running test, so tests run in parallel do not share a folder. It must stay
    // declared before path, whose initializer uses it.
    std::string folder = testing::TempDir() + "atomic_file_test_" +
                         testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string path = folder + "/save.dat";
    // Can be called repeatedly: an existing folder is accepted and the file is truncated back to
    // "old".
    void SetUp() override {
        fs::create_directories(folder);
        std::ofstream(path) << "old";
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string contents() const {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(AtomicFileTest, TheFileReplacesTheOldOneThenItsFolderIsSynced) {
    struct Case {
        const char* what;
        bool failCheck, failRename, failSync;
        bool committed;
        const char* contents;
        std::vector<std::string> steps;
    };
    const std::string tmp = path + ".tmp";
    const Case cases[] = {
        {"in place",
         false,
         false,
         false,
         true,
         "new",
         {"rename " + tmp + " " + path, "sync " + folder}},
        // the file is in place all the same; only a crash could still lose its name
        {"folder not synced",
         false,
         false,
         true,
         true,
         "new",
         {"rename " + tmp + " " + path, "sync " + folder}},
        {"rename fails", false, true, false, false, "old", {"rename " + tmp + " " + path}},
        {"check fails", true, false, false, false, "old", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new folder, so the fixture's own SetUp and TearDown are called
        // by hand. The final automatic TearDown then finds nothing to remove, which remove_all
        // accepts.
        SetUp();
        NotedMoves moves;
        moves.failRename = c.failRename;
        moves.failSync = c.failSync;
        {
            // Scoped so that the AtomicFile is destroyed before the checks look for a leftover
            // temporary.
            AtomicFile out(path, moves);
            ASSERT_TRUE(out.open());
            ASSERT_EQ(out.file().write("new", 3), 3);
            EXPECT_EQ(out.commit([&c](MyFile& back) {
                char bytes[4] = {};
                // Asks for 4 bytes where 3 were written, so a result of 3 also proves nothing
                // follows them. The zeroed fourth byte ends the string.
                return back.read(bytes, 4) == 3 && std::string(bytes) == "new" && !c.failCheck;
            }),
                      c.committed);
        }
        EXPECT_EQ(moves.steps, c.steps);
        EXPECT_EQ(contents(), c.contents);
        EXPECT_FALSE(fs::exists(tmp));
        TearDown();
    }
}

// The new file replaces the old one's content, not its permissions: a save the player made
// private stays private. A file that did not exist yet gets the usual ones.
TEST_F(AtomicFileTest, TheNewFileKeepsTheOldOnesPermissions) {
    // Fixes the mask so the fresh file's expected mode, 0666 less 022 = 0644, does not depend on
    // the environment.
    const mode_t savedMask = umask(022);
    const std::string fresh = folder + "/fresh.dat";
    for (const std::string& target : {path, fresh}) {
        SCOPED_TRACE(target);
        AtomicFile out(target);
        ASSERT_TRUE(out.open());
        ASSERT_EQ(out.file().write("new", 3), 3);
        // Changed after open(), so the expected mode is the one the old file has at commit time.
        if (target == path) fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_TRUE(out.commit([](MyFile&) { return true; }));
    }
    umask(savedMask);
    EXPECT_EQ(contents(), "new");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(fresh).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                   fs::perms::group_read | fs::perms::others_read);
}

// A temporary a crash left behind, or a link put in its place, is replaced rather than written
// through: whatever it points at stays as it was.
TEST_F(AtomicFileTest, ALeftoverTemporaryIsNotWrittenThrough) {
    const std::string other = folder + "/other.dat";
    std::ofstream(other) << "other";
    fs::create_symlink(other, path + ".tmp");
    {
        AtomicFile out(path);
        ASSERT_TRUE(out.open());
        ASSERT_EQ(out.file().write("new", 3), 3);
        EXPECT_TRUE(out.commit([](MyFile&) { return true; }));
    }
    std::ifstream in(other);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "other");
    EXPECT_EQ(contents(), "new");
    // contents() follows links and would read "new" through one as well, so the file itself must
    // be checked.
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(AtomicFileTest, TheSystemSyncsAnExistingFolderOnly) {
    EXPECT_TRUE(FileMoves::system().syncFolder(folder));
    // "." is what folderOf() gives for a bare file name.
    EXPECT_TRUE(FileMoves::system().syncFolder("."));
    EXPECT_FALSE(FileMoves::system().syncFolder(folder + "/missing"));
    EXPECT_FALSE(FileMoves::system().syncFolder(path)) << "a file is no folder";
}

// A bare name gives "." and a file in the root gives "/", never an empty string.
TEST(FolderOf, IsThePathUpToItsLastSlash) {
    EXPECT_EQ(folderOf("Velko.dat"), ".");
    EXPECT_EQ(folderOf("replay/01.rpy"), "replay");
    EXPECT_EQ(folderOf("a/b/replay/01.rpy"), "a/b/replay");
    EXPECT_EQ(folderOf("/Velko.dat"), "/");
}

}  // namespace
