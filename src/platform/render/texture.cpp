/*
 * Keeps texels as raw bytes in one of two layouts and turns 0xAARRGGBB values into them and back.
 * Both setTexel and fill go through writeRect, which clips, locks, and then writes either into the
 * full pixel array or, once that has been released, into a patch of its own. Each write that
 * touches the texture ends by raising the version, which tells the uploader to look again. The
 * mutex guards the bytes and patches; releasePixels and takePatches take no lock themselves
 * because their caller already holds it.
 */
#include "platform/render/texture.h"

#include <algorithm>
#include <utility>

namespace {

uint16_t toArgb4(uint32_t argb) {
    // Round to nearest, as a format conversion does.
    auto q = [argb](int shift) {
        // Adding 127 before the division rounds to nearest: 8 gives 247 / 255 = 0, 9 gives 262 /
        // 255 = 1, and 255 gives 15.
        uint32_t c = (argb >> shift) & 0xFF;
        return static_cast<uint16_t>((c * 15 + 127) / 255);
    };
    return static_cast<uint16_t>(q(24) << 12 | q(16) << 8 | q(8) << 4 | q(0));
}

uint32_t fromArgb4(uint16_t v) {
    // Multiplying by 0x11 repeats the nibble, so 0xA becomes 0xAA and 0xF reaches full 0xFF.
    // Packing the result again yields the same nibble.
    auto w = [v](int shift) { return static_cast<uint32_t>((v >> shift) & 0xF) * 0x11; };
    return w(12) << 24 | w(8) << 16 | w(4) << 8 | w(0);
}

}  // namespace

Texture::Texture(int width, int height, TextureFormat format)
    : width_(width),
      height_(height),
      format_(format),
      bytes_(static_cast<size_t>(width) * static_cast<size_t>(height) *
             (format == TextureFormat::a8r8g8b8 ? 4u : 2u)) {}

Texture::~Texture() {
    // A texture that was never uploaded has no name to give back.
    if (sink != nullptr && gpuName != 0) {
        sink->textureDestroyed(gpuName);
    }
}

uint32_t Texture::texel(int x, int y) const {
    // Taken before released_ is tested, so the pixels cannot go between the test and the read.
    std::lock_guard guard(mutex_);
    if (released_) {
        return 0;
    }
    size_t i = static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
    if (format_ == TextureFormat::a8r8g8b8) {
        const uint8_t* p = &bytes_[i * 4];
        return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
    const uint8_t* p = &bytes_[i * 2];
    return fromArgb4(static_cast<uint16_t>(p[0] | p[1] << 8));
}

void Texture::setTexel(int x, int y, uint32_t argb) { writeRect(x, y, 1, 1, &argb, 1); }

void Texture::writeRect(int left, int top, int w, int h, const uint32_t* argb, int pitchTexels) {
    // Clip first: left -2 and w 5 on a texture 8 wide give columns 0 to 2, read from the third
    // source texel on.
    int x0 = std::max(left, 0);
    int y0 = std::max(top, 0);
    int x1 = std::min(left + w, width_);
    int y1 = std::min(top + h, height_);
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    {
        std::lock_guard guard(mutex_);
        // Into the pixels, or into a patch of just this rectangle once they have gone.
        uint8_t* dest = nullptr;
        size_t destWidth = 0;
        int dx = 0;
        int dy = 0;
        if (released_) {
            // Patches this write covers would only be overwritten at the upload: they go, or a
            // texture rewritten until it is next drawn would keep every write; the largest
            // buffer among them is kept for this one.
            std::vector<uint8_t> spare;
            size_t kept = 0;
            for (size_t i = 0; i < patches_.size(); ++i) {
                Patch& old = patches_[i];
                if (old.left >= x0 && old.top >= y0 && old.left + old.width <= x1 &&
                    old.top + old.height <= y1) {
                    if (old.bytes.capacity() > spare.capacity()) spare = std::move(old.bytes);
                    continue;
                }
                // Survivors move down in their old order, since a later patch must land on top of
                // an earlier one it overlaps.
                if (kept != i) patches_[kept] = std::move(old);
                ++kept;
            }
            patches_.erase(patches_.begin() + static_cast<ptrdiff_t>(kept), patches_.end());
            Patch& p = patches_.emplace_back();
            // The reused buffer may hold old texels; the loop below overwrites every one of them.
            p = {x0, y0, x1 - x0, y1 - y0, std::move(spare)};
            p.bytes.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) *
                           static_cast<size_t>(bytesPerTexel()));
            dest = p.bytes.data();
            destWidth = static_cast<size_t>(p.width);
            dx = x0;
            dy = y0;
        } else {
            dest = bytes_.data();
            destWidth = static_cast<size_t>(width_);
        }
        for (int y = y0; y < y1; ++y) {
            const uint32_t* src =
                argb + static_cast<ptrdiff_t>(y - top) * pitchTexels + (x0 - left);
            size_t row = static_cast<size_t>(y - dy) * destWidth;
            for (int x = x0; x < x1; ++x, ++src) {
                size_t i = row + static_cast<size_t>(x - dx);
                if (format_ == TextureFormat::a8r8g8b8) {
                    uint8_t* p = &dest[i * 4];
                    p[0] = static_cast<uint8_t>(*src);
                    p[1] = static_cast<uint8_t>(*src >> 8);
                    p[2] = static_cast<uint8_t>(*src >> 16);
                    p[3] = static_cast<uint8_t>(*src >> 24);
                } else {
                    uint16_t v = toArgb4(*src);
                    dest[i * 2] = static_cast<uint8_t>(v);
                    dest[i * 2 + 1] = static_cast<uint8_t>(v >> 8);
                }
            }
        }
    }
    // Raised after the bytes are in place, so whoever sees the new version can also see the write.
    touch();
}

void Texture::fill(uint32_t argb) {
    // every row from the same one
    std::vector<uint32_t> row(static_cast<size_t>(width_), argb);
    // Pitch 0 makes each row read the same source row.
    writeRect(0, 0, width_, height_, row.data(), 0);
}

void Texture::releasePixels() {
    released_.store(true, std::memory_order_release);
    // Swapping with an empty vector frees the memory; clear() would keep the capacity.
    std::vector<uint8_t>().swap(bytes_);
    patches_.clear();
}

std::vector<Texture::Patch> Texture::takePatches() { return std::exchange(patches_, {}); }

int roundUpPow2(int value) {
    int p = 1;
    // 640 gives 1024, 512 stays 512, and anything below 2 gives 1. The cap at 1 << 30 keeps the
    // shift from overflowing int.
    while (p < value && p < (1 << 30)) {
        p <<= 1;
    }
    return p;
}
