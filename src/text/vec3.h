// Three coordinates: a vertex, a normal or a bound.
#pragma once

namespace polyknit {

struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

}  // namespace polyknit
