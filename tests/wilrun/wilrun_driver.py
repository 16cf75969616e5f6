"""Runs wilrun (natively, or wilrun.exe under wine) the way a user does and captures what it
prints. Output goes through files, not pipes: a wine service started on the side must not
keep a pipe open and stall the test."""
import os
import subprocess
import tempfile


class Run:
    def __init__(self, status, out, err):
        self.status = status
        self.out = out
        self.err = err

    def describe(self):
        return "status %d\n--- stdout ---\n%s--- stderr ---\n%s" % (self.status, self.out, self.err)


def run(command, args, stdin_text="", cwd=None, timeout=300):
    """Runs command (a list: the emulator, if any, and the program) with args."""
    with tempfile.TemporaryDirectory(prefix="wilrun-run-") as work:
        paths = [os.path.join(work, name) for name in ("in", "out", "err")]
        with open(paths[0], "wb") as f:
            f.write(stdin_text.encode("latin-1"))
        with open(paths[0], "rb") as i, open(paths[1], "wb") as o, open(paths[2], "wb") as e:
            status = subprocess.call(list(command) + list(args), stdin=i, stdout=o, stderr=e,
                                     cwd=cwd, timeout=timeout)
        out, err = (open(p, "rb").read().decode("latin-1") for p in paths[1:])
    return Run(status, out, err)


def split_command(argv):
    """The arguments after '--' are the command that starts wilrun."""
    if "--" not in argv:
        raise SystemExit("usage: %s [options] -- WILRUN-COMMAND..." % argv[0])
    at = argv.index("--")
    command = [a for a in argv[at + 1:] if a]
    return argv[1:at], command
