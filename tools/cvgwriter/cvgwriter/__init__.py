"""Writer of vector images (CVG) and their containers (MVG), from the stored format.

A scene is a dict (read from JSON):
    {"width": 64, "height": 48,
     "shapes": [{"type": "rect", "x": 4, "y": 4, "w": 20, "h": 10,
                 "fill": "#RRGGBB" | 0xRRGGBB, "opacity": 1.0}]}
Every number is quantised to hundredths (the compact encoding's step) before it is written, and
the reference drawing uses the quantised values, so both sides see the same geometry.

Shapes, strokes, paths, gradients and transforms: see elements.py for the scene vocabulary.
"""
import struct
import zlib

KIND_PLAIN, KIND_LITE, KIND_ZLIB = 0, 1, 2
OP_NONE, OP_RECT, OP_END = 0, 21, 31

CVG_TAG = b"Quirth.cvg"
CVG_V1_TAG = b"Quirth.cvg ver.1"
MVG_TAG = b"Quirth.mvg"
MVG_V1_TAG = b"Quirth.mvg ver.1"

# Flags of a filled rectangle without stroke: fill colour follows (mode 0), default fill rule
# (bit 2), no stroke (mode 2 in bits 4-5), default stroke width, opacity, cap and join (6-9).
# Bit 3 (default fill opacity) is set when the opacity is 1.
RECT_FILL_FLAGS = 0x0004 | 0x0020 | 0x0040 | 0x0080 | 0x0100 | 0x0200
DEFAULT_FILL_OPACITY = 0x0008


def quantise(value):
    """Hundredths of value, rounded half away from zero."""
    scaled = abs(value) * 100.0
    n = int(scaled + 0.5)
    return -n if value < 0 else n


def lite(hundredths):
    """The compact number of a stored integer: 2 bytes for -16384..16383, else 3."""
    if -16384 <= hundredths <= 16383:
        return struct.pack(">H", 0x8000 | (hundredths & 0x7FFF))
    if not -4194304 <= hundredths <= 4194303:
        raise ValueError("number out of the compact range: %d hundredths" % hundredths)
    v = hundredths & 0x7FFFFF
    return bytes(((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF))


def tag(text):
    return struct.pack("<I", len(text)) + text


def cvg_header(kind, version=2):
    """The 23-byte version-2 header (tag, version, reserved, compression type)."""
    return tag(CVG_TAG) + struct.pack("<IIB", version, 0, kind)


def number(value, kind):
    """A float operand in the kind's encoding, from its quantised value."""
    q = quantise(value)
    if kind == KIND_PLAIN:
        return struct.pack("<f", q / 100.0)
    return lite(q)


def colour(value):
    if isinstance(value, str):
        value = int(value.lstrip("#"), 16)
    return int(value) & 0xFFFFFF


def shape_ops(shape, kind, urls=None):
    """The operation bytes of one scene entry (URLs of gradients from urls, by name)."""
    from .elements import Writer
    writer = Writer({}, lambda v: number(v, kind), 0)
    writer.urls = urls or {}
    return writer.element(shape)


def body(scene, kind, url_base=23):
    """The body; URLs count from the first header byte (url_base: the header's length)."""
    from .elements import Writer
    return Writer(scene, lambda v: number(v, kind), url_base).body()


def cvg(scene, kind=KIND_LITE, declared=None):
    """A whole image. Kind 2 stores the body's size (or declared) and the zlib stream."""
    b = body(scene, kind)
    if kind == KIND_ZLIB:
        size = len(b) if declared is None else declared
        return cvg_header(kind) + struct.pack("<I", size & 0xFFFFFFFF) + zlib.compress(b)
    return cvg_header(kind) + b


def cvg_v1(scene):
    """The version-1 form: its tag, then a compact body."""
    return tag(CVG_V1_TAG) + body(scene, KIND_LITE, len(tag(CVG_V1_TAG)))


def mvg(images, version=2):
    """A container of complete images, each found through its directory entry."""
    head = tag(MVG_V1_TAG) if version == 1 else tag(MVG_TAG) + struct.pack("<II", 2, 0)
    head += struct.pack("<H", len(images))
    offset = len(head) + 8 * len(images)
    directory = b""
    for image in images:
        directory += struct.pack("<II", offset, len(image))
        offset += len(image)
    return head + directory + b"".join(images)


def quantised_scene(scene):
    """The scene with every number as the file stores it (for the reference drawing)."""
    q = dict(scene)
    q["width"] = quantise(scene["width"]) / 100.0
    q["height"] = quantise(scene["height"]) / 100.0
    shapes = []
    for shape in scene.get("shapes", []):
        s = dict(shape)
        for key in ("x", "y", "w", "h", "opacity"):
            if key in s:
                s[key] = quantise(s[key]) / 100.0
        shapes.append(s)
    q["shapes"] = shapes
    return q


def reference_png(scene, path, width=None, height=None):
    """Draws the quantised scene with python3-cairo into a PNG of width x height (default: the
    scene's size), stretched as the renderer's fitted drawing does."""
    import cairo  # Debian's python3-cairo; only the reference needs it

    q = quantised_scene(scene)
    w = int(width or round(q["width"]))
    h = int(height or round(q["height"]))
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    ctx = cairo.Context(surface)
    ctx.scale(w / q["width"], h / q["height"])
    from .elements import draw_reference
    draw_reference(ctx, scene)
    surface.write_to_png(path)
