#!/usr/bin/env python3
"""Reference figures of the indicators, computed apart from the C++ code with math and
colorsys. Reads a JSON list of settings objects from argv[1], each
  {"cls": "GLProgressorArc", "rect": [x1, yTop, x2, yBottom], "t": time, "seg": SegmentCount,
   "vs": VisualScale, "lt": LineThicknessPx, "accent": [r, g, b, a], "backdrop": [...],
   "width": drawable width in pixels}
and prints, for each, the draw groups in order as a JSON list: [{"kind": "triangles", "c": [r, g, b, a],
"p": [x0, y0, x1, y1, ...]}, ...].
"""
import colorsys
import json
import math
import struct
import sys

TAU = 6.283185307179586
PI = 3.141592653589793


def hsv(h, s, v, a):
    h = math.fmod(h, 1.0)
    if h < 0:
        h += 1.0
    s = min(max(s, 0.0), 1.0)
    v = min(max(v, 0.0), 1.0)
    r, g, b = colorsys.hsv_to_rgb(h, s, v)
    return [r, g, b, a]


class Figure:
    def __init__(self, cfg):
        self.cfg = cfg
        self.groups = []
        x1, yt, x2, yb = cfg["rect"]
        self.cx = (x1 + x2) / 2.0
        self.cy = (yt + yb) / 2.0
        self.r = min(abs(x2 - x1), abs(yt - yb)) * 0.42 * cfg["vs"]

    def thickness(self, radius):
        t = self.cfg["lt"] * 2.0 / max(1.0, self.cfg["width"]) if radius > 0 else 0.0
        return max(t, 0.0025)

    def tris(self, pts, c):
        self.groups.append({"kind": "triangles", "c": list(c), "p": pts})

    def polyline(self, pts, c, width, closed):
        self.groups.append({"kind": "polyline", "c": list(c), "p": pts, "w": width, "closed": closed})

    def line(self, x1, y1, x2, y2, c, width):
        self.groups.append({"kind": "line", "c": list(c), "p": [x1, y1, x2, y2], "w": width})

    def triangle(self, cx, cy, radius, ang, c, filled, width):
        pts = []
        for k in range(3):
            a = ang + PI / 2 + k * TAU / 3
            pts += [cx + math.cos(a) * radius, cy + math.sin(a) * radius]
        if filled:
            self.tris(pts, c)
        else:
            self.polyline(pts, c, width, True)

    def polygon(self, cx, cy, radius, sides, ang, c, filled):
        if sides < 3:
            return
        corners = [(cx + math.cos(ang + k * TAU / sides) * radius, cy + math.sin(ang + k * TAU / sides) * radius)
                   for k in range(sides)]
        pts = []
        if filled:
            for k in range(1, sides - 1):
                for q in (corners[0], corners[k], corners[k + 1]):
                    pts += list(q)
            self.tris(pts, c)
        else:
            for q in corners:
                pts += list(q)
            self.polyline(pts, c, 1.0, True)

    def open_line(self, points, c):
        if len(points) < 2:
            return
        pts = []
        for q in points:
            pts += list(q)
        self.polyline(pts, c, 1.0, False)

    def circle(self, cx, cy, radius, c, seg):
        if radius <= 0:
            return
        pts = []
        for i in range(seg):
            a0 = i / seg * TAU
            a1 = (i + 1) / seg * TAU
            pts += [cx, cy, cx + math.cos(a0) * radius, cy + math.sin(a0) * radius,
                    cx + math.cos(a1) * radius, cy + math.sin(a1) * radius]
        self.tris(pts, c)

    def ring(self, cx, cy, ri, ro, start, sweep, c, seg):
        if ri >= ro or sweep <= 0:
            return
        n = max(6, math.ceil(sweep / TAU * seg))
        pts = []
        for i in range(n):
            a0 = start + sweep * i / n
            a1 = start + sweep * (i + 1) / n
            o0 = (cx + math.cos(a0) * ro, cy + math.sin(a0) * ro)
            i0 = (cx + math.cos(a0) * ri, cy + math.sin(a0) * ri)
            o1 = (cx + math.cos(a1) * ro, cy + math.sin(a1) * ro)
            i1 = (cx + math.cos(a1) * ri, cy + math.sin(a1) * ri)
            for q in (o0, i0, o1, o1, i0, i1):
                pts += list(q)
        self.tris(pts, c)

    def spoke(self, cx, cy, ang, ri, ro, hw, c):
        ca, sa = math.cos(ang), math.sin(ang)
        px, py = -sa * hw, ca * hw
        x1, y1 = cx + ca * ri, cy + sa * ri
        x2, y2 = cx + ca * ro, cy + sa * ro
        a = (x1 + px, y1 + py)
        b = (x1 - px, y1 - py)
        cc = (x2 + px, y2 + py)
        d = (x2 - px, y2 - py)
        pts = []
        for q in (a, cc, d, a, d, b):
            pts += list(q)
        self.tris(pts, c)

    def gear(self, cx, cy, ri, ro, teeth, ang, c):
        steps = 2 * teeth
        pts = []
        for k in range(steps):
            a0 = ang + TAU * k / steps
            a1 = ang + TAU * (k + 1) / steps
            r0, r1 = (ro, ri) if k % 2 == 0 else (ri, ro)
            pts += [cx, cy, cx + math.cos(a0) * r0, cy + math.sin(a0) * r0,
                    cx + math.cos(a1) * r1, cy + math.sin(a1) * r1]
        self.tris(pts, c)


def arc(f, cfg):
    t, cx, cy, r = cfg["t"], f.cx, f.cy, f.r
    lead = math.fmod(1.8 * t, TAU)
    f.circle(cx, cy, 0.13 * r, cfg["backdrop"], 28)
    for i in range(12):
        q = i / 11
        ln = (0.52 + 0.18 * math.sin(1.2 * t + 2.2 * q)) * 1.45
        f.ring(cx, cy, (0.44 + 0.02 * q) * r, (0.6 + 0.02 * q) * r, lead - (0.1 + 1.1 * q), ln,
               hsv(0.16 * t + 0.18 * q, 1, 1, 0.58 * (1 - q) ** 1.25), 32)
    for i in range(12):
        q = i / 11
        f.ring(cx, cy, (0.46 + 0.03 * q) * r, (0.62 + 0.03 * q) * r, lead - 0.16 - 1.85 * q,
               (0.36 + 0.1 * (1 - q)) * 1.45, hsv(0.32 + 0.16 * t + 0.18 * q, 1, 1, 0.72 * (1 - q) ** 1.35), 32)
    f.ring(cx, cy, 0.45 * r, 0.63 * r, lead - 0.03, 0.42, hsv(0.58 + 0.16 * t, 1, 1, 0.98), 32)


def radar(f, cfg):
    t, cx, cy, r = cfg["t"], f.cx, f.cy, f.r
    sweep = math.fmod(1.7 * t, TAU)
    inner = 0.1 * r
    f.circle(cx, cy, inner, cfg["accent"], 32)
    for i in range(1, 5):
        f.ring(cx, cy, (0.2 + 0.11 * i) * r, (0.205 + 0.11 * i) * r, 0, TAU, [0.18, 0.3, 0.42, 0.22], 72)
    for i in range(7):
        q = i / 6
        f.spoke(cx, cy, sweep - 0.12 * q, inner, (0.2 + 0.65 * (1 - q)) * r, (0.016 + 0.006 * (1 - q)) * r,
                hsv(0.16 * t + 0.28 * q, 1, 1, 0.08 + 0.12 * (1 - q)))
    for i in range(6):
        wave = math.fmod(0.18 * i + 0.24 * t, 1.0)
        rw = (0.16 + 0.62 * wave) * r
        th = (0.018 + 0.006 * (1 - wave)) * r
        f.ring(cx, cy, max(rw - th, inner), rw, 0, TAU, hsv(0.16 * t + 0.11 * i, 1, 1, 0.14 + 0.1 * (1 - wave)), 96)
        f.ring(cx, cy, max(rw - 0.45 * th, 0.08 * r), max(rw - 0.12 * th, 0.08 * r), 0, TAU,
               [0, 0, 0, 0.04 + 0.05 * wave], 96)
    f.ring(cx, cy, 0.15 * r, 0.76 * r, sweep - 0.55, 0.74, hsv(0.16 * t, 1, 1, 0.8), 72)


def ring(f, cfg):
    t, cx, cy, r = cfg["t"], f.cx, f.cy, f.r
    th = 1.15 * f.thickness(r)
    segs = max(cfg["seg"], 10)
    lead = math.fmod(1.7 * t, TAU)
    hue = 0.13 * t
    for k in (5, 4, 3, 2, 1):
        f.circle(cx, cy, (0.18 + 0.03 * k) * r, hsv(hue + 0.62, 1, 1, 0.06 + 0.08 * k / 5), 36)
    f.circle(cx, cy, 0.095 * r, hsv(hue + 0.62, 1, 1, 1), 36)
    f.circle(cx, cy, 0.055 * r, hsv(hue + 0.74, 1, 1, 1), 36)
    step = TAU / segs * 0.62
    for i in range(segs):
        q = i / segs
        a0 = TAU * q
        alpha = 0.12 + 0.62 * max(0.0, math.cos(0.9 * (a0 - lead)))
        s = math.sin(t + 6 * q)
        f.ring(cx, cy, 0.56 * r, 0.56 * r + th * (0.6 + 0.4 * s), a0, step, hsv(hue + q, 1, 1, alpha), 24)
    f.ring(cx, cy, 0.5 * r, 0.5 * r + 1.15 * th, lead - 0.55, 1.05, hsv(hue + 0.34, 1, 1, 0.98), 36)
    f.circle(cx, cy, 0.18 * r, hsv(hue + 0.62, 1, 1, 1), 40)


def gear(f, cfg):
    t, cx, cy, r = cfg["t"], f.cx, f.cy, f.r
    teeth = max(cfg["seg"], 8)
    ang = -1.45 * t
    f.circle(cx, cy, 0.1 * r, cfg["accent"], 32)
    f.circle(cx, cy, 0.29 * r, cfg["backdrop"], 32)
    for lv in range(3):
        outer = (0.44 + 0.1 * lv) * r
        inner = outer - max(f.thickness(r) * (0.8 + 0.25 * lv), 0.018)
        f.ring(cx, cy, inner, outer, ang + 0.18 * lv, TAU, hsv(0.14 * t + 0.18 * lv, 1, 1, 0.58 - 0.1 * lv),
               2 * teeth)
    for i in range(teeth):
        a = ang + TAU * i / teeth
        k = 0.6 + 0.4 * math.sin(i + 2.1 * t)
        f.spoke(cx, cy, a, 0.24 * r, (0.62 + 0.05 * k) * r, 0.022 * r, hsv(i / teeth + 0.14 * t, 1, 1, 0.3 + 0.46 * k))


def gearpulse(f, cfg):
    t, cx, cy, r = cfg["t"], f.cx, f.cy, f.r
    teeth = max(cfg["seg"], 8)
    hue = 0.16 * t
    for i in range(4):
        f.gear(cx, cy, (0.47 + 0.08 * i) * r, (0.58 + 0.08 * i) * r, teeth, (0.9 + 0.18 * i) * t + i,
               hsv(hue + 0.18 * i, 1, 1, 0.22 + 0.1 * i))
    f.gear(cx, cy, 0.58 * r, 0.82 * r, teeth + 2, -1.28 * t, hsv(hue + 0.42, 1, 1, 0.74))
    f.circle(cx, cy, 0.36 * r, [0, 0, 0, 1], 48)


def multigear(f, cfg):
    t, cx, cy, r = cfg["t"], f.cx, f.cy, f.r
    base = 0.95 * t
    f.circle(cx, cy, 0.12 * r, cfg["accent"], 28)
    f.circle(cx, cy, 0.22 * r, cfg["backdrop"], 32)
    f.ring(cx, cy, 0.24 * r, 0.3 * r, 0, TAU, [0.18, 0.26, 0.36, 0.24], 64)
    for k in range(3):
        n = 3 + k
        orbit = (0.34 + 0.18 * k) * r
        d = 1.0 if k == 1 else -1.0
        gr = (0.13 + 0.025 * k) * r
        teeth = max(cfg["seg"] + 2 * k, 8)
        spin = -base * (1.2 + 0.22 * k)
        for i in range(n):
            q = i / n
            a = TAU * q + d * base
            gx, gy = cx + math.cos(a) * orbit, cy + math.sin(a) * orbit
            inner = gr - max(0.55 * f.thickness(r), 0.01)
            f.gear(gx, gy, inner, gr, teeth, spin + 0.28 * i, hsv(0.18 * k + 0.16 * t + q, 1, 1, 0.86))
            f.ring(gx, gy, 0.82 * gr, 1.02 * gr, 0, TAU, hsv(0.18 + 0.16 * t + 0.12 * k, 1, 0.35, 0.36), 36)
            f.circle(gx, gy, 0.22 * gr, hsv(0.18 * k + 0.16 * t + 0.48 + q, 1, 1, 0.76), 18)
    for j in range(6):
        a = TAU * j / 6 + 1.25 * base
        f.spoke(cx, cy, a, 0.18 * r, (0.45 + 0.04 * math.sin(j + t)) * r, 0.018 * r, hsv(j / 6 + 0.16 * t, 1, 1, 0.44))


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def hexagon(f, cfg):
    t, cx, cy, r = cfg["t"], f.cx, f.cy, f.r
    segs = max(cfg["seg"], 6)
    walk = math.fmod(1.4 * t, segs)
    f.circle(cx, cy, 0.18 * r, cfg["backdrop"], 32)
    for k in range(3):
        rk = (0.29 + 0.2 * k) * r
        spin = (k + 1) * 0.25 * t
        hb = 0.16 * t + 0.2 * k
        for i in range(6):
            a = TAU * i / 6 + PI / 2 + spin
            x, y = cx + 0.5 * rk * math.cos(a), cy + 0.5 * rk * math.sin(a)
            rot = a + 0.12 * t
            pulse = max(0.0, 1 - abs(k + i / 6 - 0.25 * walk))
            hue = hb + i / 6
            f.polygon(x, y, 0.17 * rk, 6, rot, hsv(hue, 1, 1, 0.82 + 0.14 * pulse), True)
            f.polygon(x, y, 0.12 * rk, 6, rot, hsv(hue + 0.03, 1, 0.9, 0.98 - 0.06 * pulse), True)
            f.polygon(x, y, 0.14 * rk, 6, rot, hsv(hue + 0.06, 1, 1, 0.72 + 0.2 * pulse), False)
        if k < 2:
            f.ring(cx, cy, 0.86 * rk, rk, 0, TAU, hsv(0.16 * t + 0.15 * k, 1, 1, 0.72), 72)


def hexscanner(f, cfg):
    t, cx, cy, r = cfg["t"], f.cx, f.cy, f.r
    compact = r < 0.2
    rings = min(max(cfg["seg"], 4), 7 if compact else 9)
    w = (0.024 if compact else 0.015) * r
    core = [0, 0, 0, 1] if compact else cfg["backdrop"]
    f.circle(cx, cy, (0.22 if compact else 0.18) * r, core, 36)
    for i in range(rings):
        q = i / (rings - 1)
        ang = 0.18 * t + 0.14 * i
        if compact:
            outer = (0.28 + 0.08 * i) * r
            inner = max(outer - 0.04 * r, 0.1 * r)
            pulse = f32(0.5 + 0.5 * f32(math.sin(f32(0.55 * t + 0.22 * i))))
            c = hsv(0.18 * t + 0.4 * q + 0.08 * pulse, 1, 1, 0.68)
        else:
            outer = (0.24 + 0.1 * i) * r
            inner = max(outer - 0.028 * r, 0.1 * r)
            c = hsv(0.16 * t + 0.25 * q, 0.92, 1, 0.14 + 0.08 * (1 - q))
        f.polygon(cx, cy, outer, 6, ang, c, False)
        f.polygon(cx, cy, inner, 6, ang, core, False)
    for j in range(6):
        a = TAU * j / 6 + 1.35 * t
        c = hsv(0.24 * t + j / 6, 1, 1, 0.78) if compact else hsv(0.18 * t + j / 6, 0.92, 1, 0.5)
        f.spoke(cx, cy, a, 0.18 * r, (0.5 + 0.14 * math.sin(t + j)) * r, w, c)


def orbitals(f, cfg):
    t, cx, cy, r = cfg["t"], f.cx, f.cy, f.r
    h0 = 0.13 + 0.02 * math.sin(0.35 * t)
    for k in (5, 4, 3, 2, 1):
        f.circle(cx, cy, (0.15 + 0.022 * k) * r, hsv(h0, 0.78, 1, k / 5 * 0.09 + 0.06), 36)
    f.circle(cx, cy, 0.095 * r, [1.0, 0.94, 0.32, 1], 36)
    f.circle(cx, cy, 0.055 * r, [1.0, 0.88, 0.08, 1], 36)
    for ring in range(3):
        rr = (0.37 + 0.19 * ring) * r
        f.ring(cx, cy, 0.98 * rr, rr, 0, TAU, [0.16, 0.28, 0.38, 0.38], 96)
        dots = max(3, cfg["seg"] + 2 * ring)
        spin = (0.8 + 0.28 * ring) * t * (-1 if ring == 1 else 1)
        for i in range(dots):
            a = TAU * i / dots + spin
            pulse = 0.55 + 0.45 * math.sin(i + 2 * t)
            hue = i / dots + 0.18 * t + 0.24 * ring
            f.circle(cx + math.cos(a) * rr, cy + math.sin(a) * rr, (0.035 + 0.018 * pulse) * r,
                     hsv(hue, 1, 1, 0.55 + 0.28 * pulse), 20)


def spiral(f, cfg):
    t, cx, cy, r = cfg["t"], f.cx, f.cy, f.r
    pts = []
    for i in range(96):
        q = i / 95
        a = 2.8 * TAU * q + 1.4 * t
        rr = (0.1 + 0.7 * q) * r
        pts.append((cx + math.cos(a) * rr, cy + math.sin(a) * rr))
    for i in range(95):
        q = i / 95
        f.open_line([pts[i], pts[i + 1]], hsv(q + 0.16 * t, 1, 1, 0.18 + 0.58 * q))
    for i in range(16):
        q = i / 15
        rr = (0.1 + 0.7 * q) * r
        a = 2.8 * TAU * q + 1.4 * t
        f.circle(cx + math.cos(a) * rr, cy + math.sin(a) * rr, (0.016 + 0.01 * q) * r,
                 hsv(0.16 * t + 0.82 * q, 1, 1, 0.3 + 0.48 * q), 18)
    f.circle(cx, cy, 0.12 * r, cfg["backdrop"], 28)


def cometdial(f, cfg):
    t, cx, cy, r = cfg["t"], f.cx, f.cy, f.r
    hb = 0.14 * t
    c = hsv(hb, 1, 1, 0.82)
    radius, ang, count = 0.78 * r, -1.8 * t, max(12, cfg["seg"])
    for i in range(count):
        ph = i / count
        a = TAU * ph + ang
        fade = 0.25 + 0.75 * ph
        inner = (0.7 + 0.08 * fade) * radius
        outer = (0.98 + 0.04 * fade) * radius
        f.line(cx + math.cos(a) * inner, cy + math.sin(a) * inner, cx + math.cos(a) * outer,
               cy + math.sin(a) * outer, [c[0], c[1], c[2], f32(c[3]) * fade], 2.0)
    for k in range(10):
        q = k / 9
        f.ring(cx, cy, (0.43 + 0.014 * k) * r, (0.48 + 0.014 * k) * r, 2.2 * t - 0.72 * q, 0.22 * PI,
               hsv(hb + 0.14 * q, 1, 1, 0.08 + 0.2 * q), 20)
    f.circle(cx, cy, 0.31 * r, [0, 0, 0, 1], 40)


def wave(f, cfg):
    t, cx, cy, r = cfg["t"], f.cx, f.cy, f.r
    spokes = max(12, cfg["seg"])
    f.circle(cx, cy, 0.12 * r, cfg["backdrop"], 28)
    hw = max(0.006, 0.45 * f.thickness(r))
    for i in range(spokes):
        q0 = i / spokes
        a0 = TAU * q0
        q = 0.55 + 0.45 * math.sin(3 * a0 + 2.6 * t)
        f.spoke(cx, cy, 1.15 * t + a0, 0.18 * r, (0.38 + 0.42 * q) * r, hw, hsv(q0 + 0.14 * t, 1, 1, 0.24 + 0.54 * q))
    f.ring(cx, cy, 0.23 * r, 0.3 * r, -0.5 * t, 0.48 * PI, hsv(0.32 + 0.14 * t, 1, 1, 0.86), 48)


def pulse(f, cfg):
    t, cx, cy, r = cfg["t"], f.cx, f.cy, f.r
    ph = math.fmod(t * 0.9, 1.0)
    for i in range(4):
        pp = math.fmod(ph + 0.25 * i, 1.0)
        f.circle(cx, cy, (0.18 + 0.75 * pp) * r, hsv(0.23 * i + 0.18 * t + 0.12 * pp, 1, 1, 0.2 + 0.68 * (1 - pp)), 64)
    f.circle(cx, cy, 0.12 * r, hsv(0.18 * t, 1, 1, 1.0), 32)
    f.ring(cx, cy, 0.36 * r, 0.43 * r, 0.5 * t - PI / 2, 0.56 * PI, hsv(0.18 * t + 0.32, 1, 1, 0.8), 48)


def dna(f, cfg):
    t, cx, cy, r = cfg["t"], f.cx, f.cy, f.r
    rungs = max(8, cfg["seg"])
    left, right = [], []
    for i in range(rungs):
        q = i / (rungs - 1)
        a = TAU * q
        y = cy + (0.72 - 1.44 * q) * r
        xo = 0.18 * r * math.sin(1.8 * t + 1.2 * a)
        left.append((cx - 0.22 * r + xo, y))
        right.append((cx + 0.22 * r - xo, y))
        alpha = 0.3 + 0.48 * q
        f.circle(left[-1][0], y, 0.022 * r, hsv(0.16 * t + q, 1, 1, alpha), 16)
        f.circle(right[-1][0], y, 0.022 * r, hsv(0.16 * t + q + 0.25, 1, 1, alpha), 16)
        if i + 1 < rungs:
            f.spoke(cx, y - 0.02 * r, 0.6 * t + a, 0.08 * r, 0.2 * r, 0.01 * r,
                    hsv(0.16 * t + q + 0.5, 1, 1, 0.34 + 0.52 * q))
    f.open_line(left, hsv(0.16 * t + 0.1, 1, 1, 0.92))
    f.open_line(right, hsv(0.16 * t + 0.35, 1, 1, 0.92))
    f.circle(cx, cy, 0.1 * r, cfg["backdrop"], 24)


def shardloader(f, cfg):
    t, cx, cy, r = cfg["t"], f.cx, f.cy, f.r
    shards = max(8, cfg["seg"])
    for i in range(shards):
        ph = i / shards
        a = 0.9 * t + TAU * ph
        ln = max(0.012, (0.24 + 0.26 * math.sin(TAU * ph + 2.4 * t)) * r)
        rr = (0.42 + 0.33 * ph) * r
        f.triangle(cx + math.cos(a) * rr, cy + math.sin(a) * rr, ln, a - PI / 2,
                   hsv(ph + 0.16 * t, 1, 1, 0.16 + 0.48 * ph), True, 1.0)
    f.polygon(cx, cy, 0.22 * r, 6, -1.2 * t, [0, 0, 0, 1], True)


def trirotor(f, cfg):
    t, cx, cy, r = cfg["t"], f.cx, f.cy, f.r
    seg = cfg["seg"]
    count = max(3, seg)
    layers = 2 if seg <= 5 else count // 2
    n = layers - 1
    tri = cfg["tri"]
    for k in range(n, -1, -1):
        q = k / n
        f.triangle(cx, cy, (0.65 + 0.34 * q) * r, 1.7 * t - 0.55 * q, [0, 1, 0, tri[3]], False, tri[0])
    for k in range(n, -1, -1):
        q = k / n
        f.triangle(cx, cy, (0.645 + 0.34 * q) * r, 1.7 * t - 0.55 * q, [0, 1, 0, tri[4]], False, tri[1])
    m = count - 1
    for k in range(m, -1, -1):
        q = k / m
        f.triangle(cx, cy, (0.64 + 0.34 * q) * r, 1.7 * t - 0.55 * q, [0, 1, 0, 1], False, tri[2])
    f.triangle(cx, cy, 0.48 * r, -2.2 * t, [0, 1, 0, 0.88], True, 1.0)
    f.triangle(cx, cy, 0.3 * r, 3.2 * t, cfg["secondary"], True, 1.0)


FIGURES = {
    "GLProgressorHex": hexagon,
    "GLProgressorHexScanner": hexscanner,
    "GLProgressorOrbitals": orbitals,
    "GLProgressorSpiral": spiral,
    "GLProgressorCometDial": cometdial,
    "GLProgressorWave": wave,
    "GLProgressorPulse": pulse,
    "GLProgressorDNA": dna,
    "GLProgressorShardLoader": shardloader,
    "GLProgressorTriRotor": trirotor,
    "GLProgressorArc": arc,
    "GLProgressorRadar": radar,
    "GLProgressorRing": ring,
    "GLProgressorGear": gear,
    "GLProgressorGearPulse": gearpulse,
    "GLProgressorMultiGear": multigear,
}


def main():
    out = []
    for cfg in json.loads(sys.argv[1]):
        f = Figure(cfg)
        FIGURES[cfg["cls"]](f, cfg)
        out.append(f.groups)
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
