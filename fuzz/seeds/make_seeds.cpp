// Writes the seed corpora of the file fuzz targets, made by the game's own writers so they stay
// in step with the formats: make_fuzz_seeds <out folder> [data/layouts folder] [built textures]
//   <out>/save_file/      flag byte + "Velko.dat"
//   <out>/temp_record/    "temp.dat" as a live game leaves it
//   <out>/layout_player/  declarations, NUL, layout, NUL, input bytes
//   <out>/color_map/      the cloud layout image, and the pack's own when given
//   <out>/png_decoder/    the game's smaller pictures when given
//   <out>/texture_loader/ three bytes (flags, rectangle) + a picture
//   <out>/image_loader/   script images from the compiler: counted loops, members, waits, new
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/my_file.h"
#include "input/key_table.h"
#include "input/player_input.h"
#include "platform/render/png_codec.h"
#include "scenes/replay_file.h"
#include "scenes/save_file.h"
#include "script/compiler/memory_source_provider.h"
#include "script/compiler/parser.h"
#include "script/script_image.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The file with the flag byte of the file targets in front (0: the checksum as it stands).
void putFlagged(const fs::path& path, const fs::path& file) {
    put(path, std::string(1, '\0') + slurp(file));
}

// A record of `frames` frames: SHOT held in bursts, the directions changing now and then.
void record(PlayerInput& side, KeyTable& keys, int frames, int seed) {
    const uint8_t codes[8] = {200, 208, 203, 205, 44, 45, 46, 42};
    side.configure(0, codes, 1);
    side.reset(PlayerInput::kRecorded);
    for (int f = 0; f < frames; ++f) {
        for (int b = 0; b < 8; ++b) {
            keys.rows[0][codes[b]] = ((f / (3 + b + seed)) % 2 == 0) ? 1 : 0;
        }
        side.update();
    }
}

// temp.dat of `stages` stages, both sides recorded when versus.
void writeTemp(const std::string& path, int stages, bool versus) {
    KeyTable keys;
    PlayerInput one(keys), two(keys);
    MyFile f;
    if (!startRunningRecord(&f, path)) return;
    for (int s = 1; s <= stages; ++s) {
        record(one, keys, 40 + 17 * s, s);
        beginStageBlock(&f, s);
        one.save(f);
        if (versus) {
            record(two, keys, 40 + 17 * s, s + 5);
            two.save(f);
        }
    }
}

PlayRecord header(int mode, int stage) {
    PlayRecord r;
    r.mode = static_cast<uint8_t>(mode);
    r.character[1] = 2;
    r.level = mode == 1 ? 5 : 20;
    r.difficulty = mode == 1 ? 5 : 1;
    r.stage = static_cast<int8_t>(stage);
    std::memcpy(r.name, "SEED", 5);
    r.finalScore = 123456;
    return r;
}

// A cloud layout like stage 1's, written by the screenshot writer: 128 columns, a cloud in
// rows 0, 4 and 8 now and then, green for the height.
void writeCloudMap(const fs::path& path) {
    Image map;
    map.width = 128;
    map.height = 12;
    map.pixels.resize(static_cast<size_t>(map.width) * static_cast<size_t>(map.height));
    for (int y = 0; y < map.height; ++y) {
        for (int x = 0; x < map.width; ++x) {
            const bool cloud = y % 4 == 0 && (x * 7 + y * 13) % 5 < 3;
            const uint32_t green = static_cast<uint32_t>(60 + (x * 37 + y * 11) % 170);
            map.pixels[static_cast<size_t>(y) * 128 + static_cast<size_t>(x)] =
                0xFF000000u | green << 8 | (cloud ? 0xFFu : 0u);
        }
    }
    writePngRgb(path.string(), map);
}

// The built pictures small enough to fuzz quickly (the large ones add time, not new paths).
void copyPictures(const fs::path& out, const fs::path& textures) {
    constexpr std::uintmax_t kLargest = 64 * 1024;
    int flags = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(textures)) {
        if (e.path().extension() != ".png" || e.file_size() > kLargest) continue;
        const std::string png = slurp(e.path());
        const std::string name = e.path().stem().string();
        put(out / "png_decoder" / name, png);
        if (name.find("cmap") != std::string::npos) put(out / "color_map" / name, png);
        // both texel formats, rectangles smaller and larger than the picture
        const char head[3] = {static_cast<char>(flags & 1), static_cast<char>(flags * 37),
                              static_cast<char>(255 - flags * 11)};
        put(out / "texture_loader" / name, std::string(head, 3) + png);
        ++flags;
    }
}

// The compiler's image of one source, or nothing when it does not compile.
std::string compileScript(const std::string& source) {
    Rindel::MemorySourceProvider sources;
    sources.set("seed", source);
    Rindel::Parser parser(&sources);
    parser.addFile("seed");
    std::vector<uint8_t> image(Rindel::kMaxImageSize);
    const int n = parser.compile(image.data(), image.size());
    if (n <= 0) {
        std::fprintf(stderr, "make_fuzz_seeds: a seed script does not compile\n");
        std::exit(1);
    }
    return {image.begin(), image.begin() + n};
}

// Counted loops short and long (a long one runs the step budget out inside the loop), member
// words, waits and children: the machine's superinstructions and whole-iteration loops.
void writeImages(const fs::path& dir) {
    const std::string shot =
        "bullet Shot<3> { var m = 2; func Action(a) { var x = 0; var i = 0; "
        "while (1) { for (i = 0; i < a; i++) x = x + i * 3; m = m + 1; wait 1; } } "
        "func Final() { m = 0; } }\n";
    put(dir / "loops",
        compileScript(shot + "bullet Phase00 { func Action() { var x = 0; var i = 0; var n = 40; "
                             "for (i = 0; i < n; i++) x = x + i * 2; "
                             "for (i = 0; i < 5; i++) new Shot(i); "
                             "while (1) { for (i = 0; i < 100000; i++) x = x - i / 7; wait 1; } "
                             "} }\n"));
    put(dir / "members",
        compileScript(shot + "bullet Phase00 { var m = 1; func Action() { var i = 0; "
                             "while (1) { m = m + 1; for (i = 0; i < m; i++) "
                             "m = m - (i * 0.5); wait 2; } } }\n"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: make_fuzz_seeds <out folder> [layouts folder] [textures folder]\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path work = out / "work";
    for (const char* name : {"save_file", "temp_record", "layout_player", "image_loader",
                             "color_map", "png_decoder", "texture_loader"}) {
        fs::create_directories(out / name);
    }
    fs::create_directories(work / "replay");

    SaveData save = defaultSaveData();
    writeSaveFile((work / "Velko.dat").string(), save);
    putFlagged(out / "save_file" / "default", work / "Velko.dat");
    save.progress.clearCount[0][1] = 2;
    save.progress.heroUnlocked = 1;
    save.progress.bestStage[0][1] = 5;
    save.scoreTables[0][0] = header(0, 5);
    writeSaveFile((work / "Velko.dat").string(), save);
    putFlagged(out / "save_file" / "played", work / "Velko.dat");

    const std::string temp = (work / "temp.dat").string();
    writeTemp(temp, 3, false);
    put(out / "temp_record" / "story", slurp(temp));
    writeTemp(temp, 1, true);
    put(out / "temp_record" / "versus", slurp(temp));

    // every kind of declaration and step, then the game's own layouts when given
    const std::string declarations =
        "font \"gothic.ttf\"\nint NextMode 0\nint Face1 0\nstring edMessage \"fin\"\n"
        "music BGM\ngroup Main1 x=10 y=300 alpha=200\n"
        "rect Back1 parent=Main1 w=600 h=80 color=102030 alpha=128\n"
        "image Chara1 file=\"chara.png\" u=4 v=8 w=64 h=64 visible=0\n"
        "text txtMain1 parent=Main1 x=8 y=8 w=580 h=64 size=18 line=22 speed=2\n";
    const std::string layout =
        "on NextMode 7 do text txtMain1 \"rule\" ; set NextMode 0\n"
        "music \"bgm02.ogg\"\nshow Chara1\nfade Chara1 255 20\nset Face1 3\n"
        "text txtMain1 \"……ここから先は${edMessage}\\n通さない。\"\nkey\n"
        "add txtMain1 \" ${NextMode}\"\nalpha Main1 64\npos Chara1 -20 40\n"
        "color txtMain1 FF8040\nwait 12\nset NextMode 7\nwait 2\nskip\nclear txtMain1\n"
        "hide Chara1\nstopmusic\nset NextMode 1\nset edMessage \"done\"\nend\n";
    const std::string inputs = std::string("\0\0\1\0\0\0\1\1\0\2\0", 11);
    put(out / "layout_player" / "talk", declarations + '\0' + layout + '\0' + inputs);
    if (argc > 2) {
        const fs::path lay = argv[2];
        put(out / "layout_player" / "start",
            slurp(lay / "global.lay") + '\0' + slurp(lay / "start.lay"));
    }
    writeCloudMap(out / "color_map" / "clouds");
    put(out / "texture_loader" / "clouds",
        std::string("\0\x3f\x07", 3) + slurp(out / "color_map" / "clouds"));
    if (argc > 3 && fs::is_directory(argv[3])) copyPictures(out, argv[3]);
    writeImages(out / "image_loader");
    fs::remove_all(work);
    return 0;
}
