#include "field/efc.h"

#include "field/bullet.h"
#include "field/state_hash.h"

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
    h.add(x());
    h.add(y());
    h.add(width());
    h.add(height());
    h.add(radiusAdd_);
    for (Fixed p : params_) h.add(p);
    h.add(alpha());
}
