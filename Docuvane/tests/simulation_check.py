#!/usr/bin/env python3
"""The oracle of the simulation tests: SciPy's solve_ivp on the systems the engine ran, and the
explicit recursion over the records' own widths.

Usage: simulation_check.py SYSTEMS

SYSTEMS is JSON: a list of systems, each with "name", "coefficients" (name -> value), "phases"
(each with "duration" and "formulas", a list of [assigned name, Python expression]) and "records"
(the engine's records: name -> value, with "t" and "dt" in the formulas' time). A name with a
leading d is a rate: its expression is the increment of the quantity in one step and is
proportional to dt, so the derivative is the expression at dt = 1. Other names are auxiliary values.

Prints one line per system: "name<TAB>largest relative difference from solve_ivp<TAB>largest width
<TAB>largest relative difference from the recursion". Differences are taken against the largest
magnitude of each quantity over the run (at least 1).
"""
import json
import math
import struct
import sys

from scipy.integrate import solve_ivp


def phase_at(phases, t):
    if len(phases) == 1:
        return phases[0]
    end = 0.0
    index = 0
    while True:
        end += phases[index]['duration']
        if end > t:
            return phases[index]
        index = (index + 1) % len(phases)


def phase_ends(phases, total):
    """The times where the phase in force changes, up to the total."""
    ends = []
    end = 0.0
    index = 0
    while end < total and len(phases) > 1:
        end += phases[index]['duration']
        ends.append(end)
        index = (index + 1) % len(phases)
    return ends


def single(value):
    return struct.unpack('f', struct.pack('f', value))[0]


def evaluate(expression, env, rounded=True):
    """The expression's value; f32(x) is x in single precision, as the formula engine subtracts,
    or x itself for the exact solution."""
    return eval(expression, {'math': math, 'f32': single if rounded else float, '__builtins__': {}}, dict(env))


def auxiliaries(phase, env, rounded=True):
    """The auxiliary values in an order they can be computed in."""
    env = dict(env)
    pending = [(name, expression) for name, expression in phase['formulas'] if not name.startswith('d')]
    while pending:
        left = []
        for name, expression in pending:
            try:
                env[name] = evaluate(expression, env, rounded)
            except NameError:
                left.append((name, expression))
        if len(left) == len(pending):
            raise ValueError('auxiliary values that cannot be computed')
        pending = left
    return env


def quantities(system):
    return sorted({name[1:] for phase in system['phases'] for name, _ in phase['formulas'] if name.startswith('d')})


def against_solve_ivp(system):
    names = quantities(system)
    records = system['records']
    phases = system['phases']
    coefficients = system['coefficients']

    def derivative(t, y, phase):
        env = dict(coefficients, t=t, dt=1.0)
        env.update(zip(names, y))
        env = auxiliaries(phase, env, False)
        rates = {name[1:]: evaluate(expression, env, False) for name, expression in phase['formulas'] if name.startswith('d')}
        return [rates.get(name, 0.0) for name in names]

    times = [record['t'] for record in records]
    total = times[-1]
    bounds = [0.0] + [end for end in phase_ends(phases, total) if end < total] + [total]
    y = [records[0][name] for name in names]
    reference = {}
    for start, end in zip(bounds, bounds[1:]):
        inside = [t for t in times if start <= t <= end]
        # Each segment lies in one phase: its right-hand side is smooth there.
        phase = phase_at(phases, (start + end) / 2)
        solution = solve_ivp(lambda t, v: derivative(t, v, phase), (start, end), y,
                             method='DOP853', rtol=1e-11, atol=1e-12, dense_output=True)
        for t in inside:
            reference[t] = solution.sol(t)
        y = list(solution.sol(end))
    largest = {name: max(1.0, max(abs(reference[t][i]) for t in times)) for i, name in enumerate(names)}
    difference = 0.0
    for record in records:
        for i, name in enumerate(names):
            difference = max(difference, abs(record[name] - reference[record['t']][i]) / largest[name])
    return difference, max(record['dt'] for record in records)


def against_recursion(system):
    records = system['records']
    coefficients = system['coefficients']
    difference = 0.0
    for n in range(len(records) - 1):
        record, following = records[n], records[n + 1]
        phase = phase_at(system['phases'], record['t'])
        env = dict(coefficients, **record)
        if n == 0:
            # The first step offers the values computed so far in the step.
            env = auxiliaries(phase, env)
            expected = {name: env[name] for name, _ in phase['formulas'] if not name.startswith('d')}
        else:
            expected = {name: evaluate(expression, env) for name, expression in phase['formulas'] if not name.startswith('d')}
        for name, expression in phase['formulas']:
            if name.startswith('d'):
                expected[name[1:]] = record[name[1:]] + evaluate(expression, env)
        for name, value in expected.items():
            difference = max(difference, abs(following[name] - value) / max(1.0, abs(value)))
    return difference


def main():
    for system in json.load(open(sys.argv[1], encoding='utf-8')):
        difference, width = against_solve_ivp(system)
        print('\t'.join([system['name'], repr(difference), repr(width), repr(against_recursion(system))]))


if __name__ == '__main__':
    main()
