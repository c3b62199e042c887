/*
 * Does the quaternion arithmetic for rotations and the union of two boxes. In a product a * b the
 * right-hand rotation b acts first, and both euler() and its inverse eulerAngles() depend on that
 * order. A quaternion of zero length has no direction, so inverse() and normalized() return
 * identity for it instead of dividing by zero.
 */
#include "platform/core/math.h"

namespace pb {

Quat Quat::euler(float xDeg, float yDeg, float zDeg) {
    // Rotation about z first, then x, then y (q = qy * qx * qz).
    auto axis = [](float deg, int which) {
        // Quaternions hold half the angle: 90 degrees about z gives h = 45 degrees, so z and w are
        // both about 0.707.
        float h = deg * kDegToRad * 0.5f;
        float s = std::sin(h), c = std::cos(h);
        return which == 0 ? Quat(s, 0, 0, c) : which == 1 ? Quat(0, s, 0, c) : Quat(0, 0, s, c);
    };
    return (axis(yDeg, 1) * axis(xDeg, 0) * axis(zDeg, 2)).normalized();
}

static float wrap360(float d) {
    // fmod keeps the sign, so -90 becomes 270 after the first correction. The second is for tiny
    // negatives: -1e-9f + 360 rounds to exactly 360, which must read as 0.
    d = std::fmod(d, 360.f);
    if (d < 0) d += 360.f;
    if (d >= 360.f) d -= 360.f;
    return d;
}

Vec3 Quat::eulerAngles() const {
    // Inverse of euler() for the z-x-y order.
    float sinx = 2.f * (w * x - y * z);
    // Rounding can push this slightly past 1, where asin would return NaN.
    sinx = std::clamp(sinx, -1.f, 1.f);
    float ex, ey, ez;
    // With x near 90 or -90 degrees, y and z turn about the same axis and can't be told apart, so
    // z is set to 0 and y takes the whole turn.
    if (std::abs(sinx) > 0.9999f) {
        ex = std::copysign(90.f, sinx);
        ey = std::atan2(-2.f * (x * z - w * y), 1.f - 2.f * (y * y + z * z)) * kRadToDeg;
        ez = 0;
    } else {
        ex = std::asin(sinx) * kRadToDeg;
        ey = std::atan2(2.f * (x * z + w * y), 1.f - 2.f * (x * x + y * y)) * kRadToDeg;
        ez = std::atan2(2.f * (x * y + w * z), 1.f - 2.f * (x * x + z * z)) * kRadToDeg;
    }
    return {wrap360(ex), wrap360(ey), wrap360(ez)};
}

Quat Quat::operator*(const Quat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::rotate(Vec3 v) const {
    Quat p(v.x, v.y, v.z, 0);
    Quat r = (*this) * p * inverse();
    return {r.x, r.y, r.z};
}

Quat Quat::inverse() const {
    float n = x * x + y * y + z * z + w * w;
    if (n <= 0) return identity();
    return {-x / n, -y / n, -z / n, w / n};
}

Quat Quat::normalized() const {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    if (n <= 0) return identity();
    return {x / n, y / n, z / n, w / n};
}

Quat Quat::slerp(Quat a, Quat b, float t) {
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation; flipping one makes the blend take the shorter way round.
    if (d < 0) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
    // For nearly equal rotations sin(th) approaches 0 and the division below loses precision, so a
    // straight blend is used.
    if (d > 0.9995f) {
        Quat r(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
        return r.normalized();
    }
    float th = std::acos(d), s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return Quat(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb).normalized();
}

void Bounds2::encapsulate(const Bounds2& o) {
    // Both corners are worked out before *this is overwritten. Spans 0..2 and 5..6 give 0..6, so
    // centre 3 and extent 3; z becomes 0.
    Vec3 mn(std::min(min().x, o.min().x), std::min(min().y, o.min().y), 0);
    Vec3 mx(std::max(max().x, o.max().x), std::max(max().y, o.max().y), 0);
    *this = fromMinMax(mn.xy(), mx.xy());
}

}  // namespace pb
