/*
 * Checks how the game picks its folders and how the entry acts on that choice. The path decision
 * gets the binary's folder, XDG_DATA_HOME and HOME as plain values, with a lookup standing in for
 * the disk, so its table needs no real files. Other tests use the real account, the real HOME and
 * temporary folders, because reading the environment and making folders show only there. The later
 * tests run the entry with fake platforms, which keep the window requests and error boxes to
 * compare with the exit status.
 */
#include "app/game_paths.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app_fakes.h"
#include "core/game_error.h"
#include "scenes/game_config.h"

namespace {

namespace fs = std::filesystem;

// A label, the four inputs and then the five expected results, filled by position: a field added
// in the middle must go into the rows at the same place.
struct Case {
    const char* what;
    const char* binary;
    // nullopt is a variable that is not set, "" one that is set to nothing. The table has a row
    // for both, and they must lead to the same folder.
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    // The files that exist in this row, matched as exact strings. A join that doubled a slash, as
    // in /opt/v//share/velko/stg00.dat, would not find the pack and would fail the row.
    std::set<std::string> files;
    bool installed;
    const char* archive;
    const char* manual;
    const char* userFolder;
    const char* settingsTool;
};

// The pack as it lies for a binary in /opt/v/bin: the prefix is /opt/v, with share/velko beside
// bin.
const std::set<std::string> kOptPack = {"/opt/v/share/velko/stg00.dat"};

// Being in a bin or games folder is not enough: the pack must be found under the same prefix.
// /opt/v/bin/ gives the prefix /opt/v, the pack in /opt/v/share/velko and the settings tool in
// /opt/v/libexec/velko. Without the pack the names stay relative, the user folder is "." however
// good XDG_DATA_HOME and HOME are, and the tool is named beside the binary.
TEST(GamePaths, InstalledOnlyBesideThePrefixsPackAndThenInTheUsersDataFolder) {
    // Rows that look alike differ in one rule. /usr/games/ may find its pack in share/games or in
    // share, /usr/bin/ not in share/games. An absolute XDG_DATA_HOME wins over HOME; an empty or
    // relative one gives way to .local/share under HOME. If HOME is relative too, the user folder
    // is "." though the game still counts as installed. For /bin/ the prefix is empty, which gives
    // /share/velko. A relative binary folder is treated like an unknown one, so the tool is
    // ./Config and not bin/Config.
    const Case cases[] = {
        {"build folder",
         "/src/velko/build/",
         "/x",
         "/home/u",
         {"/src/velko/build/stg00.dat"},
         false,
         "stg00.dat",
         "マニュアル/index.html",
         ".",
         "/src/velko/build/Config"},
        {"bin without the pack",
         "/opt/v/bin/",
         "/x",
         "/home/u",
         {},
         false,
         "stg00.dat",
         "マニュアル/index.html",
         ".",
         "/opt/v/bin/Config"},
        {"a folder that only ends in bin",
         "/opt/v/mybin",
         "/x",
         "/home/u",
         {"/opt/v/share/velko/stg00.dat", "/opt/share/velko/stg00.dat"},
         false,
         "stg00.dat",
         "マニュアル/index.html",
         ".",
         "/opt/v/mybin/Config"},
        {"XDG_DATA_HOME set", "/opt/v/bin/", "/data/x", "/home/u", kOptPack, true,
         "/opt/v/share/velko/stg00.dat", "/opt/v/share/velko/マニュアル/index.html",
         "/data/x/velko", "/opt/v/libexec/velko/Config"},
        {"XDG_DATA_HOME with a trailing slash", "/opt/v/bin", "/data/x/", "/home/u", kOptPack, true,
         "/opt/v/share/velko/stg00.dat", "/opt/v/share/velko/マニュアル/index.html",
         "/data/x/velko", "/opt/v/libexec/velko/Config"},
        {"XDG_DATA_HOME unset", "/opt/v/bin/", std::nullopt, "/home/u", kOptPack, true,
         "/opt/v/share/velko/stg00.dat", "/opt/v/share/velko/マニュアル/index.html",
         "/home/u/.local/share/velko", "/opt/v/libexec/velko/Config"},
        {"XDG_DATA_HOME empty", "/opt/v/bin/", "", "/home/u/", kOptPack, true,
         "/opt/v/share/velko/stg00.dat", "/opt/v/share/velko/マニュアル/index.html",
         "/home/u/.local/share/velko", "/opt/v/libexec/velko/Config"},
        {"XDG_DATA_HOME relative is ignored", "/opt/v/bin/", "data/x", "/home/u", kOptPack, true,
         "/opt/v/share/velko/stg00.dat", "/opt/v/share/velko/マニュアル/index.html",
         "/home/u/.local/share/velko", "/opt/v/libexec/velko/Config"},
        {"no usable home at all", "/opt/v/bin/", "data/x", "home/u", kOptPack, true,
         "/opt/v/share/velko/stg00.dat", "/opt/v/share/velko/マニュアル/index.html", ".",
         "/opt/v/libexec/velko/Config"},
        {"games beside share/games",
         "/usr/games/",
         std::nullopt,
         "/home/u",
         {"/usr/share/games/velko/stg00.dat"},
         true,
         "/usr/share/games/velko/stg00.dat",
         "/usr/share/games/velko/マニュアル/index.html",
         "/home/u/.local/share/velko",
         "/usr/libexec/velko/Config"},
        {"games beside share",
         "/usr/games/",
         std::nullopt,
         "/home/u",
         {"/usr/share/velko/stg00.dat"},
         true,
         "/usr/share/velko/stg00.dat",
         "/usr/share/velko/マニュアル/index.html",
         "/home/u/.local/share/velko",
         "/usr/libexec/velko/Config"},
        {"bin does not look in share/games",
         "/usr/bin/",
         std::nullopt,
         "/home/u",
         {"/usr/share/games/velko/stg00.dat"},
         false,
         "stg00.dat",
         "マニュアル/index.html",
         ".",
         "/usr/bin/Config"},
        {"the root as prefix",
         "/bin/",
         "/x",
         "/root",
         {"/share/velko/stg00.dat"},
         true,
         "/share/velko/stg00.dat",
         "/share/velko/マニュアル/index.html",
         "/x/velko",
         "/libexec/velko/Config"},
        {"binary folder unknown", "", "/x", "/home/u", kOptPack, false, "stg00.dat",
         "マニュアル/index.html", ".", "./Config"},
        {"binary folder relative",
         "bin/",
         "/x",
         "/home/u",
         {"share/velko/stg00.dat"},
         false,
         "stg00.dat",
         "マニュアル/index.html",
         ".",
         "./Config"},
    };
    for (const Case& c : cases) {
        // Set by position: xdg and home have the same type, so swapping them would still compile.
        const PathsInput input{c.binary, c.xdg, c.home};
        const GamePaths p = decideGamePaths(
            input, [&c](const std::string& path) { return c.files.count(path) != 0; });
        // EXPECT rather than ASSERT, so that a wrong row does not hide the ones after it; the
        // label tells which row it was.
        EXPECT_EQ(p.installed, c.installed) << c.what;
        EXPECT_EQ(p.archive, c.archive) << c.what;
        EXPECT_EQ(p.manual, c.manual) << c.what;
        EXPECT_EQ(p.userFolder, c.userFolder) << c.what;
        EXPECT_EQ(p.settingsTool, c.settingsTool) << c.what;
    }
}

// An installed game with an unusable HOME would keep its files in the working folder: the
// account's home stands in for an empty or relative one.
TEST(GamePaths, AnEmptyOrRelativeHomeGivesWayToTheAccountsHome) {
    // getpwuid returns a pointer into storage that a later call may overwrite, so the folder is
    // copied before the code under test runs.
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    // The fallback can be told from a relative HOME only if the account's home is absolute. This
    // check and the one for null stop the test before HOME is touched, so nothing has to be put
    // back.
    ASSERT_EQ(account->pw_dir[0], '/');
    const std::string accountHome = account->pw_dir;
    const char* saved = std::getenv("HOME");
    // A copy, since setenv may change what getenv pointed to. After the loop saved is only
    // compared with null, which tells an unset HOME from an empty one.
    const std::string before = saved != nullptr ? saved : "";
    for (const char* home : {"", "relative/home", "/elsewhere/u"}) {
        setenv("HOME", home, 1);
        const std::optional<std::string> got = currentPathsInput().home;
        // The first character of "" is the terminating zero, so it takes the same way as the
        // relative one. /elsewhere/u must come back unchanged, though nothing here makes that
        // folder.
        EXPECT_EQ(got, home[0] == '/' ? home : accountHome) << home;
    }
    if (saved != nullptr) {
        setenv("HOME", before.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
}

// With no folder set the name must not become ./Velko.dat; with one set, a single slash goes
// between.
TEST(GamePaths, FilesOfTheWorkingFolderKeepTheirBareNames) {
    GamePaths p;
    EXPECT_EQ(p.userFile("Velko.dat"), "Velko.dat");
    p.userFolder = "/home/u/.local/share/velko";
    EXPECT_EQ(p.userFile("log.txt"), "/home/u/.local/share/velko/log.txt");
}

TEST(GamePaths, TheUserFolderIsMadeWithItsParentsPrivateAndAFileInTheWayFails) {
    TempFolder temp;
    const fs::path folder = temp.path / "data" / "share" / "velko";
    ASSERT_TRUE(makeUserFolder(folder.string()));
    // The outermost and the innermost new folder are both checked: a mode given to the last one
    // alone would leave its parents open to others.
    for (const fs::path& made : {temp.path / "data", folder}) {
        struct stat st {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0);
        // The mask cuts off the file type bits that st_mode also carries.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
    // again: it is there already
    std::ofstream(folder / "Velko.dat") << "kept";
    EXPECT_TRUE(makeUserFolder(folder.string()));
    EXPECT_TRUE(fs::exists(folder / "Velko.dat"));
    // a file where a folder should be, and why it failed for the error box
    errno = 0;
    // errno is cleared first so that an old value cannot pass. A plain mkdir on the name of an
    // existing file reports EEXIST, but the caller is to see ENOTDIR.
    EXPECT_FALSE(makeUserFolder((folder / "Velko.dat").string()));
    EXPECT_EQ(errno, ENOTDIR);
    errno = 0;
    // Here the file is the parent of the wanted folder and not the folder itself; the errno must
    // be the same.
    EXPECT_FALSE(makeUserFolder((folder / "Velko.dat" / "velko").string()));
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_FALSE(makeUserFolder(""));
    EXPECT_EQ(
        userFolderError("/home/u/.local/share/velko", ENOTDIR),
        "データフォルダを作成できませんでした。\n/home/u/.local/share/velko\nNot a directory");
}

// Records the screen mode the window was asked for and makes none.
class NoWindowPlatform : public EntryPlatform {
public:
    // Returning no window makes runEntry end with -1, apart from the 1 of a reported error. The
    // mode is recorded before that.
    std::unique_ptr<MainWindow> createWindow(bool fullscreen, std::string&) override {
        asked.push_back(fullscreen);
        return nullptr;
    }
    std::unique_ptr<DeviceProvider> createDevices(MainWindow&) override { return nullptr; }
    void showError(const char* title, const char* text, MainWindow*) override {
        errors.push_back(std::string(title).append(": ").append(text));
    }
    std::vector<bool> asked;
    std::vector<std::string> errors;
};

// The two files disagree, so reading the wrong one shows: mode 2 asks for fullscreen, mode 0 does
// not. Only the user folder's file sets a volume, so in the first pass SeVolume must keep its
// default.
TEST(GamePaths, TheEntryReadsConfigIniInTheUserFolder) {
    TempFolder temp;
    std::ofstream("config.ini") << "[Graphic]\nScreenMode=2\n";  // the working folder's
    // Written by a relative name here and named through temp.path below, so the test relies on
    // temp.path being the working folder.
    fs::create_directory("user");
    std::ofstream("user/config.ini") << "[Graphic]\nScreenMode=0\n[Sound]\nSeVolume=12\n";
    for (const bool ownFolder : {false, true}) {
        EntryOptions options;
        options.skipLauncher = true;
        if (ownFolder) options.paths.userFolder = (temp.path / "user").string();
        // New in each pass, since runEntry writes what it reads into config, and a value left over
        // could hide a file that was not read.
        GameConfig config;
        CountingApp app;
        NoWindowPlatform platform;
        EXPECT_EQ(runEntry(app, config, options, platform), -1);
        EXPECT_EQ(config.ScreenMode, ownFolder ? 0 : 2) << ownFolder;
        EXPECT_EQ(config.SeVolume, ownFolder ? 12 : GameConfig{}.SeVolume) << ownFolder;
        // One element: the window is asked for once, with no second try in another mode.
        EXPECT_EQ(platform.asked, std::vector<bool>{!ownFolder}) << ownFolder;
    }
}

// Nowhere to keep its files: the entry says so and stops before the launcher, the settings and
// the window, rather than failing later on the log without naming the folder.
TEST(GamePaths, AUserFolderThatCannotBeMadeIsReportedBeforeAnythingElse) {
    TempFolder temp;
    std::ofstream("config.ini") << "[Graphic]\nScreenMode=2\n";
    EntryOptions options;  // the launcher is not skipped: it must not be reached
    // A made-up failure: the entry acts on this text, so the test needs no folder that truly
    // cannot be made.
    options.startupError = userFolderError("/nowhere/velko", EACCES);
    GameConfig config;
    CountingApp app;
    NoWindowPlatform platform;
    EXPECT_EQ(runEntry(app, config, options, platform), 1);
    EXPECT_EQ(platform.errors, std::vector<std::string>{"Error: " + options.startupError});
    EXPECT_TRUE(platform.asked.empty());
    EXPECT_EQ(config.ScreenMode, GameConfig{}.ScreenMode);
}

// A window and devices of fakes; the error boxes are kept.
class FakeWindowPlatform : public EntryPlatform {
public:
    std::unique_ptr<MainWindow> createWindow(bool, std::string&) override {
        return std::make_unique<FakeWindow>();
    }
    std::unique_ptr<DeviceProvider> createDevices(MainWindow&) override {
        return std::make_unique<FakeProvider>();
    }
    void showError(const char* title, const char* text, MainWindow*) override {
        errors.push_back(std::string(title).append(": ").append(text));
    }
    std::vector<std::string> errors;
};

class FailingApp : public CountingApp {
public:
    // Takes the place of CountingApp's update and its quit, so the throw is what ends the run. The
    // text is an argument to %s and not the format, so a percent sign in it would stay plain text.
    void update() override { throw GameError("%s", "弾限界数をオーバーしました。"); }
};

// A game that ended on a fatal error says so in its exit status too: the scripts that run it
// (long plays, build comparisons) take status 0 for a run that went through.
TEST(GamePaths, AGameErrorEndsWithAFailingStatusAndANormalEndWithZero) {
    TempFolder temp;
    EntryOptions options;
    options.skipLauncher = true;
    GameConfig config;
    FailingApp failing;
    FakeWindowPlatform platform;
    // The error must be caught inside runEntry and become one box and a status; an exception that
    // got out would fail the test.
    EXPECT_EQ(runEntry(failing, config, options, platform), 1);
    EXPECT_EQ(platform.errors,
              std::vector<std::string>{"Game Error: 弾限界数をオーバーしました。"});

    CountingApp ending;  // quits after its first update
    FakeWindowPlatform quiet;
    EXPECT_EQ(runEntry(ending, config, options, quiet), 0);
    EXPECT_TRUE(quiet.errors.empty());
}

}  // namespace
