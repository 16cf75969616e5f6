"""Runs wilrun (natively, or wilrun.exe under wine) the way a user does and captures what it
prints. Output goes through files, not pipes: a wine service started on the side must not
keep a pipe open and stall the test.

wilrun.exe ends its lines with CR LF, as Windows console programs do, and the native wilrun
with LF. The captured text is checked for the build's line ends and then compared as LF
text, so every expected text serves both builds."""
import os
import subprocess
import tempfile

DEVNULL = object()  # as stdin_text: standard input is the null device
CLOSED_PIPE = object()  # as stdout_path: standard output is a pipe whose reader has gone


class FromFile:
    """As stdin_text: standard input is the file at path (a device such as /dev/zero)."""

    def __init__(self, path):
        self.path = path


class Run:
    def __init__(self, status, out, err, line_end_problem=None):
        self.status = status
        self.out = out
        self.err = err
        self.line_end_problem = line_end_problem  # None when the line ends are the build's

    def describe(self):
        text = "status %d\n--- stdout ---\n%s--- stderr ---\n%s" % (self.status, self.out, self.err)
        return text + ("--- line ends ---\n%s\n" % self.line_end_problem if self.line_end_problem else "")


def is_windows_build(command):
    return command[-1].lower().endswith(".exe")


def as_lf_text(data, windows):
    """(text with LF line ends, problem or None): CR LF expected for Windows, LF otherwise."""
    text = data.decode("latin-1")
    if windows:
        bare = text.replace("\r\n", "").count("\n")
        return text.replace("\r\n", "\n"), ("%d line feeds without CR" % bare if bare else None)
    return text, ("CR LF line ends" if "\r\n" in text else None)


def run(command, args, stdin_text="", cwd=None, timeout=300, stdout_path=None, env=None):
    """Runs command (a list: the emulator, if any, and the program) with args. Standard
    output goes to stdout_path when one is given (and reads as empty), such as /dev/full,
    or CLOSED_PIPE; env adds to the environment."""
    windows = is_windows_build(command)
    with tempfile.TemporaryDirectory(prefix="wilrun-run-") as work:
        paths = [os.path.join(work, name) for name in ("in", "out", "err")]
        if stdin_text is DEVNULL:
            paths[0] = os.devnull
        elif isinstance(stdin_text, FromFile):
            paths[0] = stdin_text.path
        else:
            with open(paths[0], "wb") as f:
                f.write(stdin_text.encode("latin-1"))
        closed = stdout_path is CLOSED_PIPE
        if closed:
            reader, writer = os.pipe()
            os.close(reader)
        with open(paths[0], "rb") as i, open(paths[1] if closed else stdout_path or paths[1], "wb") as o, \
                open(paths[2], "wb") as e:
            status = subprocess.call(list(command) + list(args), stdin=i, stdout=writer if closed else o, stderr=e,
                                     cwd=cwd, timeout=timeout, env=dict(os.environ, **(env or {})))
        if closed:
            os.close(writer)
        if stdout_path:
            open(paths[1], "wb").close()
        (out, out_problem), (err, err_problem) = (as_lf_text(open(p, "rb").read(), windows)
                                                  for p in paths[1:])
    problem = "; ".join("%s: %s" % (name, p) for name, p in (("stdout", out_problem), ("stderr", err_problem)) if p)
    return Run(status, out, err, problem or None)


def split_command(argv):
    """The arguments after '--' are the command that starts wilrun."""
    if "--" not in argv:
        raise SystemExit("usage: %s [options] -- WILRUN-COMMAND..." % argv[0])
    at = argv.index("--")
    command = [a for a in argv[at + 1:] if a]
    return argv[1:at], command


def report(problems, summary):
    """Prints each problem as a FAIL line, then the summary ("N examples, " and the count of
    problems follows); returns the exit status: 1 when there was a problem."""
    for p in problems:
        print("FAIL " + p)
    print("%s%d problems" % (summary, len(problems)))
    return 1 if problems else 0
