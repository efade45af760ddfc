// A field's pool of one effect kind: every effect is made once when the field is built and
// recycled through a LIFO free stack, so play allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "field/efc.h"
#include "field/field_parts.h"

class EfcPool final : public IEfcPool {
public:
    static constexpr int kBursts = 320;
    static constexpr int kLasers = 80;
    static constexpr int kSnakeSegments = 5000;

    EfcPool() = default;
    ~EfcPool() override;
    EfcPool(const EfcPool&) = delete;
    EfcPool& operator=(const EfcPool&) = delete;

    // Each makes n effects of its kind; a pool is filled once.
    void fillBurst(int n, SpriteBatch* batch, PlayField* field, const char* name);
    void fillLaser(int n, SpriteBatch* batch, PlayField* field, const char* name);
    void fillSnake(int n, SpriteBatch* batch, PlayField* field, const char* name);

    Efc* spawn(Fixed x, Fixed y, const ObjectTypeRecord* link, Fixed p0, Fixed p1, Fixed p2,
               int extra) override;
    void update() override;
    int sumHits(const Bullet* target, int r) const override;
    void clear() override;
    void hashState(StateHash& h) const override;

    // Takes the most recently freed effect into use, at the back of the active list, without
    // spawning or showing it. GameError "%sの数が不足しました。" when none is free.
    Efc* take();

    int kind() const { return kind_; }
    const char* name() const { return name_; }
    int capacity() const { return static_cast<int>(all_.size()); }
    int freeCount() const { return static_cast<int>(freeStack_.size()); }
    const std::vector<Efc*>& active() const { return activeList_; }
    // Effect i in the order the pool made them.
    Efc* effect(int i) const { return all_[static_cast<size_t>(i)]; }
    // A segment moved, changed its radius or the active list changed: the packed hit circles
    // of the snake pool are built again at the next sum.
    void invalidateHits() { hitsValid_ = false; }

private:
    template <typename T, typename Make>
    void fill(int kind, int n, const char* name, Make make);
    int slotOf(const Efc* e) const;
    int sumSnakeHits(const Bullet* target, int r) const;

    std::vector<Efc*> freeStack_;
    std::vector<Efc*> activeList_;
    char name_[16] = {};
    int kind_ = -1;
    // One block for all the pool's effects, so an effect's slot is its place in the block.
    std::unique_ptr<std::byte[]> block_;
    size_t stride_ = 0;
    std::vector<Efc*> all_;
    // The snake segments that can hit (raw x, raw y, radius), packed for the sums.
    mutable std::vector<int32_t> hitX_, hitY_, hitRadius_;
    mutable bool hitsValid_ = false;
};

// The pool of kind 0 (320 "EfcBurst"), 1 (80 "EfcLaser") or 2 (5,000 "EfcSnake"); null for
// any other kind.
std::unique_ptr<EfcPool> makeEfcPool(PlayField* field, SpriteBatch* batch, int kind);
