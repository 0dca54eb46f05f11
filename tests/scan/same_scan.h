// Two scans compared table for table and bit for bit: the oracle of the parallel scan, for its
// tests and its fuzz target.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "state/app_state.h"

namespace polyknit::test {

// Comparing bits is stricter than ==, which takes 0.0 and -0.0 as equal, and it also lets a NaN
// match an identical NaN.
inline std::uint64_t DoubleBits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline bool SameVec(const Vec3& a, const Vec3& b) {
    return DoubleBits(a.x) == DoubleBits(b.x) && DoubleBits(a.y) == DoubleBits(b.y) &&
           DoubleBits(a.z) == DoubleBits(b.z);
}

// The first difference between two scans, in words; empty when they are the same.
inline std::string ScanDifference(const ScanResult& a, const ScanResult& b) {
    const auto count = [](std::int64_t n) { return std::to_string(n); };
    // Sizes are compared before each loop, so an index taken from a is valid in b as well.
    if (a.meshes.size() != b.meshes.size()) return "mesh count";
    for (std::size_t m = 0; m < a.meshes.size(); ++m) {
        const MeshRow& x = a.meshes[m];
        const MeshRow& y = b.meshes[m];
        // The tail sizes belong to this condition because the loop below indexes both tails
        // together.
        if (x.name != y.name || x.faceCount != y.faceCount || x.firstCorner != y.firstCorner ||
            x.declaredName != y.declaredName || x.kind != y.kind || x.flatFaces != y.flatFaces ||
            x.evaluates != y.evaluates || x.textureRow != y.textureRow ||
            x.tail.size() != y.tail.size())
            return "mesh row " + std::to_string(m);
        for (std::size_t t = 0; t < x.tail.size(); ++t) {
            const BodyItem& p = x.tail[t];
            const BodyItem& q = y.tail[t];
            // The values are compared as raw bytes, as strictly as DoubleBits does for single
            // numbers.
            if (p.kind != q.kind || p.text != q.text || p.literal != q.literal ||
                std::memcmp(p.values, q.values, sizeof p.values) != 0)
                return "tail of mesh row " + std::to_string(m);
        }
    }
    if (a.corners.size() != b.corners.size()) return "corner count";
    for (std::size_t c = 0; c < a.corners.size(); ++c) {
        // Corners are compared by id and not by text, so both scans must have numbered their texts
        // alike. The pool check further down then shows that equal ids stand for equal texts.
        if (a.corners[c].vertex != b.corners[c].vertex ||
            a.corners[c].normal != b.corners[c].normal)
            return "corner " + std::to_string(c);
    }
    if (a.pool.Size() != b.pool.Size())
        return "pool size " + std::to_string(a.pool.Size()) + " " + std::to_string(b.pool.Size());
    for (std::uint32_t id = 0; id < a.pool.Size(); ++id) {
        // A difference in the values alone also ends here, and the message then shows the same
        // text twice.
        if (a.pool.Text(id) != b.pool.Text(id) || !SameVec(a.pool.Values(id), b.pool.Values(id)))
            return "pool id " + std::to_string(id) + ": " + a.pool.Text(id) + " " + b.pool.Text(id);
    }
    if (!SameVec(a.vertices.min, b.vertices.min) || !SameVec(a.vertices.max, b.vertices.max) ||
        !SameVec(a.normals.min, b.normals.min) || !SameVec(a.normals.max, b.normals.max))
        return "bounds";
    // Checked after the bounds, so a difference in those is reported first.
    if (!SameVec(a.center, b.center) || DoubleBits(a.viewSize) != DoubleBits(b.viewSize))
        return "derived values";
    if (a.leftOut.count != b.leftOut.count || a.leftOut.firstLine != b.leftOut.firstLine)
        return "left out " + count(a.leftOut.count) + "@" + count(a.leftOut.firstLine) + " " +
               count(b.leftOut.count) + "@" + count(b.leftOut.firstLine);
    if (a.zeroArea.count != b.zeroArea.count || a.zeroArea.firstLine != b.zeroArea.firstLine)
        return "zero area " + count(a.zeroArea.count) + "@" + count(a.zeroArea.firstLine) + " " +
               count(b.zeroArea.count) + "@" + count(b.zeroArea.firstLine);
    if (a.textureNames != b.textureNames || a.uvTexts != b.uvTexts) return "texture or uv names";
    const auto sameColumn = [](const PodVector<std::int32_t>& p, const PodVector<std::int32_t>& q) {
        // The size test has to come first, since std::equal reads as many elements of q as p has.
        return p.size() == q.size() && std::equal(p.begin(), p.end(), q.begin());
    };
    if (!sameColumn(a.cornerTextures, b.cornerTextures) || !sameColumn(a.cornerUvs, b.cornerUvs))
        return "texture or uv columns";
    // Reached only when no check above found a difference.
    return {};
}

}  // namespace polyknit::test
