#!/usr/bin/env python3
"""The oracle of the document's carried cubic pieces (fit kind 1): SciPy's interpolating cubic
spline with zero slope and zero curvature at the first point and no condition at the last.

Usage: spline_check.py POINTS

POINTS holds one line "x<TAB>y" per point, abscissae ascending. Prints one line per piece:
start, stop and the coefficients c0 c1 c2 c3 of c0 + c1 x + c2 x^2 + c3 x^3 in x itself,
separated by tabs (repr of the doubles).
"""
import sys

import numpy
from numpy.polynomial import polynomial
from scipy.interpolate import PPoly, make_interp_spline


def main():
    points = [tuple(map(float, line.split('\t'))) for line in open(sys.argv[1], encoding='utf-8') if line.strip()]
    x = numpy.array([p[0] for p in points])
    y = numpy.array([p[1] for p in points])
    spline = PPoly.from_spline(make_interp_spline(x, y, k=3, bc_type=([(1, 0.0), (2, 0.0)], None)))
    for index in range(len(x) - 1):
        start = x[index]
        local = spline.c[:, numpy.searchsorted(spline.x, start, side='right') - 1][::-1]
        # c_k (x - start)^k expanded in powers of x.
        global_ = numpy.zeros(4)
        for k, coefficient in enumerate(local):
            global_[:k + 1] += coefficient * polynomial.polypow([-start, 1.0], k)
        print('\t'.join(repr(float(v)) for v in [start, x[index + 1], *global_]))


if __name__ == '__main__':
    main()
