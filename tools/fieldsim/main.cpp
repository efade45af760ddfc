// fieldsim: runs two play fields headless for content authors and for checking by hand, and
// prints the per-frame state hash (and on request every object and sound) of each frame.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "field/object_type.h"
#include "field/sim/field_sim.h"
#include "field/sim/sim_inputs.h"
#include "script/compiler/parser.h"
#include "script/script_image.h"

namespace {

// Goes to stdout for --help, while usage mistakes go to stderr. The option names and the 600
// frames are repeated by hand in main, so change both together.
const char* const kHelp = R"(usage: fieldsim [options]

Runs both play fields of a story stage or a versus round without a window, a GPU or a sound
device, and prints one line per frame: the frame number and the 64-bit hash of the whole state
(objects of both fields, free lists, generators, registers, meter, script threads, players and
the frame's sound events). Equal hashes mean equal games.

  --side0 FILE      script of side 0: a compiled image (.rdl) or a source file (.rds, compiled
                    here with what it imports)
  --side1 FILE      script of side 1 (in story the opponent's stage script)
  --rows FILE       object types (bullet.dat, 512 rows of 60 bytes); default: empty rows
  --mode MODE       story (default; side 1 is the scripted opponent) or versus
  --chars A,B       characters of side 0 and side 1, 0..5 (10..15 palette variants); default 0,1
  --stage N         stage 1..5; default 1
  --difficulty N    0 easy .. 3 extra; default 1
  --lives N         lives of the players steered by input; default 3
  --phase NAME      story: a phase the opponent starts once it is down, in order; repeat the
                    option for more; NAME* starts it as a spell phase (meter, lives, circle)
  --input FILE      input record: two bytes a frame (side 0, then side 1); bit 0 up, 1 down,
                    2 left, 3 right, 4 shot, 5 bomb, 6 mate, 7 slow; frames past its end have
                    no buttons down
  --brains          computer brains steer the players instead of an input record: side 0's,
                    and in versus side 1's too (each side's input in its computer mode)
  --record FILE     writes the bytes the players were given, in the format of --input, so that
                    a run with --brains can be replayed
  --frames N        frames to run; default 600
  --dump            JSON lines instead: per frame {"frame","hash"}, then every object
                    {"frame","side","list","row","x","y","angle","speed"} (raw 22.10 values;
                    list is 0 bullets, 1 targets, 2 shots or "player") and every sound event
                    {"frame","sound","pan"}
  --help            this text

Each side's player is the game's (movement, shots, charge shot, companions, hits and lives)
with its status panel, magic circle and effects.
)";

// An empty file is a success with out left empty, which main then treats like a script or input
// that was not given.
bool readFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool endsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    // The length is compared first because size() - n would wrap for a string shorter than the
    // tail.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// A compiled image as it stands, or a source compiled here.
bool loadScript(const std::string& path, std::vector<uint8_t>& out) {
    // Any name without this exact ending is taken as a compiled image and passed on unchecked.
    if (!endsWith(path, ".rds")) {
        if (!readFile(path, out)) {
            std::fprintf(stderr, "%sの読み込みに失敗しました\n", path.c_str());
            return false;
        }
        return true;
    }
    Rindel::Parser parser;
    parser.addFile(path.c_str());
    // The compiler fills a buffer of fixed size, so it gets the largest image allowed and the
    // result is cut to its real length below.
    out.assign(Rindel::kMaxImageSize, 0);
    const int size = parser.compile(out.data(), out.size());
    // A negative size means the buffer holds the error text instead of an image; zero is reported
    // as an image that is too large.
    if (size <= 0) {
        std::fprintf(stderr, "%s\n",
                     size < 0 ? reinterpret_cast<const char*>(out.data()) : "image too large");
        return false;
    }
    out.resize(static_cast<size_t>(size));
    return true;
}

// The whole string must be a decimal number: "12" passes, "12x" and "" do not, and out stays
// untouched on failure. The limit of a billion either way keeps the cast to int exact and also
// refuses the clamped value strtol gives on overflow.
bool parseInt(const char* s, int& out) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (end == s || *end != '\0' || v < -1000000000 || v > 1000000000) return false;
    out = static_cast<int>(v);
    return true;
}

// Returns the exit status for a bad command line, 2; files that cannot be read, compiled or
// written end with 1.
int usage() {
    std::fputs("usage: fieldsim [--side0 FILE] [--side1 FILE] [options]; see --help\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string sidePath[2], rowsPath, inputPath, recordPath;
    fieldsim::SimSetup setup;
    int frames = 600;
    bool dump = false;
    bool brains = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--dump") {
            dump = true;
        } else if (a == "--brains") {
            brains = true;
        } else if (!hasValue) {
            // The options without a value are handled above, so the branches below may read
            // argv[++i] without a check of their own. A new option without a value must go above
            // this test.
            return usage();
        } else if (a == "--side0") {
            sidePath[0] = argv[++i];
        } else if (a == "--side1") {
            sidePath[1] = argv[++i];
        } else if (a == "--rows") {
            rowsPath = argv[++i];
        } else if (a == "--input") {
            inputPath = argv[++i];
        } else if (a == "--record") {
            recordPath = argv[++i];
        } else if (a == "--phase") {
            setup.phases.emplace_back(argv[++i]);
        } else if (a == "--mode") {
            const std::string m = argv[++i];
            if (m != "story" && m != "versus") return usage();
            setup.mode = m == "versus" ? 1 : 0;
        } else if (a == "--chars") {
            const std::string v = argv[++i];
            // Split at the first comma: "3,11" gives 3 to side 0 and 11 to side 1, while "1,2,3"
            // fails because "2,3" is not a number.
            const size_t comma = v.find(',');
            if (comma == std::string::npos ||
                !parseInt(v.substr(0, comma).c_str(), setup.character[0]) ||
                !parseInt(v.substr(comma + 1).c_str(), setup.character[1])) {
                return usage();
            }
        } else if (a == "--stage") {
            if (!parseInt(argv[++i], setup.stage)) return usage();
        } else if (a == "--difficulty") {
            if (!parseInt(argv[++i], setup.difficulty)) return usage();
        } else if (a == "--lives") {
            if (!parseInt(argv[++i], setup.startLives)) return usage();
        } else if (a == "--frames") {
            // A negative count is refused here because it is later cast to size_t for the reserve;
            // 0 is allowed and prints no frame lines.
            if (!parseInt(argv[++i], frames) || frames < 0) return usage();
        } else {
            return usage();
        }
    }
    // Checked after the loop so that the order of the two options does not matter.
    if (brains && !inputPath.empty()) {
        std::fputs("fieldsim: --brains and --input both give the input; choose one\n", stderr);
        return 2;
    }

    // Static because it is a large table, and zeroed so that a run without --rows has empty rows.
    // The setup keeps only a pointer into it, so it must outlive both simulations.
    static std::array<ObjectTypeRecord, kObjectTypeCount> rows{};
    if (!rowsPath.empty()) {
        std::vector<uint8_t> bytes;
        if (!readFile(rowsPath, bytes)) {
            std::fprintf(stderr, "%sの読み込みに失敗しました\n", rowsPath.c_str());
            return 1;
        }
        // A short file leaves the remaining rows zero, as the game reads it.
        std::memcpy(rows.data(), bytes.data(),
                    std::min(bytes.size(), static_cast<size_t>(kObjectTypeTableBytes)));
    }
    setup.rows = rows.data();

    std::vector<uint8_t> input;
    if (!inputPath.empty() && !readFile(inputPath, input)) {
        std::fprintf(stderr, "%sの読み込みに失敗しました\n", inputPath.c_str());
        return 1;
    }

    // The fields ask for their images by the names a stage start makes; learn them first.
    std::vector<uint8_t> images[2];
    for (int s = 0; s < 2; ++s) {
        if (!sidePath[s].empty() && !loadScript(sidePath[s], images[s])) return 1;
    }
    std::string names[2];
    {
        // Runs without files, only to be asked for its names, and is gone at the end of this
        // block.
        fieldsim::FieldSim probe(setup, fieldsim::MemoryFiles{});
        probe.start();
        for (int s = 0; s < 2; ++s) names[s] = probe.field(s).imageName();
    }
    // One name can stand for only one image, so two different scripts under the same name are
    // refused. The same script on both sides, or a script for one side only, is fine.
    if (names[0] == names[1] && !images[0].empty() && !images[1].empty() &&
        images[0] != images[1]) {
        std::fprintf(stderr, "fieldsim: both sides load %s; give them different characters\n",
                     names[0].c_str());
        return 2;
    }
    fieldsim::MemoryFiles files;
    for (int s = 1; s >= 0; --s) {
        if (!images[s].empty()) files.set(names[s], images[s]);
    }
    fieldsim::FieldSim sim(setup, std::move(files));
    sim.start();
    // In story side 1 is the scripted opponent, which no input steers.
    fieldsim::SimInputs inputs;
    if (brains) {
        // Attached after the start, and to the fields of this simulation, not to the probe's.
        inputs.useBrain(0, sim.field(0));
        if (setup.mode == 1) inputs.useBrain(1, sim.field(1));
    }
    std::vector<uint8_t> given;
    if (!recordPath.empty()) given.reserve(static_cast<size_t>(frames) * 2);
    // What the start logged goes to stderr, so that stdout holds nothing but the frame output and
    // two runs can be compared directly.
    for (const std::string& line : sim.log().lines) std::fprintf(stderr, "%s\n", line.c_str());

    std::string out;
    out.reserve(1 << 20);
    for (int f = 0; f < frames; ++f) {
        // Frame 3 reads bytes 6 and 7. Each byte is tested by itself, so a record of odd length
        // still gives its last byte to side 0, and side 1 gets no buttons.
        const size_t at = static_cast<size_t>(f) * 2;
        const uint8_t in0 = at < input.size() ? input[at] : 0;
        const uint8_t in1 = at + 1 < input.size() ? input[at + 1] : 0;
        inputs.step(sim, in0, in1);
        if (!recordPath.empty()) {
            // Taken after the step, so it holds what the players were really given, including the
            // choices of a brain, in the order --input reads.
            given.push_back(inputs.lastByte(0));
            given.push_back(inputs.lastByte(1));
        }
        // The longer of the two formats needs at most 49 bytes: 21 fixed characters, up to 11 for
        // the number, 16 hash digits and the terminator.
        char line[64];
        if (dump) {
            std::snprintf(line, sizeof line, "{\"frame\":%d,\"hash\":\"%016llx\"}\n", sim.frame(),
                          static_cast<unsigned long long>(sim.hash()));
            out += line;
            sim.dumpFrame(out);
        } else {
            // The number is the simulation's own count after the step, not f. The hash is padded
            // to 16 digits so that equal hashes are equal text.
            std::snprintf(line, sizeof line, "%d %016llx\n", sim.frame(),
                          static_cast<unsigned long long>(sim.hash()));
            out += line;
        }
        // Written out past 512 KiB, half of what was reserved, so a frame that adds less than the
        // other half does not make the string grow.
        if (out.size() > (1 << 19)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    // Whatever stayed below that threshold since the last write; a short run is printed entirely
    // here.
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (!recordPath.empty()) {
        std::ofstream rec(recordPath, std::ios::binary);
        rec.write(reinterpret_cast<const char*>(given.data()),
                  static_cast<std::streamsize>(given.size()));
        // A file that could not be opened shows here too, since writing to a failed stream leaves
        // it failed. The frame output is already printed by then.
        if (!rec) {
            std::fprintf(stderr, "%sの書き込みに失敗しました\n", recordPath.c_str());
            return 1;
        }
    }
    return 0;
}
