"""The reference scene set: shapes, strokes with every cap and join, paths with every command,
linear and radial gradients in both unit systems, nested transforms. Each scene is drawn by the
renderer and compared with its reference PNG at 1x and 3x."""
import math

W = H = 32


def _scene(shapes, gradients=None):
    s = {"width": W, "height": H, "shapes": shapes}
    if gradients:
        s["gradients"] = gradients
    return s


def scene_set():
    out = []
    add = lambda name, shapes, gradients=None: out.append((name, _scene(shapes, gradients)))
    # Plain shapes: fills, translucent fills, outlines.
    add("rect_fill", [{"type": "rect", "x": 3.5, "y": 4.25, "w": 20, "h": 12, "fill": "#C03020"}])
    add("circle_fill", [{"type": "circle", "cx": 16, "cy": 15.5, "r": 11.3, "fill": "#2080F0"}])
    add("ellipse_fill", [{"type": "ellipse", "cx": 16, "cy": 16, "rx": 13, "ry": 7.5,
                          "fill": "#10A040", "opacity": 0.6}])
    add("line_stroke", [{"type": "line", "x1": 2, "y1": 3, "x2": 29, "y2": 27, "fill": None,
                         "stroke": "#000000", "width": 2.5}])
    add("polygon_fill", [{"type": "polygon", "points": [[2, 2], [30, 6.5], [12.25, 29]],
                          "fill": "#8040C0"}])
    add("polyline_stroke", [{"type": "polyline", "points": [[2, 30], [10, 4], [18, 28], [30, 3]],
                             "fill": None, "stroke": "#F08000", "width": 1.5}])
    add("rect_outline", [{"type": "rect", "x": 4, "y": 4, "w": 24, "h": 24, "fill": None,
                          "stroke": "#0000FF", "width": 3}])
    add("circle_fill_stroke", [{"type": "circle", "cx": 16, "cy": 16, "r": 10, "fill": "#FFFF00",
                                "stroke": "#FF0000", "width": 4, "stroke_opacity": 0.5}])
    add("overlap_translucent", [
        {"type": "rect", "x": 2, "y": 2, "w": 18, "h": 18, "fill": "#FF0000", "opacity": 0.5},
        {"type": "circle", "cx": 20, "cy": 20, "r": 10, "fill": "#0000FF", "opacity": 0.7}])
    add("default_black", [{"type": "ellipse", "cx": 10, "cy": 20, "rx": 6, "ry": 9,
                           "fill": 0, "stroke": 0}])
    # Caps and joins.
    for cap in range(3):
        for join in range(3):
            add("cap%d_join%d" % (cap, join), [{
                "type": "polyline", "points": [[5, 26], [16, 5], [27, 26]], "fill": None,
                "stroke": "#204060", "width": 4.5, "cap": cap, "join": join}])
    # Paths: every command code, absolute and relative, fill rules.
    path = lambda name, d, **kw: add(name, [dict({"type": "path", "d": d, "fill": "#3070B0",
                                                   "stroke": "#000000"}, **kw)])
    path("path_lines", [["M", 4, 4], ["L", 28, 6, 26, 28, 6, 24], ["Z"]])
    path("path_relative_lines", [["m", 4, 4], ["l", 20, 2, -2, 20], ["h", -10], ["v", -8],
                                 ["z"]])
    path("path_hv", [["M", 3, 3], ["H", 29], ["V", 29], ["H", 3], ["Z"]])
    path("path_curve", [["M", 3, 28], ["C", 3, 2, 29, 2, 29, 28], ["Z"]])
    path("path_relative_curve", [["M", 3, 16], ["c", 4, -12, 10, -12, 13, 0, 3, 12, 9, 12, 13, 0]],
         fill=None, width=2)
    path("path_smooth", [["M", 2, 16], ["C", 6, 2, 10, 2, 14, 16], ["S", 22, 30, 30, 16]],
         fill=None, width=2)
    path("path_relative_smooth", [["M", 2, 16], ["c", 4, -14, 8, -14, 12, 0],
                                  ["s", 8, 14, 14, 0]], fill=None, width=2)
    path("path_smooth_after_line", [["M", 2, 28], ["L", 10, 10], ["S", 26, 2, 30, 28]],
         fill=None, width=1.5)
    path("path_two_subpaths_evenodd", [["M", 2, 2], ["H", 30], ["V", 30], ["H", 2], ["Z"],
                                       ["M", 8, 8], ["H", 24], ["V", 24], ["H", 8], ["Z"]],
         rule=0)
    path("path_two_subpaths_nonzero", [["M", 2, 2], ["H", 30], ["V", 30], ["H", 2], ["Z"],
                                       ["M", 8, 8], ["H", 24], ["V", 24], ["H", 8], ["Z"]],
         rule=1)
    path("path_relative_hv", [["M", 4, 28], ["h", 6], ["v", -10], ["h", 6], ["v", -10],
                              ["h", 6], ["v", -6]], fill=None, width=2, join=1)
    path("path_many_smooth", [["M", 2, 16], ["S", 6, 4, 10, 16, 14, 28, 18, 16, 22, 4, 26, 16]],
         fill=None, width=1.25)
    # Gradients, user and bounding-box units, with transform lists.
    stops = [[0, "#FF0000", 1], [0.5, "#00FF00", 0.8], [1, "#0000FF", 1]]
    grads = {
        "lin_user": {"type": "linear", "units": 1, "x1": 2, "y1": 0, "x2": 30, "y2": 0,
                     "stops": stops},
        "lin_box": {"type": "linear", "units": 0, "x1": 0, "y1": 0, "x2": 1, "y2": 1,
                    "stops": stops},
        "rad_user": {"type": "radial", "units": 1, "cx": 16, "cy": 16, "r": 14, "stops": stops},
        "rad_box": {"type": "radial", "units": 0, "cx": 0.5, "cy": 0.5, "r": 0.5,
                    "stops": stops},
        "lin_rotated": {"type": "linear", "units": 1, "x1": 4, "y1": 16, "x2": 28, "y2": 16,
                        "transform": [["rotate", 0.6, 16, 16]], "stops": stops},
        "rad_scaled": {"type": "radial", "units": 1, "cx": 8, "cy": 8, "r": 8,
                       "transform": [["translate", 4, 2], ["scale", 1.5, 1.8]],
                       "stops": stops},
        "lin_matrix": {"type": "linear", "units": 0, "x1": 0, "y1": 0.5, "x2": 1, "y2": 0.5,
                       "transform": [["matrix", 1, 0.3, 0, 1, 0, -0.1]], "stops": stops},
    }
    shapes = {"rect": {"type": "rect", "x": 3, "y": 5, "w": 26, "h": 20},
              "circle": {"type": "circle", "cx": 16, "cy": 16, "r": 13},
              "path": {"type": "path", "d": [["M", 3, 28], ["C", 3, 2, 29, 2, 29, 28], ["Z"]]}}
    for gname in sorted(grads):
        for sname in ("rect", "circle", "path"):
            shape = dict(shapes[sname], fill={"url": gname})
            add("%s_%s" % (gname, sname), [shape], {gname: grads[gname]})
    add("gradient_stroke_and_opacity", [
        {"type": "rect", "x": 4, "y": 4, "w": 24, "h": 24, "fill": {"url": "lin_box"},
         "opacity": 0.5, "stroke": {"url": "rad_user"}, "width": 4}],
        {"lin_box": grads["lin_box"], "rad_user": grads["rad_user"]})
    # Nested transforms in the sequence.
    t = lambda *ops: {"type": "transform", "ops": list(ops)}
    box = {"type": "rect", "x": -4, "y": -4, "w": 8, "h": 8, "fill": "#A02060"}
    add("transform_translate", [t(["translate", 16, 16]), box])
    add("transform_rotate", [t(["translate", 16, 16]), t(["rotate", math.pi / 6, 0, 0]), box])
    add("transform_rotate_about", [t(["rotate", 0.5, 16, 16]),
                                   dict(box, x=10, y=10, w=12, h=12)])
    add("transform_nested", [t(["translate", 8, 8]), box, t(["scale", 1.5, 1.5]),
                             t(["translate", 6, 6]), box, t(["rotate", 0.4, 2, 2]),
                             dict(box, fill="#20A060")])
    add("transform_matrix", [t(["matrix", 1, 0.2, -0.3, 1, 14, 12]), box])
    add("transform_skew_ignored", [t(["translate", 16, 16], ["skewX", 0.5]), box])
    add("transform_stroke_scaled", [t(["scale", 2, 1]), {
        "type": "circle", "cx": 8, "cy": 16, "r": 6, "fill": None, "stroke": "#000000",
        "width": 2}])
    return out
