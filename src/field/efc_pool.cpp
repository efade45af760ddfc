#include "field/efc_pool.h"

#include <cstdio>
#include <new>

#include "core/game_error.h"
#include "field/efc_kinds.h"
#include "field/state_hash.h"

EfcPool::~EfcPool() {
    // Touches neither the batch nor the owners: either may be gone already when the field is
    // taken down (the scene empties the batches first).
    for (Efc* e : all_) e->~Efc();
}

template <typename T, typename Make>
void EfcPool::fill(int kind, int n, const char* name, Make make) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    if (!all_.empty()) throw GameError("%s: the pool is already filled", name);
    std::snprintf(name_, sizeof name_, "%s", name);
    kind_ = kind;
    const size_t count = n > 0 ? static_cast<size_t>(n) : 0;
    stride_ = sizeof(T);
    block_ = std::make_unique<std::byte[]>(count * stride_);
    all_.reserve(count);
    freeStack_.reserve(count);
    activeList_.reserve(count);
    hitX_.reserve(count);
    hitY_.reserve(count);
    hitRadius_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        T* t = make(block_.get() + i * stride_);
        all_.push_back(t);
        freeStack_.push_back(t);
    }
}

void EfcPool::fillBurst(int n, SpriteBatch* batch, PlayField* field, const char* name) {
    fill<EfcBurst>(0, n, name, [&](std::byte* at) { return new (at) EfcBurst(field, batch); });
}

void EfcPool::fillLaser(int n, SpriteBatch* batch, PlayField* field, const char* name) {
    fill<EfcLaser>(1, n, name, [&](std::byte* at) { return new (at) EfcLaser(field, batch); });
}

void EfcPool::fillSnake(int n, SpriteBatch* batch, PlayField* field, const char* name) {
    fill<EfcSnake>(2, n, name,
                   [&](std::byte* at) { return new (at) EfcSnake(field, batch, this); });
}

Efc* EfcPool::take() {
    if (freeStack_.empty()) throw GameError("%sの数が不足しました。", name_);
    Efc* e = freeStack_.back();
    freeStack_.pop_back();
    activeList_.push_back(e);
    hitsValid_ = false;
    return e;
}

Efc* EfcPool::spawn(Fixed x, Fixed y, const ObjectTypeRecord* link, Fixed p0, Fixed p1, Fixed p2,
                    int extra) {
    Efc* e = take();
    e->spawn(x, y, link, p0, p1, p2, extra);
    e->show();
    return e;
}

void EfcPool::update() {
    // In place, keeping the order: the finished ones go to the stack in list order.
    size_t kept = 0;
    for (size_t i = 0; i < activeList_.size(); ++i) {
        Efc* e = activeList_[i];
        if (e->update()) {
            e->hide();
            e->detachFromOwner();
            freeStack_.push_back(e);
        } else {
            activeList_[kept++] = e;
        }
    }
    if (kept != activeList_.size()) hitsValid_ = false;
    activeList_.resize(kept);
}

int EfcPool::sumHits(const Bullet* target, int r) const {
    int32_t s = 0;
    // One kind per pool: call its test directly rather than through the table.
    switch (kind_) {
        case 1:
            for (const Efc* e : activeList_) {
                s = fxm::add(s, static_cast<const EfcLaser*>(e)->EfcLaser::hitTest(target, r));
            }
            break;
        case 2:
            s = sumSnakeHits(target, r);
            break;
        default:
            for (const Efc* e : activeList_) s = fxm::add(s, e->hitTest(target, r));
            break;
    }
    return s;
}

int EfcPool::sumSnakeHits(const Bullet* target, int r) const {
    // The sum of EfcSnake::hitTest over the active segments, over a packed copy of the ones
    // that can hit: the collision pass asks once per target, 5,000 segments each time.
    if (!hitsValid_) {
        hitX_.clear();
        hitY_.clear();
        hitRadius_.clear();
        for (const Efc* e : activeList_) {
            if (e->radiusAdd() == 0) continue;
            hitX_.push_back(e->x().raw);
            hitY_.push_back(e->y().raw);
            hitRadius_.push_back(e->radiusAdd());
        }
        hitsValid_ = true;
    }
    // Sprite::closerThan: floored whole-pixel deltas, 32-bit wrap-around, strict.
    const auto tx = static_cast<uint32_t>(target->x().raw);
    const auto ty = static_cast<uint32_t>(target->y().raw);
    const auto ur = static_cast<uint32_t>(r);
    const size_t n = hitX_.size();
    const int32_t* xs = hitX_.data();
    const int32_t* ys = hitY_.data();
    const int32_t* rs = hitRadius_.data();
    int32_t s = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto dx = static_cast<uint32_t>(
            static_cast<int32_t>(static_cast<uint32_t>(xs[i]) - tx) >> fxm::kFracBits);
        const auto dy = static_cast<uint32_t>(
            static_cast<int32_t>(static_cast<uint32_t>(ys[i]) - ty) >> fxm::kFracBits);
        const uint32_t rr = ur + static_cast<uint32_t>(rs[i]);
        s += static_cast<int32_t>(dx * dx + dy * dy - rr * rr) < 0 ? 1 : 0;
    }
    return s;
}

void EfcPool::clear() {
    for (Efc* e : activeList_) {
        // A snake's release frees every segment behind it, and the list holds a head before
        // its segments: releasing each of those again would walk the rest of the chain once
        // per segment (12.5 million steps for a full pool). A free effect has nothing left to
        // release, as the segments behind a free one are free too.
        if (!e->isFree()) e->release();
        // The scene empties the batches before a restart; one that was not keeps no freed
        // effect either.
        e->hide();
        e->detachFromOwner();
        freeStack_.push_back(e);
    }
    activeList_.clear();
    hitsValid_ = false;
}

int EfcPool::slotOf(const Efc* e) const {
    const std::byte* p = reinterpret_cast<const std::byte*>(e);
    const std::byte* first = reinterpret_cast<const std::byte*>(all_.front());
    return static_cast<int>(static_cast<size_t>(p - first) / stride_);
}

void EfcPool::hashState(StateHash& h) const {
    h.add(static_cast<int32_t>(kind_));
    h.add(static_cast<int32_t>(activeList_.size()));
    for (const Efc* e : activeList_) {
        h.add(static_cast<int32_t>(slotOf(e)));
        e->hashState(h);
    }
    // The stack's order decides which effect, with whatever it kept, is reused next.
    h.add(static_cast<int32_t>(freeStack_.size()));
    for (const Efc* e : freeStack_) h.add(static_cast<int32_t>(slotOf(e)));
}

std::unique_ptr<EfcPool> makeEfcPool(PlayField* field, SpriteBatch* batch, int kind) {
    auto p = std::make_unique<EfcPool>();
    switch (kind) {
        case 0:
            p->fillBurst(EfcPool::kBursts, batch, field, "EfcBurst");
            break;
        case 1:
            p->fillLaser(EfcPool::kLasers, batch, field, "EfcLaser");
            break;
        case 2:
            p->fillSnake(EfcPool::kSnakeSegments, batch, field, "EfcSnake");
            break;
        default:
            return nullptr;
    }
    return p;
}
