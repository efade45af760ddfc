// velko_texgen: draws the game's shared textures and a contact sheet of them.
//   velko_texgen <output folder> <contact sheet png> [dependency file]
// The dependency file (make syntax) names the font files the text was drawn with.
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bg_art.h"
#include "characters.h"
#include "icon.h"
#include "paint.h"
#include "scene_art.h"
#include "sprite_atlas.h"
#include "sprite_sheet.h"
#include "ui_art.h"

namespace {

// name is the file name in the output folder and also the key main uses to find a drawn surface
// again. Entries made only for the contact sheet leave draw null, because main paints them itself.
struct Texture {
    std::string name;
    int width, height;
    std::function<void(cairo_t*)> draw;
};

// The order matters: it is the order of drawing and of the contact sheet, and the first entry
// becomes the target in the dependency file. Several names are looked up again in main, so
// renaming one here means changing it there too.
std::vector<Texture> textures() {
    std::vector<Texture> out = {
        {"sprite.png", atlas::kSheetSize, atlas::kSheetSize, sprites::drawSheet},
        {"font.png", 512, 128, scenes::drawFont},
        {"tachigra.png", 1024, 1024, characters::drawPortraitSheet},
        {"backLoading.png", 640, 480, scenes::drawLoading},
        {"backOP.png", 1024, 1024, scenes::drawOpening},
        {"icon.png", 64, 64, icon::drawIcon},
        {"logoGame.png", 512, 384, uiart::drawLogoGame},
        {"backGame.png", 560, 640, uiart::drawBackGame},
        {"logoTitle.png", 512, 384, uiart::drawLogoTitle},
        {"backChara.png", 1024, 620, uiart::drawCharaPictures},
        {"backTitle09.png", 384, 512, uiart::drawTitle09},
    };
    for (int n = 0; n < 5; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "backTitle%02d.png", n);
        // n is captured by value because the painter runs long after this loop has ended. The name
        // is copied into a std::string, so the local buffer may go.
        out.push_back({name, 640, 304, [n](cairo_t* cr) { uiart::drawTitleBackdrop(cr, n); }});
    }
    for (int k = 0; k < characters::kCount; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "magic%02d.png", k);
        out.push_back({name, 512, 512, [k](cairo_t* cr) { scenes::drawMagicCircle(cr, k); }});
    }
    for (const bgart::Picture& p : bgart::pictures())
        out.push_back({p.name, p.width, p.height, p.draw});
    return out;
}

bool writePng(cairo_surface_t* s, const std::string& path) {
    cairo_surface_flush(s);
    if (cairo_surface_write_to_png(s, path.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "velko_texgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Every texture on a checkerboard (so transparency shows), scaled to fit its slot, named.
bool writeContactSheet(const std::vector<Texture>& list,
                       const std::vector<std::unique_ptr<paint::Canvas>>& drawn,
                       const std::string& path) {
    // The row count rounds up, so 21 pictures give (21 + 3) / 4 = 6 rows. Padding goes between
    // slots and around the outside, which makes the sheet 4 * 528 + 16 = 2128 wide.
    constexpr int kSlot = 512, kLabel = 40, kPad = 16, kColumns = 4;
    const int rows = (static_cast<int>(list.size()) + kColumns - 1) / kColumns;
    paint::Canvas sheet(kColumns * (kSlot + kPad) + kPad, rows * (kSlot + kLabel + kPad) + kPad);
    cairo_t* cr = sheet.cr;
    paint::set(cr, {0.12, 0.12, 0.14});
    cairo_paint(cr);
    // drawn[i] must be the canvas of list[i], so the two lists have to be equally long and in the
    // same order.
    for (size_t i = 0; i < list.size(); ++i) {
        const int x = kPad + static_cast<int>(i % kColumns) * (kSlot + kPad);
        const int y = kPad + static_cast<int>(i / kColumns) * (kSlot + kLabel + kPad);
        // The longer side is made to fill the slot: a 1024 x 620 picture is halved to 512 x 310,
        // and a 64 x 64 one is enlarged eight times.
        const double scale = static_cast<double>(kSlot) / std::max(list[i].width, list[i].height);
        const double w = list[i].width * scale, h = list[i].height * scale;
        for (int cy = 0; cy * 16 < h; ++cy) {
            for (int cx = 0; cx * 16 < w; ++cx) {
                paint::set(cr, (cx + cy) % 2 ? paint::Rgb{0.35, 0.35, 0.38}
                                             : paint::Rgb{0.25, 0.25, 0.28});
                // Squares at the right and bottom edges are cut to the picture's size. A 640 x 304
                // picture is shown 243.2 high, so its last row of squares starts at 240 and is 3.2
                // high.
                cairo_rectangle(cr, x + cx * 16, y + cy * 16, std::min(16.0, w - cx * 16),
                                std::min(16.0, h - cy * 16));
                cairo_fill(cr);
            }
        }
        // The scale applies to the picture alone. It is undone before the label, which would
        // otherwise change size from slot to slot.
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, drawn[i]->surface, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        paint::TextStyle style;
        style.pixelSize = 20;
        char label[96];
        std::snprintf(label, sizeof label, "%s  %d × %d", list[i].name.c_str(), list[i].width,
                      list[i].height);
        // The label sits below the full slot rather than below the picture, so the names along a
        // row stay level even under low pictures.
        paint::centredText(cr, label, x + kSlot / 2.0, y + kSlot + kLabel / 2.0, style,
                           paint::kWhite, 1.0, paint::kBlack, 0);
    }
    return writePng(sheet.surface, path);
}

// make syntax: a space or '#' in a name is escaped, a '$' doubled
std::string makeEscaped(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

bool writeDepFile(const std::string& path, const std::string& target) {
    // The pointer closes the file on every way out of the function, and does not call fclose if
    // the open failed.
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "w"), std::fclose);
    if (!f) {
        std::fprintf(stderr, "velko_texgen: cannot write %s\n", path.c_str());
        return false;
    }
    std::string text = makeEscaped(target) + ":";
    // Each font goes on its own line, with a backslash ending the line before so that make reads
    // them all as one rule.
    for (const std::string& font : paint::fontFilesUsed()) text += " \\\n  " + makeEscaped(font);
    text += "\n";
    // The flush brings out write errors, such as a full disk, while they can still be returned.
    // The result of the later fclose is dropped.
    return std::fputs(text.c_str(), f.get()) >= 0 && std::fflush(f.get()) == 0;
}

}  // namespace

// Returns 2 for a wrong number of arguments, 1 as soon as a drawing or a file fails, and 0
// otherwise. Textures written before a failure stay in the folder.
int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr,
                     "usage: velko_texgen <output folder> <contact sheet png> [dependency file]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<Texture> list = textures();
    // The canvases are kept to the end because the previews and the contact sheet read from them.
    // Holding them by pointer keeps each one in place while the vector grows.
    std::vector<std::unique_ptr<paint::Canvas>> drawn;
    for (const Texture& t : list) {
        drawn.push_back(std::make_unique<paint::Canvas>(t.width, t.height));
        t.draw(drawn.back()->cr);
        // A cairo context keeps its first error and ignores later drawing, so one check after the
        // painter catches a failure at any point in it.
        if (cairo_status(drawn.back()->cr) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "velko_texgen: drawing %s failed: %s\n", t.name.c_str(),
                         cairo_status_to_string(cairo_status(drawn.back()->cr)));
            return 1;
        }
        if (!writePng(drawn.back()->surface, folder + "/" + t.name)) return 1;
    }
    // the portraits as the game puts them together, for people to judge the faces
    const auto portraits = std::find_if(list.begin(), list.end(),
                                        [](const Texture& t) { return t.name == "tachigra.png"; });
    // drawn still matches list one to one, so the position found in one serves for the other. The
    // name must therefore stay in textures().
    cairo_surface_t* sheet = drawn[static_cast<size_t>(portraits - list.begin())]->surface;
    // The previews join this copy and not list, so they get no file of their own. Each addition to
    // shown needs one to drawn in the same order, or the pictures that follow get the wrong names.
    std::vector<Texture> shown = list;
    shown.push_back({"tachigra.png, assembled", 960, 512, nullptr});
    drawn.push_back(std::make_unique<paint::Canvas>(960, 512));
    characters::drawAssembledPortraits(drawn.back()->cr, sheet);
    // Searches list alone, so previews are not found by name. An unknown name gives null, and the
    // cast there gives both returns the same type, which the lambda needs.
    auto surfaceOf = [&](const char* name) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].name == name) return drawn[i]->surface;
        }
        return static_cast<cairo_surface_t*>(nullptr);
    };
    shown.push_back({"status panels, assembled", 640, 96, nullptr});
    drawn.push_back(std::make_unique<paint::Canvas>(640, 96));
    uiart::drawPanelPreview(drawn.back()->cr, surfaceOf("logoGame.png"), surfaceOf("font.png"));
    shown.push_back({"in-game windows, assembled", 640, 480, nullptr});
    drawn.push_back(std::make_unique<paint::Canvas>(640, 480));
    uiart::drawMenuPreview(drawn.back()->cr, surfaceOf("logoGame.png"), surfaceOf("backGame.png"),
                           surfaceOf("font.png"));
    shown.push_back({"title menus, assembled", 960, 240, nullptr});
    drawn.push_back(std::make_unique<paint::Canvas>(960, 240));
    uiart::drawTitlePreview(drawn.back()->cr, surfaceOf("logoTitle.png"),
                            surfaceOf("backTitle04.png"), surfaceOf("backChara.png"),
                            surfaceOf("backTitle09.png"));
    const bgart::Picture chipMap = bgart::chipMapPreview();
    shown.push_back({chipMap.name, chipMap.width, chipMap.height, nullptr});
    drawn.push_back(std::make_unique<paint::Canvas>(chipMap.width, chipMap.height));
    chipMap.draw(drawn.back()->cr);
    if (!writeContactSheet(shown, drawn, argv[2])) return 1;
    // This comes last because the fonts are known only once all text, including the contact
    // sheet's labels, has been drawn. One target stands for the whole run: the first texture,
    // sprite.png, with its folder.
    if (argc == 4 && !writeDepFile(argv[3], folder + "/" + list.front().name)) return 1;
    return 0;
}
