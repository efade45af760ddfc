// The collision pass of one field against the other: its bullets and targets against the
// other player, its shots against the scripted opponent's meter, its bullets and shots
// against the other side's targets, its beams against both.
#include <algorithm>

#include "field/efc.h"
#include "field/play_field.h"

namespace {

constexpr int kRowExplosion = 280;

int beamHits(const PlayField& f, const Bullet* target, int r) {
    int s = 0;
    for (int kind : {1, 2}) {
        if (const IEfcPool* p = f.pool(kind)) s = fxm::add(s, p->sumHits(target, r));
    }
    return s;
}

// The first object of the cell that hits the target, or null.
Bullet* firstHit(const CellList& cell, const Bullet* target) {
    for (Bullet* a : cell) {
        if (a->hitTest(target)) return a;
    }
    return nullptr;
}

}  // namespace

void PlayField::collidePlayer(PlayField& o, PlayerCore& p) {
    const IMagicCircle* oc = o.circle();
    if (p.controlMode() != 0 && oc != nullptr && !oc->isFinished()) {
        for (Bullet* b = lists_[kBullets].front(); b != nullptr; b = b->listNext) {
            if (b->hitRadius() != 0 && oc->contains(b->x(), b->y())) b->cancelToItem();
        }
        return;
    }
    if (p.hitPoints() <= 0 || p.isInvincible()) return;
    const int cell = CollisionGrid::cellOf(p.x(), p.y());
    if (cell < 0) return;
    const CollisionGrid::Neighbours& n = CollisionGrid::neighbours(cell);
    for (int i = 0; i < n.count; ++i) {
        const int k = n.cell[static_cast<size_t>(i)];
        if (Bullet* a = firstHit(grids_[kBullets].cell(k), &p)) p.hit(a->hitPoints());
        if (p.controlMode() == 0) {
            if (Bullet* s = firstHit(grids_[kShots].cell(k), &p)) {
                o.drainMeter(s->hitPoints());
                s->kill(kRowExplosion, 32, true, true);
            }
        }
        if (Bullet* a = firstHit(grids_[kTargets].cell(k), &p)) p.hit(a->hitPoints());
    }
    const int s = beamHits(*this, &p, p.hitRadius());
    if (s != 0) p.hit(s);
}

// Every target of the cell that a hits, in cell order. Round hit areas, by far the most
// common, are tested here without a call; the result is Bullet::hitTest's.
void PlayField::hitTargets(Bullet* a, const CellList& targets) {
    for (Bullet* const* it = targets.begin(); it != targets.end(); ++it) {
        const int ra = a->hitRadius();
        if (ra == 0) return;  // nothing more to hit with, whatever comes next
        if (a->typeRecord()->elongation == 0) {
            // Sprite::closerThan: floored whole pixels, 32-bit wrap-around, strict.
            const int32_t ax = a->x().raw, ay = a->y().raw;
            for (; it != targets.end(); ++it) {
                const Bullet* t = *it;
                const int32_t dx = fxm::sub(ax, t->x().raw) >> fxm::kFracBits;
                const int32_t dy = fxm::sub(ay, t->y().raw) >> fxm::kFracBits;
                const int32_t r = t->hitRadius() + ra;
                if (fxm::sub(fxm::add(fxm::mulInt(dx, dx), fxm::mulInt(dy, dy)),
                             fxm::mulInt(r, r)) < 0)
                    break;
            }
            if (it == targets.end()) return;
        } else if (!a->hitTest(*it)) {
            continue;
        }
        (*it)->damage(a->hitPoints());
        a->kill(kRowExplosion, a->width().toInt(), true, true);
    }
}

void PlayField::collideTargets(PlayField& o) {
    const CollisionGrid& targets = o.grid(kTargets);
    for (int j = 0; j < CollisionGrid::kCells; ++j) {
        const CellList tj = targets.cell(j);
        if (tj.empty()) continue;
        const CollisionGrid::Neighbours& n = CollisionGrid::neighbours(j);
        for (int i = 0; i < n.count; ++i) {
            const int k = n.cell[static_cast<size_t>(i)];
            for (int g : {kBullets, kShots}) {
                for (Bullet* a : grids_[static_cast<size_t>(g)].cell(k)) hitTargets(a, tj);
            }
        }
        for (Bullet* t : tj) {
            const int s = beamHits(*this, t, t->hitRadius());
            if (s != 0) t->damage(s);
        }
    }
}

void PlayField::collide() {
    if (other_ == nullptr) return;
    collidePlayer(*other_, *other_->player());
    collideTargets(*other_);
    // The own bullets fade near the own player, so they do not hide it.
    if (player_->controlMode() != 0) {
        for (Bullet* b = lists_[kBullets].front(); b != nullptr; b = b->listNext) {
            if (b->state() != Bullet::kNormal) continue;
            b->setAlpha(std::min(255, (b->distanceSq(player_.get()) / 60 + 32).toInt()));
        }
    }
}
