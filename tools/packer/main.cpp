// velko_pack: builds the data archive from files, each stored at the root under its file name.
//   velko_pack -o <archive> [-l <list file, one path a line>] [files...]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "zip_writer.h"

namespace {

// Loads the whole file into memory, in binary mode so that no byte is translated. An empty file
// gives an empty vector.
std::vector<uint8_t> readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + p.string());
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Appends to files in list order. Empty lines are skipped, but spaces stay part of the path, and
// relative paths start from the working directory, not from the list's folder.
void readList(const std::string& listPath, std::vector<std::string>& files) {
    std::ifstream in(listPath);
    if (!in) {
        throw std::runtime_error("cannot read " + listPath);
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) {
            files.push_back(line);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::string output;
        std::vector<std::string> files;
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if ((arg == "-o" || arg == "-l") && i + 1 < argc) {
                if (arg == "-o") {
                    output = argv[++i];
                } else {
                    readList(argv[++i], files);
                }
            } else {
                files.push_back(arg);
            }
        }
        if (output.empty()) {
            std::fprintf(stderr, "usage: velko_pack -o <archive> [-l <list>] [files...]\n");
            return 2;
        }
        ZipWriter zip;
        for (const std::string& f : files) {
            const std::filesystem::path p(f);
            // The engine reads its font in place, a glyph at a time: stored, a step back in
            // it costs a seek instead of inflating the entry again from its start.
            const ZipMethod method =
                p.extension() == ".ttf" ? ZipMethod::stored : ZipMethod::smaller;
            zip.add(ZipEntry{p.filename().string(), readAll(p), method});
        }
        const std::vector<uint8_t> bytes = zip.finish();
        // Written beside the target and renamed, so a failed run never leaves half an archive.
        const std::string temp = output + ".part";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            if (!out.flush()) {
                throw std::runtime_error("cannot write " + temp);
            }
        }
        std::filesystem::rename(temp, output);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velko_pack: %s\n", e.what());
        return 1;
    }
}
