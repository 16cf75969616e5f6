"""The release package: makes it with cpack into a fresh folder, checks its name and its
files, unpacks it into another folder, checks that every text file has CR LF line ends and
the text of its source (functions.txt: the reference rendered as plain text, without
Markdown, every heading and example kept; INSTALL.txt with the packaged DLL's size filled
in), and runs the demo there through the packaged wilrun.exe, which loads the packaged DLL
from its own folder, against the packaged demo.out. Every program and DLL in the package is
checked to import only what Windows 2000 has. The texts may refer only to files the package
holds (a link or a name of a file of the project that the zip lacks is refused), and the
figures they state of the build (the DLL's size, the version, the number of functions) must
be the packaged build's.
Usage: check_package.py BUILD-DIR CPACK PACKAGE-NAME EXPECTED-DEMO-OUTPUT OBJDUMP -- EMULATOR..."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

from check_script import check
from wilrun_driver import run, split_command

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
# Texts rendered from their Markdown source as plain text (tools/markdown_text.py).
RENDERED = {"functions.txt"}
# What Markdown leaves in a text: a fence, a link, a table row, strong, a heading mark.
MARKDOWN = re.compile(r"^```|\]\(|^\||\*\*|^#+ |`", re.M)
# The placeholder of packaging/INSTALL.txt that the package's build fills with the size of
# the packaged DLL in bytes, "74,254" (cmake/PackageDllSize.cmake).
DLL_BYTES = "@ZORBEL_DLL_BYTES@"

# What a text may refer to a file by: a Markdown link's target; a relative path into a
# folder (a/b.c, a\b); a file's name (a word, a dot and a suffix that begins with a letter).
LINK_TARGET = re.compile(r"\]\(([^)\s]*)\)")
FOLDER_PATH = re.compile(r"(?<![\w./\\:-])([\w-][\w.-]*(?:[/\\][\w.-]+)+)")
FILE_NAME = re.compile(r"(?<![\w./\\-])([\w-][\w.-]*\.[A-Za-z]\w{0,4})(?![\w/\\-])")
# A link to an address elsewhere (https:, mailto:) rather than to a file.
ADDRESS = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def renderer(source_root):
    """The project's renderer, tools/markdown_text.py."""
    sys.path.insert(0, os.path.join(source_root, "tools"))
    import markdown_text
    return markdown_text.render


def plain_text_problems(name, text, markdown):
    """What makes text no plain-text rendering of markdown: Markdown left in it, a heading
    not underlined, a line of an example not there indented."""
    problems = []
    left = MARKDOWN.search(text)
    if left:
        problems.append("%s: Markdown left in it: %r" % (name, text[left.start():left.start() + 40]))
    lines = text.split("\n")
    headings = [l.lstrip("#").strip().replace("`", "") for l in markdown.split("\n") if l.startswith("#")]
    for title in headings:
        if not any(lines[i] == title and lines[i + 1][:1] in "=-~" and len(lines[i + 1]) == len(title)
                   for i in range(len(lines) - 1)):
            problems.append("%s: no underlined heading %r" % (name, title))
    examples = re.findall(r"^```[^\n]*\n(.*?)^```$", markdown, re.M | re.S)
    wanted = [("    " + l).rstrip() for block in examples for l in block.split("\n")]
    missing = [l for l in wanted if l.strip() and l not in set(lines)]
    if missing:
        problems.append("%s: %d lines of examples missing, the first %r" % (name, len(missing), missing[0]))
    return problems


def read_guest_imports(path):
    """Source/GuestImports.txt as {DLL name without .DLL: set of functions}."""
    imports = {}
    with open(path) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                dll, function = line.split()
                imports.setdefault(re.sub(r"(?i)\.dll$", "", dll).upper(), set()).add(function)
    return imports


def names_in(phrase):
    """The names of "A, B and C"."""
    return {n for n in re.split(r",\s*|\s+and\s+", phrase.strip()) if n}


def install_problems(install, guest_imports):
    """What INSTALL.txt says wrong of the DLL's imports: the sentence "The DLL calls only
    functions that the A, B and C of Windows 2000 ..." must name exactly the DLLs of the
    allow-list, and the functions it says the DLL "takes ... from" MSVCRT must be on it."""
    text = " ".join(install.split())
    imports = read_guest_imports(guest_imports)
    said = re.search(r"The DLL calls only functions that the (.+?) of Windows 2000", text)
    if not said:
        return ["INSTALL.txt: no sentence \"The DLL calls only functions that the ... of Windows 2000\""]
    problems = []
    if names_in(said.group(1)) != set(imports):
        problems.append("INSTALL.txt names the DLLs %s, Source/GuestImports.txt %s"
                        % (sorted(names_in(said.group(1))), sorted(imports)))
    taken = re.search(r"the DLL takes (.+?) from it", text)
    if taken and not names_in(taken.group(1)) <= imports.get("MSVCRT", set()):
        problems.append("INSTALL.txt: %s not all MSVCRT functions of Source/GuestImports.txt"
                        % sorted(names_in(taken.group(1))))
    return problems


def project_files(source_root):
    """(the names at the top of the project, the names of all its files): the source tree
    without its build folders and hidden folders."""
    top = {n for n in os.listdir(source_root) if not n.startswith(".") and not n.startswith("build")}
    names = set()
    for folder, dirs, files in os.walk(source_root):
        dirs[:] = [d for d in dirs if not d.startswith(".")
                   and not (folder == source_root and d.startswith("build"))]
        names.update(files)
    return top, names


def anchor(title):
    """The anchor a Markdown page gives a heading: its text in small letters, marks and
    punctuation dropped, blanks turned into hyphens."""
    text = re.sub(r"[^\w\- ]", "", title.replace("`", "").strip().lower())
    return text.replace(" ", "-")


def reference_problems(name, text, held, project):
    """What text, the package's file name, refers to that the package does not hold: a link
    to a file the zip lacks or to an anchor the page lacks, a path into a folder of the
    project, or the name of one of the project's files. held: the package's file names;
    project: project_files()."""
    top, project_names = project
    anchors = {anchor(l.lstrip("#")) for l in text.split("\n") if re.match(r"#+ ", l)}
    problems = []
    for target in LINK_TARGET.findall(text):
        if ADDRESS.match(target):
            continue
        path, _, fragment = target.partition("#")
        if path and path not in held:
            problems.append("%s links to %s, which the package does not hold" % (name, target))
        elif not path and fragment not in anchors:
            problems.append("%s links to #%s, a heading it does not have" % (name, fragment))
    for path in (p.rstrip(".") for p in FOLDER_PATH.findall(text)):
        if re.split(r"[/\\]", path)[0] in top:
            problems.append("%s refers to %s, a file of the project the package does not hold" % (name, path))
    for file in FILE_NAME.findall(text):
        if file in project_names and file not in held:
            problems.append("%s names %s, a file of the project the package does not hold" % (name, file))
    return sorted(set(problems))


def figure_problems(unpacked, name, emulator):
    """What the packaged texts state of the build that the packaged build is not: the DLL's
    size in INSTALL.txt, the release in its title against the package's name, and the
    answers of ZorbelVersion(0) and ZorbelVersion(1) against what the packaged DLL answers."""
    with open(os.path.join(unpacked, "INSTALL.txt"), encoding="ascii", errors="replace") as f:
        install = " ".join(f.read().split())
    problems = []
    size = "{:,}".format(os.path.getsize(os.path.join(unpacked, "Zorbel34i.dll")))
    stated = re.search(r"it is ([\d,]+) bytes", install)
    if not stated or stated.group(1) != size:
        problems.append("INSTALL.txt gives the DLL's size as %s, the packaged DLL has %s bytes"
                        % (stated.group(1) if stated else "nothing", size))
    release = re.match(r"Zorbel WIL Extender (\S+) ", install)
    if not release or "Zorbel34i-%s-" % release.group(1) not in name + "-":
        problems.append("INSTALL.txt's title names release %s, the package is %s"
                        % (release.group(1) if release else "none", name))
    said = re.search(r"ZorbelVersion\(0\) returns (\d+), ZorbelVersion\(1\) returns (\d+)", install)
    answers = run(emulator + [os.path.join(unpacked, "wilrun.exe")],
                  ["-e", "ZorbelVersion(0)", "-e", "ZorbelVersion(1)"], cwd=unpacked).out.split()
    if not said or list(said.groups()) != answers:
        problems.append("INSTALL.txt: ZorbelVersion(0) and (1) return %s, the packaged DLL answers %s"
                        % (list(said.groups()) if said else "nothing said", answers))
    return problems


def text_problems(unpacked, source_root):
    """What is wrong with the packaged texts: a line feed without CR, or a text that is not
    its source's (or for a RENDERED one the source's plain text) with CR LF line ends after
    the byte order mark of a MARKED one."""
    with open(os.path.join(unpacked, "INSTALL.txt"), encoding="ascii", errors="replace") as f:
        problems = install_problems(f.read(), os.path.join(source_root, "Source", "GuestImports.txt"))
    project = project_files(source_root)
    for name, source in sorted(TEXTS.items()):
        with open(os.path.join(unpacked, name), "rb") as f:
            packaged = f.read()
        with open(os.path.join(source_root, source), "rb") as f:
            original = f.read().replace(b"\r\n", b"\n")
        if name == "INSTALL.txt":
            size = os.path.getsize(os.path.join(unpacked, "Zorbel34i.dll"))
            original = original.replace(DLL_BYTES.encode(), "{:,}".format(size).encode())
        if name in RENDERED:
            markdown = original.decode("utf-8")
            original = renderer(source_root)(markdown).encode("utf-8")
            text = packaged[len(UTF8_MARK):].decode("utf-8", "replace").replace("\r\n", "\n")
            problems += plain_text_problems(name, text, markdown)
        problems += reference_problems(name, packaged.decode("utf-8", "replace"), CONTENTS, project)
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
        problems = (text_problems(unpacked, source_root) + import_problems(unpacked, source_root, objdump)
                    + figure_problems(unpacked, name, emulator))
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
