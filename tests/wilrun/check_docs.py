"""Runs every example of a markdown page through wilrun and compares what it prints with the
page. An example is a ```wil block (words after "wil" are wilrun options), followed by an
```output block: what the script prints on standard output, then what it prints on standard
error. A script that prints on standard error must exit with 1, any other with 0. Each
example runs in an empty folder of its own, so that the files it writes go nowhere else.
What differs from run to run is compared as a placeholder, on the page and in what wilrun
prints alike: the folder in the trace's line of the extender loaded ("trace: loaded
C:\wilrun\Zorbel34i.dll: ...") and the time of each call (" in 0.004 ms").
Usage: check_docs.py PAGE.md -- WILRUN-COMMAND..."""
import concurrent.futures
import difflib
import re
import shlex
import sys
import tempfile

from wilrun_driver import report, run, split_command

FENCE = re.compile(r"^```(\S*)\s*(.*)$")
VARYING = [(re.compile(r"^(trace: loaded ).*[\\/](Zorbel34i\.)(?:dll|so)(: )", re.M), r"\1FOLDER/\2LIBRARY\3"),
           (re.compile(r" in \d+\.\d{3} ms"), " in T ms")]


def steady(text):
    """text with what differs from run to run as placeholders."""
    for pattern, placeholder in VARYING:
        text = pattern.sub(placeholder, text)
    return text


def blocks(text):
    """(first line number, kind, options, body) of every fenced block."""
    found, lines, at = [], text.split("\n"), 0
    while at < len(lines):
        m = FENCE.match(lines[at])
        if not m:
            at += 1
            continue
        end = at + 1
        while end < len(lines) and lines[end] != "```":
            end += 1
        body = "".join(line + "\n" for line in lines[at + 1:end])
        found.append((at + 1, m.group(1), m.group(2), body))
        at = end + 1
    return found


def examples(text):
    """(line, options, script, expected) of each example; problems for unpaired blocks."""
    pairs, problems, found = [], [], blocks(text)
    for i, (line, kind, options, body) in enumerate(found):
        following = found[i + 1] if i + 1 < len(found) else None
        if kind == "wil":
            if following is None or following[1] != "output":
                problems.append("line %d: wil block without an output block after it" % line)
            else:
                pairs.append((line, shlex.split(options), body, following[3]))
        elif kind == "output" and (i == 0 or found[i - 1][1] != "wil"):
            problems.append("line %d: output block without a wil block before it" % line)
    return pairs, problems


def check(command, example):
    line, options, script, expected = example
    with tempfile.TemporaryDirectory(prefix="wilrun-docs-") as folder:
        result = run(command, options + ["-"], script, cwd=folder)
    actual, expected = steady(result.out + result.err), steady(expected)
    status = 1 if result.err else 0
    if actual == expected and result.status == status and not result.line_end_problem:
        return None
    diff = "".join(difflib.unified_diff(expected.splitlines(True), actual.splitlines(True),
                                        "page", "wilrun"))
    return "example at line %d: status %d (expected %d)%s\n%s" % (
        line, result.status, status, "; " + result.line_end_problem if result.line_end_problem else "", diff)


def main():
    options, command = split_command(sys.argv)
    with open(options[0], encoding="utf-8") as f:
        pairs, problems = examples(f.read())
    if not pairs:
        problems.append("no examples found")
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        problems += [p for p in pool.map(lambda e: check(command, e), pairs) if p]
    return report(problems, "%d examples, " % len(pairs))


if __name__ == "__main__":
    sys.exit(main())
