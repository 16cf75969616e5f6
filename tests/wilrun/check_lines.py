"""Real data in and out: text files read into arrays with ReadLines, sorted by the library
and written back with WriteLines, checked against an order worked out here, independently of
the library: the literal selection sort that keeps the first of equal keys, run in
O(n log n) with a tree of minima. Runs the word-list example as a user does and a generated
list of 65,535 words, and the line ends and write errors of each build.
Usage: check_lines.py EXAMPLES-FOLDER -- WILRUN-COMMAND..."""
import os
import random
import shutil
import sys
import tempfile

from wilrun_driver import is_windows_build, report, run, split_command

# The library's case fold: each byte's small letter in code page 1252.
FOLD = bytes((b + 32 if 0x41 <= b <= 0x5A or (0xC0 <= b <= 0xDE and b != 0xD7) else
              {0x8A: 0x9A, 0x8C: 0x9C, 0x9F: 0xFF}.get(b, b)) for b in range(256))


def nocase_key(text):
    """A text as ArraySortNC compares it: folded, trailing spaces ignored."""
    return text.translate(FOLD).rstrip(b" ")


def selection_order(items, key):
    """items in the order of a selection sort that takes, for each place from the first, the
    first of the least keys after it and exchanges it into the place."""
    items = list(items)
    keys = [key(t) for t in items]
    size = 1
    while size < len(items):
        size *= 2
    tree = [None] * (2 * size)  # each node: the place of the least key below it, the first of equals

    def least(a, b):
        if a is None or b is None:
            return b if a is None else a
        return a if (keys[a], a) <= (keys[b], b) else b

    def update(place):
        node = size + place
        tree[node] = place
        node //= 2
        while node:
            tree[node] = least(tree[2 * node], tree[2 * node + 1])
            node //= 2

    for place in range(len(items)):
        update(place)
    for place in range(len(items)):
        low, high, found = place + size, len(items) - 1 + size, None
        while low <= high:
            if low % 2 == 1:
                found = least(found, tree[low])
                low += 1
            if high % 2 == 0:
                found = least(found, tree[high])
                high -= 1
            low, high = low // 2, high // 2
        if found != place:
            items[place], items[found] = items[found], items[place]
            keys[place], keys[found] = keys[found], keys[place]
            update(place)
            update(found)
    return items


def lines_of(data, windows):
    """The lines WriteLines wrote; None when a line end is not the build's."""
    end = b"\r\n" if windows else b"\n"
    if data and not data.endswith(end):
        return None
    lines = data.split(end)[:-1] if data else []
    return None if any(b"\n" in line or (windows and line.endswith(b"\r")) for line in lines) else lines


def generated_words(count):
    """count words of 1 to 12 letters in any case, some the same but for case or trailing
    blanks, with LF and CR LF line ends mixed and no line end after the last."""
    rng = random.Random(20100)
    words = []
    while len(words) < count:
        if words and rng.random() < 0.2:
            base = rng.choice(words)
            word = bytes(c ^ 0x20 if rng.random() < 0.5 and chr(c).isalpha() else c for c in base.rstrip(b" "))
            word += b" " * rng.choice([0, 0, 0, 1, 2])
        else:
            word = bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")
                         for _ in range(rng.randint(1, 12)))
        words.append(word)
    data = b"".join(w + rng.choice([b"\n", b"\r\n"]) for w in words)
    return words, data[:-2] if data.endswith(b"\r\n") else data[:-1]


def round_trip(command, folder, name, words, data):
    """Sorts the file's lines with ArraySortNC through wilrun; None when the file written holds
    them in the selection sort's order, else what went wrong."""
    with open(os.path.join(folder, name + ".txt"), "wb") as f:
        f.write(data)
    script = ("w = ReadLines('%s.txt')\nArraySortNC(w)\nWriteLines(w, '%s-sorted.txt')\n" % (name, name))
    result = run(command, ["-"], script, cwd=folder)
    expected = selection_order(words, nocase_key)
    if result.status != 0 or result.err or result.out != "1\n%d\n" % len(words):
        return "%s: %s" % (name, result.describe())
    written = lines_of(open(os.path.join(folder, name + "-sorted.txt"), "rb").read(), is_windows_build(command))
    if written is None:
        return "%s: the line ends are not the build's" % name
    if written != expected:
        first = next(i for i in range(min(len(written), len(expected)) + 1)
                     if i == len(written) or i == len(expected) or written[i] != expected[i])
        return "%s: %d lines, %d expected; first difference at line %d: %r, expected %r" % (
            name, len(written), len(expected), first + 1, written[first:first + 1], expected[first:first + 1])
    return None


def example(command, examples, folder):
    """examples/words.wil as a user runs it from the project's folder."""
    shutil.copytree(examples, os.path.join(folder, "examples"))
    result = run(command, ["examples/words.wil"], cwd=folder)
    expected = open(os.path.join(examples, "words.out"), encoding="latin-1", newline="").read()
    if result.out != expected or result.err or result.status != 0 or result.line_end_problem:
        return "words.wil: " + result.describe()
    words = open(os.path.join(examples, "words.txt"), "rb").read().split(b"\r\n")[:-1]
    written = lines_of(open(os.path.join(folder, "words-sorted.txt"), "rb").read(), is_windows_build(command))
    if written != selection_order(words, nocase_key):
        return "words.wil: words-sorted.txt is not the words in ArraySortNC's order"
    return None


def write_errors(command, folder):
    """A write that fails names its reason, and the file is not left half written."""
    problems = []
    script = "a = ArrayResize(ArrDimension(1), 'x', 1000)\n'ok'\nWriteLines(a, '/dev/full')\n"
    result = run(command, ["-"], script, cwd=folder)
    if (result.status, result.out, result.err) != (
            1, "ok\n", "line 3: WriteLines: cannot write /dev/full: No space left on device\n"):
        problems.append("/dev/full: " + result.describe())
    return problems


def main():
    options, command = split_command(sys.argv)
    folder = tempfile.mkdtemp(prefix="wilrun-lines-")
    try:
        words, data = generated_words(65535)
        problems = [p for p in (example(command, options[0], folder),
                                round_trip(command, folder, "generated", words, data)) if p]
        problems += write_errors(command, folder)
    finally:
        shutil.rmtree(folder)
    return report(problems, "")


if __name__ == "__main__":
    sys.exit(main())
