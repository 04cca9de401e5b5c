#!/usr/bin/env python3
"""check-html.py check FILE: fails (exit 1, reasons on stdout) when a page's table, form or select
elements do not nest or an attribute value stands without quotes.
check-html.py text FILE: prints the text a browser shows of a fragment (data, references
decoded), and the attribute values as "@name=value" lines.
A file may hold several pages or fragments separated by the character 0x1E; the answers are
separated the same way."""
import html.parser
import re
import sys

NESTED = {"table", "tr", "td", "th", "form", "select", "option", "textarea", "tbody", "thead"}
ATTRIBUTE = re.compile(r"""\s*([^\s"'>/=]+)(\s*=\s*("[^"]*"|'[^']*'|[^\s"'>]+))?""")
SEPARATOR = "\x1e"


def has_unquoted_attribute(start_tag):
    """Whether an attribute of the start tag ("<name a="1" b=2>") has a value without quotes."""
    body = start_tag[1:].rstrip(">").rstrip("/")
    position = len(re.match(r"[^\s>/]*", body).group(0))
    while position < len(body):
        match = ATTRIBUTE.match(body, position)
        if not match or match.end() == position:
            position += 1
            continue
        value = match.group(3)
        if value is not None and value[0] not in "\"'":
            return True
        position = match.end()
    return False


class Checker(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = []
        self.faults = []

    def handle_starttag(self, tag, attrs):
        text = self.get_starttag_text() or ""
        if has_unquoted_attribute(text):
            self.faults.append("unquoted attribute in " + text)
        if tag in NESTED:
            if tag == "option" and self.open and self.open[-1] == "option":
                self.open.pop()
            self.open.append(tag)

    def handle_endtag(self, tag):
        if tag not in NESTED:
            return
        if tag != "option" and self.open and self.open[-1] == "option":
            self.open.pop()
        if not self.open or self.open[-1] != tag:
            self.faults.append("</%s> closes %s" % (tag, self.open[-1] if self.open else "nothing"))
            return
        self.open.pop()


class Text(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts = []

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            self.parts.append("\n@%s=%s\n" % (name, value))

    def handle_data(self, data):
        self.parts.append(data)


def main():
    mode, path = sys.argv[1], sys.argv[2]
    source = open(path, encoding="utf-8").read()
    if mode == "text":
        texts = []
        for fragment in source.split(SEPARATOR):
            parser = Text()
            parser.feed(fragment)
            parser.close()
            texts.append("".join(parser.parts))
        sys.stdout.write(SEPARATOR.join(texts))
        return 0
    faulty = False
    reports = []
    for fragment in source.split(SEPARATOR):
        checker = Checker()
        checker.feed(fragment)
        checker.close()
        if checker.open:
            checker.faults.append("left open: " + ", ".join(checker.open))
        faulty = faulty or bool(checker.faults)
        reports.append("\n".join(checker.faults))
    sys.stdout.write(SEPARATOR.join(reports))
    return 1 if faulty else 0


sys.exit(main())
