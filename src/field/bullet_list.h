// A field's list of objects, linked through the objects themselves: appending, unlinking and
// splicing a whole list are constant time and allocate nothing.
#pragma once

#include "field/bullet.h"

class BulletList {
public:
    explicit BulletList(int8_t id) : id_(id) {}

    Bullet* front() const { return head_; }
    Bullet* back() const { return tail_; }
    bool empty() const { return head_ == nullptr; }
    int size() const { return size_; }
    int8_t id() const { return id_; }

    void pushBack(Bullet* b) {
        b->listId = id_;
        b->listPrev = tail_;
        b->listNext = nullptr;
        if (tail_ != nullptr) {
            tail_->listNext = b;
        } else {
            head_ = b;
        }
        tail_ = b;
        ++size_;
    }
    void remove(Bullet* b) {
        if (b->listPrev != nullptr) {
            b->listPrev->listNext = b->listNext;
        } else {
            head_ = b->listNext;
        }
        if (b->listNext != nullptr) {
            b->listNext->listPrev = b->listPrev;
        } else {
            tail_ = b->listPrev;
        }
        b->listPrev = b->listNext = nullptr;
        b->listId = -1;
        --size_;
    }
    Bullet* popFront() {
        Bullet* b = head_;
        if (b != nullptr) remove(b);
        return b;
    }
    // Moves every object of other to the end of this list, in order.
    void spliceBack(BulletList& other) {
        if (other.head_ == nullptr) return;
        for (Bullet* b = other.head_; b != nullptr; b = b->listNext) b->listId = id_;
        if (tail_ != nullptr) {
            tail_->listNext = other.head_;
            other.head_->listPrev = tail_;
        } else {
            head_ = other.head_;
        }
        tail_ = other.tail_;
        size_ += other.size_;
        other.head_ = other.tail_ = nullptr;
        other.size_ = 0;
    }

private:
    Bullet* head_ = nullptr;
    Bullet* tail_ = nullptr;
    int size_ = 0;
    int8_t id_;
};
