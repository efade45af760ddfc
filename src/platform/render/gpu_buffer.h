// A vertex or index buffer kept in main memory; locking gives its bytes for reading and writing,
// and the contents survive a device reset (the managed pool's behaviour).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class GpuBuffer {
public:
    enum class Kind { vertex, index16 };

    GpuBuffer(Kind kind, size_t bytes) : kind_(kind), bytes_(bytes) {}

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

private:
    Kind kind_;
    std::vector<uint8_t> bytes_;
    uint64_t version_ = 1;
};
