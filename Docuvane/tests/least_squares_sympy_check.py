#!/usr/bin/env python3
"""The exact oracle of the document's curve fits: SymPy's least-squares solution in rationals.

Usage: least_squares_sympy_check.py POINTS

POINTS starts with a line holding the degree, then one line "x<TAB>y" per point. The values are
taken as the exact rationals of their binary doubles; prints the coefficients c0, c1, ... of the
polynomial of that degree that solves the normal equations exactly, one per line (repr of the
nearest double).
"""
import sys

import sympy


def main():
    lines = [line.rstrip('\n') for line in open(sys.argv[1], encoding='utf-8') if line.strip()]
    degree = int(lines[0])
    points = [tuple(sympy.Rational(float(value)) for value in line.split('\t')) for line in lines[1:]]
    vandermonde = sympy.Matrix([[x ** power for power in range(degree + 1)] for x, _ in points])
    values = sympy.Matrix([y for _, y in points])
    coefficients = (vandermonde.T * vandermonde).LUsolve(vandermonde.T * values)
    for coefficient in coefficients:
        print(repr(float(coefficient)))


if __name__ == '__main__':
    main()
