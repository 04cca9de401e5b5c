#!/usr/bin/env python3
"""Checks a corpus of formula MathML texts written by the formula engine with tools of its own.

Usage: formula_corpus_check.py CORPUS

The corpus has one line "F<TAB>mathml<TAB>latex" per formula, followed by lines
"V<TAB>x=0.5;y=1.25;...<TAB>value" with the engine's value at those points ("none" without one).

- Every MathML text must parse with xml.etree inside a root element.
- Where the engine has a value, a small reader of the MathML written here evaluates the formula
  with SymPy at the same point; both must agree within single-precision tolerance. Where the
  engine has none, the reader must not have a real value either unless it cannot read the formula.
- The LaTeX of all formulas must typeset with pdflatex (amsmath, siunitx).
"""
import math
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import sympy


class Unsupported(Exception):
    """A formula the reader does not evaluate (integrals, matrices, mappings, ...)."""


FUNCTIONS = {
    'sin': sympy.sin, 'cos': sympy.cos, 'tan': sympy.tan, 'sinh': sympy.sinh, 'cosh': sympy.cosh,
    'tanh': sympy.tanh, 'arcsin': sympy.asin, 'arccos': sympy.acos, 'arctan': sympy.atan,
    'ln': sympy.log, 'log': lambda x: sympy.log(x, 10),
}


def identifier_name(element):
    sub = element.find('msub')
    if sub is not None:
        base, index = sub.findall('mi')
        return '%s_%s' % (base.text, index.text)
    return element.text


def evaluate(element, point):
    tag = element.tag
    if tag == 'ci':
        name = identifier_name(element)
        if name not in point:
            raise Unsupported('identifier %s' % name)
        return sympy.Float(point[name])
    if tag == 'cn':
        return sympy.Rational(element.text)
    if tag == 'fcluster':
        return piecewise(element, point)
    if tag != 'apply':
        raise Unsupported(tag)
    head, *operands = list(element)
    name = head.tag
    values = lambda: [evaluate(operand, point) for operand in operands]
    if name in ('plus', 'times') and any(operand.tag in ('bvar', 'degree') for operand in operands):
        raise Unsupported(name)
    if name == 'plus':
        return sympy.Add(*values())
    if name == 'minus':
        args = values()
        return -args[0] if len(args) == 1 else args[0] - sympy.Add(*args[1:])
    if name == 'times':
        return sympy.Mul(*values())
    if name == 'divide':
        numerator, denominator = values()
        return numerator / denominator
    if name == 'power':
        base, exponent = values()
        return base ** exponent
    if name == 'root':
        degree = [operand for operand in operands if operand.tag == 'degree']
        radicand = [operand for operand in operands if operand.tag != 'degree']
        value = evaluate(radicand[0], point)
        return value ** (1 / evaluate(degree[0][0], point)) if degree else sympy.sqrt(value)
    if name in FUNCTIONS:
        if operands and operands[0].tag == 'limit':
            raise Unsupported('limit')
        return FUNCTIONS[name](evaluate(operands[0], point))
    if name in ('abs', 'rightbar'):
        return sympy.Abs(evaluate(operands[0], point))
    if name in ('bracket', 'curly'):
        return evaluate(operands[0], point)
    if name == 'factorial':
        return sympy.factorial(int(sympy.floor(evaluate(operands[0], point))))
    raise Unsupported(name)


def piecewise(element, point):
    variable = element.get('argument')
    if variable not in point:
        raise Unsupported('argument %s' % variable)
    segments = [(float(segment.get('start')), float(segment.get('stop')), segment) for segment in element.findall('fclusterseg')]
    x = point[variable]
    for start, stop, segment in segments:
        if start <= x <= stop:
            return evaluate(segment[0], point)
    start, stop, segment = segments[-1]
    return evaluate(segment[0], dict(point, **{variable: stop}))


def read_corpus(path):
    formulas = []
    with open(path, encoding='utf-8') as corpus:
        for line in corpus:
            fields = line.rstrip('\n').split('\t')
            if fields[0] == 'F':
                formulas.append({'mathml': fields[1], 'latex': fields[2], 'points': []})
            elif fields[0] == 'V':
                point = {}
                for assignment in fields[1].split(';'):
                    if assignment:
                        name, value = assignment.split('=')
                        point[name] = float(value)
                formulas[-1]['points'].append((point, None if fields[2] == 'none' else float(fields[2])))
    return formulas


def check_values(formulas):
    failures = []
    compared = 0
    for formula in formulas:
        root = ET.fromstring('<root>%s</root>' % formula['mathml'])
        if len(root) == 0:
            failures.append('no element: %s' % formula['mathml'])
            continue
        for point, expected in formula['points']:
            try:
                value = complex(sympy.N(evaluate(root[0], point)))
            except Unsupported:
                continue
            except (ZeroDivisionError, ValueError, TypeError):
                value = None
            real = value is not None and abs(value.imag) < 1e-9 and math.isfinite(value.real)
            if expected is None:
                if real:
                    failures.append('engine has no value, SymPy %r: %s at %r' % (value.real, formula['mathml'], point))
                continue
            compared += 1
            if not real or not math.isclose(value.real, expected, rel_tol=1e-4, abs_tol=1e-4):
                failures.append('engine %r, SymPy %r: %s at %r' % (expected, value, formula['mathml'], point))
    return compared, failures


def check_latex(formulas):
    body = '\n'.join('\\[ %s \\]' % formula['latex'] for formula in formulas)
    document = ('\\documentclass{article}\n\\usepackage{amsmath}\n\\usepackage{amssymb}\n\\usepackage{siunitx}\n'
                '\\begin{document}\n%s\n\\end{document}\n' % body)
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, 'corpus.tex'), 'w', encoding='utf-8') as tex:
            tex.write(document)
        run = subprocess.run(['pdflatex', '-interaction=nonstopmode', '-halt-on-error', 'corpus.tex'], cwd=folder,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=240)
        if run.returncode != 0:
            return ['pdflatex failed:\n' + run.stdout.decode('utf-8', 'replace')[-3000:]]
    return []


def main():
    formulas = read_corpus(sys.argv[1])
    compared, failures = check_values(formulas)
    valued = sum(1 for formula in formulas if any(expected is not None for _, expected in formula['points']))
    if valued < len(formulas) // 4:
        failures.append('only %d of %d formulas have values: the comparison says little' % (valued, len(formulas)))
    failures += check_latex(formulas)
    print('formulas: %d, values compared: %d, failures: %d' % (len(formulas), compared, len(failures)))
    for failure in failures[:40]:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
