#!/usr/bin/env python3
"""Checks derivatives and integrals worked out by the formula rewriter against SymPy.

Usage: rewrite_sympy_check.py CORPUS

The corpus has one line "KIND<TAB>GROUP<TAB>input<TAB>result" per formula, both formula MathML:
- D: the input is a derivative; the result must equal SymPy's derivative of the input.
- I: the input is "y = indefinite integral"; the derivative of the result's right side must equal
  the integrand (an antiderivative is fixed only up to a constant).
- V: the input is a definite integral; the result must equal the integral, which SymPy (mpmath)
  works out numerically at each point.
- S: the input is any formula; the result must have the same value. Where the input has no finite
  value (1/0, 0 to a negative power) the result must have none either.
GROUP names the part of the corpus the line comes from; the report counts per kind and group.

Every result must be well formed: one element, made only of the elements the rewriter writes,
each with the operands its operator takes, and no text where an element belongs. Values are
compared at random points (fixed seed, relative tolerance 1e-9: numbers keep all their digits);
where SymPy's result has no finite value at any of them, the result must have none either. A
result that still holds a derivative or an integral counts as unfinished: it is checked all the
same (SymPy works the rest out) and listed, but its number is not judged. The sizes of the
results against SymPy's simplify are the benchmark's business (bench/rewrite_sympy_bench.py): here
they would take most of the time. Exit status 1 when any result differs or is malformed.
"""
import math
import random
import sys
import xml.etree.ElementTree as ET

import sympy

X = sympy.Symbol('x')
FUNCTIONS = {'sin': sympy.sin, 'cos': sympy.cos, 'tan': sympy.tan, 'cot': sympy.cot, 'ln': sympy.log, 'exp': sympy.exp}
# Operators and the numbers of operands they take (None: one or more).
OPERANDS = {'plus': None, 'times': None, 'minus': (1, 2), 'divide': (2, 2), 'power': (2, 2), 'eq': (2, 2)}
OPERANDS.update({name: (1, 1) for name in FUNCTIONS})


class Malformed(Exception):
    pass


def blank(text):
    return text is None or not text.strip()


class Reader:
    """Formula MathML into SymPy: evaluated (for values) or unevaluated (for sizes). Integrals
    left in a result are read as SymPy's unevaluated ones, worked out numerically at a point; an
    indefinite one as the integral from 1."""

    def __init__(self, evaluate):
        self.evaluate = evaluate
        self.unfinished = False

    def leaf(self, element, tag):
        if len(element) or blank(element.text) or not blank(element.tail):
            raise Malformed('%s element %r' % (tag, ET.tostring(element, encoding='unicode')))
        return element.text.strip()

    def read(self, element):
        tag = element.tag
        if not blank(element.tail):
            raise Malformed('text %r after %s' % (element.tail, tag))
        if tag == 'ci':
            name = self.leaf(element, tag)
            return {'e': sympy.E, '\u03c0': sympy.pi}.get(name) or sympy.Symbol(name)
        if tag == 'cn':
            try:
                return sympy.Rational(self.leaf(element, tag))
            except (TypeError, ValueError):
                raise Malformed('number %r' % element.text)
        if tag != 'apply' or not blank(element.text) or len(element) == 0:
            raise Malformed('element %s' % tag)
        head, *operands = list(element)
        name = head.tag
        if len(head) or not blank(head.text):
            raise Malformed('operator %s with content' % name)
        qualifiers = {}
        arguments = []
        for operand in operands:
            if operand.tag in ('bvar', 'lowlimit', 'uplimit', 'degree'):
                if operand.tag in qualifiers or len(operand) == 0 or not blank(operand.text):
                    raise Malformed('qualifier %s of %s' % (operand.tag, name))
                qualifiers[operand.tag] = operand
            else:
                arguments.append(operand)
        if name in ('diff', 'partialdiff', 'int', 'determined'):
            return self.calculus(name, qualifiers, arguments)
        if name == 'root':
            if len(arguments) != 1 or set(qualifiers) - {'degree'}:
                raise Malformed('root with %d operands' % len(arguments))
            degree = self.read(qualifiers['degree'][0]) if 'degree' in qualifiers else 2
            return sympy.Pow(self.read(arguments[0]), sympy.Integer(1) / degree, evaluate=self.evaluate)
        if name not in OPERANDS or qualifiers:
            raise Malformed('application of %s' % name)
        counts = OPERANDS[name]
        if not arguments or (counts and not counts[0] <= len(arguments) <= counts[1]):
            raise Malformed('%s with %d operands' % (name, len(arguments)))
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
        return FUNCTIONS[name](values[0], **plain)

    def calculus(self, name, qualifiers, arguments):
        if len(arguments) != 1 or 'bvar' not in qualifiers or len(qualifiers['bvar']) != 1 or ('lowlimit' in qualifiers) != ('uplimit' in qualifiers):
            raise Malformed('%s without its variable or operand' % name)
        self.unfinished = self.unfinished or name != 'determined'
        variable = self.read(qualifiers['bvar'][0])
        body = self.read(arguments[0])
        if name in ('diff', 'partialdiff'):
            return sympy.diff(body, variable) if self.evaluate else sympy.Derivative(body, variable)
        if 'lowlimit' in qualifiers:
            low, up = self.read(qualifiers['lowlimit'][0]), self.read(qualifiers['uplimit'][0])
            if name == 'determined':
                return body.subs(variable, up) - body.subs(variable, low)
            return sympy.Integral(body, (variable, low, up))
        if name == 'determined':
            raise Malformed('evaluation bracket without limits')
        # An antiderivative that SymPy works out numerically at a point: the integral from 1.
        bound = sympy.Dummy('t')
        return sympy.Integral(body.subs(variable, bound), (bound, 1, variable))


def parse(text):
    root = ET.fromstring('<root>%s</root>' % text)
    if len(root) != 1 or not blank(root.text):
        raise Malformed('%d elements' % len(root))
    return root[0]


def compact(element):
    """The MathML written compactly for the report: op(a, b), cn:t, ci:t."""
    if element.tag in ('ci', 'cn'):
        return '%s:%s' % (element.tag, element.text)
    children = list(element)
    if element.tag == 'apply':
        return '%s(%s)' % (children[0].tag, ', '.join(compact(child) for child in children[1:]))
    return '%s(%s)' % (element.tag, ', '.join(compact(child) for child in children))


def value(expression, point):
    number = complex(sympy.N(expression.subs(point), 30))
    return number if all(math.isfinite(part) for part in (number.real, number.imag)) else None


def equal_at_random_points(ours, expected, generator, points):
    symbols = sorted(ours.free_symbols | expected.free_symbols, key=str)
    compared = 0
    both_without_value = 0
    ours_has_values = False
    for _ in range(8 * points):
        point = {symbol: sympy.Float(generator.uniform(0.3, 1.7), 30) for symbol in symbols}
        try:
            left, right = value(ours, point), value(expected, point)
        except (TypeError, ValueError, ZeroDivisionError):
            continue
        if right is None:
            ours_has_values = ours_has_values or left is not None
            both_without_value += left is None
            continue
        if left is None or abs(left - right) > 1e-9 * (1 + abs(right)):
            return False, 'at %s: ours %r, SymPy %r' % (point, left, right)
        compared += 1
        if compared == points:
            return True, ''
    # An input without a value anywhere ((x - x)^-1): the result must have none either.
    if compared == 0 and both_without_value and not ours_has_values:
        return True, ''
    return False, 'no point where SymPy has a finite value'


def has_no_value(expression):
    """Whether the expression, free of symbols, is no finite number (zoo, nan, oo)."""
    if expression.free_symbols:
        return False
    try:
        return value(expression, {}) is None
    except (TypeError, ValueError, ZeroDivisionError):
        return True


def check(kind, source, result, generator):
    """The judgement of one line: (failure or None, unfinished, reader of the result)."""
    reader = Reader(evaluate=True)
    try:
        ours = reader.read(parse(result))
    except (Malformed, ET.ParseError) as problem:
        return 'MALFORMED (%s): %s\n  gave %s' % (problem, source, result), False, reader
    input_element = parse(source)
    expected = Reader(evaluate=True).read(input_element)
    if kind == 'I':
        # eq(y, int(bvar(x), integrand)): the integrand is the integral's operand.
        ours, expected = sympy.diff(ours, X), Reader(evaluate=True).read(input_element[2][2])
    if kind == 'S' and has_no_value(expected):
        failure = None if has_no_value(ours) else 'has a value where the input has none'
    else:
        same, why = equal_at_random_points(ours, expected, generator, 3 if kind == 'V' else 5)
        failure = None if same else why
    if failure:
        return 'DIFFERS: %s %s\n  gave %s\n  %s' % (kind, compact(input_element), compact(parse(result)), failure), reader.unfinished, reader
    return None, reader.unfinished, reader


def main():
    generator = random.Random(20261213)
    failures, unfinished = [], []
    finished = {}
    lines = [line.rstrip('\n').split('\t') for line in open(sys.argv[1], encoding='utf-8') if line.strip()]
    for kind, group, source, result in lines:
        failure, open_ends, _ = check(kind, source, result, generator)
        if failure:
            failures.append(failure)
        elif open_ends:
            unfinished.append('%s %s: %s' % (kind, group, compact(parse(result))))
        else:
            finished[(kind, group)] = finished.get((kind, group), 0) + 1
    print('formulas: %d, differing or malformed: %d, unfinished after five passes: %d' % (len(lines), len(failures), len(unfinished)))
    print('finished and equal: %s' % ', '.join('%s %s %d' % (kind, group, count) for (kind, group), count in sorted(finished.items())))
    for text in unfinished:
        print('unfinished: %s' % text)
    for failure in failures:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
