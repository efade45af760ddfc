#include "field/cpu_brain.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/trig.h"
#include "field/field_parts.h"
#include "field/play_field.h"

namespace {

// Right or left by the sign of the horizontal part, down or up by the vertical one; zero
// counts as left and up.
int horizontal(bool positive) { return positive ? CpuModule::kRight : CpuModule::kLeft; }
int vertical(bool positive) { return positive ? CpuModule::kDown : CpuModule::kUp; }

// s * weight / total, truncated; the product is taken in 64 bits, so that a player placed far
// off the screen by a script cannot overflow it (the quotient stays within twice the weight).
int scaled(int s, int weight, int total) {
    return static_cast<int>(static_cast<int64_t>(s) * weight / total);
}

}  // namespace

void CpuDodgeModule::evaluate() {
    weight = kWeight;
    for (int& s : score) s = 0;
    PlayField* opponent = field->other();
    if (opponent == nullptr) return;
    // The opposing field's bullets and targets, measured from this field's player.
    opponent->scanThreats();
    int total = 0;
    for (const ThreatRecord& t : opponent->threats()) {
        if (!(t.distance < kReach)) continue;
        const int w = kReach - t.distance.toInt();
        const Fixed c = fixedCos(t.angle);
        const Fixed s = fixedSin(t.angle);
        score[horizontal(c > 0)] -= std::abs((c * w).toInt());
        score[vertical(s > 0)] -= std::abs((s * w).toInt());
        total += w;
    }
    for (int& s : score) s = total > 0 ? scaled(s + total, weight, total) : 0;
}

void CpuHomeModule::evaluate() {
    const PlayerCore* p = field->player();
    weight = p->edgeDistance() > -kBorderReach ? kBorderWeight : kWeight;
    for (int& s : score) s = 0;
    const int homeX = mirrorX(field->mirrored(), Fixed::fromInt(kHomeX)).toInt();
    const int dx = homeX - p->x().toInt();
    const int dy = kHomeY - p->y().toInt();
    const double d2 = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
    const int total = static_cast<int>(std::sqrt(d2));
    score[horizontal(dx > 0)] += std::abs(dx);
    score[vertical(dy > 0)] += std::abs(dy);
    for (int& s : score) s = total > 0 ? scaled(s, weight, total) : 0;
}

CpuBrain::CpuBrain(PlayField* steered) : CpuModule(steered) {
    modules.reserve(2);
    modules.push_back(std::make_unique<CpuDodgeModule>(steered));
    modules.push_back(std::make_unique<CpuHomeModule>(steered));
}

CpuBrain::~CpuBrain() = default;

void CpuBrain::evaluate() {
    for (int& s : score) s = 0;
    for (const auto& m : modules) {
        m->evaluate();
        for (int i = 0; i < kDirections; ++i) score[i] += m->scores()[static_cast<size_t>(i)];
    }
    const int n = static_cast<int>(modules.size());
    for (int& s : score) s /= n;
}

uint8_t CpuBrain::inputBits() {
    if (!active) return 0;
    ++frameCount;
    bool shot = false;
    bool bomb = false;
    if (frameCount < kHoldFrames) {
        shot = true;
    } else if (frameCount < kCycleFrames) {
        shot = frameCount % 2 == 1;
    } else {
        frameCount = 0;
        ++cycleCount;
        if (cycleCount > kBombCycles) {
            bomb = true;
            cycleCount = 0;
        }
    }
    // the first strict maximum: among equal scores right, down, left, up in that order
    int best = 0;
    for (int i = 0; i < kDirections; ++i) {
        if (score[best] < score[i]) best = i;
    }
    uint8_t bits = kDirectionBits[best];
    if (shot) bits = static_cast<uint8_t>(bits | kShotBit);
    if (bomb) bits = static_cast<uint8_t>(bits | kBombBit);
    return bits;
}
