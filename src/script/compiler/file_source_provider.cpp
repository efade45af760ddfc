/*
 * Reads a whole source file from disk into a string.
 */
#include "script/compiler/file_source_provider.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace Rindel {

bool FileSourceProvider::read(const std::string& path, std::string* text) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || ec) return false;
    // Binary mode keeps line endings as they are in the file on each platform.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace Rindel
