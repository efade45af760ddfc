// Where the game reads its data pack and manual and writes its own files, decided once at
// start-up. Run from its build folder, the game keeps everything in the working folder. Installed
// (the binary in <prefix>/bin or <prefix>/games beside <prefix>/share/velko/stg00.dat), it reads
// the pack and the manual under the prefix and keeps config.ini, Velko.dat, log.txt, temp.dat,
// replay/, the screenshots and the exported music in the user's data folder
// ($XDG_DATA_HOME/velko, by default ~/.local/share/velko), since the prefix is not the user's.
#pragma once

#include <functional>
#include <optional>
#include <string>

struct GamePaths {
    bool installed = false;
    // A relative name is looked up as qivArchivePath does (VELKO_DATA_DIR, then the working
    // folder); installed, the absolute path of the installed pack.
    std::string archive = "stg00.dat";
    std::string manual = "マニュアル/index.html";
    // The separate settings program: beside the binary, or installed in
    // <prefix>/libexec/velko.
    std::string settingsTool = "./Config";
    // Where the game reads config.ini and writes its files; "." is the working folder.
    std::string userFolder = ".";

    // name inside the user folder; the bare name for the working folder.
    std::string userFile(const char* name) const;
};

// What the decision looks at, gathered by currentPathsInput.
struct PathsInput {
    std::string binaryFolder;  // absolute; empty when unknown
    std::optional<std::string> xdgDataHome;
    std::optional<std::string> home;
};

// The layout for that input; isFile tells whether a regular file exists at a path. An
// installed game without any usable home keeps its files in the working folder.
GamePaths decideGamePaths(const PathsInput& input,
                          const std::function<bool(const std::string&)>& isFile);

// The running binary's folder and the environment (HOME when absolute, else the account's home
// folder).
PathsInput currentPathsInput();

// Creates folder and any missing parents, each with mode 0700 (an existing one is left as it
// is); false when it is not a folder afterwards, with errno telling why.
bool makeUserFolder(const std::string& folder);

// The error box's text for a user folder that makeUserFolder could not make: the folder and
// the reason, since the player cannot see the program's stderr.
std::string userFolderError(const std::string& folder, int error);
