// scriptc: compiles bullet-script root files (and what they import) into one image file.
//   scriptc -o out.rdl root.rds [more roots...]
#include <cstdio>
#include <cstring>
#include <vector>

#include "script/compiler/parser.h"
#include "script/script_image.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: scriptc -o <image> <source>...\n");
    return 2;
}

}  // namespace

// Exits with 2 for a wrong command line, 1 when compiling or writing fails and 0 on success.
int main(int argc, char** argv) {
    const char* output = nullptr;
    std::vector<const char*> sources;
    for (int i = 1; i < argc; ++i) {
        // An "-o" with nothing after it falls through to the usage branch; a lone "-" counts as a
        // source name.
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return usage();
        } else {
            sources.push_back(argv[i]);
        }
    }
    if (output == nullptr || sources.empty()) return usage();

    Rindel::Parser parser;
    for (const char* s : sources) parser.addFile(s);
    std::vector<uint8_t> image(Rindel::kMaxImageSize);
    // The buffer serves two ends: a negative result means it holds the error text, a positive one
    // is the image's length in bytes, and 0 means the image did not fit.
    const int size = parser.compile(image.data(), image.size());
    if (size < 0) {
        std::fprintf(stderr, "%s\n", reinterpret_cast<const char*>(image.data()));
        return 1;
    }
    if (size == 0) {
        std::fprintf(stderr, "イメージが%dバイトを超えています\n", Rindel::kMaxImageSize);
        return 1;
    }
    std::FILE* f = std::fopen(output, "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "%sの書き込みに失敗しました\n", output);
        return 1;
    }
    const bool written =
        std::fwrite(image.data(), 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
    // Buffered bytes may fail to reach the disk only at fclose, so its result counts as well. It
    // is tested first so the file is closed even after a short write, and the partial image is
    // then removed.
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "%sの書き込みに失敗しました\n", output);
        std::remove(output);
        return 1;
    }
    return 0;
}
