// The intrusive chains both sprite batches keep: shown objects linked newest first, one chain
// per sort key, the heads in a sorted vector whose storage only ever grows.
#pragma once

#include <algorithm>
#include <vector>

template <typename T>
struct BatchChain {
    // Links obj in front of head (newest first).
    static void pushFront(T*& head, T* obj) {
        obj->previous_ = nullptr;
        obj->following_ = head;
        if (head != nullptr) head->previous_ = obj;
        head = obj;
    }

    // Newest first within the chain of obj's key; a new key opens a chain in sorted place.
    template <typename Less>
    static void attachSorted(std::vector<T*>& heads, T* obj, Less less) {
        auto it = std::lower_bound(heads.begin(), heads.end(), obj, less);
        if (it != heads.end() && !less(obj, *it)) {
            pushFront(*it, obj);
        } else {
            obj->previous_ = nullptr;
            obj->following_ = nullptr;
            heads.insert(it, obj);
        }
    }

    // Takes obj out of its chain; a head whose chain empties drops out of heads.
    template <typename Less>
    static void detachSorted(std::vector<T*>& heads, T* obj, Less less) {
        T* next = obj->following_;
        if (obj->previous_ != nullptr) {
            unlink(obj);
            return;
        }
        auto it = std::lower_bound(heads.begin(), heads.end(), obj, less);
        if (it == heads.end() || *it != obj) {
            // a head whose key was changed while shown: find it by identity
            it = std::find(heads.begin(), heads.end(), obj);
        }
        if (it != heads.end()) {
            if (next != nullptr) {
                *it = next;
            } else {
                heads.erase(it);
            }
        }
        unlink(obj);
    }

    // Joins obj's neighbours and clears its links and shown flag.
    static void unlink(T* obj) {
        if (obj->following_ != nullptr) obj->following_->previous_ = obj->previous_;
        if (obj->previous_ != nullptr) obj->previous_->following_ = obj->following_;
        obj->previous_ = nullptr;
        obj->following_ = nullptr;
        obj->shown_ = false;
    }

    static void clear(T* head) {
        while (head != nullptr) {
            T* next = head->following_;
            head->previous_ = nullptr;
            head->following_ = nullptr;
            head->shown_ = false;
            head = next;
        }
    }
};
