/*
 * Settles where files live in two parts, gathering and deciding. currentPathsInput reads SDL, the
 * environment and the account database; decideGamePaths turns that into a GamePaths and looks at
 * the disk only through the isFile it is given, so equal inputs and answers give equal layouts.
 * makeUserFolder creates a folder level by level, and userFolderError words its failure from an
 * errno value.
 */
#include "app/game_paths.h"

#include <SDL.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace {

constexpr const char* kArchiveName = "stg00.dat";
constexpr const char* kManualName = "マニュアル/index.html";
constexpr const char* kSettingsToolName = "Config";
constexpr const char* kUserFolderName = "velko";

// The size test spares the root: "/usr/bin/" becomes "/usr/bin", while "/" stays "/".
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Relative values are ignored, as the XDG rules say; so are empty ones.
std::optional<std::string> absolute(const std::optional<std::string>& value) {
    if (!value || value->empty() || value->front() != '/') return std::nullopt;
    return withoutTrailingSlashes(*value);
}

std::string join(const std::string& folder, const char* name) {
    // The root already is a slash, so it is dropped first: "/" and "velko" give "/velko", not
    // "//velko".
    std::string path = folder == "/" ? std::string() : folder;
    path += '/';
    path += name;
    return path;
}

}  // namespace

std::string GamePaths::userFile(const char* name) const {
    if (userFolder.empty() || userFolder == ".") return name;
    return join(userFolder, name);
}

GamePaths decideGamePaths(const PathsInput& input,
                          const std::function<bool(const std::string&)>& isFile) {
    GamePaths paths;
    const std::optional<std::string> binary = absolute(input.binaryFolder);
    // Without an absolute binary folder the defaults of GamePaths stand, which is the working
    // folder layout.
    if (!binary) return paths;
    paths.settingsTool = join(*binary, kSettingsToolName);

    // absolute() has cut any trailing slash, so the last slash really precedes the folder's own
    // name. "/usr/games" splits into "/usr" and "games", and /usr/share/velko is then tried before
    // /usr/share/games/velko.
    const size_t slash = binary->rfind('/');
    const std::string leaf = binary->substr(slash + 1);
    const std::string prefix = binary->substr(0, slash);
    std::vector<std::string> dataFolders;
    if (leaf == "bin" || leaf == "games") dataFolders.push_back(prefix + "/share/velko");
    if (leaf == "games") dataFolders.push_back(prefix + "/share/games/velko");
    for (const std::string& data : dataFolders) {
        const std::string archive = join(data, kArchiveName);
        // Finding the pack is what makes the game installed; a folder that is merely called bin
        // changes nothing.
        if (!isFile(archive)) continue;
        paths.installed = true;
        paths.archive = archive;
        paths.manual = join(data, kManualName);
        // a shared bin folder holds other packages' programs: none of them is ours to start
        paths.settingsTool = join(prefix + "/libexec/velko", kSettingsToolName);
        if (const auto xdg = absolute(input.xdgDataHome)) {
            paths.userFolder = join(*xdg, kUserFolderName);
        } else if (const auto home = absolute(input.home)) {
            paths.userFolder = join(join(*home, ".local/share"), kUserFolderName);
        }
        break;
    }
    return paths;
}

PathsInput currentPathsInput() {
    PathsInput input;
    // SDL allocates this string, so it is copied and then released with SDL_free.
    if (char* base = SDL_GetBasePath()) {
        input.binaryFolder = base;
        SDL_free(base);
    }
    if (const char* xdg = std::getenv("XDG_DATA_HOME")) input.xdgDataHome = xdg;
    // a relative HOME names no folder of the user's: the account's home does
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home == '/') {
        input.home = home;
    } else {
        passwd entry{};
        passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
            found != nullptr && found->pw_dir != nullptr) {
            // pw_dir points into buffer, so it must be copied before buffer goes out of scope.
            input.home = found->pw_dir;
        }
    }
    return input;
}

bool makeUserFolder(const std::string& folder) {
    if (folder.empty()) {
        errno = ENOENT;
        return false;
    }
    // Searching from 1 skips the leading slash: "/a/b" makes "/a", then, once find gives npos, the
    // whole "/a/b".
    for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (at == std::string::npos) break;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;  // the last mkdir found a file there and said EEXIST
        return false;
    }
    return true;
}

std::string userFolderError(const std::string& folder, int error) {
    std::string text = "データフォルダを作成できませんでした。\n";
    text += folder;
    text += "\n";
    text += std::generic_category().message(error);
    return text;
}
