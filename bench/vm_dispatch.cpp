// The script machine against Lua 5.4 coroutines driven from C++, on the same workloads: a
// dispatch-heavy arithmetic loop, the compiler's code for a counted loop, 4096 threads that each
// wait one frame, spawn-and-finish churn (against fresh Lua coroutines and against a pool of
// them), and native calls. Lua is loaded at run time when it is installed. Unless told
// otherwise, every benchmark runs in repetitions, randomly interleaved, and the summary prints
// the Lua time / our time of the medians per workload.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/i_controller.h"
#include "script/i_script_host.h"
#include "script/machine.h"
#include "script/opcodes.h"
#include "script/script_image.h"

namespace {

using Rindel::Opcode;

// ---- a minimal byte-code builder --------------------------------------------------------

class Asm {
public:
    // Returns the builder, as the other emitters do, so a sequence of instructions can be chained
    // in the order it is laid out.
    Asm& op(Opcode o) {
        code.push_back(Rindel::opcodeByte(o));
        return *this;
    }
    // The operand is 16 bits, low byte first, in two's complement: -3 becomes FD FF. Higher bits
    // are dropped without a check, so values must fit -32768 to 32767.
    Asm& s16(Opcode o, int v) {
        op(o);
        code.push_back(static_cast<uint8_t>(v & 0xFF));
        code.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        return *this;
    }
    // Takes the raw fixed-point word, not the number: 1 is pushed as kOne and comes out as 00 04
    // 00 00, low byte first. The cast to unsigned makes the shifts well defined for negative
    // values.
    Asm& push(int32_t raw) {
        op(Opcode::Push);
        for (int i = 0; i < 4; ++i)
            code.push_back(static_cast<uint8_t>(static_cast<uint32_t>(raw) >> (8 * i)));
        return *this;
    }
    int here() const { return static_cast<int>(code.size()); }
    // A jump back to `target`, relative to the operand.
    Asm& jumpTo(Opcode o, int target) { return s16(o, target - (here() + 1)); }
    // A forward jump; patch() fills it in.
    int jumpForward(Opcode o) {
        // Zero holds the place of the distance. The returned offset is that of the operand's first
        // byte, which patch() needs.
        s16(o, 0);
        return here() - 2;
    }
    // Makes the jump land on the next byte to be emitted. The distance counts from the operand, as
    // in jumpTo(): an operand at 10 patched when here() is 40 gets 30, while a jump emitted at 40
    // back to 10 has its operand at 41 and gets -31.
    void patch(int operand) {
        const int d = here() - operand;
        code[static_cast<size_t>(operand)] = static_cast<uint8_t>(d & 0xFF);
        code[static_cast<size_t>(operand) + 1] = static_cast<uint8_t>((d >> 8) & 0xFF);
    }
    // Open to callers because nativeLoop() appends a bare byte and makeImage() copies the finished
    // code.
    std::vector<uint8_t> code;
};

// Image: std, then one type per function given (type i + 1 runs function i + 1).
std::vector<uint8_t> makeImage(const std::vector<std::pair<int, Asm>>& funcs) {
    // Starts at the largest size an image may have and is cut to the written size at the end.
    std::vector<uint8_t> out(Rindel::kMaxImageSize);
    Rindel::ImageWriter w(out.data(), out.size());
    // One more than the functions given, for std at index 0, whose function is a lone Ret.
    const int count = static_cast<int>(funcs.size()) + 1;
    w.writeCounts(count, count);
    w.writeFuncEntry(0, {w.position(), 0});
    w.emitOp(Rindel::opcodeByte(Opcode::Ret));
    for (int i = 1; i < count; ++i) {
        // The entry is written before the code, since position() must still be where the code
        // starts. The pair's first value is the parameter count: 1 for countedLoop(), 0 for the
        // others.
        w.writeFuncEntry(i, {w.position(), funcs[static_cast<size_t>(i - 1)].first});
        for (uint8_t b : funcs[static_cast<size_t>(i - 1)].second.code) w.emit8(b);
    }
    for (int i = 0; i < count; ++i) {
        Rindel::BulletTypeRecord r;
        r.name[0] = static_cast<char>('A' + i);
        // The offset must be taken before the initial value is emitted below it. Each type but std
        // gets one member word that starts at 0; waitOneFrame() counts in it.
        r.varInitOffset = w.position();
        r.varCount = i == 0 ? 0 : 1;
        r.actionFunc = i;
        if (i != 0) w.emit32(0);
        w.writeTypeRecord(i, r);
    }
    out.resize(static_cast<size_t>(w.size()));
    return out;
}

// The least a script object can be: it remembers its controller, answers native calls with a
// constant and lets its controller go when its script ends. This keeps the work of a real game
// object out of the timings.
class BenchHost final : public IScriptHost {
public:
    void setController(Rindel::IController* c) override { controller_ = c; }
    Rindel::IController* controller() const override { return controller_; }
    // Hands out children in a ring without asking whether one is still in use. At 100 spawns a
    // frame the 1024 slots last ten frames, far longer than a child's wait of 3. `children` must
    // be set first; RindelRig does so for its hosts but not for the children, so a child's script
    // must not spawn.
    IScriptHost* createChild(int) override {
        if (next == children->size()) next = 0;
        return &(*children)[next++];
    }
    // Ignores the function number and the arguments. luaGetX() returns the same 320, so both sides
    // do equal work behind the call.
    Fixed callNative(int, const Fixed*) override { return Fixed::fromInt(320); }
    void onCall() override { ++depth_; }
    void onReturn() override {
        // as the field recycles an object whose frames have all returned
        if (--depth_ == 0 && controller_ != nullptr) controller_->release();
    }
    bool isGone() const override { return false; }

    std::vector<BenchHost>* children = nullptr;
    size_t next = 0;

private:
    Rindel::IController* controller_ = nullptr;
    // Calls entered and not yet returned from. The controller is released at zero, so a return
    // from a nested call leaves the script running.
    int depth_ = 0;
};

// The number 1 in the machine's fixed point, with 10 fraction bits: 3 is 3072. A limit pushed as a
// constant must stay below 2,097,152 to fit 32 bits once scaled; 100,000 becomes 102,400,000.
constexpr int32_t kOne = 1024;
constexpr int kDispatchLoops = 100000;
constexpr int kThreads = 4096;
constexpr int kSpawnsPerFrame = 100;
constexpr int kNativeCalls = 1000;
constexpr int kNativeThreads = 16;
constexpr int kCountedLoops = 100000;

// ---- Rindel workloads ------------------------------------------------------------------

// Action: forever { s = 0; i = 0; while (i < N) { s = s + i * 3 / 7; i++; } wait 1; }
Asm dispatchLoop() {
    Asm a;
    // Two pushes make room for the locals s and i, which then sit at words 4 and 5. They stay on
    // the stack for the script's whole life.
    a.push(0).push(0);
    const int outer = a.here();
    // Store leaves its value on the stack, so a Pop has to follow, or the stack would grow with
    // each round.
    a.push(0).s16(Opcode::Store, 4).op(Opcode::Pop).push(0).s16(Opcode::Store, 5).op(Opcode::Pop);
    const int top = a.here();
    a.s16(Opcode::Load, 5).push(kDispatchLoops * kOne).op(Opcode::Lt);
    // Taken when i has reached the limit. Its target isn't known until the body is emitted, hence
    // the patch below.
    const int exit = a.jumpForward(Opcode::Jz);
    a.s16(Opcode::Load, 4)
        .s16(Opcode::Load, 5)
        .push(3 * kOne)
        .op(Opcode::Mul)
        .push(7 * kOne)
        .op(Opcode::Div)
        .op(Opcode::Add)
        .s16(Opcode::Store, 4)
        .op(Opcode::Pop);
    a.s16(Opcode::IncL, 5).jumpTo(Opcode::Jmp, top);
    a.patch(exit);
    // Giving up the frame here means one update() runs one full inner loop, which the item count
    // of rindelDispatch() relies on.
    a.push(kOne).op(Opcode::Wait).jumpTo(Opcode::Jmp, outer);
    return a;
}

// Action(n): var x = 0; var i; forever { x = 0; for (i = 0; i < n; i++) x = x + i * 3; wait 1; }
// The loop is the compiler's code for it, instruction for instruction.
Asm countedLoop() {
    Asm a;
    a.push(0).push(0);  // x (word 5), i (word 6); n is word 4
    const int outer = a.here();
    a.push(0).s16(Opcode::Store, 5).op(Opcode::Pop);
    a.push(0).s16(Opcode::Store, 6).op(Opcode::Pop);
    const int top = a.here();
    // n arrives already in fixed point from rindelCountedLoop(), so it is compared as it stands.
    a.s16(Opcode::Load, 6).s16(Opcode::Load, 4).op(Opcode::Lt);
    const int exit = a.jumpForward(Opcode::Jz);
    a.s16(Opcode::Load, 5)
        .s16(Opcode::Load, 6)
        .push(3 * kOne)
        .op(Opcode::Mul)
        .op(Opcode::Add)
        .s16(Opcode::Store, 5)
        .op(Opcode::Pop);
    // The value of i++ is the old i, so the compiler loads it first and then drops it.
    // dispatchLoop() leaves out this Load and Pop, which makes its loop step shorter.
    a.s16(Opcode::Load, 6).s16(Opcode::IncL, 6).op(Opcode::Pop).jumpTo(Opcode::Jmp, top);
    a.patch(exit);
    a.push(kOne).op(Opcode::Wait).jumpTo(Opcode::Jmp, outer);
    return a;
}

// Action: forever { x = x + 1; wait 1; }   (x a member word)
Asm waitOneFrame() {
    Asm a;
    const int top = a.here();
    // Members are reached through an address: AddrM pushes it and LoadI reads through it. For the
    // write, the sum goes on the stack first and the address above it. The final Pop drops the
    // value StoreI leaves, so the stack is level when the thread waits.
    a.s16(Opcode::AddrM, 0)
        .op(Opcode::LoadI)
        .push(kOne)
        .op(Opcode::Add)
        .s16(Opcode::AddrM, 0)
        .op(Opcode::StoreI)
        .op(Opcode::Pop)
        .push(kOne)
        .op(Opcode::Wait)
        .jumpTo(Opcode::Jmp, top);
    return a;
}

// Action: forever { wait frames; }   The bare cost of the scheduler and of a resume.
Asm waitOnly(int frames) {
    Asm a;
    const int top = a.here();
    // Wait takes its count in fixed point, so 5 frames are pushed as 5120.
    a.push(frames * kOne).op(Opcode::Wait).jumpTo(Opcode::Jmp, top);
    return a;
}

// Spawner: forever { for (i = 0; i < 100; i++) new Child<1>; wait 1; }   Child: wait 3;
Asm spawner(int childType) {
    // childType is the index of the child's type in the image. It must name a type that
    // makeImage() was given, counted from 1.
    Asm a;
    a.push(0);
    const int outer = a.here();
    a.push(0).s16(Opcode::Store, 4).op(Opcode::Pop);
    const int top = a.here();
    a.s16(Opcode::Load, 4).push(kSpawnsPerFrame * kOne).op(Opcode::Lt);
    const int exit = a.jumpForward(Opcode::Jz);
    // The pushed 1 is the option in new Child<1>. New leaves a result that the script has no use
    // for, so it is popped.
    a.push(kOne)
        .s16(Opcode::New, childType)
        .op(Opcode::Pop)
        .s16(Opcode::IncL, 4)
        .jumpTo(Opcode::Jmp, top);
    a.patch(exit);
    a.push(kOne).op(Opcode::Wait).jumpTo(Opcode::Jmp, outer);
    return a;
}
Asm child() {
    Asm a;
    // The Ret ends the child's outermost frame, upon which BenchHost releases its controller and
    // the thread can serve a later spawn.
    a.push(3 * kOne).op(Opcode::Wait).op(Opcode::Ret);
    return a;
}

// Action: forever { for (i = 0; i < 1000; i++) getX(); wait 1; }
Asm nativeLoop() {
    Asm a;
    a.push(0);
    const int outer = a.here();
    a.push(0).s16(Opcode::Store, 4).op(Opcode::Pop);
    const int top = a.here();
    a.s16(Opcode::Load, 4).push(kNativeCalls * kOne).op(Opcode::Lt);
    const int exit = a.jumpForward(Opcode::Jz);
    a.push(0).s16(Opcode::Load, 1).s16(Opcode::CallN, 22);
    // CallN carries one more byte after its 16-bit operand. s16() doesn't write it, so it must be
    // appended before the next instruction.
    a.code.push_back(1);
    a.op(Opcode::Pop).s16(Opcode::IncL, 4).jumpTo(Opcode::Jmp, top);
    a.patch(exit);
    a.push(kOne).op(Opcode::Wait).jumpTo(Opcode::Jmp, outer);
    return a;
}

// One loaded machine with all the objects its scripts run on. Members are destroyed in reverse
// order, so the machine, declared last, goes before the hosts it was given. Each host holds the
// address of `children`, so a rig must stay where it was built.
struct RindelRig {
    explicit RindelRig(std::vector<std::pair<int, Asm>> funcs)
        : image(makeImage(funcs)), hosts(kThreads), children(1024), machine(kThreads, kThreads) {
        machine.load(image.data(), image.size());
        for (auto& h : hosts) h.children = &children;
    }
    std::vector<uint8_t> image;
    std::vector<BenchHost> hosts;
    std::vector<BenchHost> children;
    Rindel::Machine machine;
};

void rindelDispatch(benchmark::State& state) {
    RindelRig r({{0, dispatchLoop()}});
    r.machine.startByIndex(&r.hosts[0], 1);
    for (auto _ : state) r.machine.update();
    state.SetItemsProcessed(state.iterations() * kDispatchLoops);
}

void rindelCountedLoop(benchmark::State& state) {
    RindelRig r({{1, countedLoop()}});
    // Scaled by hand, because the script compares n with its fixed-point i.
    const Fixed n = Fixed::fromRaw(kCountedLoops * kOne);
    r.machine.startByIndex(&r.hosts[0], 1, &n, 1);
    for (auto _ : state) r.machine.update();
    state.SetItemsProcessed(state.iterations() * kCountedLoops);
}

void rindelWaitOneFrame(benchmark::State& state) {
    RindelRig r({{0, waitOneFrame()}});
    // One host per thread, since a host keeps a single controller.
    for (int i = 0; i < kThreads; ++i) r.machine.startByIndex(&r.hosts[static_cast<size_t>(i)], 1);
    for (auto _ : state) r.machine.update();
    state.SetItemsProcessed(state.iterations() * kThreads);
}

// 4096 threads that only wait: one frame (each step resumes and waits again) or five (four
// steps in five only count down).
void rindelWaitOnly(benchmark::State& state) {
    // The benchmark's argument is the wait in frames, 1 or 5. The threads start together and so
    // wake in the same update; the reported time averages that update with those that only count
    // down.
    RindelRig r({{0, waitOnly(static_cast<int>(state.range(0)))}});
    for (int i = 0; i < kThreads; ++i) r.machine.startByIndex(&r.hosts[static_cast<size_t>(i)], 1);
    for (auto _ : state) r.machine.update();
    state.SetItemsProcessed(state.iterations() * kThreads);
}

void rindelSpawnChurn(benchmark::State& state) {
    // The order gives the type numbers: the spawner is type 1, which is started, and the child is
    // type 2, which the spawner creates.
    RindelRig r({{0, spawner(2)}, {0, child()}});
    r.machine.startByIndex(&r.hosts[0], 1);
    for (auto _ : state) r.machine.update();
    state.SetItemsProcessed(state.iterations() * kSpawnsPerFrame);
    // A refused start costs less than a real one, so a run with refusals would look too fast and
    // is reported as an error.
    if (r.machine.refusedCount() != 0) state.SkipWithError("pools ran out");
}

void rindelNatives(benchmark::State& state) {
    RindelRig r({{0, nativeLoop()}});
    for (int i = 0; i < kNativeThreads; ++i)
        r.machine.startByIndex(&r.hosts[static_cast<size_t>(i)], 1);
    for (auto _ : state) r.machine.update();
    // 16 threads of 1000 calls make 16,000 items per update, so the time per item is that of one
    // native call with its share of the loop.
    state.SetItemsProcessed(state.iterations() * kNativeThreads * kNativeCalls);
}

// ---- Lua 5.4, reached through its C API at run time ---------------------------------------

struct LuaState;
using LuaInteger = long long;
using LuaCFunction = int (*)(LuaState*);

// The C functions used, declared by hand since no Lua header is included. The signatures must
// match the 5.4 library exactly; nothing checks them when a symbol is found. The last two
// parameters of pcallk belong to continuations, which aren't used, so callers pass 0 and null.
struct LuaApi {
    LuaState* (*newState)();
    void (*openLibs)(LuaState*);
    int (*loadString)(LuaState*, const char*);
    int (*pcallk)(LuaState*, int, int, int, intptr_t, void*);
    void (*close)(LuaState*);
    int (*getGlobal)(LuaState*, const char*);
    void (*setGlobal)(LuaState*, const char*);
    LuaState* (*newThread)(LuaState*);
    int (*resume)(LuaState*, LuaState*, int, int*);
    void (*setTop)(LuaState*, int);
    void (*pushInteger)(LuaState*, LuaInteger);
    LuaInteger (*toIntegerX)(LuaState*, int, int*);
    void (*pushCClosure)(LuaState*, LuaCFunction, int);
    int (*ref)(LuaState*, int);
    void (*unref)(LuaState*, int, int);
    // True once the library and each function above were found. Until then the pointers may be
    // null, so the Lua benchmarks test it before they make a rig.
    bool ok = false;
};

// LUA_REGISTRYINDEX as Lua 5.4 defines it with its default stack limit of 1,000,000. A library
// built with another limit would need another value.
constexpr int kLuaRegistry = -1000000 - 1000;
// LUA_YIELD, the status of a coroutine that paused rather than ended.
constexpr int kLuaYield = 1;

LuaApi loadLua() {
    LuaApi api{};
    // The handle isn't closed, because the function pointers are used until the program ends.
    void* lib = dlopen("liblua5.4.so.0", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return api;
    // Takes the target's type from the pointer it fills, so a name needs no cast of its own. False
    // stops the chain of && below and leaves `ok` false.
    auto get = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
        return fn != nullptr;
    };
    api.ok = get(api.newState, "luaL_newstate") && get(api.openLibs, "luaL_openlibs") &&
             get(api.loadString, "luaL_loadstring") && get(api.pcallk, "lua_pcallk") &&
             get(api.close, "lua_close") && get(api.getGlobal, "lua_getglobal") &&
             get(api.setGlobal, "lua_setglobal") && get(api.newThread, "lua_newthread") &&
             get(api.resume, "lua_resume") && get(api.setTop, "lua_settop") &&
             get(api.pushInteger, "lua_pushinteger") && get(api.toIntegerX, "lua_tointegerx") &&
             get(api.pushCClosure, "lua_pushcclosure") && get(api.ref, "luaL_ref") &&
             get(api.unref, "luaL_unref");
    return api;
}

// Loads the library on the first call and returns the same table afterwards.
const LuaApi& lua() {
    static const LuaApi api = loadLua();
    return api;
}

int luaGetX(LuaState* L) {
    // 320 in fixed point, as BenchHost::callNative() returns it. The 1 below tells Lua how many
    // results were pushed.
    lua().pushInteger(L, 320 * 1024);
    return 1;
}

// Integer fixed point in Lua, the same steps as the byte code.
const char* kLuaSource = R"(
function dispatch(n)
  local s, i = 0, 0
  while i < n * 1024 do
    local t = (i * 3072) >> 10
    s = s + (t * 1024) // 7168
    i = i + 1024
  end
  return s
end
function counted(n)
  local x = 0
  for i = 0, n - 1 do x = x + i * 3 end
  return x
end
function waiter()
  local x = 0
  while true do x = x + 1024; coroutine.yield() end
end
function child() coroutine.yield(3) end
-- the pooled form of child: each round is one child's life, then it reports itself free
function pooledChild()
  while true do coroutine.yield(3); coroutine.yield(-1) end
end
function natives()
  while true do
    for i = 1, 1000 do getX() end
    coroutine.yield()
  end
end
)";

// Owns one Lua state with the benchmark functions defined in it, and wraps the two steps in a
// coroutine's life: making it and resuming it.
class LuaRig {
public:
    LuaRig() : L(lua().newState()) {
        lua().openLibs(L);
        lua().pushCClosure(L, luaGetX, 0);
        lua().setGlobal(L, "getX");
        // The chunk has to run once, because running it is what defines the global functions that
        // spawn() and the benchmarks look up.
        if (lua().loadString(L, kLuaSource) != 0 || lua().pcallk(L, 0, 0, 0, 0, nullptr) != 0) {
            std::fprintf(stderr, "lua: the benchmark source does not load\n");
        }
    }
    ~LuaRig() { lua().close(L); }
    // A copy would close the same state a second time.
    LuaRig(const LuaRig&) = delete;
    LuaRig& operator=(const LuaRig&) = delete;

    // A plain handle that may be copied between lists. `wake` is the frame of the next resume; it
    // matters to the two churn benchmarks, the others leave it at 0.
    struct Co {
        LuaState* co;
        int ref;
        long wake;
    };
    Co spawn(const char* fn) {
        LuaState* co = lua().newThread(L);
        const int ref = lua().ref(L, kLuaRegistry);  // keeps the coroutine from the collector
        // The function stays on the coroutine's own stack, where the first resume finds it and
        // starts it.
        lua().getGlobal(co, fn);
        return {co, ref, 0};
    }
    // Resume once; true while the coroutine lives. Its yielded value (if any) goes to *value.
    bool resume(Co& c, LuaInteger* value = nullptr) {
        int results = 0;
        const int status = lua().resume(c.co, L, 0, &results);
        // Read before the stack is cleared on the next line. A coroutine that yields nothing gives
        // 0.
        if (value != nullptr) *value = results > 0 ? lua().toIntegerX(c.co, -1, nullptr) : 0;
        // Yielded values must be gone before the next resume, which would otherwise find them on
        // the stack.
        lua().setTop(c.co, 0);
        if (status == kLuaYield) return true;
        // Reached when the coroutine has returned or failed. Dropping the reference lets the
        // collector have it, so the caller must not resume c again.
        lua().unref(L, kLuaRegistry, c.ref);
        return false;
    }

    LuaState* L;
};

void luaDispatch(benchmark::State& state) {
    if (!lua().ok) return state.SkipWithError("liblua5.4 not found");
    LuaRig r;
    for (auto _ : state) {
        lua().getGlobal(r.L, "dispatch");
        // Passed as a plain integer; the script scales it by 1024 itself. One call does the work
        // of one update() on our side.
        lua().pushInteger(r.L, kDispatchLoops);
        lua().pcallk(r.L, 1, 1, 0, 0, nullptr);
        benchmark::DoNotOptimize(lua().toIntegerX(r.L, -1, nullptr));
        // Drops the result, so the stack stays level from one iteration to the next.
        lua().setTop(r.L, 0);
    }
    state.SetItemsProcessed(state.iterations() * kDispatchLoops);
}

void luaCountedLoop(benchmark::State& state) {
    if (!lua().ok) return state.SkipWithError("liblua5.4 not found");
    LuaRig r;
    for (auto _ : state) {
        lua().getGlobal(r.L, "counted");
        lua().pushInteger(r.L, kCountedLoops);
        lua().pcallk(r.L, 1, 1, 0, 0, nullptr);
        benchmark::DoNotOptimize(lua().toIntegerX(r.L, -1, nullptr));
        lua().setTop(r.L, 0);
    }
    state.SetItemsProcessed(state.iterations() * kCountedLoops);
}

void luaWaitOneFrame(benchmark::State& state) {
    if (!lua().ok) return state.SkipWithError("liblua5.4 not found");
    LuaRig r;
    std::vector<LuaRig::Co> cos;
    for (int i = 0; i < kThreads; ++i) cos.push_back(r.spawn("waiter"));
    for (auto _ : state) {
        // A waiter loops forever, so the result of resume() needs no look. Walking the vector is
        // the whole scheduler on this side.
        for (auto& c : cos) r.resume(c);
    }
    state.SetItemsProcessed(state.iterations() * kThreads);
}

void luaSpawnChurn(benchmark::State& state) {
    if (!lua().ok) return state.SkipWithError("liblua5.4 not found");
    LuaRig r;
    std::vector<LuaRig::Co> live;
    std::vector<LuaRig::Co> next;
    live.reserve(1024);
    next.reserve(1024);
    long frame = 0;
    for (auto _ : state) {
        ++frame;
        next.clear();
        for (auto& c : live) {
            // A waiting child is kept without being resumed. One spawned in frame 10 yields 3 and
            // wakes at 13: it is kept in frames 11 and 12, then resumed in 13, where it returns
            // and so drops out.
            if (c.wake > frame || r.resume(c)) next.push_back(c);
        }
        for (int i = 0; i < kSpawnsPerFrame; ++i) {
            LuaRig::Co c = r.spawn("child");
            LuaInteger frames = 0;
            if (r.resume(c, &frames)) {
                c.wake = frame + frames;
                next.push_back(c);
            }
        }
        // Both lists keep their storage. About 300 children are alive after a frame, so the
        // reserved 1024 isn't outgrown.
        live.swap(next);
    }
    state.SetItemsProcessed(state.iterations() * kSpawnsPerFrame);
}

// As luaSpawnChurn, but a child's coroutine goes back to a pool when its life ends and the next
// spawn takes it from there: nothing is left to the collector, as our machine's thread pool.
void luaSpawnChurnPool(benchmark::State& state) {
    if (!lua().ok) return state.SkipWithError("liblua5.4 not found");
    LuaRig r;
    std::vector<LuaRig::Co> pool;
    std::vector<LuaRig::Co> live;
    std::vector<LuaRig::Co> next;
    pool.reserve(1024);
    live.reserve(1024);
    next.reserve(1024);
    // 400 coroutines for 100 spawns a frame: after a frame 300 are in use, from the last three
    // frames, which leaves 100 in the pool.
    for (int i = 0; i < 4 * kSpawnsPerFrame; ++i) pool.push_back(r.spawn("pooledChild"));
    long frame = 0;
    for (auto _ : state) {
        ++frame;
        next.clear();
        for (auto& c : live) {
            LuaInteger v = 0;
            if (c.wake > frame) {
                next.push_back(c);
            } else if (r.resume(c, &v) && v < 0) {
                pool.push_back(c);
            } else {
                next.push_back(c);
            }
        }
        for (int i = 0; i < kSpawnsPerFrame; ++i) {
            if (pool.empty()) return state.SkipWithError("the coroutine pool ran out");
            LuaRig::Co c = pool.back();
            pool.pop_back();
            LuaInteger frames = 0;
            // Runs the child from the top of its loop to its wait, whether it is new or has been
            // used before, and gets the 3 frames it asks for.
            r.resume(c, &frames);
            c.wake = frame + frames;
            next.push_back(c);
        }
        live.swap(next);
    }
    state.SetItemsProcessed(state.iterations() * kSpawnsPerFrame);
}

void luaNatives(benchmark::State& state) {
    if (!lua().ok) return state.SkipWithError("liblua5.4 not found");
    LuaRig r;
    std::vector<LuaRig::Co> cos;
    for (int i = 0; i < kNativeThreads; ++i) cos.push_back(r.spawn("natives"));
    for (auto _ : state) {
        for (auto& c : cos) r.resume(c);
    }
    state.SetItemsProcessed(state.iterations() * kNativeThreads * kNativeCalls);
}

// main() finds the results by these names, so a name changed here must be changed in its tables
// too. The unit matters as well, since the last table converts from microseconds.
BENCHMARK(rindelDispatch)->Name("Rindel/dispatch")->Unit(benchmark::kMicrosecond);
BENCHMARK(luaDispatch)->Name("Lua/dispatch")->Unit(benchmark::kMicrosecond);
BENCHMARK(rindelCountedLoop)->Name("Rindel/counted_loop")->Unit(benchmark::kMicrosecond);
BENCHMARK(luaCountedLoop)->Name("Lua/counted_loop")->Unit(benchmark::kMicrosecond);
BENCHMARK(rindelWaitOneFrame)->Name("Rindel/wait_one_frame")->Unit(benchmark::kMicrosecond);
BENCHMARK(luaWaitOneFrame)->Name("Lua/wait_one_frame")->Unit(benchmark::kMicrosecond);
BENCHMARK(rindelWaitOnly)->Name("Rindel/wait_only")->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(rindelSpawnChurn)->Name("Rindel/spawn_churn")->Unit(benchmark::kMicrosecond);
BENCHMARK(luaSpawnChurn)->Name("Lua/spawn_churn")->Unit(benchmark::kMicrosecond);
BENCHMARK(luaSpawnChurnPool)->Name("Lua/spawn_churn_pool")->Unit(benchmark::kMicrosecond);
BENCHMARK(rindelNatives)->Name("Rindel/natives")->Unit(benchmark::kMicrosecond);
BENCHMARK(luaNatives)->Name("Lua/natives")->Unit(benchmark::kMicrosecond);

// Prints as usual and keeps each run's time per iteration for the summary.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // with repetitions, the median stands for the workload
            if (run.error_occurred) continue;
            // The other aggregates, such as mean and deviation, would overwrite the median under
            // the same key. A benchmark run without repetitions has no aggregates, and its single
            // result is kept.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            std::string key = run.run_name.function_name;
            // The argument becomes part of the key, so the two waits are kept apart as
            // "Rindel/wait_only/1" and "Rindel/wait_only/5".
            if (!run.run_name.args.empty()) key += "/" + run.run_name.args;
            times[key] = run.GetAdjustedRealTime();
        }
        // The base class does the usual printing, which overriding this method would otherwise
        // suppress.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    // Repetitions, randomly interleaved, by default: the machine is shared and noisy, and the
    // two sides of a ratio should see the same noise. Flags given on the command line win.
    std::vector<char*> args(argv, argv + argc);
    const auto given = [&](const char* flag) {
        for (int i = 1; i < argc; ++i) {
            // Compares the start of the argument, so the flag is found with its value attached, as
            // in "--benchmark_repetitions=3".
            if (std::string(argv[i]).rfind(flag, 0) == 0) return true;
        }
        return false;
    };
    // Named variables, because `args` holds pointers into them, which must stay valid while the
    // flags are read.
    std::string reps = "--benchmark_repetitions=9";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    if (!given("--benchmark_repetitions")) args.push_back(reps.data());
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave.data());
    if (!given("--benchmark_report_aggregates_only")) args.push_back(aggregates.data());
    // argv must end with a null pointer that argc doesn't count, hence the - 1 below.
    args.push_back(nullptr);
    argc = static_cast<int>(args.size()) - 1;
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nLua time / Rindel time, medians (higher: our machine is faster)\n");
    // The names of our workload and of the Lua one it is compared with. Spawn churn appears twice,
    // against fresh and against pooled coroutines, and the row is printed under the Lua name.
    const std::pair<const char*, const char*> pairs[] = {
        {"dispatch", "dispatch"},
        {"counted_loop", "counted_loop"},
        {"wait_one_frame", "wait_one_frame"},
        {"spawn_churn", "spawn_churn"},
        {"spawn_churn", "spawn_churn_pool"},
        {"natives", "natives"},
    };
    for (const auto& [mine, theirName] : pairs) {
        const auto ours = reporter.times.find(std::string("Rindel/") + mine);
        const auto theirs = reporter.times.find(std::string("Lua/") + theirName);
        const char* w = theirName;
        // A side has no time when a filter left it out or Lua wasn't found. The last test keeps
        // the division below from a zero.
        if (ours == reporter.times.end() || theirs == reporter.times.end() || ours->second <= 0) {
            std::printf("  %-16s n/a\n", w);
            continue;
        }
        // A Lua median of 300 us against 150 us for ours prints 2.00.
        std::printf("  %-16s %6.2f\n", w, theirs->second / ours->second);
    }
    // microseconds per update over 4096 threads
    const std::pair<const char*, const char*> steps[] = {
        {"Rindel/wait_one_frame", "x = x + 1; wait 1"},
        {"Rindel/wait_only/1", "wait 1"},
        {"Rindel/wait_only/5", "wait 5"},
    };
    for (const auto& [name, what] : steps) {
        if (const auto it = reporter.times.find(name); it != reporter.times.end()) {
            // Time per update in microseconds, spread over the threads: 40.96 us become 40,960 ns,
            // or 10.0 ns for each of the 4096. A benchmark that didn't run gets no row.
            std::printf("  ns per thread step, 4096 threads, %-18s %.1f\n", what,
                        it->second * 1000.0 / kThreads);
        }
    }
    return 0;
}
