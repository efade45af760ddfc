// Cost of the engine layer's per-frame work: typing a dialogue line into pixels, and one
// layout frame with its rules and objects.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "qiv/entry_table.h"
#include "qiv/layout_parser.h"
#include "qiv/layout_player.h"
#include "qiv/text_raster.h"

namespace {

std::vector<uint8_t> systemFont() {
    std::string path;
    if (FILE* p = ::popen("fc-match -f '%{file}' ':lang=ja:style=Regular'", "r")) {
        char buf[512] = {};
        path.assign(buf, std::fread(buf, 1, sizeof buf - 1, p));
        ::pclose(p);
    }
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A 30-character line redrawn with one more character each time, as typing does.
void BM_TypeDialogueLine(benchmark::State& state) {
    qiv::TextRaster raster;
    if (!raster.loadFont(systemFont())) {
        state.SkipWithError("no Japanese font");
        return;
    }
    const std::u32string line =
        qiv::decodeUtf8("ここから先は通さない。覚悟はいいかしら、旅の人よ。まだ間に合う。");
    qiv::Picture pic;
    size_t shown = 1;
    for (auto _ : state) {
        raster.render(line, shown, 20, 25, 0xFFFFFF, 400, 60, pic);
        benchmark::DoNotOptimize(pic.pixels.data());
        shown = shown % line.size() + 1;
    }
}
BENCHMARK(BM_TypeDialogueLine);

class NoMusic final : public qiv::MusicPort {
public:
    void playMusic(const std::string&) override {}
    void stopMusic() override {}
};

// One frame of a layout with twelve rules over forty objects.
void BM_LayoutFrame(benchmark::State& state) {
    qiv::EntryTable table;
    std::string decl = "int NextMode 0\n", font, error;
    for (int i = 0; i < 40; ++i) {
        decl += "text t" + std::to_string(i) + " w=100 h=20 speed=2\n";
    }
    qiv::parseDeclarations(decl, table, font, error);
    std::string src;
    for (int i = 0; i < 12; ++i) {
        src += "on NextMode " + std::to_string(100 + i) + " do text t" + std::to_string(i) +
               " \"曲\" ; set NextMode 0\n";
    }
    src += "hold\n";
    qiv::Layout layout;
    qiv::parseLayout(src, table, layout, error);
    qiv::LayoutPlayer player;
    player.start(layout);
    NoMusic music;
    int32_t input[8] = {};
    for (auto _ : state) benchmark::DoNotOptimize(player.update(input, table, music));
}
BENCHMARK(BM_LayoutFrame);

}  // namespace

BENCHMARK_MAIN();
