#!/usr/bin/env python3
"""Checks derivatives and integrals worked out by the formula rewriter against SymPy.

Usage: rewrite_sympy_check.py CORPUS

The corpus has one line "KIND<TAB>input<TAB>result" per formula, both formula MathML:
- D: the input is a derivative; the result must equal SymPy's diff of the input.
- I: the input is "y = indefinite integral"; the derivative of the result's right side must equal
  the integrand (an antiderivative is fixed only up to a constant).
- V: the input is a definite integral; the result must equal SymPy's integrate of the input.

Equality is checked at random points (fixed seed). A result that still holds a derivative or an
integral is evaluated with SymPy too, and counted as unfinished. For D lines the report counts
the results whose size (SymPy's count_ops, the result read without evaluation) reaches that of
SymPy's simplify of the derivative, and lists those that stay larger, with the largest excess
first. Exit status 1 when any result differs.
"""
import math
import random
import sys
import xml.etree.ElementTree as ET

import sympy


class Reader:
    """Formula MathML into SymPy: evaluated (for values) or unevaluated (for sizes)."""

    def __init__(self, evaluate):
        self.evaluate = evaluate
        self.unfinished = False

    def read(self, element):
        tag = element.tag
        if tag == 'ci':
            name = element.text
            return {'e': sympy.E, '\u03c0': sympy.pi}.get(name) or sympy.Symbol(name)
        if tag == 'cn':
            return sympy.Rational(element.text)
        if tag != 'apply':
            raise ValueError('unknown element %s' % tag)
        head, *operands = list(element)
        name = head.tag
        qualifiers = {operand.tag: operand for operand in operands if operand.tag in ('bvar', 'lowlimit', 'uplimit')}
        arguments = [operand for operand in operands if operand.tag not in qualifiers]
        if name in ('diff', 'partialdiff', 'int', 'determined'):
            self.unfinished = self.unfinished or name != 'determined'
            variable = self.read(qualifiers['bvar'][0])
            body = self.read(arguments[0])
            if name in ('diff', 'partialdiff'):
                return sympy.diff(body, variable)
            if name == 'determined':
                return body.subs(variable, self.read(qualifiers['uplimit'][0])) - body.subs(variable, self.read(qualifiers['lowlimit'][0]))
            if 'lowlimit' in qualifiers:
                return sympy.integrate(body, (variable, self.read(qualifiers['lowlimit'][0]), self.read(qualifiers['uplimit'][0])))
            return sympy.integrate(body, variable)
        values = [self.read(operand) for operand in arguments]
        plain = {'evaluate': self.evaluate}
        if name == 'eq':
            return values[1]
        if name == 'plus':
            return sympy.Add(*values, **plain)
        if name == 'times':
            return sympy.Mul(*values, **plain)
        if name == 'minus':
            negated = sympy.Mul(-1, values[-1], **plain)
            return negated if len(values) == 1 else sympy.Add(values[0], negated, **plain)
        if name == 'divide':
            return sympy.Mul(values[0], sympy.Pow(values[1], -1, **plain), **plain)
        if name == 'power':
            return sympy.Pow(values[0], values[1], **plain)
        if name == 'root':
            return sympy.Pow(values[0], sympy.Rational(1, 2), **plain)
        functions = {'sin': sympy.sin, 'cos': sympy.cos, 'tan': sympy.tan, 'ln': sympy.log, 'exp': sympy.exp}
        if name in functions:
            return functions[name](values[0], **plain)
        raise ValueError('unknown application %s' % name)


def parse(text):
    return ET.fromstring('<root>%s</root>' % text)[0]


def compact(element):
    """The MathML written compactly for the report: op(a, b), cn:t, ci:t."""
    if element.tag in ('ci', 'cn'):
        return '%s:%s' % (element.tag, element.text)
    children = list(element)
    if element.tag == 'apply':
        return '%s(%s)' % (children[0].tag, ', '.join(compact(child) for child in children[1:]))
    return '%s(%s)' % (element.tag, ', '.join(compact(child) for child in children))


def equal_at_random_points(ours, expected, generator):
    symbols = sorted(ours.free_symbols | expected.free_symbols, key=str)
    compared = 0
    for _ in range(40):
        point = {symbol: sympy.Float(generator.uniform(0.3, 1.7)) for symbol in symbols}
        try:
            left = complex(sympy.N(ours.subs(point)))
            right = complex(sympy.N(expected.subs(point)))
        except (TypeError, ValueError, ZeroDivisionError):
            continue
        if not all(math.isfinite(part) for part in (left.real, left.imag, right.real, right.imag)):
            continue
        # Float numbers are written with six significant digits.
        if abs(left - right) > 2e-5 * (1 + abs(right)):
            return False, 'at %s: ours %r, SymPy %r' % (point, left, right)
        compared += 1
        if compared == 5:
            break
    if compared == 0:
        return False, 'no point where both have a finite value'
    return True, ''


def main():
    generator = random.Random(20261213)
    x = sympy.Symbol('x')
    failures, larger, unfinished = [], [], []
    derivatives = reached = 0
    lines = [line.rstrip('\n').split('\t') for line in open(sys.argv[1], encoding='utf-8') if line.strip()]
    for kind, source, result in lines:
        reader = Reader(evaluate=True)
        ours = reader.read(parse(result))
        if reader.unfinished:
            unfinished.append(compact(parse(result)))
        if kind == 'I':
            # eq(y, int(bvar(x), integrand)): the integrand is the integral's third child.
            ours, expected = sympy.diff(ours, x), Reader(evaluate=True).read(parse(source)[2][2])
        else:
            expected = Reader(evaluate=True).read(parse(source))
        same, why = equal_at_random_points(ours, expected, generator)
        if not same:
            failures.append('%s %s\n  gave %s\n  %s' % (kind, compact(parse(source)), compact(parse(result)), why))
            continue
        if kind != 'D' or reader.unfinished:
            continue
        derivatives += 1
        size = sympy.count_ops(Reader(evaluate=False).read(parse(result)))
        simplified = sympy.count_ops(sympy.simplify(expected))
        if size <= simplified:
            reached += 1
        else:
            larger.append((size - simplified, size, simplified, compact(parse(source)), compact(parse(result))))
    print('formulas: %d, differing: %d, unfinished after five passes: %d' % (len(lines), len(failures), len(unfinished)))
    print('derivatives finished: %d, reaching the size of SymPy\'s simplify: %d, larger: %d' % (derivatives, reached, len(larger)))
    for excess, size, simplified, source, result in sorted(larger, key=lambda entry: -entry[0]):
        print('larger by %d (%d against %d): %s\n  gave %s' % (excess, size, simplified, source, result))
    for text in unfinished:
        print('unfinished: %s' % text)
    for failure in failures:
        print('DIFFERS: %s' % failure)
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
