#!/usr/bin/env python3
"""Checks that Windows programs run on the oldest Windows the package supports: each image
imports nothing outside an allow-list of functions that Windows 2000 exports
(packaging/ProgramImports.txt) and its header asks for no newer Windows. The DLL has a
stricter guard of its own (check-guest-image.py), whose readers this one shares.

Usage: check-program-imports.py --objdump OBJDUMP --allow LIST [--expect TEXT] IMAGE...
Prints one line per image; exits 1 with one line per fault when an image breaks a rule. With
--expect TEXT (the check's own test) it exits 0 only when a fault containing TEXT is found."""
import argparse
import importlib.util
import os
import sys


def load_guard():
    """check-guest-image.py as a module: its import and header readers."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-guest-image.py")
    spec = importlib.util.spec_from_file_location("check_guest_image", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def check(guard, objdump, allowed, allow_path, image):
    """(imports, faults) of one image."""
    faults = []
    imports = guard.read_imports(objdump, image)
    for dll_name, function in imports:
        if (dll_name, function) not in allowed:
            faults.append(f"imports {dll_name} {function}, which {allow_path} does not allow")
    guard.check_windows_version(guard.run(objdump, "-p", image), faults)
    return imports, faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--objdump", default="i686-w64-mingw32-objdump")
    parser.add_argument("--allow", required=True)
    parser.add_argument("--expect")
    parser.add_argument("images", nargs="+")
    args = parser.parse_args()
    guard = load_guard()
    allowed = guard.read_allow_list(args.allow)
    all_faults = []
    for image in args.images:
        imports, faults = check(guard, args.objdump, allowed, args.allow, image)
        all_faults += [f"{image}: {fault}" for fault in faults]
        if not faults:
            print(f"{image}: {len(imports)} imports, all of Windows 2000; asks for no newer Windows")
    print("\n".join(all_faults) if all_faults else "", end="\n" if all_faults else "")
    if args.expect is not None:
        return 0 if any(args.expect in fault for fault in all_faults) else 1
    return 1 if all_faults else 0


if __name__ == "__main__":
    sys.exit(main())
