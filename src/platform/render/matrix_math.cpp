/*
 * Builds projection, view and translation matrices for row vectors multiplied from the left, so
 * translation sits in row 3. The results hold no shared state and can be multiplied in the order
 * view, then projection.
 */
#include "platform/render/matrix_math.h"

#include <cmath>

namespace {

Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 normalize(const Vec3& v) {
    float len = std::sqrt(dot(v, v));
    // A zero vector comes back unchanged, which avoids a division by zero.
    return len == 0.0f ? v : Vec3{v.x / len, v.y / len, v.z / len};
}

}  // namespace

Matrix perspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
    float ys = 1.0f / std::tan(fovY / 2.0f);
    float xs = ys / aspect;
    Matrix m{};
    m.m[0][0] = xs;
    m.m[1][1] = ys;
    // With row 3 this maps depth to [0, 1] after the divide by w = z: z = zNear gives 0, z = zFar
    // gives zFar / zFar = 1.
    m.m[2][2] = zFar / (zFar - zNear);
    m.m[2][3] = 1.0f;
    m.m[3][2] = -zNear * zFar / (zFar - zNear);
    return m;
}

Matrix lookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up) {
    Vec3 z = normalize(sub(at, eye));
    Vec3 x = normalize(cross(up, z));
    Vec3 y = cross(z, x);
    Matrix m{};
    // The camera axes fill the columns, so v * M takes the dot product with each.
    m.m[0][0] = x.x, m.m[0][1] = y.x, m.m[0][2] = z.x;
    m.m[1][0] = x.y, m.m[1][1] = y.y, m.m[1][2] = z.y;
    m.m[2][0] = x.z, m.m[2][1] = y.z, m.m[2][2] = z.z;
    m.m[3][0] = -dot(x, eye);
    m.m[3][1] = -dot(y, eye);
    m.m[3][2] = -dot(z, eye);
    m.m[3][3] = 1.0f;
    return m;
}

Matrix translation(float x, float y, float z) {
    Matrix m = Matrix::identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}
