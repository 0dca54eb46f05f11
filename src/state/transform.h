// Affine transforms as POV-Ray applies them: a point is a row (x, y, z, 1) times a 4 x 3
// matrix, and the modifiers of an object compose in the order they are written.
#pragma once

#include "state/app_state.h"
#include "text/vec3.h"

namespace polyknit {

struct Transform {
    // Rows: the images of x, y and z, then the translation (POV-Ray's "matrix" order).
    double m[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};

    // This transform followed by `next`.
    Transform Then(const Transform& next) const;
    Vec3 ApplyToPoint(const Vec3& p) const;
    // A normal by the inverse transpose of the linear part (not normalised).
    Vec3 ApplyToNormal(const Vec3& n) const;
    // True when the linear part is a rotation times one scale (normals keep their angles).
    bool IsConformal() const;
};

Transform Translation(const Vec3& v);
// rotate <x, y, z>: about x, then y, then z, by degrees; positive angles turn y towards z,
// z towards x and x towards y.
Transform Rotation(const Vec3& degrees);
Transform Scaling(const Vec3& factors);
// matrix <12 numbers>, as written.
Transform FromMatrix(const double (&values)[12]);

// The transform of the literal modifiers among `items` (translate, rotate, scale, matrix,
// transform), in order. False when one of them is not literal.
bool ModifierTransform(const std::vector<BodyItem>& items, Transform& transform);

}  // namespace polyknit
