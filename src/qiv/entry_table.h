// The engine's named variables and objects. Handles are indexes, stable for the whole session;
// handle 0 is the null handle on which every call does nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render/image.h"

namespace qiv {

enum class EntryKind : uint8_t { Int, Str, Music, Sound, Group, Rect, Image, Text };

// Straight 8-bit pixels, memory order blue, green, red, alpha (0xAARRGGBB as a word).
using Picture = ::Image;

struct Entry {
    EntryKind kind = EntryKind::Int;
    std::string name;

    int value = 0;    // Int
    std::string str;  // Str

    // Objects: position relative to the parent's, drawn from the top-left corner.
    int parent = 0;
    int x = 0, y = 0, w = 0, h = 0;
    bool visible = true;
    int alpha = 255;
    uint32_t rgb = 0xFFFFFF;
    int fadeFrom = 0, fadeTo = 0, fadeLeft = 0, fadeTotal = 0;
    int moveFromX = 0, moveFromY = 0, moveToX = 0, moveToY = 0, moveLeft = 0, moveTotal = 0;

    // Image: the file and the source rectangle's corner (its size is w x h).
    std::string file;
    int u = 0, v = 0;
    Picture picture;

    // Text: code points typed out one every `speed` frames (0: at once).
    std::u32string text;
    size_t shown = 0;
    int speed = 0;
    int counter = 0;
    int size = 16;
    int lineHeight = 0;

    // Sound and music: slot of the sound bank.
    int slot = -1;

    // Drawing: device texture (0 none) and whether the CPU pixels changed since upload.
    int texture = 0;
    bool dirty = true;

    bool isObject() const { return kind >= EntryKind::Group; }
    bool isWriting() const { return kind == EntryKind::Text && shown < text.size(); }
    // One frame of fading and typing.
    void tick();
    void setAlpha(int a);
    void startFade(int target, int frames);
    // Linear, one step a tick, landing on the target on the last frame.
    void startMove(int toX, int toY, int frames);
    void setPos(int px, int py);
    void clearText();
    void appendText(std::string_view utf8);
    void finishTyping();
};

class EntryTable {
public:
    EntryTable();

    // 0 for an unknown name.
    int find(std::string_view name) const;
    // Adds a named entry (an empty name is never found) and returns its handle.
    int add(Entry entry);
    Entry* get(int handle);
    const Entry* get(int handle) const;
    // Handles in declaration order; parents always come before their children.
    int size() const { return static_cast<int>(entries.size()); }

    // Visibility, alpha and position after every parent's; a position beyond the int range
    // stops at its end.
    bool effectiveVisible(int handle) const;
    int effectiveAlpha(int handle) const;
    void absolutePos(int handle, int& ax, int& ay) const;

private:
    std::vector<Entry> entries;
    std::unordered_map<std::string, int> names;
};

// UTF-8 to code points; a broken sequence becomes U+FFFD.
std::u32string decodeUtf8(std::string_view utf8);

}  // namespace qiv
