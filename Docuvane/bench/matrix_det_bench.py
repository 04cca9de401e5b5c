#!/usr/bin/env python3
"""The anchor of the matrix benchmark: NumPy's det of random matrices of the orders given.

Usage: matrix_det_bench.py ORDER...

Prints one line "order<TAB>seconds" per order: the time of one det call on a matrix of that order,
the best of five runs of 20,000 calls (interpreter start not counted).
"""
import sys
import timeit

import numpy


def main():
    random = numpy.random.default_rng(114)
    for order in map(int, sys.argv[1:]):
        matrix = random.uniform(-1, 1, (order, order))
        calls = 20000
        best = min(timeit.repeat(lambda: numpy.linalg.det(matrix), number=calls, repeat=5))
        print('%d\t%.9g' % (order, best / calls))


if __name__ == '__main__':
    main()
