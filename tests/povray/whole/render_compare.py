#!/usr/bin/env python3
"""Renders POV-Ray scenes headless and compares the pictures pixel by pixel.

    render_compare.py A.pov B.pov [--size 160x120] [--keep DIR]

renders both scenes with POV-Ray 3.7 (no display, no antialiasing, PPM output, HOME set to a
fresh temporary folder so that no user settings play a part) and prints how many pixels differ,
the largest channel difference, and whether the pair agrees within the tolerance of the rendering
tests (tests/povray/povray_test.cpp): every channel may differ by one level, and at most three
pixels, each on an edge of the first picture, by more. POV-Ray's warnings are printed for each
scene. Exit status: 0 when the pictures agree, 1 when they do not, 2 when a render failed.

Also imported by check_fixtures.py.
"""

import os
import shutil
import subprocess
import sys
import tempfile

SHADE_LEVELS = 1
MAX_EDGE_FLIPS = 3
EDGE_CONTRAST = 32


class Picture:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i:i + 3]


def read_ppm(path):
    data = open(path, 'rb').read()
    if data[:2] != b'P6':
        raise ValueError(path + ' is not a binary PPM')
    fields, at = [], 2
    while len(fields) < 3:
        c = data[at:at + 1]
        if c.isspace():
            at += 1
        elif c == b'#':
            while data[at:at + 1] != b'\n':
                at += 1
        else:
            start = at
            while data[at:at + 1].isdigit():
                at += 1
            fields.append(int(data[start:at]))
    at += 1
    width, height, maxval = fields
    count = width * height * 3
    if maxval > 255:
        raw = data[at:at + 2 * count]
        levels = [(raw[2 * i] * 256 + raw[2 * i + 1]) for i in range(count)]
        levels = [(v * 255 + maxval // 2) // maxval for v in levels]
    else:
        levels = list(data[at:at + count])
    return Picture(width, height, levels)


def render(scene_text, name, folder, size=(160, 120), extra_files=None):
    """Writes NAME.pov in `folder` (with `extra_files`: {file name: text}) and renders it.
    Gives (picture or None, log text)."""
    for file_name, text in (extra_files or {}).items():
        with open(os.path.join(folder, file_name), 'w') as out:
            out.write(text)
    with open(os.path.join(folder, name + '.pov'), 'w') as out:
        out.write(scene_text)
    env = dict(os.environ, HOME=folder)
    args = ['povray', '-D', '-A', '+W%d' % size[0], '+H%d' % size[1], '+FP',
            '+O' + name + '.ppm', '+I' + name + '.pov']
    run = subprocess.run(args, cwd=folder, env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True, errors='replace')
    picture = None
    if run.returncode == 0 and os.path.exists(os.path.join(folder, name + '.ppm')):
        picture = read_ppm(os.path.join(folder, name + '.ppm'))
    return picture, run.stdout


def warnings(log):
    found = []
    lines = log.splitlines()
    for i, line in enumerate(lines):
        if ('Warning:' in line or 'Possible ' in line or 'Parse Error' in line) \
                and 'Warning Stream' not in line:
            text = line.strip()
            # POV-Ray continues a warning on the next line.
            if i + 1 < len(lines) and lines[i + 1].strip() and ':' not in lines[i + 1]:
                text += ' ' + lines[i + 1].strip()
            found.append(text)
    return found


def compare(a, b):
    """Gives a dict: largest, differing, beyond_shade, off_edge, agree."""
    largest = differing = beyond = off_edge = 0
    w, h = a.width, a.height
    for y in range(h):
        for x in range(w):
            pa, pb = a.at(x, y), b.at(x, y)
            d = max(abs(pa[c] - pb[c]) for c in range(3))
            largest = max(largest, d)
            if d > 0:
                differing += 1
            if d > SHADE_LEVELS:
                beyond += 1
                edge = False
                for dy in (-1, 0, 1):
                    for dx in (-1, 0, 1):
                        nx, ny = x + dx, y + dy
                        if 0 <= nx < w and 0 <= ny < h:
                            pn = a.at(nx, ny)
                            if any(abs(pn[c] - pa[c]) > EDGE_CONTRAST for c in range(3)):
                                edge = True
                if not edge:
                    off_edge += 1
    return dict(largest=largest, differing=differing, beyond_shade=beyond, off_edge=off_edge,
                agree=off_edge == 0 and beyond <= MAX_EDGE_FLIPS)


def describe(result, pixels):
    if result['differing'] == 0:
        return 'identical'
    return '%d of %d pixels differ, largest channel difference %d (%s)' % (
        result['differing'], pixels, result['largest'],
        'within tolerance' if result['agree'] else 'beyond tolerance')


def main(argv):
    size = (160, 120)
    keep = None
    files = []
    i = 0
    while i < len(argv):
        if argv[i] == '--size':
            size = tuple(int(v) for v in argv[i + 1].split('x'))
            i += 2
        elif argv[i] == '--keep':
            keep = argv[i + 1]
            i += 2
        else:
            files.append(argv[i])
            i += 1
    if len(files) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    folder = tempfile.mkdtemp(prefix='render_compare.')
    try:
        # Files next to the scenes (included .inc files) are copied along.
        for f in files:
            src_dir = os.path.dirname(os.path.abspath(f))
            for entry in os.listdir(src_dir):
                if entry.endswith('.inc'):
                    shutil.copy(os.path.join(src_dir, entry), folder)
        pictures = []
        for n, f in enumerate(files):
            picture, log = render(open(f).read(), 'scene%d' % n, folder, size)
            for w in warnings(log):
                print('%s: %s' % (f, w))
            if picture is None:
                print('%s: POV-Ray failed:\n%s' % (f, log[-3000:]))
                return 2
            pictures.append(picture)
        result = compare(pictures[0], pictures[1])
        print(describe(result, size[0] * size[1]))
        if keep:
            os.makedirs(keep, exist_ok=True)
            for n in range(2):
                shutil.copy(os.path.join(folder, 'scene%d.ppm' % n), keep)
        return 0 if result['agree'] else 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
