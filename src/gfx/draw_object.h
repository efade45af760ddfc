// Base of everything a sprite batch draws: a position, a layer and a place in a batch chain.
#pragma once

#include "core/fixed.h"

class SpriteBatch;

class DrawObject {
public:
    explicit DrawObject(SpriteBatch* batch) : batch_(batch) {}
    // Does not leave the batch: the owner hides the object (or clears the batch) first.
    virtual ~DrawObject() = default;
    DrawObject(const DrawObject&) = delete;
    DrawObject& operator=(const DrawObject&) = delete;

    // Appends the object's triangles to its batch.
    virtual void draw() {}
    // Drawn area in whole pixels (the additive load).
    virtual int area() const { return 0; }

    Fixed x() const { return x_; }
    Fixed y() const { return y_; }
    // Only the stored centre; a sprite's vertices follow only where a sprite operation says so.
    void setPos(Fixed x, Fixed y) {
        x_ = x;
        y_ = y;
    }
    void addPos(Fixed dx, Fixed dy) {
        x_ += dx;
        y_ += dy;
    }

    int layer() const { return layer_; }
    // Only while hidden: the batch files a shown object by its layer.
    void setLayer(int layer) { layer_ = layer; }

    void show();
    void hide();
    bool isShown() const { return shown_; }

    SpriteBatch* batch() const { return batch_; }
    const DrawObject* previous() const { return previous_; }
    const DrawObject* following() const { return following_; }

private:
    friend class SpriteBatch;
    template <typename>
    friend struct BatchChain;

    Fixed x_{}, y_{};
    int layer_ = 0;  // negative: the additive chain
    DrawObject* previous_ = nullptr;
    DrawObject* following_ = nullptr;
    bool shown_ = false;
    SpriteBatch* batch_;
};
