"""Calls the shared object's SSE_Frame from Python with one converter on a
numpy frame and checks the result against numpy's own arithmetic: 8-bit
BGRA to 2vuy with BT.601 in 16-bit fixed point (rounding high multiplies of
R, G, B << 7 by the coefficients in 2^-15 units), exactly, and within one
code of the float32 table sums done in the same order."""
import ctypes
import sys

import numpy as np

lib = ctypes.CDLL(sys.argv[1])
assert lib.SSE_Initialize() == 1
row = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int)
conv = ctypes.cast(lib.SSE_BGRA8_To_CbYCrY8_601, ctypes.c_void_p)
lib.SSE_Frame.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p, ctypes.c_int,
                          ctypes.c_int, ctypes.c_int]
lib.SSE_Frame.restype = None

w, h = 322, 37
rng = np.random.default_rng(5)
src = rng.integers(0, 256, size=(h, w, 4), dtype=np.uint8)
dst = np.zeros((h, w * 2 + 6), dtype=np.uint8)  # row step longer than the row
lib.SSE_Frame(conv, dst.ctypes.data, dst.shape[1], src.ctypes.data, w * 4, w, h)

f = np.float32
k = dict(yR=f(0.2567882), yG=f(0.5041294), yB=f(0.0979059), cbR=f(-0.1482235), cbG=f(-0.2909922),
         cbB=f(0.4392157), crR=f(0.4392157), crG=f(-0.3677882), crB=f(-0.0714275))
b, g, r = (src[..., i].astype(np.float32) for i in range(3))


def comp(kr, kg, kb, off, hi, sel):
    v = (kr * r[:, sel] + kg * g[:, sel]) + kb * b[:, sel]
    v = np.minimum(np.maximum(v + f(off), f(16)), f(hi))
    return np.rint(v).astype(np.uint8)  # ties to even


def fixed_coef(v):
    x = float(v) * 32768.0
    return -int(np.floor(-x + 0.5)) if x < 0 else int(np.floor(x + 0.5))


def fixed(kr, kg, kb, off, hi, sel):
    def term(c, kk):
        return (c[:, sel].astype(np.int32) * 128 * fixed_coef(kk) + 0x4000) >> 15
    v = (term(r, kr) + term(g, kg) + term(b, kb) + off * 128 + 64) >> 7
    return np.clip(v, 16, hi).astype(np.uint8)


even, odd = slice(0, w - 1, 2), slice(1, w, 2)
rows = [(k["cbR"], k["cbG"], k["cbB"], 128, 240, even), (k["yR"], k["yG"], k["yB"], 16, 235, even),
        (k["crR"], k["crG"], k["crB"], 128, 240, even), (k["yR"], k["yG"], k["yB"], 16, 235, odd)]
want = np.zeros((h, w // 2, 4), dtype=np.uint8)
near = np.zeros((h, w // 2, 4), dtype=np.uint8)
for i, args in enumerate(rows):
    want[..., i] = fixed(*args)
    near[..., i] = comp(*args)
got = dst[:, : 4 * (w // 2)].reshape(h, w // 2, 4)
if not np.array_equal(got, want):
    bad = np.argwhere(got != want)[:5]
    print("mismatch at", bad.tolist(), got[tuple(bad[0])], want[tuple(bad[0])])
    sys.exit(1)
diff = np.abs(got.astype(np.int32) - near.astype(np.int32))
assert diff.max() <= 1, "more than one code from the float sums"
assert np.count_nonzero(diff) * 100 < diff.size, "too many results off the float sums"
assert not dst[:, 4 * (w // 2):].any(), "wrote past the row"
print("ok")
