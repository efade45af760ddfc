// Compiles arbitrary source and, when it compiles, runs the image on the machine.
// The input is up to four files "a" to "d", separated by a line "%%"; "a" is the root.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "script/compiler/memory_source_provider.h"
#include "script/compiler/parse_error.h"
#include "script/compiler/parser.h"
#include "script/i_script_host.h"
#include "script/machine.h"
#include "script/script_image.h"

// the same path-by-path stack check the compiler tests use
#include "support/stack_check.h"

namespace {

class FuzzHost final : public IScriptHost {
public:
    explicit FuzzHost(std::vector<std::unique_ptr<FuzzHost>>* pool) : pool_(pool) {}
    void setController(Rindel::IController* c) override { controller_ = c; }
    Rindel::IController* controller() const override { return controller_; }
    IScriptHost* createChild(int) override {
        if (pool_->size() >= 64) return nullptr;
        pool_->push_back(std::make_unique<FuzzHost>(pool_));
        return pool_->back().get();
    }
    Fixed callNative(int index, const Fixed* args) override {
        return index > 0 && args != nullptr ? Fixed::fromInt(index) : Fixed{};
    }
    void onCall() override {}
    void onReturn() override {}
    bool isGone() const override { return false; }

private:
    std::vector<std::unique_ptr<FuzzHost>>* pool_;
    Rindel::IController* controller_ = nullptr;
};

// One compiler for every input: it must give the same answer however often it has run.
Rindel::MemorySourceProvider sources;
Rindel::Parser parser(&sources);

int compileOnce(std::vector<uint8_t>* out) {
    parser.addFile("a");
    return parser.compile(out->data(), out->size());
}

// Faults that correct code cannot cause; the others (stack depth, indices, budget) are the
// script's own doing.
bool compilerFault(Rindel::ScriptFault f) {
    using Rindel::ScriptFault;
    switch (f) {
        case ScriptFault::BadOpcode:
        case ScriptFault::CodeOutOfRange:
        case ScriptFault::StackUnderflow:
        case ScriptFault::BadFunction:
        case ScriptFault::BadType:
        case ScriptFault::BadNative:
        case ScriptFault::BadReturn:
            return true;
        default:
            return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    sources.clear();
    size_t start = 0;
    for (char name = 'a'; name <= 'd'; ++name) {
        const size_t cut = name == 'd' ? std::string::npos : input.find("\n%%\n", start);
        sources.set(std::string(1, name),
                    input.substr(start, cut == std::string::npos ? cut : cut - start + 1));
        if (cut == std::string::npos) break;
        start = cut + 4;
    }

    static std::vector<uint8_t> image(Rindel::kMaxImageSize);
    static std::vector<uint8_t> again(Rindel::kMaxImageSize);
    const int n = compileOnce(&image);
    if (n < -1 || n > Rindel::kMaxImageSize) std::abort();
    if (n == -1) {
        const void* end = std::memchr(image.data(), 0, Rindel::ParseError::kMaxMessage + 1);
        if (end == nullptr) std::abort();  // a message is zero-terminated within 256 bytes
        return 0;
    }
    if (n == 0) return 0;

    if (compileOnce(&again) != n ||
        std::memcmp(image.data(), again.data(), static_cast<size_t>(n)) != 0) {
        std::abort();  // compiling is deterministic
    }

    // every path into an instruction arrives with the same stack depth
    if (!compiler_test::checkStackDepths(std::vector<uint8_t>(image.begin(), image.begin() + n))
             .empty()) {
        std::abort();
    }

    // an exactly sized copy, so a read past the image is caught
    const std::vector<uint8_t> exact(image.begin(), image.begin() + n);
    Rindel::Machine machine(256, 256);
    machine.setBudgets(2000, 20000);
    if (!machine.load(exact.data(), exact.size())) std::abort();  // the compiler's images load
    std::vector<std::unique_ptr<FuzzHost>> hosts;
    FuzzHost root(&hosts);
    const Fixed args[4] = {Fixed::fromInt(1), Fixed::fromInt(2), Fixed::fromInt(3),
                           Fixed::fromInt(4)};
    for (int t = 1; t < Rindel::readS16(exact.data()) && t < 8; ++t)
        machine.startByIndex(&root, t, args, 4);
    for (int frame = 0; frame < 10; ++frame) {
        const uint64_t faults = machine.faultCount();
        machine.update();
        if (machine.faultCount() != faults && compilerFault(machine.lastFault())) std::abort();
    }
    machine.reset();
    return 0;
}
