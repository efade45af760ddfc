// Loads arbitrary bytes as a script image and runs every type on a small family of hosts for a
// bounded number of frames. Nothing may crash, read outside the input, hang or leak, the thread
// and controller pools must always add up, and a machine without superinstructions must run it
// the same way.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/i_controller.h"
#include "script/i_script_host.h"
#include "script/machine.h"
#include "script/natives.h"

namespace {

constexpr int kThreads = 256;
constexpr int kControllers = 256;
constexpr int kHosts = 64;
constexpr int kFrames = 300;

class FuzzHost;
void check(bool ok);

struct World {
    std::array<FuzzHost*, kHosts> hosts{};
    int used = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint32_t cursor = 0;
    uint64_t trace = 0;  // every native call folded in, to compare two runs
    Rindel::Machine* machine = nullptr;

    // Native results and gone decisions come from the input, so runs repeat exactly.
    uint8_t nextByte() { return size == 0 ? 0 : data[cursor++ % size]; }
    FuzzHost* take();
};

class FuzzHost final : public IScriptHost {
public:
    explicit FuzzHost(World* w) : world_(w) {}
    void setController(Rindel::IController* c) override { controller_ = c; }
    Rindel::IController* controller() const override { return controller_; }
    IScriptHost* createChild(int) override;
    Fixed callNative(int index, const Fixed* args) override {
        // the machine hands a host only numbers of its natives table
        check(Rindel::nativeArgCount(index) >= 0);
        int32_t sum = 0;
        for (int i = 0; i < Rindel::nativeArgCount(index); ++i) sum ^= args[i].raw;
        world_->trace = (world_->trace ^ static_cast<uint32_t>(sum) ^
                         (uint64_t{static_cast<uint32_t>(index)} << 32)) *
                        0x100000001B3ull;
        if (index == static_cast<int>(Rindel::Native::Vanish)) {
            gone_ = true;
            if (controller_ != nullptr) {
                Rindel::IController* c = controller_;
                c->finish();
                c->release();
            }
        }
        if (index == static_cast<int>(Rindel::Native::Shoot)) {
            // a reference argument: resolve it as the field would
            (void)world_->machine->hostOf(args[2]);
        }
        return Fixed::fromRaw(sum ^ (static_cast<int32_t>(world_->nextByte()) << 6));
    }
    void onCall() override { ++depth_; }
    void onReturn() override { --depth_; }
    bool isGone() const override { return gone_; }

    void step() {
        if (!gone_ && (world_->nextByte() & 0x3F) == 0) gone_ = true;
    }

private:
    World* world_;
    Rindel::IController* controller_ = nullptr;
    int depth_ = 0;
    bool gone_ = false;
};

FuzzHost* World::take() {
    if (used >= kHosts) return nullptr;
    return hosts[static_cast<size_t>(used++)];
}

IScriptHost* FuzzHost::createChild(int) { return world_->take(); }

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// One full run; returns the trace of native calls, or 0 when the image was refused.
uint64_t runOnce(const std::vector<uint8_t>& image, bool fused) {
    World world;
    world.data = image.data();
    world.size = image.size();
    std::vector<FuzzHost> pool(kHosts, FuzzHost(&world));
    for (int i = 0; i < kHosts; ++i)
        world.hosts[static_cast<size_t>(i)] = &pool[static_cast<size_t>(i)];

    Rindel::Machine machine(kThreads, kControllers);
    machine.setFused(fused);
    world.machine = &machine;
    machine.setBudgets(20'000, 200'000);
    if (!machine.load(image.data(), image.size())) {
        check(!machine.isLoaded());
        return 0;
    }
    world.trace = 1;
    const int types = machine.image().typeCount();
    for (int t = 1; t < types && t < kHosts; ++t) {
        FuzzHost* h = world.take();
        if (h == nullptr) break;
        std::array<Fixed, 4> args{};
        for (auto& a : args) a = Fixed::fromRaw(static_cast<int32_t>(world.nextByte()) << 8);
        machine.startByIndex(h, t, args.data(), static_cast<int>(args.size()));
    }
    for (int frame = 0; frame < kFrames && machine.runningCount() > 0; ++frame) {
        machine.update();
        check(machine.runningCount() + machine.idleCount() == machine.threadCount());
        check(machine.freeControllerCount() <= machine.controllerCount());
        for (auto& h : pool) h.step();
    }
    machine.reset();
    check(machine.idleCount() == kThreads);
    check(machine.freeControllerCount() == kControllers);
    return world.trace ^ machine.faultCount() ^ (machine.refusedCount() << 20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exactly sized copy: any read past the image is a heap overflow the sanitizer reports.
    const std::vector<uint8_t> image(data, data + size);
    // Replays depend on it: the same image on fresh machines runs the same way, and the
    // superinstructions change nothing.
    check(runOnce(image, true) == runOnce(image, false));
    return 0;
}
