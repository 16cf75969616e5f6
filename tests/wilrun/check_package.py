"""The release package: makes it with cpack into a fresh folder, checks its name and its
files, unpacks it into another folder, checks that every text file has CR LF line ends and
the text of its source, and runs the demo there through the packaged wilrun.exe, which
loads the packaged DLL from its own folder, against the packaged demo.out. Every program
and DLL in the package is checked to import only what Windows 2000 has.
Usage: check_package.py BUILD-DIR CPACK PACKAGE-NAME EXPECTED-DEMO-OUTPUT OBJDUMP -- EMULATOR..."""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

from check_script import check
from wilrun_driver import split_command

# Every file of the package; the text files with their sources in the project.
BINARIES = {"Zorbel34i.dll", "wilrun.exe"}
TEXTS = {"functions.md": "docs/functions.md", "functions.txt": "docs/functions.md",
         "demo.wil": "examples/demo.wil", "demo.out": "examples/demo.out",
         "INSTALL.txt": "packaging/INSTALL.txt"}
CONTENTS = BINARIES | set(TEXTS)
# The allow-list each kind of binary is checked against (tools/check-program-imports.py).
IMPORT_LISTS = {".exe": "packaging/ProgramImports.txt", ".dll": "Source/GuestImports.txt"}
# Texts that begin with a UTF-8 byte order mark (Notepad then reads them as UTF-8).
MARKED = {"functions.txt"}
UTF8_MARK = b"\xef\xbb\xbf"


def text_problems(unpacked, source_root):
    """What is wrong with the packaged texts: a line feed without CR, or a text that is not
    its source's with CR LF line ends (after the byte order mark of a MARKED one)."""
    problems = []
    for name, source in sorted(TEXTS.items()):
        with open(os.path.join(unpacked, name), "rb") as f:
            packaged = f.read()
        with open(os.path.join(source_root, source), "rb") as f:
            original = f.read().replace(b"\r\n", b"\n")
        bare = packaged.replace(b"\r\n", b"").count(b"\n")
        if bare:
            problems.append("%s: %d line feeds without CR" % (name, bare))
        elif packaged != (UTF8_MARK if name in MARKED else b"") + original.replace(b"\n", b"\r\n"):
            problems.append("%s: not the text of %s" % (name, source))
    return problems


def import_problems(unpacked, source_root, objdump):
    """What the import check finds in the packaged binaries: each against its kind's list."""
    problems = []
    checker = os.path.join(source_root, "tools", "check-program-imports.py")
    for name in sorted(BINARIES):
        allow = os.path.join(source_root, IMPORT_LISTS[os.path.splitext(name)[1]])
        run = subprocess.run([sys.executable, checker, "--objdump", objdump, "--allow", allow,
                              os.path.join(unpacked, name)], capture_output=True, text=True)
        if run.returncode != 0:
            said = run.stdout.strip() or (run.stderr.strip().splitlines() or ["the import check failed"])[-1]
            problems.append("%s: %s" % (name, said.replace("\n", "; ")))
    return problems


def make_package(build, cpack, folder):
    """Runs cpack; returns the list of files it made, with its log on failure."""
    with open(os.path.join(folder, "cpack.log"), "wb") as log:
        status = subprocess.call([cpack, "--config", os.path.join(build, "CPackConfig.cmake"),
                                  "-B", os.path.join(folder, "out")], cwd=build, stdout=log,
                                 stderr=subprocess.STDOUT, timeout=600)
    if status != 0:
        print(open(os.path.join(folder, "cpack.log")).read())
        raise SystemExit("FAIL cpack exited with %d" % status)
    return sorted(f for f in os.listdir(os.path.join(folder, "out")) if f.endswith(".zip"))


def unpack(zip_path, name, folder):
    """Unpacks the zip; returns the folder holding its files, or exits naming what is wrong."""
    with zipfile.ZipFile(zip_path) as z:
        names = {n for n in z.namelist() if not n.endswith("/")}
        z.extractall(folder)
    expected = {name + "/" + f for f in CONTENTS}
    if names != expected:
        raise SystemExit("FAIL package holds %s, expected %s" % (sorted(names), sorted(expected)))
    return os.path.join(folder, name)


def main():
    options, emulator = split_command(sys.argv)
    build, cpack, name, expected, objdump = options
    # The project's folder: EXPECTED is its examples/demo.out.
    source_root = os.path.dirname(os.path.dirname(os.path.abspath(expected)))
    folder = tempfile.mkdtemp(prefix="wilrun-package-")
    try:
        made = make_package(build, cpack, folder)
        if made != [name + ".zip"]:
            raise SystemExit("FAIL cpack made %s, expected %s.zip" % (made, name))
        unpacked = unpack(os.path.join(folder, "out", made[0]), name, os.path.join(folder, "unpacked"))
        problems = text_problems(unpacked, source_root) + import_problems(unpacked, source_root, objdump)
        wilrun = os.path.join(unpacked, "wilrun.exe")
        with tempfile.TemporaryDirectory(prefix="wilrun-demo-out-") as lf:
            # demo.out of the package, as LF text: what wilrun.exe prints, line ends aside
            # (the driver checks those are CR LF).
            demo_out = os.path.join(lf, "demo.out")
            with open(os.path.join(unpacked, "demo.out"), "rb") as f, open(demo_out, "wb") as g:
                g.write(f.read().replace(b"\r\n", b"\n"))
            problems.append(check(emulator + [wilrun], "demo.wil", demo_out, cwd=unpacked))
        problem = "; ".join(p for p in problems if p)
    finally:
        shutil.rmtree(folder)
    print("FAIL " + problem if problem else "%s.zip: contents as expected; the demo runs" % name)
    return 1 if problem else 0


if __name__ == "__main__":
    sys.exit(main())
