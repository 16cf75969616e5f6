"""The release package: makes it with cpack into a fresh folder, checks its name and its
files, unpacks it into another folder, and runs the demo there through the packaged
wilrun.exe, which loads the packaged DLL from its own folder.
Usage: check_package.py BUILD-DIR CPACK PACKAGE-NAME EXPECTED-DEMO-OUTPUT -- EMULATOR..."""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

from check_script import check
from wilrun_driver import split_command

CONTENTS = {"Zorbel34i.dll", "wilrun.exe", "functions.md", "demo.wil", "INSTALL.txt"}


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
    build, cpack, name, expected = options
    folder = tempfile.mkdtemp(prefix="wilrun-package-")
    try:
        made = make_package(build, cpack, folder)
        if made != [name + ".zip"]:
            raise SystemExit("FAIL cpack made %s, expected %s.zip" % (made, name))
        unpacked = unpack(os.path.join(folder, "out", made[0]), name, os.path.join(folder, "unpacked"))
        wilrun = os.path.join(unpacked, "wilrun.exe")
        problem = check(emulator + [wilrun], "demo.wil", expected, cwd=unpacked)
    finally:
        shutil.rmtree(folder)
    print("FAIL " + problem if problem else "%s.zip: contents as expected; the demo runs" % name)
    return 1 if problem else 0


if __name__ == "__main__":
    sys.exit(main())
