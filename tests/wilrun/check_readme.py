"""The README's links, each to a file of the project, and its lines for trying the
functions, which it says work after either of its two commands: every build a line runs
from (build/PRESET/PROGRAM) must be made by each command (the presets and targets the
command's script builds), every other file it names must be in the project, and the lines
of this build run as a shell runs them in a folder that mirrors the project, with this
build's folder as build/PRESET and the emulator as wine (stage()): each must exit with 0 and
print nothing on standard error, and a script with a .out file beside it must print that.
Usage: check_readme.py README.md BUILD-DIR PRESET -- [EMULATOR]"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

from wilrun_driver import as_lf_text, report, split_command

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


def stage(root, build, preset, emulator, work):
    """A folder that looks like the project after the commands: each of its entries linked,
    build/PRESET linked to this build, and a wine on the PATH that is the build's emulator.
    The lines run there, so what they write stays out of the project."""
    for name in os.listdir(root):
        if name != "build":
            os.symlink(os.path.join(root, name), os.path.join(work, name))
    os.makedirs(os.path.join(work, "build"))
    os.symlink(build, os.path.join(work, "build", preset))
    tools = os.path.join(work, ".bin")
    os.makedirs(tools)
    with open(os.path.join(tools, "wine"), "w") as f:
        f.write("#!/bin/sh\nPATH=%s exec %s \"$@\"\n" % (shlex.quote(os.environ.get("PATH", "")),
                                                      shlex.join(emulator or ["false"])))
    os.chmod(os.path.join(tools, "wine"), 0o755)
    return dict(os.environ, PATH=tools + os.pathsep + os.environ.get("PATH", ""))


def run_problem(line, root, build, preset, emulator):
    """Runs the line as a shell runs it if it is one of this build's; None when it exits
    with 0, prints nothing on standard error and, unless its output is redirected, prints
    the .out beside the script it runs."""
    words = shlex.split(line, comments=True)
    made = [BUILT.match(w) for w in words if BUILT.match(w)]
    if not made or made[0].group(1) != preset:
        return None
    windows = made[0].group(2).endswith(".exe")
    with tempfile.TemporaryDirectory(prefix="readme-try-") as work:
        env = stage(root, build, preset, emulator, work)
        with open(os.path.join(work, ".out"), "wb") as o, open(os.path.join(work, ".err"), "wb") as e:
            status = subprocess.call(["sh", "-c", line], stdin=subprocess.DEVNULL, stdout=o, stderr=e,
                                     cwd=work, env=env, timeout=300)
        out, out_problem = as_lf_text(open(os.path.join(work, ".out"), "rb").read(), windows)
        err = open(os.path.join(work, ".err"), "rb").read().decode("latin-1")
    expected = None
    for word in words:
        script_out = os.path.join(root, re.sub(r"\.wil$", ".out", word))
        if word.endswith(".wil") and os.path.exists(script_out) and not any(w.startswith((">", "|")) for w in words):
            with open(script_out, encoding="latin-1", newline="") as f:
                expected = f.read()
    if status == 0 and not err and not out_problem and (expected is None or out == expected):
        return None
    return "%r: status %d%s%s\n--- stdout ---\n%s--- stderr ---\n%s" % (
        line, status, "; " + out_problem if out_problem else "",
        "" if expected is None or out == expected else "; not what its .out holds", out, err)


def main():
    options, emulator = split_command(sys.argv)
    readme, build, preset = options
    root = os.path.dirname(os.path.abspath(readme))
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    commands = {m.group(1): builds_of(os.path.join(root, m.group(1).split()[1]))
                for m in (COMMAND.match(l) for l in section(text, "The two commands")) if m}
    lines = try_lines(text)
    problems = ["the README links to %s, which the project does not hold" % target
                for target in sorted(set(re.findall(r"\]\(([^)#\s]+)[^)]*\)", text)))
                if not re.match(r"[A-Za-z][A-Za-z0-9+.-]*:", target) and not os.path.exists(os.path.join(root, target))]
    if len(commands) != 2:
        problems.append("the README's section on its two commands names %s" % sorted(commands))
    if not lines:
        problems.append("no lines to try the functions with after the two commands")
    for line in lines:
        problems += line_problems(line, root, commands)
        problems.append(run_problem(line, root, os.path.abspath(build), preset, emulator))
    problems = [p for p in problems if p]
    return report(problems, "%d lines to try, " % len(lines))


if __name__ == "__main__":
    sys.exit(main())
