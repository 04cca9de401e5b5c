#!/usr/bin/env python3
"""The anchor of the simulation benchmark: SciPy's solve_ivp on the stiff system the engine runs,
dX/dt = -a X, dY/dt = -b Y (b a thousand times a), over the same time.

Usage: simulation_ivp_bench.py METHOD A B TOTAL

Prints "seconds steps": the best of five solutions' time and the steps it took.
"""
import sys
import time

from scipy.integrate import solve_ivp


def main():
    method = sys.argv[1]
    a, b, total = (float(value) for value in sys.argv[2:5])
    best = None
    steps = 0
    for _ in range(5):
        start = time.perf_counter()
        solution = solve_ivp(lambda t, y: [-a * y[0], -b * y[1]], (0.0, total), [1.0, 1.0], method=method)
        elapsed = time.perf_counter() - start
        steps = len(solution.t) - 1
        best = elapsed if best is None else min(best, elapsed)
    print(best, steps)


if __name__ == '__main__':
    main()
