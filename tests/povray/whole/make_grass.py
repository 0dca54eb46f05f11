#!/usr/bin/env python3
"""Has POV-Ray's own MakeGrassPatch macro (makegrass.inc of povray-includes) write a real mesh
file, and keeps it as the fixture grass.inc.

    make_grass.py [OUT]        (OUT defaults to grass.inc beside this script)

The macro's file output is switched on by its `dofile` argument (with `fname`, the file to
write): it then writes "mesh{", one smooth_triangle per line and "translate <-lPatch/2,0,
-lPatch/2>}" instead of making the mesh. POV-Ray runs in a temporary folder (its default I/O
restrictions let it write only there) and the file it wrote is kept as it is, after one line
that declares it as Grass_Patch, so that a scene can place it.
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

SCENE = '''#version 3.7;
#include "makegrass.inc"
// A 6 x 6 patch of smooth, unfolded blades of 5 segments: 360 smooth triangles.
MakeGrassPatch(50, 6, 60, 5, 15, 1, 0.3, true, <0,1,0.3>, <0,-1,2>, 3, 459, 1, 360, 3, 0,
               false, true, "grass_patch.inc")
'''


def main(argv):
    target = argv[0] if argv else os.path.join(HERE, 'grass.inc')
    folder = tempfile.mkdtemp(prefix='make_grass.')
    try:
        with open(os.path.join(folder, 'grass.pov'), 'w') as out:
            out.write(SCENE)
        run = subprocess.run(['povray', '-D', '+W8', '+H8', '-GA', '+Igrass.pov', '-Ograss.png'],
                             cwd=folder, env=dict(os.environ, HOME=folder),
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        written = os.path.join(folder, 'grass_patch.inc')
        if run.returncode != 0 or not os.path.exists(written):
            sys.stderr.write(run.stdout[-3000:])
            return 1
        mesh = open(written, encoding='latin-1').read()
        with open(target, 'w', encoding='latin-1') as out:
            out.write('#declare Grass_Patch =\n' + mesh)
        print('%s: %d lines written by MakeGrassPatch' % (target, mesh.count('\n')))
        return 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
