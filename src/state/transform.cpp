/*
 * Builds and combines affine maps for points written as rows, so a chain of maps reads left to
 * right. The builders start from the identity that a new Transform holds and fill in only the
 * entries they need. ModifierTransform folds a list of body items into one map by calling them and
 * Then in list order. The two Apply methods use the result: points take the translation row,
 * normals ignore it.
 */
#include "state/transform.h"

#include <cmath>
#include <numbers>

namespace polyknit {

Transform Transform::Then(const Transform& next) const {
    Transform r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Only the translation row picks up next's translation; rows 0 to 2 are directions,
            // which a shift leaves alone.
            double v = i == 3 ? next.m[3][j] : 0;
            for (int k = 0; k < 3; ++k) v += m[i][k] * next.m[k][j];
            r.m[i][j] = v;
        }
    }
    return r;
}

Vec3 Transform::ApplyToPoint(const Vec3& p) const {
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
            p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

Vec3 Transform::ApplyToNormal(const Vec3& n) const {
    // n' = n (A^-1)^T for rows p' = p A, and (A^-1)^T = C / det with C the cofactor matrix.
    const auto& a = m;
    const double c[3][3] = {
        {a[1][1] * a[2][2] - a[1][2] * a[2][1], a[1][2] * a[2][0] - a[1][0] * a[2][2],
         a[1][0] * a[2][1] - a[1][1] * a[2][0]},
        {a[0][2] * a[2][1] - a[0][1] * a[2][2], a[0][0] * a[2][2] - a[0][2] * a[2][0],
         a[0][1] * a[2][0] - a[0][0] * a[2][1]},
        {a[0][1] * a[1][2] - a[0][2] * a[1][1], a[0][2] * a[1][0] - a[0][0] * a[1][2],
         a[0][0] * a[1][1] - a[0][1] * a[1][0]}};
    // Expanding along the first row reuses the cofactors. The linear part must be invertible,
    // since det is divided by next. Scaling by <2, 1, 1> gives det 2 and turns normal (1, 1, 0)
    // into (0.5, 1, 0).
    const double det = a[0][0] * c[0][0] + a[0][1] * c[0][1] + a[0][2] * c[0][2];
    const double s = 1.0 / det;
    return {s * (n.x * c[0][0] + n.y * c[1][0] + n.z * c[2][0]),
            s * (n.x * c[0][1] + n.y * c[1][1] + n.z * c[2][1]),
            s * (n.x * c[0][2] + n.y * c[1][2] + n.z * c[2][2])};
}

bool Transform::IsConformal() const {
    // The rows of a rotation times a scale are orthogonal and of one length.
    double dot[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            dot[i][j] = m[i][0] * m[j][0] + m[i][1] * m[j][1] + m[i][2] * m[j][2];
    const double scale = dot[0][0];
    // The dot products are squared lengths, so the tolerance is relative to the squared scale: a
    // scale of 2 gives 4 and 4e-12. Mirroring passes too, as dot products do not show it.
    const double eps = 1e-12 * (scale > 0 ? scale : 1);
    return std::fabs(dot[1][1] - scale) <= eps && std::fabs(dot[2][2] - scale) <= eps &&
           std::fabs(dot[0][1]) <= eps && std::fabs(dot[0][2]) <= eps &&
           std::fabs(dot[1][2]) <= eps;
}

Transform Translation(const Vec3& v) {
    Transform t;
    t.m[3][0] = v.x;
    t.m[3][1] = v.y;
    t.m[3][2] = v.z;
    return t;
}

Transform Rotation(const Vec3& degrees) {
    const auto turn = [](int axis, double angle) {
        const double r = angle * std::numbers::pi / 180;
        const double c = std::cos(r), s = std::sin(r);
        Transform t;
        // For axis 0 this gives a = 1 and b = 2, so 90 degrees about x takes y to z.
        const int a = (axis + 1) % 3, b = (axis + 2) % 3;  // a turns towards b
        t.m[a][a] = c;
        t.m[a][b] = s;
        t.m[b][a] = -s;
        t.m[b][b] = c;
        return t;
    };
    return turn(0, degrees.x).Then(turn(1, degrees.y)).Then(turn(2, degrees.z));
}

Transform Scaling(const Vec3& factors) {
    Transform t;
    t.m[0][0] = factors.x;
    t.m[1][1] = factors.y;
    t.m[2][2] = factors.z;
    return t;
}

Transform FromMatrix(const double (&values)[12]) {
    Transform t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) t.m[i][j] = values[3 * i + j];
    return t;
}

// On false, `transform` holds just the modifiers before the non-literal one. Order matters:
// translate <1, 0, 0> then scale <2, 2, 2> takes the origin to (2, 0, 0), the reverse to (1, 0,
// 0).
bool ModifierTransform(const std::vector<BodyItem>& items, Transform& transform) {
    transform = Transform{};
    for (const BodyItem& item : items) {
        if (!IsModifier(item.kind)) continue;
        if (!item.literal) return false;
        const Vec3 v{item.values[0], item.values[1], item.values[2]};
        switch (item.kind) {
            case BodyItemKind::Translate:
                transform = transform.Then(Translation(v));
                break;
            case BodyItemKind::Rotate:
                transform = transform.Then(Rotation(v));
                break;
            case BodyItemKind::Scale:
                transform = transform.Then(Scaling(v));
                break;
            case BodyItemKind::Matrix:
            case BodyItemKind::Transform:
                transform = transform.Then(FromMatrix(item.values));
                break;
            default:
                break;
        }
    }
    return true;
}

}  // namespace polyknit
