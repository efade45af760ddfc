/*
 * Showing and hiding are handed to the batch, which does the linking.
 */
#include "gfx/draw_object.h"

#include "gfx/sprite_batch.h"

void DrawObject::show() { batch_->attach(this); }

void DrawObject::hide() { batch_->detach(this); }
