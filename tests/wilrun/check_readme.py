"""The README's lines for trying the functions, which it says work after either of its two
commands: every build a line runs from (build/PRESET/PROGRAM) must be made by each command
(the presets and targets the command's script builds), every other file it names must be in
the project, and the lines of this build run from the project's folder, with this build's
folder in place of build/PRESET and the emulator in place of wine: each must exit with 0 and
print nothing on standard error, and a script with a .out file beside it must print that.
Usage: check_readme.py README.md BUILD-DIR PRESET -- [EMULATOR]"""
import os
import re
import shlex
import sys

from wilrun_driver import run, split_command

# A program of a build, as the README names it, and the target that makes it.
BUILT = re.compile(r"^build/([\w-]+)/(.+)$")
# The README's commands: the indented lines of its section on them.
COMMAND = re.compile(r"^    (bash \S+)\s*$")
# What a command's script builds: every target of a workflow, or the named targets.
WORKFLOW = re.compile(r"cmake --workflow --preset[= ](\w+)")
BUILD = re.compile(r"cmake --build --preset[= ](\w+)((?: --target [\w ]+)*)")


def section(text, heading_words):
    """The lines of the README's section whose heading holds heading_words."""
    lines, inside, found = text.split("\n"), False, []
    for line in lines:
        if line.startswith("## "):
            inside = heading_words in line
        elif inside:
            found.append(line)
    return found


def try_lines(text):
    """The indented lines after the paragraph that says to try the functions."""
    lines = section(text, "The two commands")
    at = next((i for i, l in enumerate(lines) if "try the functions" in l), None)
    if at is None:
        return []
    while at < len(lines) and not lines[at].startswith("    "):
        at += 1
    found = []
    while at < len(lines) and lines[at].startswith("    "):
        found.append(lines[at].strip())
        at += 1
    return found


def builds_of(script_path):
    """{preset: set of targets, or None for every target} that a command's script builds."""
    with open(script_path) as f:
        script = f.read()
    built = {}
    for preset in WORKFLOW.findall(script):
        built[preset] = None
    for preset, targets in BUILD.findall(script):
        if built.get(preset, set()) is not None:
            names = {w for w in targets.split() if w != "--target"} if targets else None
            built[preset] = None if names is None else built.get(preset, set()) | names
    return built


def target_of(program):
    """The target that makes a build's program: its name without the suffix."""
    return re.sub(r"\.(exe|dll|so)$", "", os.path.basename(program))


def line_problems(line, root, commands):
    """What the line needs that a command does not make, or that the project lacks."""
    problems = []
    for word in shlex.split(line, comments=True):
        made = BUILT.match(word)
        if made:
            preset, program = made.groups()
            for command, built in commands.items():
                if preset not in built or (built[preset] is not None and target_of(program) not in built[preset]):
                    problems.append("%r: %s is not made by %s" % (line, word, command))
        elif "/" in word and not os.path.exists(os.path.join(root, word)):
            problems.append("%r: %s is not in the project" % (line, word))
    return problems


def run_problem(line, root, build, preset, emulator):
    """Runs the line if it is one of this build's; None when it does what it should."""
    words = shlex.split(line, comments=True)
    if words[0] == "wine":
        words = emulator + words[1:]
    at = next((i for i, w in enumerate(words) if BUILT.match(w)), None)
    if at is None or BUILT.match(words[at]).group(1) != preset:
        return None
    words[at] = os.path.join(build, BUILT.match(words[at]).group(2))
    result = run(words[:at + 1], words[at + 1:], cwd=root)
    expected = None
    for word in words[at + 1:]:
        out = os.path.join(root, re.sub(r"\.wil$", ".out", word))
        if word.endswith(".wil") and os.path.exists(out):
            with open(out, encoding="latin-1", newline="") as f:
                expected = f.read()
    if (result.status == 0 and not result.err and not result.line_end_problem
            and (expected is None or result.out == expected)):
        return None
    return "%r exits with %d%s\n%s" % (line, result.status,
                                       "" if expected is None or result.out == expected else ", not printing its .out",
                                       result.describe())


def main():
    options, emulator = split_command(sys.argv)
    readme, build, preset = options
    root = os.path.dirname(os.path.abspath(readme))
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    commands = {m.group(1): builds_of(os.path.join(root, m.group(1).split()[1]))
                for m in (COMMAND.match(l) for l in section(text, "The two commands")) if m}
    lines = try_lines(text)
    problems = []
    if len(commands) != 2:
        problems.append("the README's section on its two commands names %s" % sorted(commands))
    if not lines:
        problems.append("no lines to try the functions with after the two commands")
    for line in lines:
        problems += line_problems(line, root, commands)
        problems.append(run_problem(line, root, os.path.abspath(build), preset, emulator))
    problems = [p for p in problems if p]
    for p in problems:
        print("FAIL " + p)
    print("%d lines to try, %d problems" % (len(lines), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
