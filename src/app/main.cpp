// Program entry. Until the game's application object is wired in, the framework runs with an
// application that draws nothing, so start-up, the log, pacing and screenshots can be checked.
#include "app/application.h"
#include "app/config.h"
#include "app/entry.h"

namespace {

class FrameworkApplication : public Application {
public:
    void update() override {}
    void render() override {}
};

}  // namespace

int main(int argc, char** argv) {
    FrameworkApplication app;
    GameConfig config;
    return runEntry(app, config, parseEntryOptions(argc, argv));
}
