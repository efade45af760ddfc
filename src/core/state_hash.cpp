/*
 * Folds raw bytes into the digest in address order, without their length.
 */
#include "core/state_hash.h"

void StateHash::addBytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) addByte(p[i]);
}

StateHashSource::~StateHashSource() = default;
