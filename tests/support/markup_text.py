#!/usr/bin/env python3
"""Reads a result document with a real parser, as a reader's program would.

Usage:
    markup_text.py xml|html FILE

xml: the document is parsed by xml.dom.minidom (expat), which refuses a
document that is not well-formed and honours its declared encoding. html: the
document is parsed by html.parser, which decodes character references as a
browser does.

Prints the names of the elements met, one line of names separated by blanks
(in order of first appearance), then a line "----", then the text of the
document as a reader sees it (character references decoded), in UTF-8.

Exit status: 0 parsed; 1 the document could not be parsed (the parser's
message on standard error); 2 bad usage.
"""

import html.parser
import sys
import xml.dom.minidom


class _HtmlText(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements = []
        self.text = []

    def handle_starttag(self, tag, attrs):
        if tag not in self.elements:
            self.elements.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)

    def handle_data(self, data):
        self.text.append(data)


def _xml_text(path):
    document = xml.dom.minidom.parse(path)
    elements = []
    text = []

    def walk(node):
        if node.nodeType == node.ELEMENT_NODE and node.tagName not in elements:
            elements.append(node.tagName)
        if node.nodeType in (node.TEXT_NODE, node.CDATA_SECTION_NODE):
            text.append(node.data)
        for child in node.childNodes:
            walk(child)

    walk(document)
    return elements, "".join(text)


def _html_text(path):
    with open(path, "rb") as f:
        raw = f.read()
    parser = _HtmlText()
    # The page declares no encoding; a byte beyond ASCII would be read as the
    # browser's default, ISO-8859-1 (windows-1252).
    parser.feed(raw.decode("latin-1"))
    parser.close()
    return parser.elements, "".join(parser.text)


def main(argv):
    if len(argv) != 2 or argv[0] not in ("xml", "html"):
        print(__doc__, file=sys.stderr)
        return 2
    kind, path = argv
    try:
        elements, text = _xml_text(path) if kind == "xml" else _html_text(path)
    except Exception as problem:  # the parser's own message names the place
        print(f"{path}: {problem}", file=sys.stderr)
        return 1
    out = sys.stdout.buffer
    out.write((" ".join(elements) + "\n----\n").encode("utf-8"))
    out.write(text.encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
