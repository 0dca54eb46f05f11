#!/usr/bin/env python3
"""Writes the rendering fixtures of this folder (run it from anywhere; the files are kept in
git, so run it only to change them, then run expected_mesh2.py --all and check_fixtures.py).

Each fixture declares its objects and places none: a test scene includes declarations.inc and
the fixture, then places the objects (check_fixtures.py says which). Numbers are written with
six decimals, as exporters write them.
"""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def v(p):
    return '<%.6f, %.6f, %.6f>' % tuple(p)


def bump(x, y, h=0.18):
    z = h * math.sin(2.2 * x + 0.4) * math.cos(1.7 * y)
    dzdx = h * 2.2 * math.cos(2.2 * x + 0.4) * math.cos(1.7 * y)
    dzdy = -h * 1.7 * math.sin(2.2 * x + 0.4) * math.sin(1.7 * y)
    n = (dzdx, dzdy, -1.0)
    length = math.sqrt(sum(c * c for c in n))
    return (x, y, z), tuple(c / length for c in n)


def grid(n, x0=-0.8, x1=0.8, y0=-0.5, y1=0.9, h=0.18):
    """Triangles of a bumpy sheet facing the camera: [(points, normals, uv)] in rows."""
    faces = []
    for i in range(n):
        for j in range(n):
            u0, u1, w0, w1 = i / n, (i + 1) / n, j / n, (j + 1) / n
            corners = [(u0, w0), (u1, w0), (u0, w1), (u1, w1)]
            pts, nrm = [], []
            for u, w in corners:
                p, q = bump(x0 + (x1 - x0) * u, y0 + (y1 - y0) * w, h)
                pts.append(p)
                nrm.append(q)
            uv = [(u * 2, w * 2) for u, w in corners]
            for a, b, c in ((0, 1, 2), (1, 3, 2)):
                faces.append(([pts[a], pts[b], pts[c]], [nrm[a], nrm[b], nrm[c]],
                              [uv[a], uv[b], uv[c]]))
    return faces


def smooth(face, extra=''):
    pts, nrm, _ = face
    return 'smooth_triangle { %s, %s, %s, %s, %s, %s%s }' % (
        v(pts[0]), v(nrm[0]), v(pts[1]), v(nrm[1]), v(pts[2]), v(nrm[2]), extra)


def flat(face, extra=''):
    pts = face[0]
    return 'triangle { %s, %s, %s%s }' % (v(pts[0]), v(pts[1]), v(pts[2]), extra)


def uv(face):
    return ' uv_vectors %s, %s, %s' % tuple('<%g, %g>' % c for c in face[2])


def write(name, text):
    with open(os.path.join(HERE, name), 'w') as out:
        out.write(text)


def main():
    write('declarations.inc', '''// Textures the fixtures of this folder name; a test scene includes this first.
#declare Whole_Red = texture { pigment { rgb <0.9, 0.15, 0.1> } finish { phong 0.5 } }
#declare Whole_Green = texture { pigment { rgb <0.15, 0.8, 0.2> } finish { specular 0.4 } }
#declare Whole_Blue = texture { pigment { rgb <0.2, 0.3, 1.0> } }
#declare Whole_Checker = texture {
  pigment { checker rgb <1, 0.85, 0.2> rgb <0.1, 0.25, 0.6> scale 0.21 }
  finish { phong 0.3 }
}
#declare Whole_UV = texture {
  uv_mapping pigment { checker rgb <1, 0.4, 0.1> rgb <0.1, 0.5, 0.9> scale 0.25 }
}
''')

    # A mesh of flat triangles only: an octahedron, and one zero-area triangle to leave out.
    r = 0.75
    o = [(r, 0, 0), (-r, 0, 0), (0, r, 0), (0, -r, 0), (0, 0, r), (0, 0, -r)]
    tris = [(0, 2, 4), (2, 1, 4), (1, 3, 4), (3, 0, 4), (0, 2, 5), (2, 1, 5), (1, 3, 5), (3, 0, 5)]
    body = '\n'.join('  triangle { %s, %s, %s }' % tuple(v(o[i]) for i in t) for t in tris)
    write('flat_only.inc', '''// A mesh of flat triangles only (and one of zero area, which POV-Ray drops).
#declare Flat_Only = mesh {
%s
  triangle { <0, 0, 0>, <0.5, 0.5, 0.5>, <1, 1, 1> }
  rotate <20, 35, 0>
}
''' % body)

    # Textures: the mesh's own, triangles' own, texture_list; a second mesh without texture.
    faces = grid(4)
    lines = []
    for k, f in enumerate(faces):
        if k % 7 == 3:
            lines.append(smooth(f, ' texture { Whole_Red }'))
        elif k % 7 == 5:
            lines.append(flat(f, ' texture_list { Whole_Red Whole_Green Whole_Blue }'))
        elif k % 7 == 6:
            lines.append(smooth(f, ' texture_list { Whole_Blue, Whole_Blue, Whole_Green }'))
        elif k % 3 == 0:
            lines.append(flat(f))
        else:
            lines.append(smooth(f))
    plain = grid(2, x0=-1.1, x1=-0.75, y0=-0.6, y1=-0.2, h=0.05)
    write('textures.inc', '''// Per-triangle textures, texture_list (with and without commas) and the mesh's own
// texture; a second mesh has no texture at all and keeps the default one.
#declare Textured = mesh {
%s
  texture { Whole_Checker }
}
#declare Untextured = mesh {
%s
}
''' % ('\n'.join('  ' + l for l in lines), '\n'.join('  ' + smooth(f) for f in plain)))

    # uv_vectors under a uv_mapping pattern; some triangles without uv.
    faces = grid(4)
    lines = []
    for k, f in enumerate(faces):
        if k % 5 == 2:
            lines.append(smooth(f))
        elif k % 5 == 4:
            lines.append(flat(f, uv(f)))
        else:
            lines.append(smooth(f, uv(f)))
    write('uv_mapping.inc', '''// uv_vectors under a uv_mapping pattern; every fifth triangle has none.
#declare UV_Sheet = mesh {
%s
  texture { Whole_UV }
}
''' % '\n'.join('  ' + l for l in lines))

    faces = grid(5, x0=-0.6, x1=0.6, y0=-0.6, y1=0.6, h=0.25)
    sheet = '\n'.join('  ' + smooth(f) for f in faces)
    write('body_modifiers.inc', '''// One mesh with rotate, scale and translate inside its body.
#declare Turned = mesh {
%s
  rotate <-25, 30, 10>
  scale 0.9
  translate <0.1, 0.2, 0>
}
''' % sheet)
    small = grid(3, x0=-0.4, x1=0.4, y0=-0.4, y1=0.4, h=0.2)
    small_sheet = '\n'.join('  ' + smooth(f) for f in small)
    write('baked_modifiers.inc', '''// Two meshes with different modifiers: they can only be joined with the modifiers applied
// to their numbers.
#declare Left_Sheet = mesh {
%s
  rotate <10, -35, 20>
  scale 1.2
  translate <-0.55, 0.1, 0>
}
#declare Right_Sheet = mesh {
%s
  translate <0.6, 0.3, 0.2>
}
''' % (small_sheet, small_sheet))
    write('nonuniform_scale.inc', '''// One mesh with a non-uniform scale inside its body.
#declare Squashed = mesh {
%s
  scale <1.4, 0.6, 1>
  rotate <0, 20, 0>
}
''' % sheet)
    write('matrix.inc', '''// One mesh with a matrix and a transform block inside its body.
#declare Sheared = mesh {
%s
  matrix < 1, 0.2, 0,
           0.3, 1, 0,
           0, 0.1, 1,
           0, -0.1, 0 >
  transform { rotate <0, 25, 0> translate <0.1, 0, 0> }
}
''' % sheet)

    write('texture_translate.inc', '''// A texture before a translate moves with the mesh; one after it does not.
#declare Moved_With = mesh {
%s
  texture { Whole_Checker }
  translate <-0.45, 0.05, 0>
}
#declare Moved_Without = mesh {
%s
  translate <0.5, 0.35, 0>
  texture { Whole_Checker }
}
''' % (small_sheet, small_sheet))

    faces = grid(4)
    write('union_smooth.inc', '''// A union of smooth triangles, as older exporters wrote them.
#declare Union_Sheet = union {
%s
}
''' % '\n'.join('  ' + smooth(f) for f in faces))

    faces = grid(3)
    members = []
    for k, f in enumerate(faces):
        if k == 4:
            members.append('object { %s texture { Whole_Red } translate <0, 0, -0.08> }' % flat(f))
        elif k == 7:
            members.append(flat(f, ' texture { pigment { rgb <0.6, 0.2, 0.8> } }'))
        elif k == 10:
            members.append('union { %s %s texture { Whole_Blue } }' % (smooth(f), flat(faces[k + 1])))
        elif k == 11:
            continue
        elif k % 2:
            members.append(flat(f))
        else:
            members.append(smooth(f))
    write('union_objects.inc', '''// A union of smooth and flat triangles, one wrapped in an object with its own texture and
// translate, one with an inline texture, a nested union; the union's own texture and
// rotate at the end.
#declare Union_Mixed = union {
%s
  texture { Whole_Green }
  rotate <0, -15, 0>
}
''' % '\n'.join('  ' + m for m in members))

    faces = grid(3, x0=-0.9, x1=0.0, y0=-0.4, y1=0.5)
    leaf = grid(2, x0=0.1, x1=0.9, y0=0.0, y1=0.8, h=0.1)
    leaf_lines = [smooth(f) for f in leaf]
    leaf_lines.insert(3, '#local Leaf_Count = 3;')
    leaf_lines.insert(6, '#declare Leaf_Seen = true;')
    write('mixed_text.inc', '''// The word mesh in comments and a string, declared meshes, a #local line before a
// triangle, and a mesh2 object that stays as it is.
// This mesh { } was exported for the tests.
/* An old mesh, commented out:
   mesh { smooth_triangle { <0,0,0>, <0,0,1>, <1,0,0>, <0,0,1>, <0,1,0>, <0,0,1> } }
   /* nested: mesh { } */ still a comment }
*/
#declare Tree_Title = "mesh { smooth_triangle }";
#declare Tree_Mesh = mesh {
%s
}
#declare Leaf =
mesh { // a leaf mesh
%s
}
#declare Old_Part = mesh2 {
  vertex_vectors { 3, <0,0,0>, <1,0,0>, <0,1,0> }
  face_indices { 1, <0,1,2> }
}
''' % ('\n'.join('  ' + smooth(f) for f in faces), '\n'.join('  ' + l for l in leaf_lines)))


if __name__ == '__main__':
    main()
