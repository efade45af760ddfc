/*
 * Dresses a companion from its object type row and eases it toward a point, stopping once both
 * offsets are under four raw units.
 */
#include "field/mate.h"

#include "field/play_field.h"

void Mate::init(Fixed x, Fixed y, int type) {
    mateType_ = type;
    const ObjectTypeRecord* row = field_->objectType(kFirstRow + type);
    setPos(x, y);
    setSize(Fixed::fromInt(row->width), Fixed::fromInt(row->height));
    setUV(row->uv, false);
    setColor(colorWhite);
    updateVertices();
}

void Mate::follow(Fixed x, Fixed y) {
    move(Fixed::fromRaw((x - this->x()).raw / 4), Fixed::fromRaw((y - this->y()).raw / 4));
}
