#!/usr/bin/env python3
# Independent recomputation of benchtool's data-rate model. Reads lines
#   w h S n d k m model r R ratio
# (the inputs of one table combination and the program's rate and ratio) and
# prints every line whose rate or ratio differs by more than 1e-9 relative,
# then "checked <n>".
import math
import sys


def rate(w, h, S, k, m, model, r):
    P = float((w * h) & 0xFFFFFFFF)
    B = float(((m * 1000000) & 0xFFFFFFFF) >> 3)
    if model == 1:
        return B
    if model == 2:
        return 2375000.0 if h == 720 else 3125000.0
    if model == 3:
        F = float(S) if S else w * h / 2073600.0 * 84.0
        return F * k * 4096.0 * r
    if model == 4:
        return (P / 2073600.0) ** 0.7 * r * 2073600.0 * k
    if model == 5:
        rp = 30.0 if 24.0 < r < 30.0 else r
        Bp = B * 1.125 if h <= 720 else B
        return rp / 23.976 * P / 2073600.0 * Bp
    if model == 6:
        kp = k
        if w >= 2048:
            if h == 1080:
                kp *= 1.12388
            elif h == 1556:
                kp *= 0.78007
        if h <= 720:
            kp *= 1.125
        return r * P * kp
    if model == 7:
        return B * r / 30.0
    if model == 8:
        return r * P * (1.0 / k) * 1.375
    return r * P * k


def close(a, b):
    return a == b or abs(a - b) <= 1e-9 * max(abs(a), abs(b))


n = 0
bad = 0
for line in open(sys.argv[1]):
    f = line.split()
    w, h, S, num, den = (int(x) for x in f[:5])
    k = float(f[5])
    m, model = int(f[6]), int(f[7])
    r, R, ratio = float(f[8]), float(f[9]), float(f[10])
    want = rate(w, h, S, k, m, model, r)
    P = float(w * h)
    g = 1.375 if model == 8 else num / den
    want_ratio = r * P * g / want if want > 0 else 0.0
    n += 1
    if not close(want, R) or not close(want_ratio, ratio):
        bad += 1
        if bad <= 20:
            print('MISMATCH', line.strip(), want, want_ratio)
print('checked', n)
