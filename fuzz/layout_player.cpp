// Feeds arbitrary text to the layout files: declarations (as "global.lay"), a NUL, a layout,
// optionally a second NUL and one input byte per frame (bit 0 advance, bit 1 skip). A layout
// that parses is then played for a few hundred frames with the objects' draw queries each frame.
#include "qiv/layout_player.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "qiv/layout_parser.h"

namespace {

class NoMusic : public qiv::MusicPort {
public:
    void playMusic(const std::string& file) override { playing = !file.empty(); }
    void stopMusic() override { playing = false; }
    bool playing = false;
};

constexpr int kFrames = 300;

std::string_view cut(std::string_view& rest) {
    const size_t nul = rest.find('\0');
    std::string_view head = rest.substr(0, nul);
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    return head;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string_view declarations = cut(rest);
    const std::string_view source = cut(rest);
    const std::string_view inputs = rest;

    qiv::EntryTable table;
    std::string font, error;
    if (!qiv::parseDeclarations(declarations, table, font, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    qiv::Layout layout;
    layout.name = "fuzz";
    if (!qiv::parseLayout(source, table, layout, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    for (const qiv::Step& s : layout.steps) {
        if (s.hasText) qiv::expandText(s.text, table);
    }

    qiv::LayoutPlayer player;
    NoMusic music;
    player.start(std::move(layout));
    bool ended = false;
    for (int frame = 0; frame < kFrames; ++frame) {
        int32_t words[8] = {};
        const uint8_t in = inputs.empty() ? (frame % 5 == 4 ? 1 : 0)
                                          : static_cast<uint8_t>(inputs[frame % inputs.size()]);
        words[0] = in & 1;
        words[2] = (in >> 1) & 1;
        const bool running = player.update(words, table, music);
        // an ended layout stays ended
        if (ended && running) __builtin_trap();
        ended = !running;
        for (int h = 1; h < table.size(); ++h) {
            const qiv::Entry* e = table.get(h);
            if (!e->isObject()) continue;
            const int alpha = table.effectiveAlpha(h);
            if (alpha < 0 || alpha > 255) __builtin_trap();
            if (e->kind == qiv::EntryKind::Text && e->shown > e->text.size()) __builtin_trap();
            int x = 0, y = 0;
            table.absolutePos(h, x, y);
            table.effectiveVisible(h);
        }
    }
    return 0;
}
