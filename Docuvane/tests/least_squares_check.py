#!/usr/bin/env python3
"""The oracle of the least-squares tests: NumPy's lstsq on the same points.

Usage: least_squares_check.py POINTS

POINTS has one line "set<TAB>x<TAB>y" per point. For every set, in the order of first
appearance, and every degree from 0 to 10, prints one line
"set<TAB>degree<TAB>residual sum<TAB>c0<TAB>c1 ..." with the coefficients of the polynomial
c0 + c1 x + ... of that degree that lstsq fits to the set's points and the sum of its squared
residuals.
"""
import sys

import numpy


def main():
    sets = {}
    for line in open(sys.argv[1], encoding='utf-8'):
        if line.strip():
            name, x, y = line.rstrip('\n').split('\t')
            sets.setdefault(name, []).append((float(x), float(y)))
    for name, points in sets.items():
        x = numpy.array([point[0] for point in points])
        y = numpy.array([point[1] for point in points])
        for degree in range(11):
            vandermonde = numpy.vander(x, degree + 1, increasing=True)
            coefficients = numpy.linalg.lstsq(vandermonde, y, rcond=None)[0]
            residual = float(numpy.sum((vandermonde @ coefficients - y) ** 2))
            print('\t'.join([name, str(degree), repr(residual)] + [repr(float(c)) for c in coefficients]))


if __name__ == '__main__':
    main()
