#!/usr/bin/env python3
"""Renders every fixture of this folder and the mesh2 object expected from it in the same
scene, and compares the pictures within the tolerance of the rendering tests.

    check_fixtures.py [NAME...]

For each fixture: the original objects must show (the picture differs from the scene without
them in at least 1% of the pixels), the expected mesh2 (FIXTURE_mesh2.inc, written by
expected_mesh2.py) must render like them, and POV-Ray must warn about nothing for it that it
does not warn about for the original. Exit status 1 when any fixture fails.
"""

import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import render_compare as rc  # noqa: E402

SIZES = ((160, 120), (320, 240))

SCENE = '''#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <0.3, 1.2, -3.4> look_at <0, 0.2, 0> angle 42 }
light_source { <-4, 6, -5> rgb 1 }
light_source { <3, 2, -6> rgb 0.45 }
background { rgb <0.08, 0.08, 0.16> }
#default { texture { pigment { rgb <0.9, 0.75, 0.5> } finish { phong 0.6 phong_size 20 } } }
#include "declarations.inc"
'''

# Each fixture: its file and what places its original objects (the expected object is
# MeshObject, placed as it is).
FIXTURES = [
    dict(file='flat_only.inc', place='object { Flat_Only }'),
    dict(file='textures.inc', place='object { Textured }\nobject { Untextured }'),
    dict(file='uv_mapping.inc', place='object { UV_Sheet }'),
    dict(file='body_modifiers.inc', place='object { Turned }'),
    dict(file='baked_modifiers.inc', place='object { Left_Sheet }\nobject { Right_Sheet }'),
    dict(file='nonuniform_scale.inc', place='object { Squashed }'),
    dict(file='matrix.inc', place='object { Sheared }'),
    dict(file='texture_translate.inc', place='object { Moved_With }\nobject { Moved_Without }'),
    dict(file='union_smooth.inc', place='object { Union_Sheet }'),
    dict(file='union_objects.inc', place='object { Union_Mixed }'),
    dict(file='mixed_text.inc', place='object { Tree_Mesh }\nobject { Leaf }'),
    dict(file='grass.inc', place='object { Grass_Patch scale 0.03 rotate <0, 30, 0> }',
         expected_place='object { MeshObject scale 0.03 rotate <0, 30, 0> }'),
]


def check(fixture, folder):
    name = fixture['file'][:-4]
    expected = name + '_mesh2.inc'
    for needed in (fixture['file'], expected):
        if not os.path.exists(os.path.join(HERE, needed)):
            print('FAIL %-22s %s is missing' % (name, needed))
            return False
    for f in ('declarations.inc', fixture['file'], expected):
        shutil.copy(os.path.join(HERE, f), folder)
    original = SCENE + '#include "%s"\n%s\n' % (fixture['file'], fixture['place'])
    converted = SCENE + '#include "%s"\n%s\n' % (
        expected, fixture.get('expected_place', 'object { MeshObject }'))
    ok = True
    notes = []
    for size in SIZES:
        a, log_a = rc.render(original, 'original', folder, size)
        b, log_b = rc.render(converted, 'converted', folder, size)
        empty, _ = rc.render(SCENE, 'empty', folder, size)
        if a is None or b is None or empty is None:
            print('FAIL %-22s POV-Ray failed: %s' % (
                name, '; '.join(rc.warnings(log_a if a is None else log_b))))
            return False
        shown = rc.compare(empty, a)['differing']
        if shown < 0.01 * size[0] * size[1]:
            ok = False
            notes.append('the original hardly shows (%d pixels)' % shown)
        result = rc.compare(a, b)
        ok = ok and result['agree']
        notes.append('%dx%d: %s' % (size[0], size[1], rc.describe(result, size[0] * size[1])))
        new = set(rc.warnings(log_b)) - set(rc.warnings(log_a))
        if new:
            ok = False
            notes.append('new warnings: ' + '; '.join(sorted(new)))
    print('%s %-22s %s' % ('ok  ' if ok else 'FAIL', name, '; '.join(notes)))
    return ok


def main(argv):
    folder = tempfile.mkdtemp(prefix='check_fixtures.')
    try:
        results = [check(f, folder) for f in FIXTURES
                   if not argv or f['file'][:-4] in argv]
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0 if all(results) else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
