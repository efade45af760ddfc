// A vertex or index buffer kept in main memory; locking gives its bytes for reading and writing,
// and the contents survive a device reset (the managed pool's behaviour).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class BufferSink;

class GpuBuffer {
public:
    enum class Kind { vertex, index16 };

    GpuBuffer(Kind kind, size_t bytes) : kind_(kind), bytes_(bytes) {}
    ~GpuBuffer();
    GpuBuffer(const GpuBuffer&) = delete;
    GpuBuffer& operator=(const GpuBuffer&) = delete;

    Kind kind() const { return kind_; }
    size_t size() const { return bytes_.size(); }

    // The whole buffer; the next draw sends it again.
    uint8_t* lock() {
        ++version_;
        return bytes_.data();
    }
    void unlock() {}
    const uint8_t* data() const { return bytes_.data(); }
    uint64_t version() const { return version_; }

    uint32_t gpuName = 0;
    uint64_t gpuVersion = 0;
    BufferSink* sink = nullptr;  // told when the buffer dies, so its GL name is freed

private:
    Kind kind_;
    std::vector<uint8_t> bytes_;
    uint64_t version_ = 1;
};

// Whoever keeps GPU copies of buffers hears of their end here (from any thread).
class BufferSink {
public:
    virtual ~BufferSink() = default;
    virtual void bufferDestroyed(uint32_t gpuName) = 0;
};

inline GpuBuffer::~GpuBuffer() {
    if (sink != nullptr && gpuName != 0) {
        sink->bufferDestroyed(gpuName);
    }
}
