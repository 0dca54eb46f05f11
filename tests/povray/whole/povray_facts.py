#!/usr/bin/env python3
"""The POV-Ray facts of docs/povray-facts.md, checked against the installed POV-Ray 3.7.

    povray_facts.py [NAME_PREFIX...]

Every case is a pair of object texts rendered in the same small scene (HEAD below), or a single
text that must fail to parse or must render, with the outcome the document states:
  same     the two pictures are pixel-identical
  close    they agree within the tolerance of the rendering tests, not identically
  differs  they differ beyond that tolerance (a control: the feature is visible)
  error:T  POV-Ray stops with a parse error whose text contains T
  warns:T  it renders and warns with a text containing T
  renders  it renders without error
Prints one line per case and exits 1 when any outcome is not the stated one.
"""

import math
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import render_compare as rc  # noqa: E402

HEAD = '''#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <0.4, 0.9, -3> look_at <0.35, 0.35, 0> angle 38 }
light_source { <-4, 6, -5> rgb 1 }
light_source { <3, 2, -6> rgb 0.4 }
background { rgb <0.1, 0.1, 0.2> }
#default { texture { pigment { rgb <0.9, 0.75, 0.5> } finish { phong 0.6 phong_size 20 } } }
#declare TA = texture { pigment { rgb <1, 0.2, 0.1> } finish { phong 0.3 } }
#declare TB = texture { pigment { rgb <0.1, 0.8, 0.2> } }
#declare TC = texture { pigment { rgb <0.2, 0.3, 1> } finish { specular 0.5 } }
#declare TT = texture { pigment { rgbt <0, 0, 1, 0.6> } }
#declare TP = texture { pigment { checker rgb <1, 0.3, 0.1> rgb <0.1, 0.3, 1> scale 0.17 } }
#declare UV = texture { uv_mapping pigment { checker rgb <1, 0.3, 0.1> rgb <0.1, 0.3, 1> scale 0.13 } }
'''

CASES = []


def case(name, outcome, a, b=None, size=(160, 120)):
    CASES.append((name, outcome, a, b, size))


# ---- shared geometry: two triangles forming a bent square -------------------------------------
P = ['<0,0,0>', '<1,0,0.2>', '<0,1,0>', '<1,1,0.3>']
N = ['<0,0,-1>', '<0.3,0,-1>', '<0,0.3,-1>', '<0.3,0.3,-1>']
U = ['<0.1,0.2>', '<0.9,0.1>', '<0.2,0.8>', '<1.3,0.7>']
F1, F2 = (0, 1, 2), (1, 3, 2)


def tri(f, extra=''):
    return 'triangle { %s, %s, %s%s }' % (P[f[0]], P[f[1]], P[f[2]], extra)


def smooth(f, extra=''):
    return 'smooth_triangle { %s }' % (', '.join('%s, %s' % (P[i], N[i]) for i in f) + extra)


def uvs(f):
    return ' uv_vectors %s, %s, %s' % tuple(U[i] for i in f)


VV = 'vertex_vectors { 4, %s }' % ', '.join(P)
NV = 'normal_vectors { 4, %s }' % ', '.join(N)
FI = 'face_indices { 2, <0,1,2>, <1,3,2> }'
NI = 'normal_indices { 2, <0,1,2>, <1,3,2> }'
SMOOTH_MESH = 'mesh { %s %s }' % (smooth(F1), smooth(F2))

# ---- 1. flat triangles ------------------------------------------------------------------------
A, B, C = '<0,0,0>', '<1.2,0.1,0.3>', '<0.2,1.1,-0.4>'
FLAT = 'mesh { triangle { %s, %s, %s } }' % (A, B, C)
# (b-a) x (c-a) = (a-b) x (a-c) = <-0.37, 0.54, 1.3>
FN, FNNEG, ODD = '<-0.37,0.54,1.3>', '<0.37,-0.54,-1.3>', '<0.3,1,0.2>'


def m2_one_face(normals):
    return ('mesh2 { vertex_vectors { 3, %s, %s, %s } normal_vectors { 3, %s, %s, %s } '
            'face_indices { 1, <0,1,2> } normal_indices { 1, <0,1,2> } }') % ((A, B, C) + normals)


case('1a flat triangle shows', 'differs', FLAT, '')
case('1b flat = mesh2 face, three face normals', 'same', FLAT, m2_one_face((FN,) * 3))
case('1c flat = mesh2 face, three reversed normals', 'same', FLAT, m2_one_face((FNNEG,) * 3))
case('1d flat = mesh2 face, three equal unrelated normals', 'same', FLAT, m2_one_face((ODD,) * 3))
case('1e flat = mesh2 face, equal normals of other lengths', 'same', FLAT,
     m2_one_face((FN, '<-0.74,1.08,2.6>', FN)))
case('1f flat /= mesh2 face, unequal normals', 'differs', FLAT,
     m2_one_face((ODD, '<0.3,1,0.25>', ODD)))
case('1g flat = mesh2 face without normals', 'same', FLAT,
     'mesh2 { vertex_vectors { 3, %s, %s, %s } face_indices { 1, <0,1,2> } }' % (A, B, C))
case('1h flat = smooth_triangle of a mesh with three equal unrelated normals', 'same', FLAT,
     'mesh { smooth_triangle { %s, %s, %s, %s, %s, %s } }' % (A, ODD, B, ODD, C, ODD))
case('1i a lone smooth_triangle object keeps equal unrelated normals', 'differs', FLAT,
     'smooth_triangle { %s, %s, %s, %s, %s, %s }' % (A, ODD, B, ODD, C, ODD))
case('1j flat triangle object = flat triangle of a mesh', 'same', FLAT,
     'triangle { %s, %s, %s }' % (A, B, C))
case('1k zero-area triangles of a mesh are dropped silently', 'same',
     'mesh { triangle { %s, %s, %s } triangle { <0,0,0>, <1,0,0>, <2,0,0> } '
     'triangle { <0,1,0>, <0,1,0>, <1,1,1> } smooth_triangle { <0,0,0>, z, <1,0,0>, z, '
     '<2,0,0>, y } }' % (A, B, C), FLAT)
case('1l a mesh of zero-area triangles only', 'error:No triangles in triangle mesh',
     'mesh { triangle { <0,0,0>, <1,0,0>, <2,0,0> } }')
case('1m a tiny area is kept (1e-160)', 'renders',
     'mesh { triangle { <0,0,0>, <1,0,0>, <0,1e-160,0> } }')
case('1n an area whose square underflows is dropped (1e-162)', 'error:No triangles',
     'mesh { triangle { <0,0,0>, <1,0,0>, <0,1e-162,0> } }')
case('1o a zero-area mesh2 face renders without a word', 'renders',
     'mesh2 { vertex_vectors { 3, <0,0,0>, <1,0,0>, <2,0,0> } face_indices { 1, <0,1,2> } }')
case('1p smooth and flat in one mesh2: flat face as three equal normal indices', 'same',
     'mesh { %s %s }' % (smooth(F1), tri(F2)),
     'mesh2 { %s %s %s normal_indices { 2, <0,1,2>, <0,0,0> } }' % (VV, NV, FI))
case('1q normal_indices shorter than face_indices: the faces beyond are flat', 'same',
     'mesh2 { %s %s %s normal_indices { 2, <0,1,2>, <0,0,0> } }' % (VV, NV, FI),
     'mesh2 { %s %s %s normal_indices { 1, <0,1,2> } }' % (VV, NV, FI))
case('1r no normal_indices: normals taken by the face indices', 'same',
     'mesh2 { %s %s %s }' % (VV, NV, FI), 'mesh2 { %s %s %s %s }' % (VV, NV, FI, NI))

# ---- 2. textures ------------------------------------------------------------------------------
TWO = 'mesh { %s %s texture { TB } }' % (tri(F1, ' texture { TA }'), tri(F2))
case('2a textures show', 'differs', TWO, 'mesh { %s %s }' % (tri(F1), tri(F2)))
case('2b own texture wins, the rest take the mesh texture', 'same', TWO,
     'mesh2 { %s texture_list { 2, texture { TA }, texture { TB } } '
     'face_indices { 2, <0,1,2>, 0, <1,3,2>, 1 } }' % VV)
case('2c a face without index takes the texture after the blocks', 'same', TWO,
     'mesh2 { %s texture_list { 1, texture { TA } } face_indices { 2, <0,1,2>, 0, <1,3,2> } '
     'texture { TB } }' % VV)
case('2d a face index wins over the texture after the blocks', 'same', TWO,
     'mesh2 { %s texture_list { 2, texture { TA }, texture { TC } } '
     'face_indices { 2, <0,1,2>, 0, <1,3,2> } texture { TB } }' % VV)
case('2e a face without index and no object texture takes the default', 'same',
     'mesh { %s %s }' % (tri(F1, ' texture { TA }'), tri(F2)),
     'mesh2 { %s texture_list { 1, texture { TA } } face_indices { 2, <0,1,2>, 0, <1,3,2> } }' % VV)
case('2f texture { } in a texture_list is the default texture', 'same',
     'mesh { %s %s }' % (tri(F1, ' texture { TA }'), tri(F2)),
     'mesh2 { %s texture_list { 2, texture { TA }, texture { } } '
     'face_indices { 2, <0,1,2>, 0, <1,3,2>, 1 } }' % VV)
case('2g a texture given where the object is placed reaches faces without index', 'same',
     'object { mesh { %s %s } texture { TB } }' % (tri(F1, ' texture { TA }'), tri(F2)),
     'object { mesh2 { %s texture_list { 1, texture { TA } } face_indices { 2, <0,1,2>, 0, '
     '<1,3,2> } } texture { TB } }' % VV)
case("2h a triangle's texture must be an identifier",
     "error:Expected 'texture identifier', pigment found",
     'mesh { %s }' % tri(F1, ' texture { pigment { rgb 1 } }'))
LIST = 'mesh { %s %s }' % (smooth(F1, ' texture_list { TA TB TC }'),
                           smooth(F2, ' texture_list { TC TA TB }'))
case('2i texture_list = mesh2 per-corner indices', 'same', LIST,
     'mesh2 { %s %s texture_list { 3, texture { TA }, texture { TB }, texture { TC } } '
     'face_indices { 2, <0,1,2>, 0, 1, 2, <1,3,2>, 2, 0, 1 } %s }' % (VV, NV, NI))
case('2j texture_list shows', 'differs', LIST,
     'mesh2 { %s %s texture_list { 3, texture { TA }, texture { TB }, texture { TC } } '
     'face_indices { 2, <0,1,2>, 0, <1,3,2>, 2 } %s }' % (VV, NV, NI))
case('2k commas in a triangle texture_list are optional', 'same', LIST,
     LIST.replace('{ TA TB TC }', '{ TA, TB, TC }'))
case('2l texture_list entries must be identifiers', "error:Expected 'texture identifier'",
     'mesh { %s }' % tri(F1, ' texture_list { texture { TA } TB TC }'))
case('2m two texture statements of a mesh are layered', 'differs',
     'mesh { %s %s texture { TA } texture { TT } }' % (tri(F1), tri(F2)),
     'mesh { %s %s texture { TT } }' % (tri(F1), tri(F2)))
case('2n layered mesh textures = the same statements after the mesh2 blocks', 'same',
     'mesh { %s %s texture { TA } texture { TT } }' % (tri(F1), tri(F2)),
     'mesh2 { %s %s texture { TA } texture { TT } }' % (VV, FI))
case('2o layers cannot stand in one texture_list entry', "error:No matching } in 'texture_list'",
     'mesh2 { %s texture_list { 1, texture { TA } texture { TT } } '
     'face_indices { 2, <0,1,2>, 0, <1,3,2>, 0 } }' % VV)
case('2p a declared layered texture can', 'same',
     'mesh { %s %s texture { TA } texture { TT } }' % (tri(F1), tri(F2)),
     '#declare L = texture { TA } texture { TT }\nmesh2 { %s texture_list { 1, texture { L } } '
     'face_indices { 2, <0,1,2>, 0, <1,3,2>, 0 } }' % VV)
case('2q nothing but triangles may come before the first modifier or texture',
     'error:No triangles in triangle mesh',
     'mesh { texture { TB } %s %s }' % (tri(F1), tri(F2)))

# ---- 3. uv_vectors ----------------------------------------------------------------------------
UVMESH = 'mesh { %s %s texture { UV } }' % (smooth(F1, uvs(F1)), smooth(F2, uvs(F2)))
UVB = 'uv_vectors { 4, %s }' % ', '.join(U)
case('3a uv_vectors show', 'differs', UVMESH,
     'mesh { %s %s texture { UV } }' % (smooth(F1), smooth(F2)))
case('3b uv_vectors = mesh2 uv_vectors + uv_indices', 'same', UVMESH,
     'mesh2 { %s %s %s %s uv_indices { 2, <0,1,2>, <1,3,2> } %s texture { UV } }'
     % (VV, NV, UVB, FI, NI))
case('3c without uv_indices the face indices are used', 'same', UVMESH,
     'mesh2 { %s %s %s %s %s texture { UV } }' % (VV, NV, UVB, FI, NI))
case('3d uv_mapping on the mesh = uv_mapping in the texture', 'same', UVMESH,
     'mesh { %s %s uv_mapping texture { pigment { checker rgb <1, 0.3, 0.1> '
     'rgb <0.1, 0.3, 1> scale 0.13 } } }' % (smooth(F1, uvs(F1)), smooth(F2, uvs(F2))))
case('3e a triangle without uv_vectors among others has <0,0> at every corner', 'same',
     'mesh { %s %s texture { UV } }' % (smooth(F1, uvs(F1)), smooth(F2)),
     'mesh2 { %s %s uv_vectors { 4, %s, %s, %s, <0,0> } %s uv_indices { 2, <0,1,2>, <3,3,3> } '
     '%s texture { UV } }' % (VV, NV, U[0], U[1], U[2], FI, NI))
case('3f a mesh without any uv_vectors: <0,0> everywhere', 'same',
     'mesh { %s %s texture { UV } }' % (smooth(F1), smooth(F2)),
     'mesh2 { %s %s uv_vectors { 1, <0,0> } %s uv_indices { 2, <0,0,0>, <0,0,0> } %s '
     'texture { UV } }' % (VV, NV, FI, NI))
case('3g a mesh2 without uv = a mesh without uv', 'same',
     'mesh { %s %s texture { UV } }' % (smooth(F1), smooth(F2)),
     'mesh2 { %s %s %s %s texture { UV } }' % (VV, NV, FI, NI))
case('3h uv_indices must cover every face', 'error:Number of uv indices must equal number of faces',
     'mesh2 { %s %s %s uv_indices { 1, <0,1,2> } texture { UV } }' % (VV, UVB, FI))
case('3i uv_vectors on a flat triangle', 'same',
     'mesh { %s texture { UV } }' % tri(F1, uvs(F1)),
     'mesh2 { vertex_vectors { 3, %s, %s, %s } uv_vectors { 3, %s, %s, %s } face_indices { 1, '
     '<0,1,2> } uv_indices { 1, <0,1,2> } texture { UV } }' % (P[0], P[1], P[2], U[0], U[1], U[2]))

# ---- 4. modifiers in the body -----------------------------------------------------------------
M2S = 'mesh2 { %s %s %s %s' % (VV, NV, FI, NI)
MODS = 'translate <0.1,0.2,0.3> rotate <0,30,10> scale 0.8'
case('4a modifiers show', 'differs', 'mesh { %s %s %s }' % (smooth(F1), smooth(F2), MODS),
     SMOOTH_MESH)
case('4b modifiers in the body = the same on an object around the mesh2', 'same',
     'mesh { %s %s %s }' % (smooth(F1), smooth(F2), MODS), 'object { %s } %s }' % (M2S, MODS))
case('4c = the same after the mesh2 blocks', 'same',
     'mesh { %s %s %s }' % (smooth(F1), smooth(F2), MODS), '%s %s }' % (M2S, MODS))
case('4d their order matters', 'differs',
     'mesh { %s %s %s }' % (smooth(F1), smooth(F2), MODS),
     '%s scale 0.8 rotate <0,30,10> translate <0.1,0.2,0.3> }' % M2S)
NU = 'scale <1.3,0.7,1> rotate <0,20,0>'
case('4e a non-uniform scale likewise', 'same',
     'mesh { %s %s %s }' % (smooth(F1), smooth(F2), NU), '%s %s }' % (M2S, NU))
MAT = 'matrix <0.9,0.1,0, -0.1,0.9,0.2, 0,-0.2,1, 0.1,-0.1,0.2>'
case('4f matrix likewise', 'same',
     'mesh { %s %s %s }' % (smooth(F1), smooth(F2), MAT), '%s %s }' % (M2S, MAT))
TRF = 'transform { rotate <0,30,0> translate <0.1,0,0> }'
case('4g transform { } likewise', 'same',
     'mesh { %s %s %s }' % (smooth(F1), smooth(F2), TRF), '%s %s }' % (M2S, TRF))
case('4h transform { A B } = A B', 'same',
     'mesh { %s %s %s }' % (smooth(F1), smooth(F2), TRF),
     'mesh { %s %s rotate <0,30,0> translate <0.1,0,0> }' % (smooth(F1), smooth(F2)))
case('4i transform { rotate a inverse } = rotate -a', 'same',
     'mesh { %s %s transform { rotate <0,30,0> inverse } }' % (smooth(F1), smooth(F2)),
     'mesh { %s %s rotate <0,-30,0> }' % (smooth(F1), smooth(F2)))
BEFORE = 'mesh { %s %s texture { TP } translate <0.09,0,0> }' % (smooth(F1), smooth(F2))
AFTER = 'mesh { %s %s translate <0.09,0,0> texture { TP } }' % (smooth(F1), smooth(F2))
case('4j a texture before a translate moves with it, one after does not', 'differs',
     BEFORE, AFTER)
case('4k texture before: mesh2 with the texture before the modifier', 'same', BEFORE,
     '%s texture { TP } translate <0.09,0,0> }' % M2S)
case('4l texture before: as a texture_list entry', 'same', BEFORE,
     'mesh2 { %s %s texture_list { 1, texture { TP } } face_indices { 2, <0,1,2>, 0, <1,3,2>, 0 } '
     '%s translate <0.09,0,0> }' % (VV, NV, NI))
case('4m texture after: mesh2 with the texture after the modifier', 'same', AFTER,
     '%s translate <0.09,0,0> texture { TP } }' % M2S)
case("4n a triangle's own texture moves with the mesh", 'same',
     'mesh { %s %s translate <0.09,0,0> }' % (smooth(F1, ' texture { TP }'), smooth(F2)),
     'mesh2 { %s %s texture_list { 1, texture { TP } } face_indices { 2, <0,1,2>, 0, <1,3,2> } '
     '%s translate <0.09,0,0> }' % (VV, NV, NI))
case('4o no triangle after a modifier', "error:No matching } in 'mesh', triangle found",
     'mesh { %s translate x %s }' % (tri(F1), tri(F2)))

TV = ['<0,0,0>', '<1,0,0>', '<0.3,1,0.1>', '<0.4,0.3,0.9>']
TF = [(0, 1, 2), (0, 1, 3), (1, 2, 3), (0, 2, 3)]
TETRA = ' '.join('triangle { %s, %s, %s }' % tuple(TV[i] for i in f) for f in TF)
TETRA2 = 'vertex_vectors { 4, %s } face_indices { 4, %s }' % (
    ', '.join(TV), ', '.join('<%d,%d,%d>' % f for f in TF))
BALL = 'sphere { <0.35,0.3,0.2>, 0.45 }'
case('4p inside_vector makes a closed mesh a solid for CSG', 'differs',
     'difference { %s mesh { %s inside_vector <0,0,1> } }' % (BALL, TETRA),
     'difference { %s mesh { %s } }' % (BALL, TETRA))
case('4q without it POV-Ray warns in CSG', 'warns:Patch objects not allowed in intersection',
     'difference { %s mesh { %s } }' % (BALL, TETRA))
case('4r inside_vector in mesh2 right after the index blocks', 'same',
     'intersection { %s mesh { %s inside_vector <0,0,1> rotate <0,20,0> } }' % (BALL, TETRA),
     'intersection { %s mesh2 { %s inside_vector <0,0,1> rotate <0,20,0> } }' % (BALL, TETRA2))
case('4s inside_vector after a modifier (mesh2)', "error:No matching } in 'mesh2', inside_vector",
     'mesh2 { %s rotate <0,20,0> inside_vector <0,0,1> }' % TETRA2)
case('4t inside_vector after a modifier (mesh)', "error:No matching } in 'mesh', inside_vector",
     'mesh { %s rotate <0,20,0> inside_vector <0,0,1> }' % TETRA)
case('4u inside_vector after a texture (mesh)', "error:No matching } in 'mesh', inside_vector",
     'mesh { %s texture { TA } inside_vector <0,0,1> }' % TETRA)
case('4v inside_vector before the vertex_vectors', 'error:Vertex vectors not found in mesh2',
     'mesh2 { inside_vector <0,0,1> %s }' % TETRA2)
case('4w the direction of inside_vector does not change a closed mesh', 'same',
     'intersection { %s mesh { %s inside_vector <0,0,1> } }' % (BALL, TETRA),
     'intersection { %s mesh { %s inside_vector <0.3,1,-0.2> } }' % (BALL, TETRA))


# ---- 5. modifiers baked into the numbers ------------------------------------------------------
def surface(u, v):
    return (u, v, 0.15 * math.sin(3 * u) * math.cos(2.5 * v))


def surface_normal(u, v):
    du = (1, 0, 0.45 * math.cos(3 * u) * math.cos(2.5 * v))
    dv = (0, 1, -0.375 * math.sin(3 * u) * math.sin(2.5 * v))
    return (du[2] * dv[1] - du[1] * dv[2], du[0] * dv[2] - du[2] * dv[0],
            du[1] * dv[0] - du[0] * dv[1])


GRID = 12
GRID_FACES = []
for i in range(GRID):
    for j in range(GRID):
        u0, u1, v0, v1 = i / GRID, (i + 1) / GRID, j / GRID, (j + 1) / GRID
        GRID_FACES.append([(u0, v0), (u1, v0), (u0, v1)])
        GRID_FACES.append([(u1, v0), (u1, v1), (u0, v1)])


def rotation(axis, degrees):
    # POV-Ray's rotation matrices, points as rows: p' = p M.
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    m = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]
    a, b = [(1, 2), (2, 0), (0, 1)][axis]
    m[a][a] = c
    m[b][b] = c
    m[a][b] = s
    m[b][a] = -s
    return m


def matmul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def apply(p, m, t=(0, 0, 0)):
    return tuple(sum(p[k] * m[k][j] for k in range(3)) + t[j] for j in range(3))


def inverse_transpose(m):
    (a, b, c), (d, e, f), (g, h, i) = m
    det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g)
    inv = [[(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det],
           [(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det],
           [(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det]]
    return [list(r) for r in zip(*inv)]


def compose(mods):
    m, t = [[1, 0, 0], [0, 1, 0], [0, 0, 1]], [0, 0, 0]
    for kind, v in mods:
        if kind == 'translate':
            t = [t[j] + v[j] for j in range(3)]
        elif kind == 'scale':
            s = [[v[0], 0, 0], [0, v[1], 0], [0, 0, v[2]]]
            m, t = matmul(m, s), list(apply(t, s))
        else:  # rotate: about x, then y, then z
            for axis in range(3):
                if v[axis]:
                    r = rotation(axis, v[axis])
                    m, t = matmul(m, r), list(apply(t, r))
    return m, t


def grid_mesh(mods=(), bake=(), tail=''):
    m, t = compose(bake)
    nm = inverse_transpose(m)
    lines = ['mesh {']
    for face in GRID_FACES:
        parts = []
        for u, v in face:
            p, n = apply(surface(u, v), m, t), apply(surface_normal(u, v), nm)
            parts += ['<%s>' % ','.join('%.8f' % x for x in p),
                      '<%s>' % ','.join('%.8f' % x for x in n)]
        lines.append('smooth_triangle { %s }' % ', '.join(parts))
    lines.append(tail + ' ' + ' '.join('%s <%r,%r,%r>' % ((k,) + v) for k, v in mods))
    return '\n'.join(lines) + '\n}'


MOVE = (('translate', (0.1, 0.2, 0.3)), ('rotate', (20, 30, 10)), ('scale', (0.8, 0.8, 0.8)))
case('5a rotate, translate, uniform scale baked in (8 decimals)', 'same',
     grid_mesh(MOVE), grid_mesh(bake=MOVE), size=(320, 240))
case('5b the same at 800 x 600', 'close', grid_mesh(MOVE), grid_mesh(bake=MOVE), size=(800, 600))
case('5c a texture before the modifiers baked: the texture takes them', 'same',
     grid_mesh(MOVE, tail='texture { TP }'),
     grid_mesh(bake=MOVE, tail='texture { TP %s }' % ' '.join(
         '%s <%r,%r,%r>' % ((k,) + v) for k, v in MOVE)), size=(320, 240))
SQUASH = (('scale', (1.3, 0.6, 1.0)), ('rotate', (0, 25, 0)))
case('5d a non-uniform scale baked in: close, not identical', 'close',
     grid_mesh(SQUASH), grid_mesh(bake=SQUASH), size=(320, 240))
STRETCH = (('scale', (1.0, 1.0, 3.0)), ('rotate', (-40, 25, 0)))
case('5e a strong non-uniform scale baked in: shading off by two levels', 'differs',
     grid_mesh(STRETCH), grid_mesh(bake=STRETCH), size=(320, 240))


# ---- 6. unions of triangles -------------------------------------------------------------------
def grid_triangles(offset=0.0):
    out = []
    for n, face in enumerate(GRID_FACES):
        ps = [surface(u, v) for u, v in face]
        ps = [(p[0] + offset, p[1], p[2]) for p in ps]
        ns = [surface_normal(u, v) for u, v in face]
        vec = '<%r,%r,%r>'.__mod__
        if n % 5 == 0:
            out.append('triangle { %s }' % ', '.join(vec(p) for p in ps))
        else:
            out.append('smooth_triangle { %s }' % ', '.join(
                vec(p) + ', ' + vec(q) for p, q in zip(ps, ns)))
    return '\n'.join(out)


WRAPPED = 'object { triangle { <0,0,0>, <0.3,0,0>, <0,0.3,0> } texture { TA } translate <0,0,-0.05> }'
UNWRAPPED = 'triangle { <0,0,-0.05>, <0.3,0,-0.05>, <0,0.3,-0.05> texture { TA } }'
case('6a a union of triangles = the mesh of the same triangles', 'same',
     'union { %s %s }' % (WRAPPED, grid_triangles()), 'mesh { %s %s }' % (UNWRAPPED, grid_triangles()),
     size=(800, 600))
case('6b far from the origin single precision shows (x near 10000)', 'differs',
     'union { %s translate <-10000,0,0> }' % grid_triangles(10000.0),
     'mesh { %s translate <-10000,0,0> }' % grid_triangles(10000.0), size=(320, 240))

# ---- 7. directives, comments, strings and numbers in a body -----------------------------------
T1, T2 = smooth(F1), smooth(F2)
case('7a #local between triangles', 'same', 'mesh { %s #local X = 1; %s }' % (T1, T2), SMOOTH_MESH)
case('7b #declare between triangles', 'same', 'mesh { %s #declare Y = 2; %s }' % (T1, T2),
     SMOOTH_MESH)
case('7c #local of a float needs its ";"', 'error:All #declares of float, vector, and color',
     'mesh { %s #local X = 1 %s }' % (T1, T2))
case('7d #if (0) skips the triangle', 'same', 'mesh { %s #if (0) %s #end }' % (T1, T2),
     'mesh { %s }' % T1)
case('7e #if (0) skips by directives, not braces', 'same',
     'mesh { %s #if (0) smooth_triangle { <0,0,0>, x, garbage } } } #end %s }' % (T1, T2),
     SMOOTH_MESH)
case('7f #if (0) #else', 'same', 'mesh { %s #if (0) #else %s #end }' % (T1, T2), SMOOTH_MESH)
case('7g #while', 'same',
     'mesh { #local I = 0; #while (I < 1) %s #local I = I + 1; #end %s }' % (T1, T2), SMOOTH_MESH)
case('7h a macro call', 'same', '#macro T2() %s #end\nmesh { %s T2() }' % (T2, T1), SMOOTH_MESH)
case('7i braces and comment marks inside a string', 'same',
     'mesh { %s #debug "} mesh { /* \\" " %s }' % (T1, T2), SMOOTH_MESH)
case('7j nested block comments', 'same',
     'mesh { %s /* a /* b */ smooth_triangle { } */ %s }' % (T1, T2), SMOOTH_MESH)
case('7k a line comment inside a triangle', 'same',
     'mesh { %s %s }' % (T1, T2.replace('>, <1,1', '>, // } here\n <1,1', 1)), SMOOTH_MESH)
case('7l a block comment inside a number list', 'same',
     'mesh { %s %s }' % (T1, T2.replace('<1,1,0.3>', '<1/*x*/,1,0.3>')), SMOOTH_MESH)
case('7m keywords are case-sensitive', "error:No matching } in 'mesh', undeclared identifier",
     'mesh { %s %s }' % (T1, T2.replace('smooth_triangle', 'Smooth_Triangle')))
case('7n commas between vectors are optional', 'same',
     'mesh { %s %s }' % (T1, T2.replace('>, <', '> <')), SMOOTH_MESH)
case('7o without commas inside a vector a sign is an operator: <0.3 0 -1> is <0.3,-1,0>', 'same',
     'mesh { %s %s }' % (T1, T2.replace('<0.3,0,-1>', '<0.3 0 -1>')),
     'mesh { %s %s }' % (T1, T2.replace('<0.3,0,-1>', '<0.3,-1,0>')))
case('7p without commas and signs the components are read as listed', 'same',
     'mesh { %s %s }' % (T1, T2.replace('<1,1,0.3>', '<1 1 0.3>')), SMOOTH_MESH)
case('7q number forms: 1. .2 2e-1 3E-1 1.e-1 +1 - 1', 'same',
     'mesh { %s smooth_triangle { <1.,0,.2>, <3e-1,+0,- 1>, <+1,1,3E-1>, <.3,.3,-1>, <0,1,0>, '
     '<0,3.e-1,-1> } }' % T1, SMOOTH_MESH)
case('7r a 2-component vector gets z = 0', 'same',
     'mesh { %s %s }' % (T1, T2.replace('<0,0.3,-1>', '<0,0.3>')),
     'mesh { %s %s }' % (T1, T2.replace('<0,0.3,-1>', '<0,0.3,0>')))
case('7s a float where a vector is wanted is repeated', 'same',
     'mesh { %s %s }' % (T1, T2.replace('<0,0.3,-1>', '1')),
     'mesh { %s %s }' % (T1, T2.replace('<0,0.3,-1>', '<1,1,1>')))
case('7t no white space at all', 'same',
     'mesh{%s %s}' % (T1, T2.replace(' ', '')), SMOOTH_MESH)

# ---- 8. declared textures in a texture_list ---------------------------------------------------
case('8a texture { T } of a triangle = texture { T } in the texture_list', 'same',
     'mesh { %s %s }' % (smooth(F1, ' texture { TP }'), smooth(F2, ' texture { TC }')),
     'mesh2 { %s %s texture_list { 2, texture { TP }, texture { TC } } '
     'face_indices { 2, <0,1,2>, 0, <1,3,2>, 1 } %s }' % (VV, NV, NI))


def run(selected):
    folder = tempfile.mkdtemp(prefix='povray_facts.')
    failures = 0
    try:
        for name, outcome, a, b, size in CASES:
            if selected and not any(name.startswith(s) for s in selected):
                continue
            pa, log_a = rc.render(HEAD + a + '\n', 'a', folder, size)
            warnings = rc.warnings(log_a)
            if b is None:
                errors = [w for w in warnings if 'Parse Error' in w]
                if pa is None:
                    got = 'error: ' + (errors[0] if errors else log_a.strip().splitlines()[-1])
                    ok = outcome.startswith('error:') and outcome[6:] in got
                elif outcome.startswith('warns:'):
                    got = 'renders, warns: ' + '; '.join(warnings)
                    ok = any(outcome[6:] in w for w in warnings)
                else:
                    got = 'renders' + (', warns: ' + '; '.join(warnings) if warnings else '')
                    ok = outcome == 'renders'
            else:
                pb, log_b = rc.render(HEAD + b + '\n', 'b', folder, size)
                if pa is None or pb is None:
                    got = 'render failed: ' + '; '.join(rc.warnings(log_a if pa is None else log_b))
                    ok = False
                else:
                    r = rc.compare(pa, pb)
                    got = rc.describe(r, size[0] * size[1])
                    kind = 'same' if r['differing'] == 0 else 'close' if r['agree'] else 'differs'
                    ok = kind == outcome
            failures += not ok
            print('%s %-70s %s' % ('ok  ' if ok else 'FAIL', name, got))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(run(sys.argv[1:]))
