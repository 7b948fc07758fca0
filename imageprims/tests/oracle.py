#!/usr/bin/env python3
"""Independent reference for the image primitives.

Reads <dir>/manifest.jsonl (one case per line), computes each case from the
textbook formula in float64 with numpy (and, where OpenCV has the same
operation, with OpenCV too) and writes <dir>/out<id>[.cv] as raw bytes.
Inputs are raw files in <dir>; shapes come with each case.
"""
import json
import math
import os
import sys

import numpy as np

try:
    import cv2
except ImportError:  # OpenCV is an extra check; numpy stays the reference.
    cv2 = None

DIR = sys.argv[1]


def load(spec):
    dtype = np.uint16 if spec.get("dtype") == "u16" else np.uint8
    a = np.fromfile(os.path.join(DIR, spec["file"]), dtype=dtype)
    shape = [spec["h"], spec["w"]] + ([spec["c"]] if spec.get("c", 1) > 1 else [])
    return a.reshape(shape)


def save(case, arr, suffix=""):
    np.ascontiguousarray(arr).tofile(os.path.join(DIR, "out%d%s" % (case["id"], suffix)))


def rnd8(v):
    """Round half up and saturate to 8 bits."""
    return np.clip(np.floor(np.asarray(v, dtype=np.float64) + 0.5), 0, 255).astype(np.uint8)


# --- Y'CbCr, limited range, from the luma weights of each standard ---------
KRKB = {"601": (0.299, 0.114), "709": (0.2126, 0.0722)}


def rgb_to_ycc(r, g, b, std):
    kr, kb = KRKB[std]
    kg = 1 - kr - kb
    r, g, b = r / 255.0, g / 255.0, b / 255.0
    y = kr * r + kg * g + kb * b
    return 16 + 219 * y, 128 + 224 * (b - y) / (2 * (1 - kb)), 128 + 224 * (r - y) / (2 * (1 - kr))


def ycc_to_rgb(y, cb, cr, std):
    kr, kb = KRKB[std]
    kg = 1 - kr - kb
    yn = (y - 16) / 219.0
    pb = (cb - 128) / 224.0
    pr = (cr - 128) / 224.0
    r = yn + 2 * (1 - kr) * pr
    b = yn + 2 * (1 - kb) * pb
    g = (yn - kr * r - kb * b) / kg
    return r * 255, g * 255, b * 255


ORDER = {"yuy2": (0, 1, 2, 3), "uyvy": (1, 0, 3, 2)}  # y0, cb, y1, cr


def bgr_to_422(case):
    img = load(case["in"][0]).astype(np.float64)
    w2 = img.shape[1] // 2 * 2
    b, g, r = img[:, :w2, 0], img[:, :w2, 1], img[:, :w2, 2]
    y, _, _ = rgb_to_ycc(r, g, b, case["std"])
    rm = (r[:, 0::2] + r[:, 1::2]) / 2
    gm = (g[:, 0::2] + g[:, 1::2]) / 2
    bm = (b[:, 0::2] + b[:, 1::2]) / 2
    _, cb, cr = rgb_to_ycc(rm, gm, bm, case["std"])
    y0i, cbi, y1i, cri = ORDER[case["order"]]
    out = np.zeros((img.shape[0], w2 // 2, 4), np.uint8)
    out[:, :, y0i] = rnd8(y[:, 0::2])
    out[:, :, y1i] = rnd8(y[:, 1::2])
    out[:, :, cbi] = rnd8(cb)
    out[:, :, cri] = rnd8(cr)
    save(case, out)


def unpack_422(case):
    d = load(case["in"][0]).reshape(case["in"][0]["h"], -1, 4).astype(np.float64)
    y0i, cbi, y1i, cri = ORDER[case["order"]]
    y = np.empty((d.shape[0], d.shape[1] * 2))
    y[:, 0::2] = d[:, :, y0i]
    y[:, 1::2] = d[:, :, y1i]
    return y, np.repeat(d[:, :, cbi], 2, axis=1), np.repeat(d[:, :, cri], 2, axis=1)


def from_422(case):
    y, cb, cr = unpack_422(case)
    r, g, b = ycc_to_rgb(y, cb, cr, case["std"])
    n = case["channels"]
    out = np.empty(y.shape + (n,), np.uint8)
    out[..., 0], out[..., 1], out[..., 2] = rnd8(b), rnd8(g), rnd8(r)
    if n == 4:
        out[..., 3] = case["alpha"]
    save(case, out)
    if cv2 is not None and case["std"] == "601":
        raw = load(case["in"][0]).reshape(case["in"][0]["h"], -1, 2)
        code = cv2.COLOR_YUV2BGR_UYVY if case["order"] == "uyvy" else cv2.COLOR_YUV2BGR_YUY2
        save(case, cv2.cvtColor(np.ascontiguousarray(raw), code), ".cv")


def to_420(case):
    y, cb, cr = unpack_422(case)
    h2 = y.shape[0] // 2 * 2
    cbh = cb[:h2, 0::2]
    crh = cr[:h2, 0::2]
    cb420 = np.floor((cbh[0::2] + cbh[1::2] + 1) / 2)
    cr420 = np.floor((crh[0::2] + crh[1::2] + 1) / 2)
    save(case, np.concatenate([y[:h2].ravel(), cr420.ravel(), cb420.ravel()]).astype(np.uint8))


def from_420(case):
    yp, cr, cb = (load(s) for s in case["in"])
    h, w = yp.shape
    y0i, cbi, y1i, cri = ORDER[case["order"]]
    out = np.zeros((h, w // 2, 4), np.uint8)
    out[:, :, y0i] = yp[:, 0::2]
    out[:, :, y1i] = yp[:, 1::2]
    out[:, :, cbi] = np.repeat(cb, 2, axis=0)[:h]
    out[:, :, cri] = np.repeat(cr, 2, axis=0)[:h]
    save(case, out)


# --- channel order, mirror, gamma, test images ----------------------------
def swap(case):
    src = load(case["in"][0])
    out = load(case["in"][1]).copy()
    fill = case.get("fill", 0)
    for i, o in enumerate(case["order"]):
        if o < src.shape[2] and (case["kind"] != "AC4" or i < 3):
            out[..., i] = src[..., o]
        elif o == 3 and case["kind"] == "C3C4":
            out[..., i] = fill
    save(case, out)


def mirror(case):
    src = load(case["in"][0])
    ax = case["axis"]
    out = src[::-1] if ax == 0 else (src[:, ::-1] if ax == 1 else src[::-1, ::-1])
    save(case, out)
    if cv2 is not None:
        save(case, cv2.flip(np.ascontiguousarray(src), {0: 0, 1: 1, 2: -1}[ax]), ".cv")


def gamma(case):
    src = load(case["in"][0])
    x = src[..., :3].astype(np.float64) / 255.0
    if case["fwd"]:
        y = np.where(x < 0.018, 4.5 * x, 1.099 * np.power(x, 0.45) - 0.099)
    else:
        y = np.where(x < 0.0812, x / 4.5, np.power((x + 0.099) / 1.099, 1 / 0.45))
    out = src.copy()
    out[..., :3] = rnd8(y * 255)
    save(case, out)


def jaehne(case):
    dst = load(case["in"][0]).copy()
    h, w = dst.shape[:2]
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    r2 = (xx - (w - 1) / 2) ** 2 + (yy - (h - 1) / 2) ** 2
    v = rnd8(255 * (1 + np.sin(math.pi / 2 * r2 / h)) / 2)
    for c in range(3):
        dst[..., c] = v
    save(case, dst)


def ramp(case):
    dst = load(case["in"][0]).copy()
    h, w = dst.shape[:2]
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    off = float(np.float32(case["offset"]))
    sl = float(np.float32(case["slope"]))
    pos = {0: xx, 1: yy, 2: xx * yy}[case["axis"]]
    v = rnd8(off + sl * pos)
    for c in range(3):
        dst[..., c] = v
    save(case, dst)


def quality(case):
    a = load(case["in"][0]).astype(np.float64)
    b = load(case["in"][1]).astype(np.float64)
    if a.ndim == 2:
        a, b = a[..., None], b[..., None]
    q = []
    for c in range(case["channels"]):
        x, y = a[..., c].ravel(), b[..., c].ravel()
        mx, my = x.mean(), y.mean()
        vx, vy = x.var(), y.var()
        cxy = ((x - mx) * (y - my)).mean()
        q.append(4 * cxy * mx * my / ((vx + vy) * (mx * mx + my * my)))
    save(case, np.array(q, np.float64))


# --- resampling ------------------------------------------------------------
def bc_cubic(t, B, C):
    t = np.abs(t)
    return np.where(
        t < 1,
        ((12 - 9 * B - 6 * C) * t ** 3 + (-18 + 12 * B + 6 * C) * t ** 2 + (6 - 2 * B)) / 6,
        np.where(t < 2, ((-B - 6 * C) * t ** 3 + (6 * B + 30 * C) * t ** 2 + (-12 * B - 48 * C) * t + (8 * B + 24 * C)) / 6, 0.0),
    )


def kernel(interp, t):
    if interp == 2:
        return np.maximum(0, 1 - np.abs(t)), 1
    if interp in (4, 6):
        return bc_cubic(t, 0, 0.5), 2
    if interp == 5:
        return bc_cubic(t, 1, 0), 2
    if interp == 7:
        return bc_cubic(t, 0.5, 0.3), 2
    if interp == 16:
        return np.where(np.abs(t) < 3, np.sinc(t) * np.sinc(t / 3), 0.0), 3
    raise ValueError(interp)


def axis_matrix(interp, f, shift, lo, hi, dsts, n_src):
    """Dense (len(dsts), n_src) weight matrix of one axis."""
    m = np.zeros((len(dsts), n_src))
    for i, d in enumerate(dsts):
        if interp == 8:
            a, b = (d - shift) / f, (d + 1 - shift) / f
            for k in range(int(math.floor(a)), int(math.ceil(b))):
                ov = min(b, k + 1) - max(a, k)
                if ov > 0:
                    m[i, min(max(k, lo), hi)] += ov
            m[i] /= m[i].sum()
            continue
        c = (d + 0.5 - shift) / f - 0.5
        if interp == 1:
            m[i, min(max(int(math.floor(c + 0.5)), lo), hi)] = 1
            continue
        _, r = kernel(interp, 0.0)
        ks = np.arange(int(math.floor(c)) - r + 1, int(math.floor(c)) + r + 1)
        w, _ = kernel(interp, c - ks)
        w = w / w.sum()
        for k, wk in zip(ks, w):
            m[i, min(max(k, lo), hi)] += wk
    return m


def resample(src, interp, fx, fy, sx, sy, roi, dxs, dys):
    """src (H, W, C) float; returns (len(dys), len(dxs), C)."""
    x0, y0, x1, y1 = roi
    mx = axis_matrix(interp, fx, sx, x0, x1, dxs, src.shape[1])
    my = axis_matrix(interp, fy, sy, y0, y1, dys, src.shape[0])
    rows = np.einsum("ij,jkc->ikc", my, src)
    return np.einsum("ikc,lk->ilc", rows, mx)


def resize_sqr(case):
    src = load(case["in"][0]).astype(np.float64)
    dst = load(case["in"][1]).copy()
    H, W = src.shape[:2]
    rx, ry, rw, rh = case["srcRoi"]
    x0, y0 = max(rx, 0), max(ry, 0)
    x1, y1 = min(rx + rw, W) - 1, min(ry + rh, H) - 1
    fx, fy, sx, sy = case["fx"], case["fy"], case["sx"], case["sy"]
    dx, dy, dw, dh = case["dstRoi"]
    dxs = [d for d in range(dx, dx + dw) if x0 <= (d + 0.5 - sx) / fx < x1 + 1]
    dys = [d for d in range(dy, dy + dh) if y0 <= (d + 0.5 - sy) / fy < y1 + 1]
    nch = case["channels"]
    if dxs and dys:
        res = resample(src[..., :nch], case["interp"], fx, fy, sx, sy, (x0, y0, x1, y1), dxs, dys)
        dst[dys[0]:dys[-1] + 1, dxs[0]:dxs[-1] + 1, :nch] = rnd8(res)
    save(case, dst)
    if cv2 is not None and case["interp"] in (2, 8) and sx == -rx * fx and sy == -ry * fy:
        crop = np.ascontiguousarray(load(case["in"][0])[ry:ry + rh, rx:rx + rw])
        mode = cv2.INTER_LINEAR if case["interp"] == 2 else cv2.INTER_AREA
        save(case, cv2.resize(crop, None, fx=fx, fy=fy, interpolation=mode), ".cv")


def resize_yuv(case):
    src = load(case["in"][0]).reshape(case["in"][0]["h"], -1, 4).astype(np.float64)
    rx, ry, rw, rh = case["srcRoi"]
    H, Wp = src.shape[:2]
    x0 = max(rx, 0) // 2 * 2
    x1 = min(rx + rw, Wp * 2) // 2 * 2 - 1
    y0, y1 = max(ry, 0), min(ry + rh, H) - 1
    fx, fy, interp = case["fx"], case["fy"], case["interp"]
    dw, dh = case["dw"] // 2 * 2, case["dh"]
    luma = np.empty((H, Wp * 2, 1))
    luma[:, 0::2, 0] = src[:, :, 0]
    luma[:, 1::2, 0] = src[:, :, 2]
    chroma = src[:, :, [1, 3]]
    ly = resample(luma, interp, fx, fy, -x0 * fx, -y0 * fy, (x0, y0, x1, y1), range(dw), range(dh))
    cc = resample(chroma, interp, fx, fy, -(x0 // 2) * fx, -y0 * fy, (x0 // 2, y0, (x1 - 1) // 2, y1),
                  range(dw // 2), range(dh))
    out = np.empty((dh, dw // 2, 4), np.uint8)
    out[:, :, 0] = rnd8(ly[:, 0::2, 0])
    out[:, :, 2] = rnd8(ly[:, 1::2, 0])
    out[:, :, 1] = rnd8(cc[:, :, 0])
    out[:, :, 3] = rnd8(cc[:, :, 1])
    save(case, out)


def catmull(t):
    return bc_cubic(t, 0, 0.5)


def warp(case):
    src = load(case["in"][0]).astype(np.float64)
    dst = load(case["in"][1]).copy()
    H, W = src.shape[:2]
    rx, ry, rw, rh = case["srcRoi"]
    x0, y0 = max(rx, 0), max(ry, 0)
    x1, y1 = min(rx + rw, W) - 1, min(ry + rh, H) - 1
    inv = np.linalg.inv(np.array(case["coeffs"], np.float64))
    dx, dy, dw, dh = case["dstRoi"]
    yy, xx = np.mgrid[dy:dy + dh, dx:dx + dw].astype(np.float64)
    w = inv[2, 0] * xx + inv[2, 1] * yy + inv[2, 2]
    xs = (inv[0, 0] * xx + inv[0, 1] * yy + inv[0, 2]) / w
    ys = (inv[1, 0] * xx + inv[1, 1] * yy + inv[1, 2]) / w
    inside = (xs >= x0) & (xs <= x1) & (ys >= y0) & (ys <= y1)
    # Pixels within a hair of the ROI's edge may go either way.
    eps = 1e-7
    margin = ((np.abs(xs - x0) < eps) | (np.abs(xs - x1) < eps) | (np.abs(ys - y0) < eps) | (np.abs(ys - y1) < eps))
    interp = case["interp"]
    xs_c, ys_c = np.clip(xs, x0, x1), np.clip(ys, y0, y1)
    if interp == 1:
        ix = np.minimum(np.floor(xs_c + 0.5), x1).astype(int)
        iy = np.minimum(np.floor(ys_c + 0.5), y1).astype(int)
        val = src[iy, ix]
    else:
        r = 1 if interp == 2 else 2
        fxi, fyi = np.floor(xs_c), np.floor(ys_c)
        tx, ty = xs_c - fxi, ys_c - fyi
        val = np.zeros(xs.shape + (src.shape[2],))
        for j in range(-r + 1, r + 1):
            wy = (1 - np.abs(ty - j)).clip(0) if r == 1 else catmull(ty - j)
            iy = np.clip(fyi + j, y0, y1).astype(int)
            for k in range(-r + 1, r + 1):
                wx = (1 - np.abs(tx - k)).clip(0) if r == 1 else catmull(tx - k)
                ix = np.clip(fxi + k, x0, x1).astype(int)
                val += (wy * wx)[..., None] * src[iy, ix]
    region = dst[dy:dy + dh, dx:dx + dw]
    region[inside] = rnd8(val)[inside]
    save(case, dst)
    m = np.zeros(dst.shape[:2], np.uint8)
    m[dy:dy + dh, dx:dx + dw] = margin
    save(case, m, ".margin")


# --- colour filter array ---------------------------------------------------
PATTERN = {0: ((2, 1), (1, 0)), 1: ((0, 1), (1, 2)), 2: ((1, 2), (0, 1)), 3: ((1, 0), (2, 1))}


def demosaic(case):
    src = load(case["in"][0]).astype(np.float64)
    H, W = src.shape
    pat = PATTERN[case["grid"]]
    pad = np.pad(src, 1, mode="reflect")  # mirror without repeating the edge
    colour = np.empty((H + 2, W + 2), int)
    for yy in range(2):
        for xx in range(2):
            colour[yy::2, xx::2] = pat[(yy + 1) % 2][(xx + 1) % 2]
    rgb = np.zeros((H, W, 3))
    for c in range(3):
        mask = (colour == c).astype(np.float64)
        num = np.zeros((H, W))
        den = np.zeros((H, W))
        own = mask[1:-1, 1:-1] == 1
        # Mean of the nearest samples of colour c: orthogonal, then diagonal.
        for offs in (((0, -1), (0, 1), (-1, 0), (1, 0)), ((-1, -1), (-1, 1), (1, -1), (1, 1))):
            n = np.zeros((H, W))
            d = np.zeros((H, W))
            for oy, ox in offs:
                n += (pad * mask)[1 + oy:H + 1 + oy, 1 + ox:W + 1 + ox]
                d += mask[1 + oy:H + 1 + oy, 1 + ox:W + 1 + ox]
            take = (den == 0) & (d > 0)
            num[take], den[take] = n[take], d[take]
        v = np.floor(num / np.maximum(den, 1) + 0.5)
        rgb[..., c] = np.where(own, src, v)
    rx, ry, rw, rh = case["srcRoi"]
    out = rgb[ry:ry + rh, rx:rx + rw]
    save(case, out.astype(np.uint16 if case["in"][0].get("dtype") == "u16" else np.uint8))
    if cv2 is not None and case["in"][0].get("dtype") != "u16":
        raw = load(case["in"][0])
        # Find OpenCV's name for our grid from a flat mosaic of known colour.
        flat = np.zeros((8, 8), np.uint8)
        for yy in range(8):
            for xx in range(8):
                flat[yy, xx] = (200, 100, 50)[pat[yy % 2][xx % 2]]
        for code in (cv2.COLOR_BayerBG2RGB, cv2.COLOR_BayerGB2RGB, cv2.COLOR_BayerRG2RGB, cv2.COLOR_BayerGR2RGB):
            if tuple(cv2.cvtColor(flat, code)[4, 4]) == (200, 100, 50):
                save(case, cv2.cvtColor(np.ascontiguousarray(raw), code)[ry:ry + rh, rx:rx + rw], ".cv")
                break


OPS = {
    "bgr_to_422": bgr_to_422, "from_422": from_422, "to_420": to_420, "from_420": from_420,
    "swap": swap, "mirror": mirror, "gamma": gamma, "jaehne": jaehne, "ramp": ramp, "quality": quality,
    "resize_sqr": resize_sqr, "resize_yuv": resize_yuv, "warp": warp, "demosaic": demosaic,
}

with open(os.path.join(DIR, "manifest.jsonl")) as f:
    for line in f:
        if line.strip():
            c = json.loads(line)
            OPS[c["op"]](c)
print("ok cv2=%s" % (cv2 is not None))
