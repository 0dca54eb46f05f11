#include "state/transform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace polyknit {
namespace {

void ExpectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_NEAR(a.z, b.z, 1e-12);
}

// POV-Ray's turns: positive angles take y towards z about x, z towards x about y, x towards y
// about z; rotate <x, y, z> turns about x first.
TEST(Transform, RotatesAsPovRayDoes) {
    ExpectNear(Rotation({90, 0, 0}).ApplyToPoint({0, 1, 0}), {0, 0, 1});
    ExpectNear(Rotation({0, 90, 0}).ApplyToPoint({0, 0, 1}), {1, 0, 0});
    ExpectNear(Rotation({0, 0, 90}).ApplyToPoint({1, 0, 0}), {0, 1, 0});
    ExpectNear(Rotation({90, 90, 0}).ApplyToPoint({0, 1, 0}),
               Rotation({0, 90, 0}).ApplyToPoint({0, 0, 1}));
}

TEST(Transform, ComposesInTheOrderWritten) {
    const Transform t = Translation({1, 0, 0}).Then(Scaling({2, 2, 2}));
    ExpectNear(t.ApplyToPoint({0, 0, 0}), {2, 0, 0});
    const Transform u = Scaling({2, 2, 2}).Then(Translation({1, 0, 0}));
    ExpectNear(u.ApplyToPoint({0, 0, 0}), {1, 0, 0});
    const double m[12] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 6, 7};
    ExpectNear(FromMatrix(m).ApplyToPoint({1, 2, 3}), {3, 7, 10});
}

// Normals by the inverse transpose: a stretched surface's normal stays perpendicular to it.
TEST(Transform, NormalsStayPerpendicular) {
    const Transform t = Scaling({3, 1, 1}).Then(Rotation({10, 20, 30}));
    const Vec3 tangent = t.ApplyToPoint({1, -1, 0});
    const Vec3 origin = t.ApplyToPoint({0, 0, 0});
    const Vec3 n = t.ApplyToNormal({1, 1, 0});
    const Vec3 d{tangent.x - origin.x, tangent.y - origin.y, tangent.z - origin.z};
    EXPECT_NEAR(n.x * d.x + n.y * d.y + n.z * d.z, 0, 1e-12);
    EXPECT_FALSE(t.IsConformal());
    EXPECT_TRUE(Rotation({10, 20, 30}).Then(Scaling({2, 2, 2})).IsConformal());
    // A mirror turns the normal with the surface.
    ExpectNear(Scaling({-1, 1, 1}).ApplyToNormal({1, 0, 0}), {-1, 0, 0});
}

TEST(Transform, ModifiersOfATail) {
    std::vector<BodyItem> items(3);
    items[0] = {BodyItemKind::Texture, "texture { T }", false, {}};
    items[1] = {BodyItemKind::Translate, "translate x", true, {1, 0, 0}};
    items[2] = {BodyItemKind::Scale, "scale 2", true, {2, 2, 2}};
    Transform t;
    ASSERT_TRUE(ModifierTransform(items, t));
    ExpectNear(t.ApplyToPoint({0, 0, 0}), {2, 0, 0});
    items[2].literal = false;
    EXPECT_FALSE(ModifierTransform(items, t));
}

}  // namespace
}  // namespace polyknit
