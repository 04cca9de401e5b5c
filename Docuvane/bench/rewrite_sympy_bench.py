#!/usr/bin/env python3
"""The anchor of the rewrite benchmark: SymPy's diff and simplify of the same derivatives.

Usage: rewrite_sympy_bench.py CORPUS

The corpus has one line "input<TAB>result" per derivative (formula MathML; the result is the
rewriter's). Prints one line "seconds<TAB>formulas<TAB>our size<TAB>SymPy's size": the time SymPy
takes for diff and simplify of all inputs (interpreter start and reading not counted), and the
summed sizes (count_ops) of the rewriter's finished results and of SymPy's simplified ones.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests'))
import sympy  # noqa: E402
from rewrite_sympy_check import Reader, parse  # noqa: E402


def main():
    lines = [line.rstrip('\n').split('\t') for line in open(sys.argv[1], encoding='utf-8') if line.strip()]
    inputs = [Reader(evaluate=False).read(parse(source)[2]) for source, _ in lines]
    x = sympy.Symbol('x')
    start = time.perf_counter()
    simplified = [sympy.simplify(sympy.diff(expression, x)) for expression in inputs]
    seconds = time.perf_counter() - start
    ours = theirs = 0
    for (_, result), expected in zip(lines, simplified):
        reader = Reader(evaluate=False)
        size = sympy.count_ops(reader.read(parse(result)))
        if not reader.unfinished:
            ours += size
            theirs += sympy.count_ops(expected)
    print('%f\t%d\t%d\t%d' % (seconds, len(lines), ours, theirs))


if __name__ == '__main__':
    main()
