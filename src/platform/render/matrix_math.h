// The left-handed matrix builders the 3-D backgrounds use, in Direct3D's row-vector layout.
#pragma once

#include "platform/render/render_types.h"

struct Vec3 {
    float x, y, z;
};

Matrix perspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
Matrix lookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up);
Matrix translation(float x, float y, float z);
