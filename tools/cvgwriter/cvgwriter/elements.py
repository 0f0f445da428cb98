"""Operations of the vector image body (shapes, paths, paints, transforms) and their reference
drawing with python3-cairo. Both sides take the quantised values, so they draw one geometry.

A shape: {"type": "rect"|"circle"|"ellipse"|"line"|"polygon"|"polyline"|"path", geometry,
          "fill": colour | null | {"url": NAME}, "opacity": fill opacity, "rule": 0|1,
          "stroke": colour | null | {"url": NAME}, "width": w, "cap": 0-2, "join": 0-2,
          "stroke_opacity": o}
Geometry: rect x y w h; circle cx cy r; ellipse cx cy rx ry; line x1 y1 x2 y2; polygon and
polyline "points": [[x, y], ...]; path "d": [["M", x, y], ["L", x, y, ...], ["H", x, ...],
["C", x1, y1, x2, y2, x, y, ...], ["S", x2, y2, x, y, ...], ["Z"]] (lower case: relative).
A transform step: {"type": "transform", "ops": [["translate", tx, ty], ["scale", sx, sy],
["rotate", radians, cx, cy], ["matrix", a, b, c, d, e, f], ["skewX", a]]}: it stays in force.
Gradients (scene "gradients", by name): {"type": "linear", "x1", "y1", "x2", "y2"} or
{"type": "radial", "cx", "cy", "r"}, with "units" (0: the shape's bounding box), "transform"
(a list of ops as above) and "stops": [[offset, colour, opacity], ...].
"""
import struct

OP_CODES = {"matrix": 1, "scale": 2, "translate": 3, "rotate": 4, "skewX": 5, "skewY": 6}
SHAPE_CODES = {"rect": 21, "circle": 22, "ellipse": 23, "line": 24, "polygon": 25,
               "polyline": 26, "path": 30}
GEOMETRY = {"rect": ("x", "y", "w", "h"), "circle": ("cx", "cy", "r"),
            "ellipse": ("cx", "cy", "rx", "ry"), "line": ("x1", "y1", "x2", "y2")}
PATH_CODES = {"M": 7, "m": 8, "L": 9, "l": 10, "H": 11, "h": 12, "V": 13, "v": 14, "C": 15,
              "c": 16, "S": 17, "s": 18, "Z": 19, "z": 19}
PATH_ARITY = {"L": 2, "H": 1, "V": 1, "C": 6, "S": 4}
OP_LINEAR, OP_RADIAL, OP_PATH_END = 27, 28, 20


def q(value):
    """The value as the file stores it (hundredths, rounded half away from zero)."""
    from . import quantise
    return quantise(value) / 100.0


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def colour(value):
    if isinstance(value, str):
        value = int(value.lstrip("#"), 16)
    return int(value) & 0xFFFFFF


def paint_mode(paint):
    if paint is None:
        return 2
    if isinstance(paint, dict):
        return 3
    return 0


def transform_ops(ops, number):
    out = b""
    for op in ops:
        out += bytes((OP_CODES[op[0]],)) + b"".join(number(v) for v in op[1:])
    return out


class Writer:
    """Body operations of one scene in one stream kind; URLs count from url_base."""

    def __init__(self, scene, number, url_base):
        self.scene = scene
        self.number = number
        self.url_base = url_base
        self.urls = {}

    def body(self):
        out = self.number(self.scene["width"]) + self.number(self.scene["height"])
        for name, g in sorted(self.scene.get("gradients", {}).items()):
            self.urls[name] = self.url_base + len(out)
            out += self.gradient(g)
        for shape in self.scene.get("shapes", []):
            out += self.element(shape)
        return out + bytes((31,))

    def gradient(self, g):
        n = self.number
        code = OP_LINEAR if g["type"] == "linear" else OP_RADIAL
        keys = ("x1", "y1", "x2", "y2") if code == OP_LINEAR else ("cx", "cy", "r")
        ops = g.get("transform", [])
        out = bytes((code,)) + struct.pack("<HB", 1 if ops else 0, g.get("units", 1))
        out += b"".join(n(g[k]) for k in keys)
        out += bytes((len(ops),)) + transform_ops(ops, n)
        out += bytes((len(g["stops"]),))
        for offset, c, opacity in g["stops"]:
            out += n(offset) + struct.pack("<I", colour(c)) + n(opacity)
        return out

    def element(self, shape):
        n = self.number
        kind = shape["type"]
        if kind == "transform":
            return transform_ops(shape["ops"], n)
        if kind not in SHAPE_CODES:
            raise ValueError("shape not supported: %r" % kind)
        fill = shape.get("fill", 0)
        stroke = shape.get("stroke")
        flags = paint_mode(fill) | (paint_mode(stroke) << 4)
        attrs = b""
        if flags & 3 in (0, 3):
            attrs += struct.pack("<I", self.paint_value(fill))
        if "rule" in shape:
            attrs += bytes((shape["rule"],))
        else:
            flags |= 0x4
        if q(shape.get("opacity", 1.0)) != 1.0:
            attrs += n(shape["opacity"])
        else:
            flags |= 0x8
        if (flags >> 4) & 3 in (0, 3):
            attrs += struct.pack("<I", self.paint_value(stroke))
        if "width" in shape:
            attrs += n(shape["width"])
        else:
            flags |= 0x40
        for key, bit in (("cap", 0x100), ("join", 0x200)):
            if key in shape:
                attrs += bytes((shape[key],))
            else:
                flags |= bit
        if "stroke_opacity" in shape:
            attrs += n(shape["stroke_opacity"])
        else:
            flags |= 0x80
        out = bytes((SHAPE_CODES[kind],)) + struct.pack("<H", flags)
        if kind in GEOMETRY:
            out += b"".join(n(shape[k]) for k in GEOMETRY[kind])
        elif kind == "path":
            out += self.path(shape["d"])
        else:
            points = shape["points"]
            out += struct.pack("<I", len(points))
            out += b"".join(struct.pack("<ff", q(x), q(y)) for x, y in points)
        return out + attrs

    def paint_value(self, paint):
        return self.urls[paint["url"]] if isinstance(paint, dict) else colour(paint)

    def path(self, d):
        n = self.number
        out = b""
        for cmd in d:
            letter, args = cmd[0], cmd[1:]
            out += bytes((PATH_CODES[letter],))
            arity = PATH_ARITY.get(letter.upper())
            if arity:
                out += n(len(args) // arity)
            out += b"".join(n(v) for v in args)
        return out + bytes((OP_PATH_END,))


# ---- the reference drawing ----

def apply_ops(ctx_or_matrix, ops):
    """Applies transform ops to a cairo context or matrix in list order (skews do nothing)."""
    import cairo
    for op in ops:
        name, v = op[0], [q(x) for x in op[1:]]
        if name == "translate":
            ctx_or_matrix.translate(v[0], v[1])
        elif name == "scale":
            ctx_or_matrix.scale(v[0], v[1])
        elif name == "rotate":
            if v[1] == 0 and v[2] == 0:
                ctx_or_matrix.rotate(v[0])
            else:
                ctx_or_matrix.translate(v[1], v[2])
                ctx_or_matrix.rotate(v[0])
                ctx_or_matrix.translate(-v[1], -v[2])
        elif name == "matrix":
            m = cairo.Matrix(*v)
            if isinstance(ctx_or_matrix, cairo.Matrix):
                r = m.multiply(ctx_or_matrix)
                ctx_or_matrix.__init__(*r)
            else:
                ctx_or_matrix.transform(m)


def cubic(p0, p1, p2, p3, t):
    u = 1 - t
    return tuple(u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * e
                 for a, b, c, e in zip(p0, p1, p2, p3))


class PathBuilder:
    """SVG path semantics on a cairo context, with the bounds the renderer keeps."""

    def __init__(self, ctx):
        self.ctx = ctx
        self.bounds = None
        self.last = (0.0, 0.0)
        self.reflect = None

    def cur(self):
        return self.ctx.get_current_point() if self.ctx.has_current_point() else (0.0, 0.0)

    def record(self, p, move_last=True):
        if move_last:
            self.last = p
        if self.bounds is None:
            self.bounds = [p[0], p[1], p[0], p[1]]
        elif self.bounds == [0, 0, 0, 0]:
            self.bounds = [p[0], p[1], p[0], p[1]]
        else:
            b = self.bounds
            self.bounds = [min(b[0], p[0]), min(b[1], p[1]), max(b[2], p[0]), max(b[3], p[1])]

    def curve(self, c1, c2, end):
        t = 0.0
        while t <= 1.0:
            self.record(cubic(self.last, c1, c2, end, t), False)
            t += 0.1
        self.record(end)
        self.ctx.curve_to(c1[0], c1[1], c2[0], c2[1], end[0], end[1])

    def run(self, d):
        for cmd in d:
            letter, a = cmd[0], [q(v) for v in cmd[1:]]
            rel = letter.islower()
            up = letter.upper()
            if up == "Z":
                self.ctx.close_path()
                self.reflect = None
                continue
            if up == "M":
                c = self.cur() if rel else (0.0, 0.0)
                p = (c[0] + a[0], c[1] + a[1])
                self.record(p)
                self.ctx.move_to(*p)
                self.reflect = None
                continue
            arity = PATH_ARITY[up]
            for i in range(0, len(a) // arity * arity, arity):
                v = a[i:i + arity]
                c = self.cur()
                o = c if rel else (0.0, 0.0)
                if up == "L":
                    p = (o[0] + v[0], o[1] + v[1])
                elif up == "H":
                    p = (o[0] + v[0], c[1])
                elif up == "V":
                    p = (c[0], o[1] + v[0])
                if up in "LHV":
                    self.record(p)
                    self.ctx.line_to(*p)
                    continue
                if up == "C":
                    c1 = (o[0] + v[0], o[1] + v[1])
                    c2, end = (o[0] + v[2], o[1] + v[3]), (o[0] + v[4], o[1] + v[5])
                else:
                    c1 = (2 * c[0] - self.reflect[0], 2 * c[1] - self.reflect[1]) \
                        if self.reflect else c
                    c2, end = (o[0] + v[0], o[1] + v[1]), (o[0] + v[2], o[1] + v[3])
                self.curve(c1, c2, end)
                self.reflect = c2
            if up in "LHV":
                self.reflect = None


def shape_bounds(shape, builder):
    k = shape["type"]
    g = {key: q(shape[key]) for key in GEOMETRY.get(k, ())}
    if k == "rect":
        return [g["x"], g["y"], g["x"] + g["w"], g["y"] + g["h"]]
    if k in ("circle", "ellipse"):
        rx, ry = (g["r"], g["r"]) if k == "circle" else (g["rx"], g["ry"])
        return [g["cx"] - rx, g["cy"] - ry, g["cx"] + rx, g["cy"] + ry]
    if k == "line":
        return [min(g["x1"], g["x2"]), min(g["y1"], g["y2"]), max(g["x1"], g["x2"]),
                max(g["y1"], g["y2"])]
    if k == "path":
        return builder.bounds or [0, 0, 0, 0]
    xs = [q(p[0]) for p in shape["points"]]
    ys = [q(p[1]) for p in shape["points"]]
    return [min(xs), min(ys), max(xs), max(ys)] if xs else [0, 0, 0, 0]


def set_paint(ctx, scene, paint, opacity, bounds):
    import cairo
    if not isinstance(paint, dict):
        c = colour(paint)
        ctx.set_source_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                            (c & 0xFF) / 255.0, opacity)
        return
    g = scene["gradients"][paint["url"]]
    if g["type"] == "linear":
        pattern = cairo.LinearGradient(q(g["x1"]), q(g["y1"]), q(g["x2"]), q(g["y2"]))
    else:
        pattern = cairo.RadialGradient(q(g["cx"]), q(g["cy"]), 0, q(g["cx"]), q(g["cy"]),
                                       q(g["r"]))
    for offset, c, o in g["stops"]:
        c = colour(c)
        pattern.add_color_stop_rgba(q(offset), ((c >> 16) & 0xFF) / 255.0,
                                    ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                    q(o) * opacity)
    m = cairo.Matrix()
    if g.get("units", 1) == 0:
        m.translate(bounds[0], bounds[1])
        m.scale(abs(bounds[2] - bounds[0]), abs(bounds[3] - bounds[1]))
        m.invert()
    t = cairo.Matrix()
    apply_ops(t, g.get("transform", []))
    t.invert()
    pattern.set_matrix(m.multiply(t))
    ctx.set_source(pattern)


def draw_reference(ctx, scene):
    import cairo
    for shape in scene.get("shapes", []):
        k = shape["type"]
        if k == "transform":
            apply_ops(ctx, shape["ops"])
            continue
        builder = PathBuilder(ctx)
        g = {key: q(shape[key]) for key in GEOMETRY.get(k, ())}
        if k == "rect":
            ctx.rectangle(g["x"], g["y"], g["w"], g["h"])
        elif k == "circle":
            ctx.move_to(g["cx"] + g["r"], g["cy"])
            ctx.arc(g["cx"], g["cy"], g["r"], 0, 2 * 3.141592653589793)
        elif k == "ellipse":
            ctx.save()
            ctx.translate(g["cx"], g["cy"])
            ctx.scale(g["rx"], g["ry"])
            ctx.arc(0, 0, 1, 0, 2 * 3.141592653589793)
            ctx.restore()
        elif k == "line":
            ctx.move_to(g["x1"], g["y1"])
            ctx.line_to(g["x2"], g["y2"])
        elif k == "path":
            builder.run(shape["d"])
        else:
            pts = [(q(x), q(y)) for x, y in shape["points"]]
            for i, p in enumerate(pts):
                (ctx.line_to if i else ctx.move_to)(*p)
            if k == "polygon":
                ctx.close_path()
        bounds = shape_bounds(shape, builder)
        ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD if shape.get("rule", 1) == 0
                          else cairo.FILL_RULE_WINDING)
        fill = shape.get("fill", 0)
        if fill is not None:
            set_paint(ctx, scene, fill, q(shape.get("opacity", 1.0)), bounds)
            ctx.fill_preserve()
        stroke = shape.get("stroke")
        ctx.set_line_width(q(shape.get("width", 1.0)))
        ctx.set_line_cap((cairo.LINE_CAP_BUTT, cairo.LINE_CAP_ROUND,
                          cairo.LINE_CAP_SQUARE)[shape.get("cap", 0)])
        ctx.set_line_join((cairo.LINE_JOIN_MITER, cairo.LINE_JOIN_ROUND,
                           cairo.LINE_JOIN_BEVEL)[shape.get("join", 0)])
        if stroke is not None:
            set_paint(ctx, scene, stroke, q(shape.get("stroke_opacity", 1.0)), bounds)
            ctx.stroke()
        ctx.new_path()
