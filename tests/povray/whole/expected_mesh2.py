#!/usr/bin/env python3
"""Writes, for a fixture of this folder, the mesh2 object that a correct whole reading gives.

    expected_mesh2.py FIXTURE.inc [OUT.inc]     (OUT defaults to FIXTURE_mesh2.inc)
    expected_mesh2.py --all                      (every fixture that check_fixtures.py lists)

A small reference, independent of the program, for the literal subset the fixtures use:
  - every `mesh` and every `union` of triangles in the text (comments and strings passed over,
    `mesh2` blocks passed over, `#local`/`#declare ... ;` lines in a body passed over);
  - `triangle` and `smooth_triangle` with literal vectors, `uv_vectors`, `texture { NAME }`
    and `texture_list { A B C }`; in a union also inline textures and modifiers of a triangle,
    `object { triangle ... }` members and nested unions;
  - after the triangles: `texture { ... }`, `translate`, `rotate`, `scale`, `matrix`,
    `transform { ... }`, `inside_vector`, `uv_mapping`.
The object is declared as MeshObject: the vertices and normals of all entries, each distinct
canonical text once (eight decimals; scientific below 1), in order of first appearance. Flat
triangles take their face normal three times; zero-area triangles are dropped. Each distinct
texture text is an entry of the texture_list and a face carries the index POV-Ray would use
(its own, else its entry's); faces of entries without a texture carry none. uv_indices cover
every face once any face has uv (`<0,0>` for the others). When the text holds one entry its
modifiers (and its textures, in their places among them) are written after the blocks;
otherwise every modifier is applied to the numbers (normals by the inverse transpose) and a
texture takes the modifiers that followed it.
"""

import decimal
import math
import os
import re
import sys

# ---- canonical numbers -------------------------------------------------------------------------


def canonical(value):
    if value == 0 or value != value:
        return '0.0'
    if math.isinf(value):
        value = math.copysign(sys.float_info.max, value)
    d = decimal.Decimal(repr(value))
    ctx = decimal.Context(rounding=decimal.ROUND_HALF_UP, prec=60)
    if abs(value) < 1 or abs(value) >= 1e21:
        exponent = d.adjusted()
        mantissa = d.scaleb(-exponent, ctx).quantize(decimal.Decimal('1e-8'), context=ctx)
        if abs(mantissa) >= 10:
            exponent += 1
            mantissa = d.scaleb(-exponent, ctx).quantize(decimal.Decimal('1e-8'), context=ctx)
        text = trim(format(mantissa, 'f'))
        return '%se%s%02d' % (text, '-' if exponent < 0 else '+', abs(exponent))
    text = trim(format(d.quantize(decimal.Decimal('1e-8'), context=ctx), 'f'))
    return '0.0' if text in ('-0.0', '0.0') else text


def trim(text):
    if '.' not in text:
        return text + '.0'
    text = text.rstrip('0')
    return text + '0' if text.endswith('.') else text


# ---- tokens ------------------------------------------------------------------------------------

TOKEN = re.compile(r'''
    (?P<space>[ \t\v\f\r\n]+)
  | (?P<line>//[^\r\n]*)
  | (?P<string>"(?:\\.|[^"\\])*")
  | (?P<number>(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d*)?)
  | (?P<directive>\#[ \t]*[A-Za-z_]\w*)
  | (?P<word>[A-Za-z_]\w*)
  | (?P<punct>.)''', re.VERBOSE | re.DOTALL)


def tokens(text):
    """(kind, text, start, end) for every token, comments passed over."""
    out = []
    pos = 0
    while pos < len(text):
        if text.startswith('/*', pos):
            depth, pos = 1, pos + 2
            while depth and pos < len(text):
                if text.startswith('/*', pos):
                    depth, pos = depth + 1, pos + 2
                elif text.startswith('*/', pos):
                    depth, pos = depth - 1, pos + 2
                else:
                    pos += 1
            continue
        m = TOKEN.match(text, pos)
        kind = m.lastgroup
        if kind not in ('space', 'line'):
            out.append((kind, m.group(), m.start(), m.end()))
        pos = m.end()
    return out


class Reader:
    def __init__(self, text):
        self.text = text
        self.toks = tokens(text)
        self.i = 0

    def peek(self):
        return self.toks[self.i] if self.i < len(self.toks) else (None, None, len(self.text),
                                                                   len(self.text))

    def take(self, want=None):
        t = self.peek()
        if want is not None and t[1] != want:
            raise SyntaxError('expected %r, found %r at %d' % (want, t[1], t[2]))
        self.i += 1
        return t

    def number(self):
        sign = 1.0
        while self.peek()[1] in ('-', '+'):
            if self.take()[1] == '-':
                sign = -sign
        t = self.take()
        if t[0] != 'number':
            raise SyntaxError('not a literal number: %r at %d' % (t[1], t[2]))
        return sign * float(t[1].rstrip('eE+-') if t[1][-1] in 'eE+-' else t[1])

    def vector(self):
        """A literal vector, or a number standing for <n,n,n>."""
        if self.peek()[1] != '<':
            n = self.number()
            return (n, n, n)
        self.take('<')
        parts = [self.number()]
        while self.peek()[1] == ',':
            self.take()
            parts.append(self.number())
        self.take('>')
        if self.peek()[1] == ',':
            self.take()
        return tuple(parts + [0.0] * (3 - len(parts))) if len(parts) < 3 else tuple(parts)

    def block_text(self):
        """The text from the current word to the end of its { } block."""
        start = self.take()[2]
        self.take('{')
        depth = 1
        while depth:
            t = self.take()
            depth += {'{': 1, '}': -1}.get(t[1], 0)
        return self.text[start:self.toks[self.i - 1][3]]

    def skip_block(self):
        self.take('{')
        depth = 1
        while depth:
            depth += {'{': 1, '}': -1}.get(self.take()[1], 0)


# ---- transforms (points as rows: p' = p M + t) -----------------------------------------------

IDENTITY = ((1, 0, 0), (0, 1, 0), (0, 0, 1), (0, 0, 0))


def compose(a, b):
    """a, then b."""
    m = tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))
    t = tuple(sum(a[3][k] * b[k][j] for k in range(3)) + b[3][j] for j in range(3))
    return m + (t,)


def modifier_matrix(kind, value):
    if kind == 'translate':
        return ((1, 0, 0), (0, 1, 0), (0, 0, 1), tuple(value))
    if kind == 'scale':
        return ((value[0], 0, 0), (0, value[1], 0), (0, 0, value[2]), (0, 0, 0))
    if kind == 'matrix':
        v = value
        return ((v[0], v[1], v[2]), (v[3], v[4], v[5]), (v[6], v[7], v[8]), (v[9], v[10], v[11]))
    if kind == 'rotate':
        result = IDENTITY
        for axis in range(3):
            if value[axis]:
                c, s = math.cos(math.radians(value[axis])), math.sin(math.radians(value[axis]))
                m = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]
                a, b = [(1, 2), (2, 0), (0, 1)][axis]
                m[a][a], m[b][b], m[a][b], m[b][a] = c, c, s, -s
                result = compose(result, (tuple(m[0]), tuple(m[1]), tuple(m[2]), (0, 0, 0)))
        return result
    if kind == 'transform':
        result = IDENTITY
        for k, v, _ in value:
            result = compose(result, modifier_matrix(k, v))
        return result
    raise ValueError(kind)


def chain(mods):
    result = IDENTITY
    for kind, value, _ in mods:
        result = compose(result, modifier_matrix(kind, value))
    return result


def point(p, m):
    return tuple(sum(p[k] * m[k][j] for k in range(3)) + m[3][j] for j in range(3))


def normal(n, m):
    (a, b, c), (d, e, f), (g, h, i) = m[0], m[1], m[2]
    # the inverse transpose, up to the determinant's factor (normals are directions)
    cof = ((e * i - f * h, f * g - d * i, d * h - e * g),
           (c * h - b * i, a * i - c * g, b * g - a * h),
           (b * f - c * e, c * d - a * f, a * e - b * d))
    det = a * cof[0][0] + b * cof[0][1] + c * cof[0][2]
    return tuple(sum(n[k] * cof[k][j] for k in range(3)) / det for j in range(3))


# ---- the reading -------------------------------------------------------------------------------

MODIFIERS = ('translate', 'rotate', 'scale', 'matrix', 'transform')


def read_modifier(r):
    """A modifier at the reader: (kind, value, text)."""
    start = r.peek()[2]
    kind = r.take()[1]
    if kind == 'matrix':
        r.take('<')
        value = [r.number()]
        while r.peek()[1] == ',':
            r.take()
            value.append(r.number())
        r.take('>')
    elif kind == 'transform':
        r.take('{')
        value = []
        while r.peek()[1] != '}':
            if r.peek()[1] == 'inverse':
                raise SyntaxError('inverse is not read here')
            value.append(read_modifier(r))
        r.take('}')
    else:
        value = r.vector()
    return (kind, value, r.text[start:r.toks[r.i - 1][3]].rstrip(','))


def read_triangle(r, in_union):
    """A triangle at the reader: (corners, normals or None, uv or None, texture items, mods).
    Texture items are ('name', NAME), ('list', [A, B, C]) or ('text', TEXT, index among mods)."""
    smooth = r.take()[1] == 'smooth_triangle'
    r.take('{')
    corners, normals = [], []
    for _ in range(3):
        corners.append(r.vector())
        if smooth:
            normals.append(r.vector())
    uv, textures, mods = None, [], []
    while r.peek()[1] != '}':
        word = r.peek()[1]
        if word == 'uv_vectors':
            r.take()
            uv = [r.vector()[:2] for _ in range(3)]
        elif word == 'texture_list':
            r.take()
            r.take('{')
            names = []
            while r.peek()[1] != '}':
                t = r.take()
                if t[1] != ',':
                    names.append(t[1])
            r.take('}')
            textures.append(('list', names))
        elif word == 'texture':
            text = r.block_text()
            inner = text[text.index('{') + 1:-1].strip()
            if re.fullmatch(r'[A-Za-z_]\w*', inner) and not in_union:
                textures.append(('name', inner))
            else:
                textures.append(('text', text, len(mods)))
        elif word in MODIFIERS and in_union:
            mods.append(read_modifier(r))
        else:
            raise SyntaxError('unexpected %r in a triangle' % word)
    r.take('}')
    return corners, normals if smooth else None, uv, textures, mods


class Entry:
    """One mesh or union: its faces (in world terms of the entry's own body), its body items."""

    def __init__(self, name, kind):
        self.name, self.kind = name, kind
        self.faces = []  # (corners, normals, uv, face texture, baked member transform)
        self.items = []  # body textures and modifiers in order: ('texture', text) / mod tuples
        self.inside = None
        self.uv_mapping = False


def face_texture(textures, mods_after):
    """A face's texture: None, ('one', text, mods) or ('three', [texts])."""
    for t in reversed(textures):
        if t[0] == 'name':
            return ('one', 'texture { %s }' % t[1], [])
        if t[0] == 'list':
            return ('three', ['texture { %s }' % n for n in t[1]])
        if t[0] == 'text':
            return ('one', t[1], mods_after[t[2]:])
    return None


def read_mesh(r, name):
    entry = Entry(name, 'mesh')
    r.take('{')
    while r.peek()[1] != '}':
        t = r.peek()
        if t[1] in ('triangle', 'smooth_triangle'):
            corners, normals, uv, textures, _ = read_triangle(r, False)
            entry.faces.append([corners, normals, uv, face_texture(textures, []), IDENTITY])
        elif t[0] == 'directive' and t[1].lstrip('#').strip() in ('local', 'declare'):
            while r.take()[1] != ';':
                pass
        elif t[1] == 'texture':
            entry.items.append(('texture', r.block_text()))
        elif t[1] in MODIFIERS:
            entry.items.append(read_modifier(r))
        elif t[1] == 'inside_vector':
            r.take()
            entry.inside = r.vector()
        elif t[1] == 'uv_mapping':
            r.take()
            entry.uv_mapping = True
        else:
            raise SyntaxError('unexpected %r in a mesh body at %d' % (t[1], t[2]))
    r.take('}')
    return entry


def read_members(r, members, where):
    """Reads the members of a union (where == 'union': objects allowed) or an object up to the
    closing brace, appending ('triangle' | 'object' | 'union', member) to `members`; gives the
    scope (the textures and modifiers) that stands beside them."""
    r.take('{')
    scope = {'textures': [], 'mods': []}
    while r.peek()[1] != '}':
        word = r.peek()[1]
        if word in ('triangle', 'smooth_triangle'):
            members.append(('triangle', read_triangle(r, True)))
        elif word == 'object' and where == 'union':
            r.take()
            members.append(('object', read_object(r)))
        elif word == 'union':
            r.take()
            sub = []
            read_union_members(r, sub)
            members.append(('union', sub))
        elif word == 'texture':
            scope['textures'].append((r.block_text(), len(scope['mods'])))
        elif word in MODIFIERS:
            scope['mods'].append(read_modifier(r))
        else:
            raise SyntaxError('unexpected %r in %s' % (word, 'a union' if where == 'union'
                                                          else 'an object'))
    r.take('}')
    return scope


def read_union_members(r, entry):
    """Reads a union's members up to its closing brace, appending their faces to `entry`
    with the union's scope (its textures and modifiers); gives that scope."""
    members = []
    scope = read_members(r, members, 'union')
    # A member's faces: transformed by the member's own modifiers, then the scope's.
    for kind, m in members:
        for corners, normals, uv, tex, mods, texmods in flatten(kind, m):
            entry.append((corners, normals, uv, tex, mods, texmods, scope))
    return scope


def read_object(r):
    """object { triangle/union ... [texture] [mods] }"""
    inner = []
    scope = read_members(r, inner, 'object')
    return (inner, scope)


def flatten(kind, m):
    """Faces of a member: (corners, normals, uv, texture or None, mods, texture mods), mods
    listed innermost first, the texture with the modifiers that follow it."""
    if kind == 'triangle':
        corners, normals, uv, textures, mods = m
        tex = None
        for t in textures:
            if t[0] == 'text':
                tex = (t[1], mods[t[2]:])
        yield corners, normals, uv, tex, list(mods), None
    elif kind == 'object':
        inner, scope = m
        for k, sub in inner:
            for corners, normals, uv, tex, mods, _ in flatten(k, sub):
                if tex is None and scope['textures']:
                    text, at = scope['textures'][-1]
                    tex = (text, list(scope['mods'][at:]))
                elif tex is not None:
                    tex = (tex[0], tex[1] + list(scope['mods']))
                yield corners, normals, uv, tex, mods + list(scope['mods']), None
    elif kind == 'union':
        for corners, normals, uv, tex, mods, _, scope in m:
            if tex is None and scope['textures']:
                text, at = scope['textures'][-1]
                tex = (text, list(scope['mods'][at:]))
            elif tex is not None:
                tex = (tex[0], tex[1] + list(scope['mods']))
            yield corners, normals, uv, tex, mods + list(scope['mods']), None


def read_union(r, name):
    entry = Entry(name, 'union')
    raw = []
    scope = read_union_members(r, raw)
    for corners, normals, uv, tex, mods, _, _ in raw:
        own = ('one', tex[0], tex[1]) if tex else None
        entry.faces.append([corners, normals, uv, own, chain(mods)])
    # The union's own textures and modifiers are its body items, in order.
    items = []
    for index, mod in enumerate(scope['mods']):
        items += [('texture', t) for t, at in scope['textures'] if at == index]
        items.append(mod)
    items += [('texture', t) for t, at in scope['textures'] if at == len(scope['mods'])]
    entry.items = items
    return entry


def read_entries(text):
    r = Reader(text)
    entries = []
    name = None  # set by "#declare NAME =" for the token after it
    while r.i < len(r.toks):
        kind, word = r.peek()[:2]
        if kind == 'directive' and word.lstrip('#').strip() == 'declare':
            r.take()
            if r.peek()[0] == 'word':
                candidate = r.take()[1]
                if r.peek()[1] == '=':
                    r.take()
                    name = candidate
            continue
        if kind == 'word' and word == 'mesh2':
            r.take()
            r.skip_block()
        elif kind == 'word' and word in ('mesh', 'union'):
            r.take()
            entries.append(read_mesh(r, name) if word == 'mesh' else read_union(r, name))
        else:
            r.take()
        name = None
    return entries


# ---- the writing -------------------------------------------------------------------------------


def zero_area(c):
    u = [c[1][k] - c[0][k] for k in range(3)]
    v = [c[2][k] - c[0][k] for k in range(3)]
    x = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    return x[0] * x[0] + x[1] * x[1] + x[2] * x[2] == 0


def add_transforms(texture_text, mods):
    if not mods:
        return texture_text
    inner = texture_text[texture_text.index('{') + 1:texture_text.rindex('}')].strip()
    return 'texture { %s %s }' % (inner, ' '.join(m[2] for m in mods))


def convert(entries):
    object_path = len(entries) == 1
    vertices, normals, uvs, textures = {}, {}, {}, {}
    faces = []  # (vertex ids, normal ids, uv ids or None, texture ids or None)

    def intern(table, text):
        return table.setdefault(text, len(table))

    def vec(v):
        return '<%s>' % ', '.join(canonical(x) for x in v)

    for entry in entries:
        body_mods = [i for i in entry.items if i[0] != 'texture']
        body = IDENTITY if object_path else chain(body_mods)
        # The entry's texture: the last texture statement of its body, with the modifiers
        # after it (baked form only: the object form writes the statements in place).
        body_texture = None
        if not object_path:
            for index, item in enumerate(entry.items):
                if item[0] == 'texture':
                    after = [i for i in entry.items[index + 1:] if i[0] != 'texture']
                    body_texture = add_transforms(item[1], after)
        for corners, ns, uv, own, member in entry.faces:
            if zero_area(corners):
                continue
            m = compose(member, body)
            pts = [point(p, m) for p in corners]
            texts = [vec(p) for p in pts]
            if ns is None:
                # the face normal of the points as they will be read
                q = [tuple(float(x) for x in t.strip('<>').split(',')) for t in texts]
                u = [q[1][k] - q[0][k] for k in range(3)]
                v = [q[2][k] - q[0][k] for k in range(3)]
                n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
                ntexts = [vec(n)] * 3
            else:
                ntexts = [vec(normal(n, m)) for n in ns]
            vids = [intern(vertices, t) for t in texts]
            nids = [intern(normals, t) for t in ntexts]
            uids = [intern(uvs, '<%s>' % ', '.join(canonical(x) for x in c)) for c in uv] \
                if uv else None
            tids = None
            if own is not None and own[0] == 'three':
                tids = [intern(textures, t) for t in own[1]]
            elif own is not None:
                # A face's own texture moves with everything after it: the member's modifiers
                # that followed it (kept with it), and the body's (baked here, or written after the
                # blocks, which move the texture_list along).
                after = own[2] + ([] if object_path else body_mods)
                tids = [intern(textures, add_transforms(own[1], after))]
            elif body_texture is not None:
                tids = [intern(textures, body_texture)]
            faces.append((vids, nids, uids, tids))

    out = ['#declare MeshObject=', 'mesh2{']

    def block(name, items):
        out.append('  %s{' % name)
        out.append('    %d,' % len(items))
        for n, item in enumerate(items):
            out.append('    %s%s' % (item, ',' if n + 1 < len(items) else ''))
        out.append('  }')

    def triple(ids):
        return '<%d, %d, %d>' % tuple(ids)

    block('vertex_vectors', list(vertices))
    block('normal_vectors', list(normals))
    any_uv = any(f[2] for f in faces)
    if any_uv:
        zero = None
        if not all(f[2] for f in faces):
            zero = intern(uvs, '<0.0, 0.0>')
        block('uv_vectors', list(uvs))
    if textures:
        block('texture_list', list(textures))

    def face_line(f):
        line = triple(f[0])
        if f[3]:
            line += ', ' + ', '.join(str(t) for t in f[3])
        return line

    block('face_indices', [face_line(f) for f in faces])
    block('normal_indices', [triple(f[1]) for f in faces])
    if any_uv:
        block('uv_indices', [triple(f[2] if f[2] else [zero] * 3) for f in faces])
    insides = {e.inside for e in entries if e.inside is not None}
    if len(insides) == 1:
        out.append('  inside_vector ' + vec(insides.pop()))
    if any(e.uv_mapping for e in entries):
        out.append('  uv_mapping')
    if object_path:
        for item in entries[0].items:
            out.append('  ' + (item[1] if item[0] == 'texture' else item[2]))
    out.append('}')
    return '\n'.join(out) + '\n'


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    if argv == ['--all']:
        sys.path.insert(0, here)
        import check_fixtures
        for fixture in check_fixtures.FIXTURES:
            path = os.path.join(here, fixture['file'])
            if os.path.exists(path):
                main([path])
        return 0
    source = argv[0]
    target = argv[1] if len(argv) > 1 else source[:-4] + '_mesh2.inc'
    text = open(source, encoding='latin-1').read()
    entries = read_entries(text)
    header = ('// The mesh2 object that a whole reading of %s gives, written by\n'
              '// expected_mesh2.py (a reference of these tests, not the program).\n'
              % os.path.basename(source))
    with open(target, 'w') as out:
        out.write(header + convert(entries))
    print('%s: %d entries, written to %s' % (os.path.basename(source), len(entries),
                                             os.path.basename(target)))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
