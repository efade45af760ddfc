/*
 * Gives the data tests their access to the build's output: plain files, archive entries through
 * PhysicsFS, decoded PNG images, table rows, settings and child processes. The archive is mounted
 * on first use by mountPack, and packFile and packHas both go through it. Failures are reported by
 * value, as an empty vector, a zero width, false or -1, so callers have to check for them. Scratch
 * folders come from freshFolder, which the mount uses too.
 */
#include "datapack_support.h"

#include <physfs.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

extern char** environ;

namespace datapack_test {

namespace {

constexpr const char* kMountPoint = "datapack_test";

// The static is set once per process, so a failed mount is remembered and not tried again. The
// folder object is static as well, which keeps the link in place until the process exits; removing
// the folder then deletes the link, not the archive it points to.
bool mountPack() {
    static const bool mounted = [] {
        if (!PHYSFS_isInit() && !PHYSFS_init(nullptr)) return false;
        // Other tests of this binary mount stg00.dat by its path at the root and unmount it
        // again; PhysicsFS keys mounts by path, so ours goes through a link of its own, at a
        // mount point of its own.
        static struct LinkFolder {
            std::string path = freshFolder("pack_link");
            ~LinkFolder() { std::filesystem::remove_all(path); }
        } folder;
        const std::string link = folder.path + "/stg00.dat";
        std::error_code ec;
        std::filesystem::create_symlink(dataDir() + "/stg00.dat", link, ec);
        return !ec && PHYSFS_mount(link.c_str(), kMountPoint, 1) != 0;
    }();
    return mounted;
}

}  // namespace

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::string dataDir() {
    // A variable that is set but empty counts as unset.
    if (const char* d = std::getenv("VELKO_DATA_DIR"); d && *d) return d;
    return std::string(VELKO_BUILD_DIR) + "/data";
}

std::vector<uint8_t> packFile(const std::string& name) {
    std::vector<uint8_t> out;
    if (!mountPack()) return out;
    const std::string path = std::string(kMountPoint) + "/" + name;
    PHYSFS_File* f = PHYSFS_openRead(path.c_str());
    if (!f) return out;
    const PHYSFS_sint64 len = PHYSFS_fileLength(f);
    if (len > 0) {
        out.resize(static_cast<size_t>(len));
        // A short read discards everything, so a caller never gets part of an entry.
        if (PHYSFS_readBytes(f, out.data(), static_cast<PHYSFS_uint64>(len)) != len) out.clear();
    }
    PHYSFS_close(f);
    return out;
}

bool packHas(const std::string& name) {
    return mountPack() && PHYSFS_exists((std::string(kMountPoint) + "/" + name).c_str());
}

int Image::inked(int x, int y, int w, int h) const {
    int n = 0;
    for (int j = y; j < y + h; ++j) {
        for (int i = x; i < x + w; ++i) {
            // The bounds tests come first, so alpha is not called outside the image and a
            // rectangle may hang over the edge.
            if (i >= 0 && j >= 0 && i < width && j < height && alpha(i, j) > 0) ++n;
        }
    }
    return n;
}

// Compares whole rows of 4-byte pixels, so transparent pixels with different colours count as
// different. Nothing is clipped: both rectangles must lie inside the image.
bool Image::same(int x0, int y0, int x1, int y1, int w, int h) const {
    for (int j = 0; j < h; ++j) {
        const size_t a = (static_cast<size_t>(y0 + j) * width + x0) * 4;
        const size_t b = (static_cast<size_t>(y1 + j) * width + x1) * 4;
        if (std::memcmp(&rgba[a], &rgba[b], static_cast<size_t>(w) * 4) != 0) return false;
    }
    return true;
}

Image decodePng(const std::vector<uint8_t>& bytes) {
    Image img;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || !png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        return img;
    }
    // The format has to be set between the two libpng calls. It makes libpng convert other pixel
    // layouts to RGBA, and PNG_IMAGE_SIZE depends on it: width * height * 4 bytes.
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return img;
    }
    // Filled in only after a complete decode, so width 0 reliably marks a failure.
    img.width = static_cast<int>(png.width);
    img.height = static_cast<int>(png.height);
    img.rgba = std::move(pixels);
    return img;
}

// A row is 15 little-endian words, 15 * 4 = 60 bytes: four floats, then eleven integers. Bytes
// after the last full row are ignored.
std::vector<TypeRow> parseRows(const std::vector<uint8_t>& bytes) {
    std::vector<TypeRow> rows(bytes.size() / 60);
    for (size_t i = 0; i < rows.size(); ++i) {
        uint32_t w[15];
        for (int k = 0; k < 15; ++k) {
            const uint8_t* p = &bytes[i * 60 + k * 4];
            w[k] = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
        }
        TypeRow& r = rows[i];
        // Copies the bit patterns unconverted, because words 0 to 3 already hold floats.
        std::memcpy(r.uv, w, sizeof r.uv);
        // The order here is the order in the file, from word 4 to word 14; it has to change
        // together with the row format.
        int32_t* fields[] = {&r.width,      &r.height,       &r.rotationMode, &r.hitFactor,
                             &r.elongation, &r.hitPoints,    &r.layer,        &r.score,
                             &r.animFrames, &r.animInterval, &r.sound};
        for (int k = 0; k < 11; ++k) *fields[k] = static_cast<int32_t>(w[4 + k]);
    }
    return rows;
}

std::map<std::string, std::string> readSettings(const std::string& path) {
    std::map<std::string, std::string> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first '=', so a value may contain more of them. Lines without one are
        // skipped, and a repeated key keeps its last value.
        const size_t eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

// Needs at least the program's path, which is used as given with no search through PATH. The call
// blocks until the child ends, and a child killed by a signal also gives -1.
int run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The process id keeps parallel test runs apart. Within one process the same tag names the same
// folder and empties it, so a tag must not be reused while its folder is still needed.
std::string freshFolder(const std::string& tag) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("velko_" + tag + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace datapack_test
