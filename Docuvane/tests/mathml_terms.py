#!/usr/bin/env python3
"""Lists the terms of formula MathML texts, read with python's own XML reader.

Usage: mathml_terms.py INPUT

INPUT has one MathML text per line. For each, one output line: the texts of its identifier and
number elements (ci, cn, mi, mn) in document order, separated by single spaces.
"""
import sys
import xml.etree.ElementTree as ET

TERMS = ('ci', 'cn', 'mi', 'mn')

with open(sys.argv[1], encoding='utf-8') as lines:
    for line in lines:
        root = ET.fromstring('<math>' + line.rstrip('\n') + '</math>')
        print(' '.join(e.text.strip() for e in root.iter() if e.tag in TERMS and e.text and e.text.strip()))
