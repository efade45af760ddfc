// A texture held in main memory in its Direct3D format; any thread may create and fill it.
// The GL backend uploads it on the main thread when it is next bound after a change, and then
// lets the pixels go: the driver keeps its own copy. Writes to a texture without its pixels are
// kept as patches until the next upload.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/render/render_types.h"

class TextureSink;

class Texture {
public:
    Texture(int width, int height, TextureFormat format);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }

    // One texel as 0xAARRGGBB; A4R4G4B4 texels are widened (each nibble repeated). Only while
    // the texture holds its pixels; 0 once they have gone to the GPU.
    uint32_t texel(int x, int y) const;
    // Stores 0xAARRGGBB, quantised to four bits a channel for A4R4G4B4.
    void setTexel(int x, int y, uint32_t argb);
    // Copies a block of 0xAARRGGBB rows into the rectangle at (left, top), cut to the texture.
    void writeRect(int left, int top, int w, int h, const uint32_t* argb, int pitchTexels);
    void fill(uint32_t argb);

    // Raw level-0 bytes: 4 per texel (B, G, R, A) or 2 per texel (A4R4G4B4 little-endian);
    // empty once released.
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    int bytesPerTexel() const { return format_ == TextureFormat::a8r8g8b8 ? 4 : 2; }

    // A rectangle written after the pixels were released, in the layout of bytes().
    struct Patch {
        int left, top, width, height;
        std::vector<uint8_t> bytes;
    };
    bool holdsPixels() const { return !released_.load(std::memory_order_acquire); }
    // For the uploader, with lock() held, once the GPU has the whole level: frees the pixels.
    void releasePixels();
    // For the uploader, with lock() held: the writes since the pixels went, oldest first.
    std::vector<Patch> takePatches();

    // Bumped by every write; the uploader compares it with what it sent last.
    uint64_t version() const { return version_.load(std::memory_order_acquire); }
    std::mutex& lock() const { return mutex_; }

    // The GL backend's name for this texture; 0 until uploaded.
    uint32_t gpuName = 0;
    uint64_t gpuVersion = 0;
    TextureSink* sink = nullptr;  // told when the texture dies, so its GL name is freed

private:
    void touch() { version_.fetch_add(1, std::memory_order_acq_rel); }

    int width_;
    int height_;
    TextureFormat format_;
    std::vector<uint8_t> bytes_;
    std::atomic<bool> released_{false};
    std::vector<Patch> patches_;
    std::atomic<uint64_t> version_{1};
    mutable std::mutex mutex_;
};

// Whoever keeps GPU copies of textures hears of their end here (from any thread).
class TextureSink {
public:
    virtual ~TextureSink() = default;
    virtual void textureDestroyed(uint32_t gpuName) = 0;
};

// Level-0 size of a texture made from an image: each side rounded up to a power of two.
int roundUpPow2(int value);
