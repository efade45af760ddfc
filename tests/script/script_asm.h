// A small assembler and a recording host for machine tests: hand-written byte code in images
// laid out as the machine expects, without the compiler.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/i_controller.h"
#include "script/i_script_host.h"
#include "script/opcodes.h"
#include "script/script_image.h"
#include "support/recording_script_host.h"

namespace script_test {

using Rindel::Opcode;

// The machine's numbers are fixed point with ten fraction bits, so 1.0 is raw 1024 and 1.5 is raw
// 1536.
inline constexpr int32_t kOne = 1024;

// Emitters append to bytes_ and return the object, so a program reads as one chain. Jump operands
// stay zero until bytes() fills them in, which lets a jump name a label that is bound later. A
// label number is only meaningful in the Code that made it, since append() renumbers what it
// copies.
class Code {
public:
    Code& op(Opcode o) { return byte(Rindel::opcodeByte(o)); }
    Code& byte(uint8_t b) {
        bytes_.push_back(b);
        return *this;
    }
    // Low byte first, two's complement: -2 becomes FE FF. Bits above the sixteenth are dropped.
    Code& i16(int v) {
        bytes_.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes_.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        return *this;
    }
    Code& push(int32_t raw) {
        op(Opcode::Push);
        // The cast to unsigned makes each shift work on the plain bit pattern, so a raw of -1
        // gives four FF bytes.
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<uint8_t>(static_cast<uint32_t>(raw) >> (8 * i)));
        return *this;
    }
    // The cast cuts toward zero: 0.3 is 307.2 in raw units and is pushed as 307.
    Code& pushNum(double v) { return push(static_cast<int32_t>(v * kOne)); }
    Code& with16(Opcode o, int n) { return op(o).i16(n); }
    Code& load(int n) { return with16(Opcode::Load, n); }
    Code& store(int n) { return with16(Opcode::Store, n); }
    Code& call(int f) { return with16(Opcode::Call, f); }
    Code& task(int f) { return with16(Opcode::Task, f); }
    Code& newObject(int t) { return with16(Opcode::New, t); }
    // The operand is the 16-bit native number k followed by one byte n. As report() shows, n
    // counts self along with the arguments: one argument is passed as 2.
    Code& callNative(int k, int n) {
        return with16(Opcode::CallN, k).byte(static_cast<uint8_t>(n));
    }
    // push 0 (result), self, value, native 15 with one argument, drop the result: a trace point
    Code& report(const Code& value) {
        push(0).load(1);
        append(value);
        return callNative(15, 2).op(Opcode::Pop);
    }
    Code& reportNum(double v) { return report(Code().pushNum(v)); }
    Code& wait(double frames) { return pushNum(frames).op(Opcode::Wait); }
    Code& ret() { return op(Opcode::Ret); }
    // Positions and label numbers in the other code count from its own start, so both are moved.
    // With 10 bytes and 2 labels already here, its label 0 at byte 5 becomes label 2 at byte 15.
    Code& append(const Code& other) {
        const auto base = static_cast<int>(bytes_.size());
        const auto labelBase = static_cast<int>(labels_.size());
        bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
        // An unbound label stays -1; adding base to it would make it look bound.
        for (int at : other.labels_) labels_.push_back(at < 0 ? -1 : at + base);
        for (auto f : other.fixups_) fixups_.push_back({f.at + base, f.label + labelBase});
        return *this;
    }

    // Jumps to labels, resolved relative to the operand as the machine reads them.
    int newLabel() {
        // The -1 holds the place until bind() is called, so forward jumps can be written first.
        labels_.push_back(-1);
        return static_cast<int>(labels_.size()) - 1;
    }
    // The label marks the next byte to be emitted. Jumps are resolved only in bytes(), so the
    // order of bind() and jump() does not matter.
    Code& bind(int label) {
        labels_[static_cast<size_t>(label)] = static_cast<int>(bytes_.size());
        return *this;
    }
    Code& jump(Opcode o, int label) {
        op(o);
        // Recorded after the opcode, so the position is that of the operand's first byte. The two
        // zero bytes keep the size final, and nothing after them moves when the distance is filled
        // in.
        fixups_.push_back({static_cast<int>(bytes_.size()), label});
        return i16(0);
    }

    // Patches a copy, so the Code itself can still be extended or appended elsewhere. A label that
    // a jump uses must be bound by now.
    std::vector<uint8_t> bytes() const {
        auto out = bytes_;
        for (auto f : fixups_) {
            // The distance counts from the operand, not from the opcode or the next instruction.
            // With the operand at byte 1 and the label at 8 it is 7; with the operand at 11 and
            // the label at 0 it is -11, stored as F5 FF.
            const int d = labels_[static_cast<size_t>(f.label)] - f.at;
            out[static_cast<size_t>(f.at)] = static_cast<uint8_t>(d & 0xFF);
            out[static_cast<size_t>(f.at) + 1] = static_cast<uint8_t>((d >> 8) & 0xFF);
        }
        return out;
    }

private:
    struct Fixup {
        int at;
        int label;
    };
    std::vector<uint8_t> bytes_;
    // Byte position of each label, indexed by label number, or -1 while unbound.
    std::vector<int> labels_;
    std::vector<Fixup> fixups_;
};

// Type 0 std and function 0 (a lone RET) come first, as the compiler makes them.
class ImageBuilder {
public:
    ImageBuilder() {
        func(0, Code().ret());
        type("std", 0);
    }
    // The bytes are resolved and copied here, so later changes to the Code have no effect. The
    // returned index is what type() takes as action or final; the first one a test gets is 1.
    int func(int params, const Code& code) {
        funcs_.push_back({params, code.bytes()});
        return static_cast<int>(funcs_.size()) - 1;
    }
    int type(const std::string& name, int action, int final = -1, std::vector<int32_t> vars = {}) {
        types_.push_back({name, action, final, std::move(vars)});
        return static_cast<int>(types_.size()) - 1;
    }
    // Works in a buffer of the largest allowed size and trims it at the end. The counts go first
    // because they fix the size of both tables, and position() then points past them to where code
    // and initial values go.
    std::vector<uint8_t> build() const {
        std::vector<uint8_t> out(Rindel::kMaxImageSize);
        Rindel::ImageWriter w(out.data(), out.size());
        const int t = static_cast<int>(types_.size());
        const int f = static_cast<int>(funcs_.size());
        w.writeCounts(t, f);
        for (int i = 0; i < f; ++i) {
            // The entry is written before the code, while position() is still the function's first
            // byte.
            w.writeFuncEntry(i, {w.position(), funcs_[static_cast<size_t>(i)].params});
            for (uint8_t b : funcs_[static_cast<size_t>(i)].code) w.emit8(b);
        }
        for (int i = 0; i < t; ++i) {
            const auto& ty = types_[static_cast<size_t>(i)];
            Rindel::BulletTypeRecord r;
            // A name longer than the record's field is cut to fit.
            for (size_t c = 0; c < ty.name.size() && c < r.name.size(); ++c) r.name[c] = ty.name[c];
            // Must be read before the loop that emits the values, so that it points at the first
            // of them.
            r.varInitOffset = w.position();
            r.varCount = static_cast<int32_t>(ty.vars.size());
            r.finalFunc = ty.final;
            r.actionFunc = ty.action;
            for (int32_t v : ty.vars) w.emit32(v);
            w.writeTypeRecord(i, r);
        }
        out.resize(static_cast<size_t>(w.size()));
        return out;
    }

private:
    struct Func {
        int params;
        std::vector<uint8_t> code;
    };
    struct Type {
        std::string name;
        int action;
        int final;
        std::vector<int32_t> vars;
    };
    std::vector<Func> funcs_;
    std::vector<Type> types_;
};

// Records every call the machine makes, in one log shared by a family of hosts.
class TestHost final : public testsupport::RecordingScriptHost {
public:
    TestHost(std::string name, Log* log) : RecordingScriptHost(std::move(name), log) {}

    IScriptHost* createChild(int option) override {
        record(name() + ".new(" + std::to_string(option) + ")");
        if (refuseChildren) return nullptr;
        children.push_back(std::make_unique<TestHost>(childName(children.size()), log()));
        children.back()->native = native;
        return children.back().get();
    }
    Fixed callNative(int k, const Fixed* args) override {
        std::string s = name() + ".n" + std::to_string(k) + "(";
        const int argc = k == 15 ? 1 : 0;  // only the trace native shows its argument
        for (int i = 0; i < argc; ++i) s += (i ? "," : "") + std::to_string(args[i].raw);
        record(s + ")");
        return native ? native(k, args) : Fixed{};
    }
    void onCall() override {
        ++calls;
        record(name() + ".call");
    }
    void onReturn() override {
        ++returns;
        record(name() + ".ret");
    }

    bool refuseChildren = false;
    int calls = 0;
    int returns = 0;
    std::function<Fixed(int, const Fixed*)> native;
    std::vector<std::unique_ptr<TestHost>> children;
};

// An image larger than the tests' own, so a reload onto it moves the decoded code.
inline std::vector<uint8_t> largeImage() {
    ImageBuilder big;
    Code filler;
    for (int i = 0; i < 4000; ++i) filler.reportNum(i);
    big.type("Big", big.func(0, filler.ret()));
    return big.build();
}

// Member words a test lends a host itself, not one of the machine's controllers.
class OwnWords final : public Rindel::IController {
public:
    void finish() override {}
    void release() override {}
    Fixed* varSlot(int i) override { return &words[static_cast<size_t>(i)]; }
    std::array<Fixed, Rindel::kMemberWords> words{};
};

// The trace native's entry for a value, as the log shows it.
inline std::string trace(const char* host, double v) {
    return std::string(host) + ".n15(" + std::to_string(static_cast<int32_t>(v * kOne)) + ")";
}

// Keeps only the trace points (native 15) and frame markers.
inline TestHost::Log traces(const TestHost::Log& log) {
    TestHost::Log out;
    for (const auto& s : log) {
        if (s == "--" || s.find(".n15(") != std::string::npos) out.push_back(s);
    }
    return out;
}

}  // namespace script_test
