/*
 * Writes a quad's corners, texture coordinates and colour straight into the batch's pooled
 * vertices and appends its indices when the batch draws.
 */
#include "gfx/pooled_quad.h"

#include "gfx/sprite_batch_3d.h"

PooledQuad::PooledQuad(SpriteBatch3D* batch) : batch_(batch) {
    batch->allocVertices(4, v_, indices_);
    // The second triangle reuses vertices 2 and 1, so six indices need only four vertices.
    indices_[4] = indices_[2];
    indices_[5] = indices_[1];
}

void PooledQuad::show() { batch_->attach(this); }

void PooledQuad::hide() { batch_->detach(this); }

// Writing a.z into vertex 0 sets the depth the batch sorts by.
void PooledQuad::setCorners(const Vec3& a, const Vec3& b) {
    v_[0]->x = a.x, v_[0]->y = a.y, v_[0]->z = a.z;
    v_[3]->x = b.x, v_[3]->y = b.y, v_[3]->z = b.z;
    v_[1]->x = b.x, v_[1]->y = a.y, v_[1]->z = a.z;
    v_[2]->x = a.x, v_[2]->y = b.y, v_[2]->z = b.z;
}

void PooledQuad::setUV(const UvRect& uv) {
    v_[0]->u = uv.left, v_[0]->v = uv.top;
    v_[1]->u = uv.right, v_[1]->v = uv.top;
    v_[2]->u = uv.left, v_[2]->v = uv.bottom;
    v_[3]->u = uv.right, v_[3]->v = uv.bottom;
}

void PooledQuad::setColor(Color c) {
    for (Vertex3D* v : v_) {
        v->color = c;
    }
}

PooledQuad* PooledQuad::submit() {
    batch_->appendIndices(6, indices_);
    return following_;
}
