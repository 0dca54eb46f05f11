#!/usr/bin/env python3
"""Writes Polyknit's sample scene: examples/sample.inc (the objects) and examples/sample.pov
(a scene that includes them and renders by itself).

sample.inc holds three objects of smooth triangles, each written the way a different kind of
exporter writes its numbers:
  Torus   a ring of 24 x 12 quads, numbers at full double precision (as Python's repr gives
          them), one smooth_triangle per line;
  Ribbon  a twisted strip arching over the ring, six decimals, one corner per line, with one
          flat `triangle` entry among the smooth ones;
  Gem     a faceted stone sitting in the ring, four decimals for points and three for
          normals (every corner of a facet carries the facet's normal), tab-indented, with a
          texture block of its own at the end.
Neighbouring triangles share their corner points, so the converted object stores each point
once. Only the standard library is used and the output is the same on every run.

Run from anywhere: python3 examples/make-sample.py
"""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def unit(a):
    n = math.sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])
    return (a[0] / n, a[1] / n, a[2] / n)


def vec(v, fmt):
    return "<" + ", ".join(fmt(c) for c in v) + ">"


def fixed(decimals):
    # As a C exporter prints with "%.6f": a tiny negative value comes out as -0.000000.
    return lambda c: "%.*f" % (decimals, c)


# ---- Torus: full precision, one triangle per line --------------------------------------------

def torus_lines():
    major, minor = 2.0, 0.6
    nu, nv = 24, 12

    def point(i, j):
        u = 2 * math.pi * (i % nu) / nu
        v = 2 * math.pi * (j % nv) / nv
        ring = major + minor * math.cos(v)
        return (ring * math.cos(u), minor * math.sin(v), ring * math.sin(u))

    def normal(i, j):
        u = 2 * math.pi * (i % nu) / nu
        v = 2 * math.pi * (j % nv) / nv
        return (math.cos(v) * math.cos(u), math.sin(v), math.cos(v) * math.sin(u))

    def corner(i, j):
        return vec(point(i, j), repr) + ", " + vec(normal(i, j), repr)

    lines = ["#declare Torus = mesh {"]
    for i in range(nu):
        if i % 6 == 0:
            lines.append("  // quarter %d of the ring" % (i // 6 + 1))
        for j in range(nv):
            a, b, c, d = (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)
            for tri in ((a, b, c), (a, c, d)):
                lines.append("  smooth_triangle { " + ", ".join(corner(*k) for k in tri) + " }")
    lines.append("}")
    return lines, nu * nv * 2


# ---- Ribbon: a twisted strip, six decimals, one corner per line -----------------------------

def ribbon_lines():
    segments, across = 48, 2
    half_width = 0.45

    def centre(s):
        return (-3.0 + 6.0 * s, 0.4 + 2.0 * math.sin(math.pi * s), 0.0)

    def tangent(s):
        return unit((6.0, 2.0 * math.pi * math.cos(math.pi * s), 0.0))

    def surface(s, w):
        # The strip's width direction makes one full turn around the arch from end to end.
        t = tangent(s)
        side = (0.0, 0.0, 1.0)
        up = cross(side, t)
        angle = 2 * math.pi * s
        width_dir = tuple(math.cos(angle) * side[k] + math.sin(angle) * up[k] for k in range(3))
        c = centre(s)
        return tuple(c[k] + w * half_width * width_dir[k] for k in range(3))

    def normal(s, w):
        h = 1e-5
        ds = sub(surface(min(s + h, 1.0), w), surface(max(s - h, 0.0), w))
        dw = sub(surface(s, min(w + h, 1.0)), surface(s, max(w - h, -1.0)))
        return unit(cross(ds, dw))

    fmt = fixed(6)
    grid = {}
    for i in range(segments + 1):
        for j in range(across + 1):
            s, w = i / segments, -1.0 + 2.0 * j / across
            grid[i, j] = (vec(surface(s, w), fmt), vec(normal(s, w), fmt))

    lines = ["#declare Ribbon = mesh {"]
    for i in range(segments):
        for j in range(across):
            a, b, c, d = (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)
            for tri in ((a, b, c), (a, c, d)):
                corners = [grid[k][0] + ", " + grid[k][1] for k in tri]
                lines.append("  smooth_triangle {")
                lines.append("    " + corners[0] + ",")
                lines.append("    " + corners[1] + ",")
                lines.append("    " + corners[2])
                lines.append("  }")
        if i == segments // 2:
            # A flat triangle, a small tab on the strip's edge, as modellers leave one where a
            # face lost its normals.
            tip = vec(surface((i + 0.5) / segments, 1.8), fmt)
            lines.append("  triangle { %s, %s, %s }" % (grid[i, across][0], grid[i + 1, across][0], tip))
    lines.append("}")
    return lines, segments * across * 2


# ---- Gem: facets, four decimals for points, three for normals, tab-indented ------------------

def gem_lines():
    sides = 8
    table_r, table_y = 0.45, 0.95
    girdle_r, girdle_y = 0.9, 0.55
    culet = (0.0, -0.35, 0.0)
    crown_top = (0.0, table_y, 0.0)
    middle = (0.0, girdle_y, 0.0)

    def ring(radius, y, i):
        a = 2 * math.pi * (i % sides) / sides + math.pi / sides
        return (radius * math.cos(a), y, radius * math.sin(a))

    pfmt, nfmt = fixed(4), fixed(3)
    faces = []
    for i in range(sides):
        t0, t1 = ring(table_r, table_y, i), ring(table_r, table_y, i + 1)
        g0, g1 = ring(girdle_r, girdle_y, i), ring(girdle_r, girdle_y, i + 1)
        faces.append((crown_top, t1, t0))
        faces.append((t0, t1, g1))
        faces.append((t0, g1, g0))
        faces.append((g0, g1, culet))

    lines = ["#declare Gem = mesh {"]
    for tri in faces:
        n = unit(cross(sub(tri[1], tri[0]), sub(tri[2], tri[0])))
        centroid = tuple(sum(p[k] for p in tri) / 3 for k in range(3))
        if sum(n[k] * (centroid[k] - middle[k]) for k in range(3)) < 0:
            n = (-n[0], -n[1], -n[2])  # facet normals point out of the stone
        normal = vec(n, nfmt)
        lines.append("\tsmooth_triangle { " +
                     ", ".join(vec(p, pfmt) + ", " + normal for p in tri) + " }")
    lines.append("\ttexture {")
    lines.append("\t\tpigment { Gem_Colour }")
    lines.append("\t\tfinish { Gem_Finish }")
    lines.append("\t}")
    lines.append("}")
    return lines, len(faces)


def write(name, lines):
    with open(os.path.join(HERE, name), "w", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


def main():
    torus, torus_faces = torus_lines()
    ribbon, ribbon_faces = ribbon_lines()
    gem, gem_faces = gem_lines()
    header = [
        "// sample.inc: three objects of smooth triangles for Polyknit's sample scene.",
        "// Written by make-sample.py beside this file; change the script, not this file.",
        "//",
        "// Torus   %4d smooth triangles, numbers at full double precision" % torus_faces,
        "// Ribbon  %4d smooth triangles and one flat triangle, six decimals" % ribbon_faces,
        "// Gem     %4d smooth triangles, four decimals, with its own texture block" % gem_faces,
        "//",
        "// The Gem's texture uses Gem_Colour and Gem_Finish, which the including scene",
        "// declares (see sample.pov).",
        "",
    ]
    write("sample.inc", header + torus + [""] + ribbon + [""] + gem)

    scene = [
        "// sample.pov: renders the objects of sample.inc.",
        "// Written by make-sample.py beside this file; change the script, not this file.",
        "//   povray +Isample.pov +W640 +H480 +A",
        "",
        "#version 3.7;",
        "global_settings { assumed_gamma 1.0 }",
        "",
        "#include \"colors.inc\"",
        "",
        "// Used by the texture block inside the Gem.",
        "#declare Gem_Colour = color rgb <0.35, 0.65, 1.0>;",
        "#declare Gem_Finish = finish { ambient 0.15 diffuse 0.6 phong 0.9 phong_size 80 }",
        "",
        "#include \"sample.inc\"",
        "",
        "camera {",
        "  location <0.0, 5.0, -7.0>",
        "  look_at <0.0, 0.6, 0.0>",
        "  right x*image_width/image_height",
        "  angle 48",
        "}",
        "",
        "light_source { <6, 12, -8> color White }",
        "light_source { <-8, 6, -3> color rgb 0.35 }",
        "",
        "background { color rgb <0.55, 0.65, 0.8> }",
        "plane { y, -0.75 pigment { checker color rgb 0.85 color rgb 0.6 } }",
        "",
        "object {",
        "  Torus",
        "  texture { pigment { color rgb <0.85, 0.55, 0.2> } finish { phong 0.5 } }",
        "}",
        "object {",
        "  Ribbon",
        "  texture { pigment { color rgb <0.8, 0.15, 0.2> } finish { phong 0.3 } }",
        "}",
        "object { Gem }",
    ]
    write("sample.pov", scene)


if __name__ == "__main__":
    main()
