// A double-ended queue of at most N values in fixed storage: the player's companion queues and
// its trail change every frame and must not touch the heap.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>

template <typename T, int N>
class RingDeque {
public:
    int size() const { return size_; }
    bool empty() const { return size_ == 0; }
    bool full() const { return size_ == N; }
    void clear() { size_ = 0; }

    // i = 0 is the front.
    const T& operator[](int i) const { return items_[slot(i)]; }
    T& operator[](int i) { return items_[slot(i)]; }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size_ - 1]; }

    // A full queue refuses; callers size N for every value they hold.
    bool pushBack(const T& v) {
        if (full()) return false;
        items_[slot(size_)] = v;
        ++size_;
        return true;
    }
    bool pushFront(const T& v) {
        if (full()) return false;
        head_ = (head_ + N - 1) % N;
        items_[static_cast<size_t>(head_)] = v;
        ++size_;
        return true;
    }
    T popFront() {
        assert(!empty());
        T v = items_[static_cast<size_t>(head_)];
        head_ = (head_ + 1) % N;
        --size_;
        return v;
    }
    T popBack() {
        assert(!empty());
        --size_;
        return items_[slot(size_)];
    }

private:
    size_t slot(int i) const { return static_cast<size_t>((head_ + i) % N); }

    std::array<T, static_cast<size_t>(N)> items_{};
    int head_ = 0;
    int size_ = 0;
};
