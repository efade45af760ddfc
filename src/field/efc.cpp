#include "field/efc.h"

#include <cstdint>

#include "field/bullet.h"
#include "field/play_field.h"
#include "field/state_hash.h"

namespace {

// The row's number in the field's table of object types: -1 for none, -2 for a row of another
// table (only tests give one).
int32_t rowNumber(const PlayField* field, const ObjectTypeRecord* row) {
    if (row == nullptr) return -1;
    if (field == nullptr) return -2;
    const auto first = reinterpret_cast<uintptr_t>(field->objectType(0));
    const auto at = reinterpret_cast<uintptr_t>(row);
    const uintptr_t size = sizeof(ObjectTypeRecord);
    if (first == 0 || at < first || at >= first + size * kObjectTypeCount) return -2;
    return static_cast<int32_t>((at - first) / size);
}

}  // namespace

void Efc::spawn(Fixed x, Fixed y, const ObjectTypeRecord* link, Fixed p0, Fixed p1, Fixed p2,
                int /*extra*/) {
    free_ = false;
    setPos(x, y);
    params_ = {p0, p1, p2};
    setLink(link);
}

void Efc::setParam(int i, Fixed v) {
    if (i >= 0 && i < kParamCount) params_[static_cast<size_t>(i)] = v;
}

int Efc::hitTest(const Bullet* target, int r) const {
    return closerThan(target, r + radiusAdd_) ? 1 : 0;
}

void Efc::detachFromOwner() {
    if (owner_ != nullptr) owner_->forgetChild(this);
    owner_ = nullptr;
}

void Efc::hashState(StateHash& h) const {
    h.add(free_);
    // the row decides the layer, the hit points a beam deals and a snake's hit radii
    h.add(rowNumber(field_, link_));
    h.add(x());
    h.add(y());
    h.add(width());
    h.add(height());
    h.add(radiusAdd_);
    for (Fixed p : params_) h.add(p);
    h.add(alpha());
}
