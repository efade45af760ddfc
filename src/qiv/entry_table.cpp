/*
 * Stores variables and objects in a vector indexed by handle and advances their fades, moves and
 * typing frame by frame. The start calls record both ends and a frame count, tick counts down from
 * there, and setting a value directly cancels the animation. Inherited visibility, alpha and
 * position are found by walking the parent links until handle 0, where get returns null.
 */
#include "qiv/entry_table.h"

#include <algorithm>
#include <cstdint>

namespace qiv {

void Entry::tick() {
    // Measured back from the target, so rounding is gone on the last frame. Alpha 0 to 255 over 4
    // frames gives 64, 128, 192, 255. fadeTotal cannot be 0 here, because startFade sets fadeLeft
    // for positive frame counts alone.
    if (fadeLeft > 0) {
        --fadeLeft;
        // 64-bit: a fade of many frames would overflow the product
        alpha = fadeTo +
                static_cast<int>(static_cast<int64_t>(fadeFrom - fadeTo) * fadeLeft / fadeTotal);
    }
    if (moveLeft > 0) {
        --moveLeft;
        x = moveToX +
            static_cast<int>(static_cast<int64_t>(moveFromX - moveToX) * moveLeft / moveTotal);
        y = moveToY +
            static_cast<int>(static_cast<int64_t>(moveFromY - moveToY) * moveLeft / moveTotal);
    }
    if (isWriting()) {
        // With speed 3, one more code point appears on every third tick.
        if (++counter >= speed) {
            counter = 0;
            ++shown;
            dirty = true;
        }
    }
}

void Entry::setAlpha(int a) {
    alpha = std::clamp(a, 0, 255);
    // Without this, a running fade would overwrite the new value on the next tick.
    fadeLeft = 0;
}

void Entry::startFade(int target, int frames) {
    target = std::clamp(target, 0, 255);
    if (frames <= 0) {
        setAlpha(target);
        return;
    }
    // Starting from the current alpha lets a new fade take over halfway through an old one without
    // a jump.
    fadeFrom = alpha;
    fadeTo = target;
    fadeLeft = frames;
    fadeTotal = frames;
}

void Entry::startMove(int toX, int toY, int frames) {
    if (frames <= 0) {
        setPos(toX, toY);
        return;
    }
    moveFromX = x;
    moveFromY = y;
    moveToX = toX;
    moveToY = toY;
    moveLeft = frames;
    moveTotal = frames;
}

void Entry::setPos(int px, int py) {
    x = px;
    y = py;
    moveLeft = 0;
}

void Entry::clearText() {
    text.clear();
    shown = 0;
    counter = 0;
    dirty = true;
}

void Entry::appendText(std::string_view utf8) {
    text += decodeUtf8(utf8);
    // With a positive speed, shown stays put and typing goes on from there into the added text.
    if (speed <= 0) shown = text.size();
    dirty = true;
}

void Entry::finishTyping() {
    // Text already complete needs no new raster.
    if (shown != text.size()) dirty = true;
    shown = text.size();
    counter = 0;
}

// A placeholder takes index 0, so real handles start at 1 and find can return 0 for "unknown".
EntryTable::EntryTable() { entries.emplace_back(); }

int EntryTable::find(std::string_view name) const {
    auto it = names.find(std::string(name));
    return it == names.end() ? 0 : it->second;
}

int EntryTable::add(Entry entry) {
    const int handle = static_cast<int>(entries.size());
    // A repeated name would point to the newer entry and leave the older reachable by handle
    // alone; declare refuses duplicates beforehand.
    if (!entry.name.empty()) names[entry.name] = handle;
    // Growing the vector may move the entries, so pointers from get must not be kept across an
    // add.
    entries.push_back(std::move(entry));
    return handle;
}

Entry* EntryTable::get(int handle) {
    if (handle <= 0 || handle >= size()) return nullptr;
    return &entries[static_cast<size_t>(handle)];
}

const Entry* EntryTable::get(int handle) const {
    if (handle <= 0 || handle >= size()) return nullptr;
    return &entries[static_cast<size_t>(handle)];
}

bool EntryTable::effectiveVisible(int handle) const {
    // The walk ends because a parent's handle is lower than its child's; a cycle would loop for
    // ever. A handle with no entry counts as visible.
    for (const Entry* e = get(handle); e; e = get(e->parent)) {
        if (!e->visible) return false;
    }
    return true;
}

int EntryTable::effectiveAlpha(int handle) const {
    int a = 255;
    // Two nested objects at 128 give 128, then 128 * 128 / 255 = 64.
    for (const Entry* e = get(handle); e; e = get(e->parent)) a = a * e->alpha / 255;
    return a;
}

void EntryTable::absolutePos(int handle, int& ax, int& ay) const {
    // positions come from layouts and the game: summed wide, then held to the int range
    int64_t x = 0, y = 0;
    for (const Entry* e = get(handle); e; e = get(e->parent)) {
        x += e->x;
        y += e->y;
    }
    ax = static_cast<int>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
    ay = static_cast<int>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX));
}

std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the number of bytes to follow; a stray continuation byte
        // matches none and gets -1.
        int extra = c < 0x80           ? 0
                    : (c >> 5) == 0x6  ? 1
                    : (c >> 4) == 0xE  ? 2
                    : (c >> 3) == 0x1E ? 3
                                       : -1;
        char32_t cp = extra == 0   ? c
                      : extra == 1 ? (c & 0x1F)
                      : extra == 2 ? (c & 0x0F)
                                   : (c & 0x07);
        // The last byte of the sequence must lie inside the input.
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((d & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (d & 0x3F);
        }
        if (!ok) {
            out.push_back(U'\uFFFD');
            // Skips a single byte, so a good character after a cut sequence survives: E3 41
            // becomes U+FFFD and "A".
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

}  // namespace qiv
