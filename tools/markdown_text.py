"""Renders the function reference, docs/functions.md, as the plain text of the release
package (functions.txt): headings underlined, tables drawn in columns, code blocks indented,
links and inline markup reduced to their text, paragraphs filled to WIDTH columns.
Usage: markdown_text.py IN.md OUT.txt (LF line ends; cmake/CrLf.cmake makes them CR LF).
It reads the Markdown that the reference uses, nothing more: #, ## and ### headings,
tables, fenced blocks, "- " and "1. " lists, `code`, **strong** and [text](target)."""
import re
import sys
import textwrap

WIDTH = 90
UNDERLINE = {1: "=", 2: "-", 3: "~"}
# A space inside a code span, kept from breaking a line until the text is filled.
HARD_SPACE = "\x00"

LINK = re.compile(r"\[([^\]]*)\]\([^)]*\)")
CODE = re.compile(r"`([^`]*)`")
STRONG = re.compile(r"\*\*([^*]*)\*\*")
ITEM = re.compile(r"^(\s*)(- |\d+\. )")
# A code span that reads as a word: a name, a number, a call or subscript without blanks.
BARE = re.compile(r"(?=.*[A-Za-z0-9])[A-Za-z0-9_.\-\[\]()/\\:,+*%#@]+")


def spoken(code):
    """A code span as running text shows it: a name, number or call as it stands; a text
    already in quotes as it stands; anything else (blanks, punctuation alone) in double
    quotes, so that it stands out from the words around it."""
    if BARE.fullmatch(code) or (len(code) > 1 and code[0] == code[-1] and code[0] in "\"'"):
        return code
    return '"' + code + '"'


def inline(text, prose=True):
    """The text of inline markup: code spans to their text with their spaces kept whole
    (set aside first, so that brackets inside them are no link; in prose as spoken() says),
    then links to their text and strong to its text."""
    spans = []

    def set_aside(m):
        code = spoken(m.group(1)) if prose else m.group(1)
        spans.append(code.replace(" ", HARD_SPACE))
        return "\x01%d\x02" % (len(spans) - 1)

    text = CODE.sub(set_aside, text)
    text = STRONG.sub(r"\1", LINK.sub(r"\1", text))
    return re.sub("\x01(\\d+)\x02", lambda m: spans[int(m.group(1))], text)


def fill(text, first, rest):
    """text filled to WIDTH, the first line after first, the others after rest."""
    lines = textwrap.wrap(text, WIDTH, initial_indent=first, subsequent_indent=rest,
                          break_long_words=False, break_on_hyphens=False)
    return [line.replace(HARD_SPACE, " ") for line in lines]


def cells(row):
    """The cells of a table row, their markup reduced."""
    return [inline(c.strip(), prose=False).replace(HARD_SPACE, " ")
            for c in row.strip().strip("|").split("|")]


def column_widths(rows, gap):
    """Each column's width: its longest cell, the widest columns narrowed (down to 12, or
    their longest word) until the row fits WIDTH."""
    widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
    floors = [max([12] + [len(w) for r in rows for w in r[i].split()]) for i in range(len(widths))]
    while sum(widths) + gap * (len(widths) - 1) > WIDTH:
        i = max(range(len(widths)), key=lambda k: widths[k] - floors[k])
        if widths[i] <= floors[i]:
            break
        widths[i] -= 1
    return widths


def table(lines):
    """A Markdown table as columns two spaces apart, the header ruled off, long cells wrapped
    within their column, right-aligned columns (---:) to the right."""
    header, rule, body = cells(lines[0]), lines[1], [cells(l) for l in lines[2:]]
    right = [c.strip().endswith(":") for c in rule.strip().strip("|").split("|")]
    widths = column_widths([header] + body, 2)
    out = []
    for n, row in enumerate([header] + body):
        wrapped = [textwrap.wrap(c, w, break_long_words=False, break_on_hyphens=False) or [""]
                   for c, w in zip(row, widths)]
        for k in range(max(len(w) for w in wrapped)):
            parts = [(w[k] if k < len(w) else "") for w in wrapped]
            parts = [p.rjust(widths[i]) if right[i] else p.ljust(widths[i]) for i, p in enumerate(parts)]
            out.append("  ".join(parts).rstrip())
        if n == 0:
            out.append("  ".join("-" * w for w in widths))
    return out


def blocks(lines):
    """The source's blocks in order: (kind, lines) with kind heading, fence, table, item or
    paragraph; blank lines end a paragraph or an item."""
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            i += 1
        elif line.startswith("```"):
            end = lines.index("```", i + 1)
            yield "fence", lines[i + 1:end]
            i = end + 1
        elif line.startswith("#"):
            yield "heading", [line]
            i += 1
        elif line.startswith("|"):
            start = i
            while i < len(lines) and lines[i].startswith("|"):
                i += 1
            yield "table", lines[start:i]
        else:
            kind = "item" if ITEM.match(line) else "paragraph"
            start = i
            i += 1
            while (i < len(lines) and lines[i].strip() and not ITEM.match(lines[i])
                   and not lines[i].startswith(("```", "#", "|"))):
                i += 1
            yield kind, lines[start:i]


def render(markdown):
    """The plain text of markdown, LF line ends, one blank line between blocks (none
    between the items of one list)."""
    out = []
    last = None
    for kind, lines in blocks(markdown.replace("\r\n", "\n").split("\n")):
        if out and not (kind == "item" and last == "item"):
            out.append("")
        if kind == "heading":
            level = len(lines[0]) - len(lines[0].lstrip("#"))
            title = inline(lines[0][level:].strip(), prose=False).replace(HARD_SPACE, " ")
            out += [title, UNDERLINE[level] * len(title)]
        elif kind == "fence":
            out += [("    " + l).rstrip() for l in lines]
        elif kind == "table":
            out += table(lines)
        elif kind == "item":
            lead = ITEM.match(lines[0])
            indent = lead.group(1) + " " * len(lead.group(2))
            text = inline(" ".join(l.strip() for l in lines)[len(lead.group(0)) - len(lead.group(1)):])
            out += fill(text, lead.group(0), indent)
        else:
            out += fill(inline(" ".join(l.strip() for l in lines)), "", "")
        last = kind
    return "\n".join(out) + "\n"


def main():
    source, target = sys.argv[1:3]
    with open(source, encoding="utf-8") as f:
        text = render(f.read())
    with open(target, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
