// Program entry. Until the game's application object is wired in, the framework runs with an
// application that draws nothing, so start-up, the log, pacing and screenshots can be checked.
#include "app/application.h"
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
    return runEntry(app, parseEntryOptions(argc, argv));
}
