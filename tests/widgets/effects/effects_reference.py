#!/usr/bin/env python3
"""Reference frames of the effect widgets and the leaf, computed apart from the C++ code
with math. Same protocol as ../progressor/reference.py (a JSON list of settings in argv[1],
a JSON list of draw-call lists out); "rect" calls give their four corner values as "p"."""
import json
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "progressor"))
import reference  # noqa: E402

TAU, PI = reference.TAU, reference.PI


def fract(v):
    return v - math.floor(v)


def hash_unit(v, mul, add, scale):
    return fract(math.sin(v * mul + add) * scale)


def rect(f, x1, y1, x2, y2, c):
    f.groups.append({"kind": "rect", "c": list(c), "p": [x1, y1, x2, y2]})


def clamp01(v):
    return min(max(v, 0.0), 1.0)


# ---- fireworks ----------------------------------------------------------------------------
def fw_hash(v):
    return hash_unit(v, 91.17, 37.91, 43758.5453)


def fw_colour(seed, alpha):
    h = fw_hash(seed)
    table = [(0.18, (1.0, 0.96, 0.44)), (0.36, (0.3, 0.82, 1.0)), (0.54, (1.0, 0.34, 0.78)),
             (0.72, (0.42, 1.0, 0.54)), (0.88, (1.0, 0.48, 0.18))]
    for edge, c in table:
        if h < edge:
            return [c[0], c[1], c[2], alpha]
    return [0.9, 0.62, 1.0, alpha]


def ease(v):
    c = clamp01(v)
    return 1 - (1 - c) ** 3


def glow_point(f, x, y, r, c):
    f.circle(x, y, 3.4 * r, [c[0], c[1], c[2], 0.16 * c[3]], 12)
    f.circle(x, y, r, [1, 1, 1, c[3]], 8)


def fireworks(f, cfg):
    x1, yt, x2, yb = cfg["rect"]
    t = cfg["t"]
    w, h = x2 - x1, yt - yb
    span = min(abs(w), abs(h))
    if span <= 0:
        return
    rect(f, x1, yb, x2, yt, cfg["backdrop"])
    f.circle((x1 + x2) / 2, (yt + yb) / 2, 0.74 * span, [0.03, 0.05, 0.13, 0.2], 48)
    H = fw_hash
    for i in range(40):
        s = 2.37 * i
        pulse = 0.5 + 0.5 * math.sin(1.8 * t + s)
        f.circle(x1 + H(s) * w, yb + H(s + 1) * h, (0.0018 + 0.0024 * H(s + 2)) * span,
                 [0.72, 0.82, 1.0, 0.1 + 0.12 * pulse], 6)
    for i in range(6):
        seed = 12 + 19.37 * i
        local = fract(H(seed + 1) + (0.075 + 0.012 * H(seed)) * t)
        bx = x1 + (0.18 + 0.64 * H(seed + 2)) * w
        by = yb + (0.44 + 0.42 * H(seed + 3)) * h
        if local < 0.36:
            sx = x1 + (0.18 + 0.64 * H(seed + 4)) * w
            sy = yb + 0.035 * span
            tt = clamp01(local / 0.34)
            lift = ease(tt)
            x = sx + (bx - sx) * lift + 0.014 * span * math.sin(seed + 7 * tt)
            y = sy + (by - sy) * lift
            c = fw_colour(seed, 0.45 + 0.35 * tt)
            f.line(sx, sy, x, y, [c[0], c[1], c[2], 0.22], 2.0)
            f.line(sx + 0.004 * span, sy, x, y, [1.0, 1.0, 0.86, 0.25], 1.0)
            glow_point(f, x, y, (0.006 + 0.005 * tt) * span, [c[0], c[1], c[2], 0.84])
        tt = clamp01((local - 0.24) / 0.76)
        if tt > 0:
            travel = ease(tt)
            base = (0.84 + 0.3 * H(seed + 5)) * span * cfg["vs"]
            fade = 1 - tt
            grav = 0.13 * base * tt * tt
            sparks = 42 + int(14 * H(seed + 30))
            c = fw_colour(seed, 0.72 * fade)
            f.circle(bx, by - 0.18 * grav, (0.18 + 0.38 * travel) * base, [c[0], c[1], c[2], 0.035 * fade], 40)
            f.ring(bx, by - 0.28 * grav, (0.09 + 0.31 * travel) * base, (0.1 + 0.32 * travel) * base, 0, TAU,
                   [c[0], c[1], c[2], 0.13 * fade], 48)
            for j in range(sparks):
                s = seed + 3.701 * j
                a = TAU * j / sparks + 0.2 * (H(s) - 0.5)
                radius = base * (0.06 + 0.41 * travel * (0.58 + 0.58 * H(s + 1)))
                tail = radius * (0.72 - 0.18 * tt)
                droop = (0.5 + 0.7 * H(s + 2)) * grav
                x, y = bx + math.cos(a) * radius, by + math.sin(a) * radius - droop
                tx, ty = bx + math.cos(a) * tail, by + math.sin(a) * tail - 0.66 * droop
                sc = fw_colour(seed + s, (0.28 + 0.42 * H(s + 3)) * fade)
                f.line(tx, ty, x, y, sc, 1.0 + 1.5 * H(s + 4))
                if j % 4 == 0:
                    glow_point(f, x, y, (0.0035 + 0.0045 * H(s + 5)) * base, sc)
            for k in range(7):
                s = seed + 100 + 5.2 * k
                ang = TAU * H(s)
                r = (0.03 + 0.47 * travel * H(s + 1)) * base
                glow_point(f, bx + math.cos(ang) * r, by + math.sin(ang) * r - 0.55 * grav,
                           (0.006 + 0.006 * H(s + 2)) * base, [1.0, 1.0, 0.92, 0.36 * fade])
    for i in range(12):
        seed = 80 + 4.91 * i
        local = fract(H(seed) + 0.19 * t)
        alpha = max(0.0, 1 - local)
        x = x1 + H(seed + 1) * w
        y = yt - local * h
        ln = (0.025 + 0.04 * H(seed + 2)) * span
        f.line(x, y + ln, x - 0.012 * span, y, [0.72, 0.9, 1.0, 0.18 * alpha], 1.0)


# ---- smoke and rainbow --------------------------------------------------------------------
def mix(a, b, t):
    t = clamp01(t)
    return [a[k] + (b[k] - a[k]) * t for k in range(4)]


def smoke(f, cfg):
    x1, yt, x2, yb = cfg["rect"]
    t = cfg["t"]
    w, h = x2 - x1, yt - yb
    span = min(abs(w), abs(h))
    if span <= 0:
        return
    rect(f, x1, yb, x2, yt, cfg["backdrop"])

    def H(v):
        return hash_unit(v, 91.137, 17.713, 43758.5453123)

    soot, smk, hi = [0.15, 0.17, 0.19, 1], [0.57, 0.6, 0.63, 1], [0.84, 0.86, 0.88, 1]
    base_x = (x1 + x2) / 2
    for i in range(34):
        seed = 2.71 + 3.917 * i
        age = fract((0.092 + 0.036 * H(seed)) * t + H(seed + 5))
        rise = age * age * (3 - 2 * age)
        sway = math.sin((H(seed + 2) + 0.52) * t + seed)
        x = base_x + (H(seed + 1) - 0.5) * w * 0.14 + (0.035 + 0.045 * rise) * w * sway
        y = yb + (0.08 + 0.84 * rise) * h
        radius = (0.06 + (0.085 + 0.1 * H(seed + 3)) * rise) * span
        fade = (1 - age) ** 0.68
        c = mix(mix(soot, smk, 0.34 + 0.54 * rise), hi, 0.14 + 0.22 * H(seed + 4))
        f.circle(x - 0.24 * radius, y, 1.18 * radius, [c[0], c[1], c[2], 0.055 * fade], 28)
        f.circle(x + 0.14 * radius, y + 0.06 * radius, 0.78 * radius, [c[0], c[1], c[2], 0.14 * fade], 24)
        f.circle(x, y, 0.48 * radius, [c[0], c[1], c[2], 0.24 * fade], 20)


BANDS = [(0.92, 0.12, 0.15), (0.98, 0.42, 0.08), (1.0, 0.84, 0.1), (0.12, 0.68, 0.22), (0.12, 0.44, 0.94),
         (0.28, 0.18, 0.74), (0.6, 0.18, 0.76)]


def rainbow(f, cfg):
    x1, yt, x2, yb = cfg["rect"]
    t = cfg["t"]
    w, h = x2 - x1, yt - yb
    if w <= 0 or h <= 0:
        return
    rect(f, x1, yb, x2, yt, cfg["backdrop"])
    cx, cy = (x1 + x2) / 2, yb + 0.1 * h
    outer_r = min(0.76 * h, 0.44 * w)
    band = 0.092 * outer_r
    for i in range(7):
        outer = outer_r - band * i
        inner = max(0.0, outer - 1.08 * band)
        pulse = 0.92 + 0.08 * math.sin(0.72 * i + 0.65 * t)
        f.ring(cx, cy, inner, outer, 0, PI, [BANDS[i][0] * pulse, BANDS[i][1] * pulse, BANDS[i][2] * pulse, 1], 96)
    f.ring(cx, cy, outer_r - 7.72 * band, outer_r - 7.62 * band, 0, PI, [0.9, 0.96, 1.0, 0.42], 96)


# ---- leaf ---------------------------------------------------------------------------------
def grad3(a, b, c, t):
    t = clamp01(t)
    return mix(a, b, 2 * t) if t < 0.5 else mix(b, c, 2 * (t - 0.5))


def rot(x, y, ang, cx, cy):
    return (cx + x * math.cos(ang) - y * math.sin(ang), cy + x * math.sin(ang) + y * math.cos(ang))


LEAFLETS = [(0, 1.08, 0.15, 0, 0.1), (-28, 0.95, 0.138, -0.015, 1.3), (28, 0.95, 0.138, -0.015, 2.4),
            (-55, 0.72, 0.116, -0.04, 3.7), (55, 0.72, 0.116, -0.04, 4.6)]


def leaf(f, cfg):
    x1, yt, x2, yb = cfg["rect"]
    t = cfg["t"]
    base_c, mid_c, hi_c = [0.015, 0.095, 0.03, 1], [0.045, 0.27, 0.075, 1], [0.24, 0.5, 0.1, 1]
    cx, cy = (x1 + x2) / 2, (yt + yb) / 2
    lw = min(abs(x2 - x1), abs(yt - yb)) * 0.42 * cfg["vs"]
    lh = 2.3 * lw
    sway = math.sin(0.75 * t) * lw * 0.035
    tilt = math.sin(0.43 * t) * 0.035
    rect(f, x1, yb, x2, yt, cfg["backdrop"])
    f.circle(cx, cy - 0.12 * lh, 0.72 * lw, [0.005, 0.018, 0.006, 0.42], 36)
    f.circle(cx, cy + 0.16 * lh, 0.46 * lw, [0.035, 0.15, 0.04, 0.22], 36)
    nx, ny = cx + 0.3 * sway, cy - 0.33 * lh
    stem = [0.035, 0.105, 0.03, 1]
    f.spoke(cx, cy - 0.58 * lh, PI / 2 + 0.2 * tilt, 0, 0.28 * lh, 0.03 * lw, stem)
    f.spoke(nx, ny - 0.04 * lh, PI / 2 + 0.1 * tilt, 0, 0.08 * lh, 0.018 * lw, stem)
    mid = grad3(base_c, mid_c, hi_c, 0.55)
    tip = mix(hi_c, [0.34, 0.58, 0.13, 1], 0.64)
    for ang_deg, ln, wd, off, seed in LEAFLETS:
        ang = tilt + ang_deg * PI / 180
        length = 0.54 * lh * ln
        width = lw * wd
        bx = nx + math.sin(-ang) * lw * 0.03
        by = ny + lh * off + math.cos(ang) * lw * 0.02
        la = ang + math.sin(0.42 * t + seed) * lw * 0.035 * 0.02
        basec = grad3(base_c, mid_c, hi_c, 0.15 + 0.15 * math.sin(seed + 0.33 * t))
        gust = 0.045 * width * math.sin(0.7 * t + 2.2 * seed)
        prev = None
        for i in range(73):
            s = i / 72
            inv = 1 - s
            bend = 0.035 * width * math.sin(2 * s + 0.35 * t + 1.7 * seed) * (0.15 + 0.85 * s)
            prof = math.sin(PI * s)
            prof = prof ** 0.55 if prof > 0 else 0.0
            wp = prof * inv ** 0.18
            tooth = 1 if math.sin(115 * s + 0.8 * seed) > 0 else -1
            serr = 0.075 * width * tooth * wp * (0.15 + 0.85 * inv)
            fine = 0.018 * width * wp * math.sin(47 * s + 1.4 * t + 2.1 * seed)
            hw = width * wp
            lwid, rwid = max(0.0, hw + serr + fine), max(0.0, hw - serr - fine)
            centre = bend + gust * s
            left = rot(centre - lwid, length * s, la, bx, by)
            right = rot(centre + rwid, length * s, la, bx, by)
            c = grad3(basec, mid, tip, s ** 0.72)
            if s > 0.74:
                c = mix(c, tip, (s - 0.74) / 0.26)
            c[3] *= 0.84 + 0.16 * inv
            if prev:
                pl, pr, pc = prev
                f.tris(list(pl) + list(pr) + list(right) + list(pl) + list(right) + list(left),
                       [(pc[k] + c[k]) / 2 for k in range(4)])
            prev = (left, right, c)
        for (vl, vw, vs, vc) in ((length, width, seed, [0.055, 0.16, 0.04, 1]),
                                 (0.84 * length, 0.76 * width, seed + 0.5, [0.1, 0.25, 0.06, 0.62])):
            f.spoke(bx, by, la + PI / 2, 0, vl, 0.022 * vw, vc)
            for i in range(1, 8):
                s = 0.125 * i
                along = vl * s
                ln2 = (0.42 - 0.24 * s) * vw * (1 + 0.08 * math.sin(4 * s + 0.8 * t + vs))
                curl = 0.03 * vw * math.sin(5 * s + 0.55 * t + 1.4 * vs)
                st = rot(curl, along, la, bx, by)
                a = rot(curl - ln2, along + 0.035 * vl, la, bx, by)
                b = rot(curl + ln2, along + 0.035 * vl, la, bx, by)
                f.line(st[0], st[1], a[0], a[1], vc, 1.0)
                f.line(st[0], st[1], b[0], b[1], vc, 1.0)
    f.circle(nx, ny + 0.02 * lh, 0.1 * lw, [0.24, 0.48, 0.1, 0.7], 24)
    f.circle(nx, ny + 0.1 * lh, 0.17 * lw, [0.08, 0.24, 0.07, 0.26], 24)


# ---- lightning ----------------------------------------------------------------------------
def lt_hash(v):
    return hash_unit(v, 91.731, 17.13, 47453.5453)


def lt_pulse(time, seed, speed):
    return 0.5 + 0.5 * math.sin(time * speed + seed * 4.79)


def strip(f, pts, c, width):
    if len(pts) < 2:
        return
    flat = []
    for q in pts:
        flat += list(q)
    f.polyline(flat, c, width, False)


def f32(x):
    return reference.f32(x)


def lt_path(f, pts, bw, time, seed, a_scale, core_on):
    n = len(pts)
    if n < 2:
        return
    pf = 0.45 + 0.55 * lt_pulse(time, seed, 10.5)
    eb, ib, wh = [0.08, 0.42, 1.0, 1.0], [0.55, 0.82, 1.0, 1.0], [1, 1, 1, 1]
    outer = [f32(v) for v in mix([0.0, 0.04, 0.18, 1.0], eb, 0.52 + 0.4 * pf)]
    mid = [f32(v) for v in mix(eb, wh, 0.3 + 0.52 * pf)]
    core = [f32(v) for v in mix(ib, wh, 0.52 + 0.48 * pf)]
    centre = []
    for i in range(n):
        u = i / max(1, n - 1)
        x = pts[i][0] + (lt_hash(11.7 * i + 3 * seed + math.floor(8 * time)) - 0.5) * bw * 0.75 + \
            math.sin(58 * u + 14 * time + 2.3 * seed) * bw * 0.2
        centre.append((x, pts[i][1]))
    strip(f, centre, outer[:3] + [0.12 * a_scale + 0.16 * a_scale * pf], 4.2)
    strip(f, centre, mid[:3] + [0.26 * a_scale + 0.2 * a_scale * pf], 2.6)
    strip(f, centre, core[:3] + [(0.92 if core_on else 0.62) * a_scale + 0.12 * a_scale * pf], 1.4)
    if n <= 2:
        return
    for k in range(1, n - 1):
        a, b, c = centre[k - 1], centre[k], centre[k + 1]
        gate = lt_pulse(time, seed + 0.21 * k, 8)
        if gate < 0.48:
            continue
        dx, dy = c[0] - a[0], c[1] - a[1]
        ln = math.hypot(dx, dy)
        if ln <= 1e-6:
            continue
        t = (dx / ln, dy / ln)
        nrm = (-t[1], t[0])
        spike = bw * (1.4 + 2.4 * gate)
        side = (lt_hash(7.3 * k + seed) - 0.5) * 2
        along = 0.38 + 0.46 * gate
        tip = (b[0] + spike * (side * nrm[0] + along * t[0]), b[1] + spike * (side * nrm[1] + along * t[1]))
        col = core[:3] + [f32(0.22 * gate + 0.36 * a_scale)]
        w = 0.55 * spike
        dx, dy = tip[0] - b[0], tip[1] - b[1]
        L = math.hypot(dx, dy)
        if L <= 1e-6 or w <= 0:
            continue
        u, v = (dx / L, dy / L), (-dy / L, dx / L)
        flick = 0.5 + 0.5 * math.sin(L + col[0] + col[1] + col[2] + 0.9101)
        fork = (0.55 + 0.25 * flick) * w
        root = (b[0] + 0.2 * w * u[0], b[1] + 0.2 * w * u[1])
        strip(f, [root, (b[0] + 0.22 * w * v[0], b[1] + 0.22 * w * v[1]),
                  (tip[0] + fork * u[0] + 0.65 * w * v[0], tip[1] + fork * u[1] + 0.65 * w * v[1])], col,
              max(1.0, 1.6 * w))
        strip(f, [root, (b[0] - 0.2 * w * v[0], b[1] - 0.2 * w * v[1]),
                  (tip[0] - 0.18 * w * v[0], tip[1] - 0.18 * w * v[1])], col, max(1.0, 1.1 * w))


def lt_branch(spine, anchor, direction, length, time, seed):
    if anchor < 0 or anchor >= len(spine):
        return []
    sx, sy = spine[anchor]
    base = 0.05 if direction > 0 else 3.0915926535897933
    ang = base + (lt_hash(seed) - 0.5) * 0.58
    out = [(sx, sy)]
    for i in range(1, 10):
        t = i / 9
        jag = ((lt_hash(3 * i + seed) - 0.5) * 2 + math.sin(23 * t + 18 * time + 7 * seed)) * length * 0.074 * \
            (1 - 0.28 * t)
        out.append((sx + math.cos(ang) * length * t + 0.65 * jag, sy + math.sin(ang) * length * t * 0.34 + jag))
    return out


def lightning(f, cfg):
    x1, yt, x2, yb = cfg["rect"]
    time = cfg["t"]
    w, h = x2 - x1, yt - yb
    span = min(abs(w), abs(h))
    if span <= 0:
        return
    rect(f, x1, yb, x2, yt, [0, 0, 0, 1])
    flash = 0.42 + 0.58 * lt_pulse(time, 0.7, 8)
    cx, cy = (x1 + x2) / 2, (yt + yb) / 2
    f.circle(cx, cy, 0.42 * span, [0.0, 0.05, 0.18, 0.08 + 0.08 * flash], 56)
    f.circle(cx, cy, 0.24 * span, [0.05, 0.24, 0.72, 0.08 + 0.07 * flash], 48)
    f.circle(cx, cy, 0.12 * span, [0.36, 0.74, 1.0, 0.08 + 0.05 * flash], 36)
    amp = 0.07 * min(w, h)
    spine = []
    for i in range(30):
        t = i / 29
        y = yt - (0.035 + 0.93 * t) * h
        snap = lt_hash(math.floor(22 * t) + 11 * math.floor(9 * time))
        x = cx + math.sin(16 * t + 4.1 * time) * amp + 0.32 * math.sin(57 * t - 13.2 * time) * amp + \
            1.85 * (snap - 0.5) * amp + 0.52 * amp * math.sin(1.35 * time) + 0.12 * math.sin(31 * t + 10 * time) * amp
        spine.append((x, y))
    cw = max(0.003, 0.0065 * span)
    lt_path(f, spine, cw, time, 0.1, 1.0, True)
    for i in range(12):
        seed = 1.31 * i + 1.7
        gate = lt_pulse(time, seed, 3.7)
        if gate < 0.23:
            continue
        anchor = min(max(3 + 2 * i + int(math.floor(3 * lt_hash(math.floor(5 * time) + seed) + 0.5)), 2), len(spine) - 4)
        d = 1.0 if i % 2 == 1 else -1.0
        length = (0.2 + 0.17 * lt_hash(seed + 2)) * span * (0.75 + 0.3 * gate)
        br = lt_branch(spine, anchor, d, length, time, seed)
        lt_path(f, br, (0.55 + 0.22 * gate) * cw, time, seed, 0.52 + 0.44 * gate, False)
        if len(br) > 5 and gate > 0.58:
            fk = lt_branch(br, 5, -d, 0.42 * length, time, seed + 7)
            lt_path(f, fk, 0.24 * cw, time, seed + 7, 0.36 + 0.34 * gate, False)
    for radius, seed in ((0.052 * span, 0.12), (0.038 * span, 0.49)):
        n = len(spine)
        pos = fract(1.8 * time + seed)
        sc = pos * (n - 1)
        idx = min(max(int(math.floor(sc)), 0), n - 2)
        fr = sc - idx
        px = spine[idx][0] + (spine[idx + 1][0] - spine[idx][0]) * fr
        py = spine[idx][1] + (spine[idx + 1][1] - spine[idx][1]) * fr
        fl = 0.45 + 0.55 * lt_pulse(time, seed, 13)
        f.circle(px, py, radius * (1 + 0.22 * fl), [0.12, 0.52, 1.0, 0.18], 32)
        f.circle(px, py, radius * 0.42, [0.88, 0.96, 1.0, 0.52 + 0.22 * fl], 24)
    n = len(spine)
    m = min(n - 1, n // 2)
    f.circle(spine[m][0], spine[m][1], 0.018 * span, [1, 1, 1, 0.52], 16)
    f.circle(spine[0][0], spine[0][1], 0.034 * span, [0.86, 0.96, 1.0, 0.24 + 0.16 * flash], 28)
    f.circle(spine[-1][0], spine[-1][1], 0.03 * span, [0.18, 0.58, 1.0, 0.18 + 0.12 * flash], 24)


# ---- grass and atom -----------------------------------------------------------------------
def grass(f, cfg):
    x1, yt, x2, yb = cfg["rect"]
    time = cfg["t"]
    width, height = x2 - x1, yt - yb
    if width <= 0 or height <= 0:
        return
    rect(f, x1, yb, x2, yt, cfg["backdrop"])
    f.circle((x1 + x2) / 2, yb + 0.06 * height, 0.42 * min(width, height), [0.045, 0.075, 0.022, 0.8], 48)

    def H(v):
        return hash_unit(v, 73.157, 19.813, 43758.5453123)

    dark, mid, bright = [], [], []
    for i in range(76):
        seed = 2.719 * i + 0.61
        bx = x1 + width * (0.12 + 0.76 * H(seed))
        by = yb + height * (0.075 + 0.035 * H(seed + 1))
        bh = height * (0.28 + 0.48 * H(seed + 2))
        bw = width * (0.0038 + 0.0055 * H(seed + 3))
        lean = (H(seed + 4) - 0.5) * width * 0.075
        wp = seed + time * (0.72 + 0.3 * H(seed + 5))
        wa = width * (0.03 + 0.042 * H(seed + 6))

        def edge(t, side):
            x = bx + lean * t + wa * math.sin(wp + 2.8 * t) * t * t + 0.16 * wa * math.sin(PI * t)
            return [x + side * bw * (1 - t) ** 0.62, by + bh * t]

        lst = bright if i % 5 == 0 else dark if i % 3 == 0 else mid
        for s in range(5):
            t0, t1 = s / 5, (s + 1) / 5
            r0, l0, r1, l1 = edge(t0, 1), edge(t0, -1), edge(t1, 1), edge(t1, -1)
            for q in (r0, l0, r1, r1, l0, l1):
                lst += q
    f.tris(dark, [0.035, 0.26, 0.055, 1.0])
    f.tris(mid, [0.1, 0.53, 0.095, 1.0])
    f.tris(bright, [0.32, 0.76, 0.14, 1.0])


def atom(f, cfg):
    x1, yt, x2, yb = cfg["rect"]
    time = cfg["t"]
    if x2 - x1 <= 0 or yt - yb <= 0:
        return
    cx, cy, r = f.cx, f.cy, f.r
    rect(f, x1, yb, x2, yt, cfg["backdrop"])
    colours = [cfg["primary"], cfg["secondary"], cfg["accent"]]
    for idx, (tilt, rot, spd) in enumerate(((0.62, 0.0, 1.0), (1.05, 2.1, -0.8), (1.4, 4.2, 1.25))):
        c = colours[idx]
        rx, ry = (0.85 + 0.16 * idx) * r, 0.46 * r
        ct, cr, sr = math.cos(tilt), math.cos(rot), math.sin(rot)
        pts = []
        for i in range(97):
            a = i / 96 * TAU
            ex, ey = math.cos(a), math.sin(a) * ct
            pts.append((cx + (ex * cr - ey * sr) * rx, cy + (ex * sr + ey * cr) * ry))
        f.open_line(pts, [0.5 * c[0], 0.5 * c[1], 0.5 * c[2], 0.55])
        a = spd * time * 0.7 * PI + rot
        ex, ey = math.cos(a), math.sin(a) * ct
        x, y = cx + (ex * cr - ey * sr) * rx, cy + (ex * sr + ey * cr) * ry
        f.circle(x, y, 0.07 * r, [c[0], c[1], c[2], 0.28], 24)
        f.circle(x, y, 0.035 * r, c, 24)
    pulse = reference.f32(0.82 + 0.18 * reference.f32(math.sin(reference.f32(2.4 * time))))
    f.circle(cx, cy, 0.2 * r * pulse, [1.0, 0.78, 0.42, 0.18], 32)
    f.circle(cx, cy, 0.13 * r * pulse, [1.0, 0.62, 0.3, 0.42], 32)
    f.circle(cx, cy, 0.075 * r, [1.0, 0.92, 0.7, 0.95], 32)


# ---- sun star, flame, water ---------------------------------------------------------------
def noise1(v, h):
    i = math.floor(v)
    fr = v - i
    u = fr * fr * (3 - 2 * fr)
    a, b = h(i), h(i + 1)
    return a + (b - a) * u


def sunstar(f, cfg):
    x1, yt, x2, yb = cfg["rect"]
    time = cfg["t"]
    span = min(abs(x2 - x1), abs(yt - yb))
    if span <= 0:
        return

    def H(v):
        return hash_unit(v, 127.1, 311.7, 43758.5453)

    rect(f, x1, yb, x2, yt, cfg["backdrop"])
    cx, cy = (x1 + x2) / 2, (yt + yb) / 2
    radius = span * 0.235 * cfg["vs"]
    pulse = 0.5 + 0.5 * math.sin(2.2 * time)
    flare = 0.5 + 0.5 * math.sin(1.4 + 0.77 * time)
    f.circle(cx, cy, (3.15 + 0.22 * pulse) * radius, [1.0, 0.44, 0.02, 0.045], 56)
    f.circle(cx, cy, (2.35 + 0.16 * flare) * radius, [1.0, 0.68, 0.08, 0.075], 56)
    f.circle(cx, cy, (1.64 + 0.1 * pulse) * radius, [1.0, 0.92, 0.22, 0.15], 56)
    f.circle(cx, cy, (1.16 + 0.05 * flare) * radius, [1.0, 0.98, 0.7, 0.22], 56)
    for i in range(30):
        seed = 1.913 * i
        n = noise1(1.7 * time + seed, H)
        outer = radius * (1.3 + 1.25 * n + 0.36 * math.sin(seed + 1.9 * time))
        inner = (0.78 + 0.08 * n) * radius
        hw = 0.012 + 0.02 * noise1(4 + seed, H)
        c = [1.0, 0.76, 0.12, min(max(0.1 + 0.18 * n, 0.05), 0.3)]
        if inner >= outer or hw <= 0:
            continue
        ang = i / 30 * TAU + 0.1 * math.sin((0.36 + 0.02 * i) * time + seed)
        f.tris([cx + inner * math.cos(ang - hw), cy + inner * math.sin(ang - hw),
                cx + inner * math.cos(ang + hw), cy + inner * math.sin(ang + hw),
                cx + outer * math.cos(ang), cy + outer * math.sin(ang)], c)
    for i in range(7):
        c = [1.0, 0.78, 0.16, 0.12 + 0.08 * math.sin(1.7 * i + 1.1 * time)]
        f.ring(cx, cy, (1.03 + 0.05 * i) * radius, (1.09 + 0.05 * i) * radius, (0.1 + 0.025 * i) * time + TAU * i / 7,
               0.34 + 0.1 * math.sin(0.9 * time + i), c, 24)
    for r in range(12, 0, -1):
        rf0, rf1 = (r - 1) / 12, r / 12
        inner, outer = rf0 ** 0.82 * radius, rf1 ** 0.82 * radius
        heat = 1 - rf1
        base = [1.0, f32(clamp01(0.54 + 0.42 * heat)), f32(clamp01(0.04 + 0.76 * heat)), clamp01(0.72 + 0.25 * heat)]
        br = 0.92 + 0.08 * math.sin(10 * rf1 + 1.7 * time)
        c = [clamp01(base[0] * br), clamp01(base[1] * br), clamp01(base[2] * br), base[3]]
        pts = []
        prev = None
        for i in range(65):
            a = i / 64 * TAU
            w0 = 1 + 0.018 * math.sin(8 * rf0 + 9 * a + 2.4 * time) + 0.012 * (noise1(3.2 * a + 1.1 * time + 9 * rf0, H) - 0.5)
            w1 = 1 + 0.018 * math.sin(8 * rf1 + 9 * a + 2.4 * time) + 0.012 * (noise1(9 * rf1 + 3.2 * a + 1.1 * time, H) - 0.5)
            ip = (cx + inner * w0 * math.cos(a), cy + inner * w0 * math.sin(a))
            op = (cx + outer * w1 * math.cos(a), cy + outer * w1 * math.sin(a))
            if prev:
                for q in (prev[0], prev[1], op, prev[0], op, ip):
                    pts += list(q)
            prev = (ip, op)
        f.tris(pts, c)
    f.circle(cx, cy, 0.44 * radius, [1.0, 1.0, 0.96, 0.68], 48)
    f.circle(cx - 0.18 * radius, cy + 0.18 * radius, 0.18 * radius, [1, 1, 1, 0.34], 24)


TONGUES = [
    ([0, 0, 0, 1], [0.44, 0.02, 0.02, 1], [0.78, 0.08, 0.03, 1], 0.18, 0.0, 1.18, 1.0, 0.19, 1.0, 1.0, 0.92),
    ([0.66, 0.06, 0.02, 1], [0.98, 0.22, 0.04, 1], [1, 0.66, 0.1, 1], 0.08, 0.01, 0.98, 0.94, 1.57, 0.88, 0.98, 0.98),
    ([0.9, 0.22, 0.03, 1], [1, 0.58, 0.06, 1], [1, 0.88, 0.24, 1], -0.03, 0.02, 0.8, 0.8, 2.93, 0.72, 0.9, 1.0),
    ([1, 0.88, 0.34, 1], [1, 0.98, 0.72, 1], [1, 1, 1, 1], 0.0, 0.04, 0.4, 0.58, 4.11, 0.52, 0.7, 1.0),
    ([1, 1, 1, 1], [1, 0.96, 0.88, 1], [1, 0.94, 0.7, 1], 0.02, 0.1, 0.22, 0.34, 5.53, 0.3, 0.5, 0.95),
]


def flame(f, cfg):
    x1, yt, x2, yb = cfg["rect"]
    time = cfg["t"]
    cx, cy, radius = f.cx, f.cy, f.r
    anim = 180 * time
    bw, bh = 0.94 * radius, 1.84 * radius
    base_y = cy - 0.46 * bh
    lean = math.sin(0.022 * anim) * bw * 0.1
    rect(f, x1, yb, x2, yt, [0, 0, 0, 1])
    for i in range(5):
        t = 0.25 * i
        g = grad3([0.02, 0, 0, 0], [0.72, 0.08, 0.02, 1], [1, 0.78, 0.12, 1], t)
        f.circle(cx + 0.16 * lean, base_y + 0.08 * bh, radius * (0.48 + 0.24 * t), [g[0], g[1], g[2], 0.09 + 0.05 * (4 - i)], 48)
    f.circle(cx, base_y + 0.08 * bh, 0.62 * radius, [0.07, 0, 0, 0.28], 48)
    for (bot, mid_c, top, lf, byr, wd, ht, seed, ws, hs, al) in TONGUES:
        ccx, by, width, height, T, S = cx + lf * lean, base_y + byr * radius, wd * bw, ht * bh, anim, seed
        prev = None
        for i in range(97):
            u = i / 96
            inv = 1 - u
            rise = inv ** 0.5
            belly = math.sin(PI * u)
            A = math.sin(10 * u + 2.2 * T + 0.91 * S)
            B = math.sin(4.9 * T + 23 * u + 1.73 * S)
            C = math.sin(9.7 * T + 41 * u + 2.11 * S)
            D = math.sin(2.6 * T + 8.6 * u + 0.5 * S)
            E = math.sin(7.4 * T + 19 * u + 2.2 * S)
            F = math.sin(1.15 * T + 1.9 * S)
            G = math.sin(2.7 * T + 4.3 * u + 1.3 * S)
            en = 0.04 * width * D + 0.03 * width * E
            sway = 0.12 * width * F * (0.18 + 0.82 * u) + 0.05 * width * G
            fl = 0.8 + 0.18 * A + 0.1 * B + 0.04 * C
            hw = ((0.48 + 0.52 * belly) * 0.82 * rise + 0.18) * ws * width * fl
            y = by + (u + 0.038 * math.sin(9 * u + 2.2 * T + 0.8 * S)) * height * hs
            left = [ccx - hw - en + sway, y]
            right = [ccx + hw + en + sway, y]
            c = grad3(bot, mid_c, top, u ** 0.74)
            if u > 0.7:
                c = mix(c, [1, 1, 1, 1], (u - 0.7) / 0.3)
            c = mix(c, mid_c, 0.14 + 0.18 * belly)
            c[3] *= (0.36 + 0.64 * inv) * al
            if prev:
                pl, pr, pc = prev
                f.tris(pl + pr + right + pl + right + left, mix(pc, c, 0.5))
            prev = (left, right, c)
    for i in range(3):
        t = 0.5 * i
        c = mix([1, 1, 1, 1], [1, 0.88, 0.28, 1], 0.18 * t)
        c[3] = 0.46 + 0.18 * (2 - i)
        pulse = 0.5 + 0.5 * math.sin(0.18 * anim + 2.7 * t)
        f.circle(cx + 0.06 * lean, base_y + (0.38 + 0.08 * t) * bh, (0.14 + 0.05 * t) * radius * (0.92 + 0.22 * pulse), c, 34)
    for i in range(16):
        scx, sby, w, h, T, seed = cx + 0.22 * lean, base_y + 0.1 * bh, 1.02 * bw, bh, 1.75 * anim, i + 0.37
        age = fract(0.19 * seed + 0.24 * T)
        fade = (1 - age) ** 1.75
        hh = hash_unit(7.3 * seed, 127.1, 311.7, 43758.5453123)
        x = scx + (hh - 0.5) * w * 0.34 + math.sin(1.7 * T + 5.1 * seed) * w * 0.1 + \
            math.sin(7.4 * T + 3.7 * seed) * w * 0.04 * (1 - age)
        y = sby + (0.52 + 0.56 * age) * h
        f.circle(x, y, (0.01 + 0.012 * (1 - age)) * w, [1.0, 0.96, 0.78, 0.85 * fade], 12)


def water(f, cfg):
    x1, yt, x2, yb = cfg["rect"]
    time = cfg["t"]
    w, h = x2 - x1, yt - yb
    md = min(abs(h), abs(w))
    if md <= 0:
        return

    def H(v):
        return hash_unit(v, 143.91, 19.17, 43758.5453)

    def path(t, tm, seed):
        ph = tm * (1.2 + 0.09 * seed)
        a1 = 5 * t + ph + seed
        a2 = 13 * t - 1.4 * ph + 2.1 * seed
        x = (x1 + x2) / 2 + w * (0.13 * math.sin(a1) + 0.055 * math.sin(a2))
        y = yt - t * h
        dx = w * (0.65 * math.cos(a1) + 0.715 * math.cos(a2))
        ln = max(math.sqrt(dx * dx + h * h), 1e-9)
        return x, y, h / ln, dx / ln

    rect(f, x1, yb, x2, yt, cfg["backdrop"])
    f.circle((x1 + x2) / 2, (yt + yb) / 2, 0.62 * md, [0, 0.1, 0.22, 0.13], 72)
    f.circle(0.52 * (x1 + x2), 0.45 * (yt + yb), 0.38 * md, [0, 0.36, 0.62, 0.09], 64)
    for tm, seed, ws, c in ((0.82 * time, 0.4, 0.205, [0.02, 0.22, 0.74, 0.3]), (1.15 * time, 2.1, 0.15, [0.02, 0.64, 1.0, 0.26]),
                            (1.65 * time, 4.7, 0.086, [0.52, 0.94, 1.0, 0.2])):
        bhw = md * ws
        prev = None
        for i in range(77):
            t = i / 76
            x, y, nx, ny = path(t, tm, seed)
            ew = 0.7 + 0.22 * math.sin(18 * t - 2.5 * tm + seed)
            n = noise1(8 * t + tm + seed, H)
            hw = (ew + 0.12 * n) * bhw * (0.82 + 0.25 * math.sin(PI * t))
            al = (0.78 + 0.22 * math.sin(PI * t)) * f32(c[3])
            left = [x - hw * nx, y - hw * ny]
            right = [x + hw * nx, y + hw * ny]
            if prev:
                pl, pr, pa = prev
                f.tris(pl + pr + right + pl + right + left, [c[0], c[1], c[2], (pa + al) / 2])
            prev = (left, right, al)
    for i in range(8):
        seed = 1.2 + 1.41 * i
        tm = (1.1 + 0.08 * i) * time
        off = (1.56 * H(seed) - 0.78) * 0.11 * md
        pts = []
        for j in range(61):
            t = j / 60
            x, y, nx, ny = path(t, tm, seed)
            side = off + 0.018 * math.sin(15 * t + 4 * tm + seed)
            pts += [x + side * nx, y + side * ny]
        f.polyline(pts, [0.84, 0.98, 1.0, 0.18 + 0.22 * H(seed + 3)], H(seed + 2) * 1.8 + 1.2, False)
    for i in range(90):
        seed = 3.173 * i
        t = fract(H(seed) + (0.13 + 0.1 * H(seed + 1)) * time)
        x, y, nx, ny = path(t, 0.84 * time, seed)
        spread = (0.03 + 0.26 * H(seed + 2)) * md
        side = (H(seed + 4) - 0.5) * spread
        jx = 0.018 * md * math.sin(4.2 * time + seed)
        jy = 0.01 * md * math.cos(5.5 * time + 0.7 * seed)
        r = (0.0032 + 0.0068 * H(seed + 8)) * md
        sp = f32(0.16 + 0.34 * (0.55 + 0.45 * math.sin(9 * time + seed)))
        px, py = x + side * nx + jx, y + side * ny + jy
        f.circle(px, py, 2.5 * r, [0.62, 0.92, 1.0, sp * 0.14], 18)
        f.circle(px, py, r, [0.62, 0.92, 1.0, sp], 14)
        f.circle(px - 0.22 * r, py + 0.28 * r, 0.34 * r, [1, 1, 1, sp * 0.72], 10)
    for i in range(16):
        seed = 9.4 + 2.27 * i
        t = fract(H(seed + 1) + (0.1 + 0.03 * H(seed)) * time)
        x, y, nx, ny = path(t, 1.2 * time, seed)
        ln = (0.05 + 0.065 * H(seed + 3)) * md
        side = (H(seed + 2) - 0.5) * 0.18 * md
        wpx = 1.2 + 2 * H(seed + 5)
        c = [0.86, 0.98, 1.0, 0.26 + 0.34 * math.sin(6 * time + seed)]
        ccx, ccy = x + side * nx, y + side * ny
        dx, dy = 0.35 * ln * ny, 0.35 * ln * -nx
        f.line(ccx - dx, ccy - dy, ccx + dx, ccy + dy, c, wpx)


# ---- cosmos -------------------------------------------------------------------------------
def cs_hash(v):
    return hash_unit(v, 113.73, 41.19, 43758.5453)


def star_tint(seed, alpha):
    p = cs_hash(seed)
    for below, c in ((0.16, (1.0, 0.1, 0.08)), (0.32, (0.08, 1.0, 0.22)), (0.48, (0.1, 0.38, 1.0)),
                     (0.64, (1.0, 0.12, 0.9)), (0.80, (0.1, 0.96, 1.0)), (0.93, (1.0, 0.92, 0.1))):
        if p < below:
            return [c[0], c[1], c[2], alpha]
    return [1.0, 1.0, 1.0, alpha]


def halo(f, x, y, radius, c, sigma, a_scale, detailed):
    if radius <= 0:
        return
    s = f32(sigma)
    passes = [(14.7, max(0.75, f32(1.55 * s)), 0.055), (11.725, max(0.65, f32(1.25 * s)), 0.08),
              (8.925, max(0.55, s), 0.115), (6.65, max(0.45, f32(0.75 * s)), 0.165), (4.55, max(0.35, f32(0.5 * s)), 0.23)]
    base = min(max(f32(c[3]) * f32(a_scale), 0.0), 1.0)
    for k in ((0, 1, 2, 3, 4) if detailed else (2, 4)):
        sc, sg, al = passes[k]
        size = f32(sc) * radius * 0.65
        f.groups.append({"kind": "quad", "c": [c[0], c[1], c[2], f32(al) * base], "p": [x - size, y - size, x + size, y + size],
                         "w": sg})


def star(f, x, y, radius, c, pulse, cross):
    alpha = min(max(f32(c[3]) * pulse, 0.0), 1.0)
    flash = max(0.0, pulse - 1)
    ha = (0.85 + 0.15 * flash) * alpha
    halo(f, x, y, radius, [c[0], c[1], c[2], 1.0], 0.95 + 0.12 * flash, ha, cross or flash > 0.7)
    f.circle(x, y, radius * (1.35 + 0.55 * flash), [c[0], c[1], c[2], alpha * 0.16], 16 if cross else 10)
    f.circle(x, y, radius * (0.72 + 0.3 * flash), [1, 1, 1, alpha], 10 if cross else 8)
    if cross:
        width = max(1.0, (580 + 250 * flash) * radius)
        ext = radius * (7 + 3 * flash)
        col = [c[0], c[1], c[2], alpha * (0.42 + 0.24 * flash)]
        f.line(x - ext, y, x + ext, y, col, width)
        f.line(x, y - ext, x, y + ext, col, width)


def ship_pose(x1, yt, x2, yb, t, span):
    inset = 0.13 * span
    hx, hy = max(0.0, (x2 - x1) / 2 - inset), max(0.0, (yt - yb) / 2 - inset)
    cx, cy = (x1 + x2) / 2, (yt + yb) / 2
    ax, ay, sx, sy = 0.82 * hx, 0.74 * hy, 0.15 * hx, 0.18 * hy
    x = cx + ax * math.sin(0.47 * t) + sx * math.sin(1.11 * t + 2.4)
    y = cy + ay * math.sin(0.63 * t + 1.15) + sy * math.sin(0.91 * t)
    x = min(max(x, x1 + inset), x2 - inset)
    y = min(max(y, yb + inset), yt - inset)
    vx = 0.47 * ax * math.cos(0.47 * t) + 1.11 * sx * math.cos(1.11 * t + 2.4)
    vy = 0.63 * ay * math.cos(0.63 * t + 1.15) + 0.91 * sy * math.cos(0.91 * t)
    return x, y, math.atan2(vy, vx)


def cosmos(f, cfg):
    x1, yt, x2, yb = cfg["rect"]
    T = cfg["t"]
    w, h = x2 - x1, yt - yb
    span = min(abs(w), abs(h))
    if span <= 0:
        return
    H = cs_hash
    rect(f, x1, yb, x2, yt, cfg["backdrop"])
    cx, cy = (x1 + x2) / 2, (yt + yb) / 2
    f.circle(cx, cy, 0.88 * span, [0.02, 0.04, 0.12, 0.3], 80)
    for (wx, wy, rx, ry, seed, c) in ((cx - 0.2 * w, cy + 0.06 * h, 0.62 * span, 0.22 * span, 3, [0.28, 0.16, 0.74, 0.36]),
                                      (cx + 0.18 * w, cy - 0.08 * h, 0.54 * span, 0.18 * span, 8, [0.02, 0.42, 0.86, 0.28]),
                                      (cx + 0.04 * w, cy + 0.2 * h, 0.4 * span, 0.13 * span, 15, [0.88, 0.34, 0.68, 0.13])):
        def pt(i):
            a = i * TAU / 72
            warp = 1 + 0.2 * math.sin(3 * a + 0.55 * T + seed) + 0.11 * math.sin(7 * a - 0.32 * T + 2 * seed)
            return [wx + math.cos(a) * rx * warp, wy + math.sin(a) * ry * warp]
        for i in range(1, 73):
            f.tris([wx, wy] + pt(i - 1) + pt(i), [c[0], c[1], c[2], f32(c[3]) * f32(0.058)])
    for L in range(3):
        count = 65 + 20 * L
        drift = (0.0035 * L + 0.003) * T
        smul = 0.34 * L + 0.42
        ta = f32(0.28 + 0.5 * 0.42 * L)
        for i in range(count):
            seed = i * 2.817 + 20 + 191 * L
            nx = fract(H(seed) + (H(seed + 1) + 0.45) * drift)
            ny = fract(H(seed + 2) + (H(seed + 3) + 0.18) * drift * 0.32)
            wave = 0.5 + 0.5 * math.sin((5.5 * H(seed + 4) + 1.8) * T + seed)
            flash = (0.5 + 0.5 * math.sin(2.13 * seed + (7.5 * H(seed + 8) + 4.8) * T)) ** 18
            tw = 0.24 + 0.72 * wave ** 2.7 + 1.1 * flash
            radius = (0.0038 * H(seed + 5) + 0.0012) * span * smul
            cross = flash > 0.7 or (L == 2 and H(seed + 7) > 0.82)
            star(f, x1 + nx * w, yb + ny * h, radius, star_tint(seed + 6, ta), tw, cross)
    for i in range(9):
        seed = 900 + 17.3 * i
        t = H(seed + 1) + (0.008 * H(seed) + 0.018) * T
        pulse = 0.65 + 0.45 * math.sin(2.3 * T + seed) + 0.75 * (0.5 + 0.5 * math.sin(6.2 * T + 1.7 * seed)) ** 12
        star(f, x1 + w * fract(H(seed + 2) + 0.08 * t), yb + h * fract(H(seed + 3) + 0.025 * t),
             (0.006 * H(seed + 4) + 0.006) * span, star_tint(seed, f32(0.72)), pulse, True)
    px, py, ang = ship_pose(x1, yt, x2, yb, T, span)
    # A fresh widget's trail: restarted, then one sample when the interval allows.
    last = T - 1 / 36
    if T - last >= 1 / 36 - 1e-9:
        sx, sy = px - math.cos(ang) * 0.046 * span, py - math.sin(ang) * 0.046 * span
        f.circle(sx, sy, 2.3 * 0.012 * span, [0.3, 0.12, 0.05, 0.075], 18)
        f.circle(sx, sy, 0.012 * span, [1.0, 0.82, 0.02, 0.48], 16)
    for i in range(11):
        seed = 720 + 11.37 * i
        phase = fract(i / 11 + 1.15 * T)
        age = phase / 1.15
        lt = T - age
        lx, ly, la = ship_pose(x1, yt, x2, yb, lt, span)
        aim = la + 0.66 * (H(seed) - 0.5) + 0.18 * math.sin(2.1 * lt + seed)
        fx, fy = math.cos(aim), math.sin(aim)
        sxx, syy = math.cos(aim + PI / 2), math.sin(aim + PI / 2)
        muzzle = 0.078 * span
        speed = (0.3 * H(seed + 1) + 0.78) * span
        wamp = (0.038 * H(seed + 2) + 0.02) * span
        wrate = 4 * H(seed + 3) + 7
        bend = (H(seed + 4) - 0.5) * span * 0.26

        def off(a):
            al = a * speed + muzzle
            sd = bend * a * a + math.sin(wrate * a + seed) * wamp
            return (lx + al * fx + sd * sxx, ly + al * fy + sd * syy)
        hx, hy = off(age)
        if hx < x1 or hx > x2 or hy < yb or hy > yt:
            continue
        alpha = f32((1 - phase) * 0.82)
        pvx, pvy = off(max(0.0, age - 0.05))
        f.line(pvx, pvy, hx, hy, [0.18, 0.86, 1.0, alpha * f32(0.34)], max(1.0, 7 * span))
        f.line(0.45 * pvx + 0.55 * hx, 0.45 * pvy + 0.55 * hy, hx, hy, [1.0, 1.0, 0.92, alpha * f32(0.58)], max(1.0, 3 * span))
        f.circle(hx, hy, 0.01 * span, [0.42, 0.96, 1.0, alpha], 14)
        f.circle(hx, hy, 0.0045 * span, [1, 1, 1, alpha], 10)
    fx, fy = math.cos(ang), math.sin(ang)
    sxx, syy = math.cos(ang + PI / 2), math.sin(ang + PI / 2)
    ln, wing, tail = 0.06 * span, 0.034 * span, 0.035 * span

    def at(a, b):
        return [px + a * fx + b * sxx, py + a * fy + b * syy]
    f.circle(px, py, 0.085 * span, [0.1, 0.48, 1.0, 0.1], 28)
    hull = [((ln, 0), (-tail, wing), (-tail, -wing), [0.7, 0.84, 0.96, 0.95]),
            ((-1.22 * tail, 0), (-tail, wing), (-tail, -wing), [0.18, 0.26, 0.38, 0.96]),
            ((0.24 * ln, 0.46 * wing), (-0.82 * tail, 0.46 * wing), (-0.34 * tail, 1.92 * wing), [0.24, 0.44, 0.7, 0.94]),
            ((0.24 * ln, -0.46 * wing), (-0.34 * tail, -1.92 * wing), (-0.82 * tail, -0.46 * wing), [0.14, 0.31, 0.58, 0.94]),
            ((0.58 * ln, 0), (-0.1 * tail, 0.34 * wing), (-0.1 * tail, -0.34 * wing), [0.2, 0.86, 1.0, 0.88]),
            ((0.44 * ln, 0), (-0.14 * tail, -0.25 * wing), (-0.14 * tail, 0.25 * wing), [0.72, 0.94, 1.0, 0.82]),
            ((-0.72 * tail, 0.34 * wing), (-1.48 * tail, 0.58 * wing), (-1.18 * tail, 0.1 * wing), [0.28, 0.52, 0.78, 0.92]),
            ((-0.72 * tail, -0.34 * wing), (-1.18 * tail, -0.1 * wing), (-1.48 * tail, -0.58 * wing), [0.16, 0.34, 0.62, 0.92])]
    for a, b, c, col in hull:
        f.tris(at(*a) + at(*b) + at(*c), col)
    cp = at(0.22 * ln, 0)
    f.circle(cp[0], cp[1], 0.014 * span, [0.24, 0.9, 1.0, 0.78], 18)
    for side in (0.3, -0.3):
        nz = at(-1.1 * tail, side * wing)
        f.circle(nz[0], nz[1], 0.009 * span, [0.2, 0.84, 1.0, 0.82], 14)
    fp = 0.75 + 0.25 * math.sin(12 * T)
    f.tris(at(-1.22 * tail, -0.012 * span) + at(-1.22 * tail, 0.012 * span) + at(-1.22 * tail - 0.052 * span * fp, 0),
           [1.0, 0.42, 0.02, 0.82])


FIGURES = {"GLFireworks": fireworks, "GLCosmos": cosmos, "GLSunStar": sunstar, "GLFlame": flame, "GLWaterTorrent": water, "GLLightningBeam": lightning, "GLGrass": grass, "GLAtom": atom, "GLSmoke": smoke, "GLRainbow": rainbow, "GLCannabisLeafWidget": leaf}


def main():
    out = []
    for cfg in json.loads(sys.argv[1]):
        f = reference.Figure(cfg)
        FIGURES[cfg["cls"]](f, cfg)
        out.append(f.groups)
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
