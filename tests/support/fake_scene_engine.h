// The engine layer as the scenes see it, over plain maps: variables by name, every write kept
// in order, layouts that end after a set number of updates, and archive files held in memory.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "scenes/scene_engine.h"

namespace testsupport {

// The maps keyed by handle make a default entry on first access, so a getter never fails: an unset
// int reads 0, an untouched object is visible and opaque at 0, 0.
class FakeSceneEngine : public SceneEngine {
public:
    struct Object {
        int x = 0, y = 0, alpha = 255;
        bool visible = true;
    };

    int getVar(const char* name) override {
        auto it = handles.find(name);
        if (it != handles.end()) return it->second;
        // Handles count from 1 in order of first request: with two names known, the third gets 3
        // and nameOf(3) reads names[2]. Names may only be appended, or handles already given out
        // would point to the wrong one.
        const int h = static_cast<int>(names.size()) + 1;
        names.emplace_back(name);
        handles[name] = h;
        return h;
    }
    int getPosX(int handle) override { return objects[handle].x; }
    int getPosY(int handle) override { return objects[handle].y; }
    void setPos(int handle, int x, int y) override {
        objects[handle].x = x;
        objects[handle].y = y;
    }
    bool getVisible(int handle) override { return objects[handle].visible; }
    uint32_t getColor(int handle) override {
        // Alpha fills the top byte over white: 128 gives 0x80FFFFFF. The cast comes before the
        // shift because 255 << 24 does not fit a signed int.
        return static_cast<uint32_t>(objects[handle].alpha) << 24 | 0xFFFFFF;
    }
    int getInt(int handle) override { return ints[handle]; }
    bool isWritingText(int) override { return false; }
    void change(const char* layout) override { layouts.emplace_back(layout); }
    void draw() override { ++draws; }
    void setInt(int handle, int value) override {
        ints[handle] = value;
        // Logged by name so that writesTo can filter; a handle getVar never gave out is logged
        // under an empty name.
        intWrites.emplace_back(nameOf(handle), value);
    }
    void setStr(int handle, const char* text) override { strings[nameOf(handle)] = text; }
    void setVisible(int handle, bool visible) override { objects[handle].visible = visible; }
    void setAlpha(int handle, int alpha) override { objects[handle].alpha = alpha; }
    int loadFile(void* buffer, int capacity, const char* name) override {
        auto it = files.find(name);
        // A missing file and one over capacity both return 0 and leave the buffer untouched; one
        // of exactly capacity bytes still loads.
        if (it == files.end() || static_cast<int>(it->second.size()) > capacity) return 0;
        std::memcpy(buffer, it->second.data(), it->second.size());
        return static_cast<int>(it->second.size());
    }

    std::string nameOf(int handle) const {
        return handle >= 1 && handle <= static_cast<int>(names.size())
                   ? names[static_cast<size_t>(handle - 1)]
                   : std::string();
    }
    // The values written to one int variable, in order.
    std::vector<int> writesTo(const std::string& name) const {
        std::vector<int> out;
        for (const auto& [n, v] : intWrites) {
            if (n == name) out.push_back(v);
        }
        return out;
    }

    std::vector<std::string> names;
    std::map<std::string, int> handles;
    std::map<int, Object> objects;
    std::map<int, int> ints;
    std::vector<std::pair<std::string, int>> intWrites;
    std::map<std::string, std::string> strings;
    std::vector<std::string> layouts;
    std::map<std::string, std::vector<unsigned char>> files;
    int draws = 0;
};

}  // namespace testsupport
