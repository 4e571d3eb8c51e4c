#!/usr/bin/python3
"""Reads an exported file with a reader of its own format and prints its
rows as JSON: a list of rows, each a list of cell texts.

    readexport.py csv FILE [SEPARATOR]  python's csv module
    readexport.py txt FILE              tab-separated lines, \\t \\n \\r \\\\ undone
    readexport.py html FILE             the <td> texts of each <tr>, blanks collapsed
    readexport.py rtf FILE              the cell texts of each row unrtf finds, as it writes them
    readexport.py xls FILE              xlrd: "s:text", "n:number", "b:" per cell
    readexport.py xml FILE              ElementTree: "name=text" per element of a Record
"""
import csv
import html.parser
import json
import subprocess
import sys


def read_csv(path, separator=";"):
    with open(path, newline="", encoding="utf-8") as f:
        return [row for row in csv.reader(f, delimiter=separator)]


def read_txt(path):
    with open(path, newline="", encoding="utf-8") as f:
        text = f.read()
    escapes = {"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}

    def undo(cell):
        out, i = [], 0
        while i < len(cell):
            if cell[i] == "\\" and i + 1 < len(cell):
                out.append(escapes[cell[i + 1]])
                i += 2
            else:
                out.append(cell[i])
                i += 1
        return "".join(out)

    return [[undo(c) for c in line.split("\t")] for line in text.split("\r\n")] if text else []


class TableReader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.cell = [], None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.rows.append([])
        elif tag == "td":
            self.cell = []

    def handle_endtag(self, tag):
        if tag == "td" and self.cell is not None:
            self.rows[-1].append(" ".join("".join(self.cell).split()))
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell.append(data)


def read_html(path):
    reader = TableReader()
    with open(path, encoding="utf-8") as f:
        reader.feed(f.read())
    return reader.rows


class UnrtfTableReader(TableReader):
    """unrtf's HTML, cell texts as unrtf wrote them: a character reference is
    its character (control characters too, which an HTML reader would drop),
    <br> a line break; the line breaks between tags are unrtf's layout."""

    def __init__(self):
        html.parser.HTMLParser.__init__(self, convert_charrefs=False)
        self.rows, self.cell = [], None

    def handle_starttag(self, tag, attrs):
        if tag == "br":
            self.handle_data_kept("\n")
        else:
            super().handle_starttag(tag, attrs)

    def handle_endtag(self, tag):
        if tag == "td" and self.cell is not None:
            self.rows[-1].append("".join(self.cell))
            self.cell = None

    def handle_data_kept(self, text):
        if self.cell is not None:
            self.cell.append(text)

    def handle_data(self, data):
        self.handle_data_kept(data.replace("\n", ""))

    def handle_charref(self, name):
        self.handle_data_kept(chr(int(name[1:], 16) if name[:1] in "xX" else int(name)))

    def handle_entityref(self, name):
        self.handle_data_kept(html.unescape("&%s;" % name))


def read_rtf(path):
    written = subprocess.run(["unrtf", "--html", path], check=True, capture_output=True).stdout
    reader = UnrtfTableReader()
    reader.feed(written.decode("utf-8"))
    return reader.rows


def read_xls(path):
    import xlrd
    sheet = xlrd.open_workbook(path).sheet_by_index(0)
    kinds = {xlrd.XL_CELL_TEXT: "s", xlrd.XL_CELL_NUMBER: "n", xlrd.XL_CELL_BLANK: "b", xlrd.XL_CELL_EMPTY: "b"}
    return [[kinds[c.ctype] + ":" + (repr(c.value) if c.ctype == xlrd.XL_CELL_NUMBER else c.value)
             for c in sheet.row(r)] for r in range(sheet.nrows)]


def read_xml(path):
    import xml.etree.ElementTree as ET
    root = ET.parse(path).getroot()
    assert root.tag == "Records", root.tag
    return [[e.tag + "=" + (e.text or "") for e in record] for record in root]


if __name__ == "__main__":
    readers = {"csv": read_csv, "txt": read_txt, "html": read_html, "rtf": read_rtf, "xls": read_xls, "xml": read_xml}
    # non-ASCII characters escaped: Qt's JSON reader drops a U+FEFF at the start of a string
    json.dump(readers[sys.argv[1]](*sys.argv[2:]), sys.stdout)
