"""Reads an HTML file with Python's html.parser and prints what it reads, one event a line:
"start<TAB>tag" followed by one "<TAB>name=value" field per attribute, "end<TAB>tag" and
"data<TAB>text"; entities and character references are decoded, and backslash, TAB and line
feed in names, values and texts are written as \\\\, \\t and \\n."""
import sys
from html.parser import HTMLParser


def escaped(text):
    return (text or '').replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n')


class EventPrinter(HTMLParser):
    def handle_starttag(self, tag, attrs):
        print('\t'.join(['start', tag] + ['%s=%s' % (escaped(name), escaped(value)) for name, value in attrs]))

    def handle_endtag(self, tag):
        print('end\t' + tag)

    def handle_data(self, data):
        print('data\t' + escaped(data))


with open(sys.argv[1], encoding='utf-8') as page:
    parser = EventPrinter(convert_charrefs=True)
    parser.feed(page.read())
    parser.close()
