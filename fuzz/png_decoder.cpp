// Feeds arbitrary bytes to the one PNG decoder (pictures, the engine layer's images, the cloud
// colour map). Nothing may crash or read outside the input; a picture that decodes has exactly
// width * height texels within the side limit, and a refused one leaves nothing behind. The file
// goes in as it stands and, where that differs, with every chunk signed again, so a mutated
// header gets past its CRC to the rows.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/render/png_codec.h"
#include "png_fuzz.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

void decodeWithin(const std::vector<uint8_t>& bytes, int maxSide) {
    Image image;
    image.width = 7;
    image.pixels.assign(3, 1);
    if (decodePng(bytes.data(), bytes.size(), image, maxSide) != RenderResult::ok) {
        check(image.width == 0 && image.height == 0 && image.pixels.empty());
        return;
    }
    check(image.width >= 1 && image.width <= maxSide);
    check(image.height >= 1 && image.height <= maxSide);
    check(image.pixels.size() ==
          static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exactly sized copy: any read past the data is a heap overflow the sanitizer reports.
    const std::vector<uint8_t> bytes(data, data + size);
    decodeWithin(bytes, 4096);
    decodeWithin(bytes, 64);
    std::vector<uint8_t> resigned = bytes;
    fuzzpng::resign(resigned);
    if (resigned != bytes) {
        decodeWithin(resigned, 4096);
        decodeWithin(resigned, 64);
    }
    return 0;
}
