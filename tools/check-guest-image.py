#!/usr/bin/env python3
"""Checks that a built, unstripped Zorbel34i.dll is still a lean guest: it imports nothing
outside the allow-list (Source/GuestImports.txt), its header asks for no Windows newer than
2000, its entry point is DllMain itself, and it carries nothing that only a C runtime would
run: no static constructors or destructors, no TLS directory or thread-local data, no
language-runtime symbols.

Usage: check-guest-image.py --objdump OBJDUMP --nm NM --allow LIST [--stamp FILE] DLL
Prints what it found; exits 1 with one line per fault when the image breaks a rule. With
--expect TEXT (the guard's own tests) it exits 0 only when a fault containing TEXT is found."""
import argparse
import re
import subprocess
import sys

# The oldest Windows the DLL must load on: Windows 2000 is version 5.0.
OLDEST_WINDOWS = (5, 0)

# Symbols that only the language runtime or the C runtime's start-up bring in.
RUNTIME_SYMBOLS = re.compile(
    r"__gxx_personality|_Unwind_|__cxa_|__emutls|pthread|_onexit|atexit|__mingw_|"
    r"__dyn_tls|_tls_used|__main$|__do_global_ctors|_initterm|__security_")


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def read_allow_list(path):
    """The allowed imports: 'DLL Function' per line; '#' starts a comment."""
    allowed = set()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            if len(parts) != 2:
                sys.exit(f"{path}:{number}: expected 'DLL Function', found {line!r}")
            allowed.add((parts[0].upper(), parts[1]))
    return allowed


def read_imports(objdump, dll):
    """(DLL, function) for every import, from objdump's import tables."""
    imports, current = [], None
    for line in run(objdump, "-p", dll).splitlines():
        named = re.match(r"\s*DLL Name: (\S+)", line)
        if named:
            current = named.group(1).upper()
            continue
        entry = re.match(r"\s+[0-9a-f]+\s+\d+\s+(\S+)$", line)
        if current and entry:
            imports.append((current, entry.group(1)))
        elif current and not line.strip():
            current = None
    return imports


def read_symbols(nm, dll):
    symbols = {}
    for line in run(nm, dll).splitlines():
        parts = line.split()
        if len(parts) == 3:
            symbols[parts[2]] = int(parts[0], 16)
    return symbols


def word_at(objdump, dll, address):
    """The little-endian 32-bit word at a virtual address of the image."""
    dump = run(objdump, "-s", f"--start-address={address:#x}", f"--stop-address={address + 4:#x}", dll)
    for line in dump.splitlines():
        row = re.match(r"\s*([0-9a-f]+)\s+([0-9a-f]{8})\b", line)
        if row and int(row.group(1), 16) == address:
            return int.from_bytes(bytes.fromhex(row.group(2)), "little")
    sys.exit(f"cannot read the word at {address:#x}")


def check_windows_version(headers, faults):
    """The operating system and subsystem versions of the header ask for no Windows newer
    than OLDEST_WINDOWS."""
    for field in ("OSystem", "Subsystem"):
        major = re.search(rf"Major{field}Version\s+(\d+)", headers)
        minor = re.search(rf"Minor{field}Version\s+(\d+)", headers)
        if (int(major.group(1)), int(minor.group(1))) > OLDEST_WINDOWS:
            faults.append(f"asks for Windows {major.group(1)}.{minor.group(1)} ({field} version), "
                          f"newer than {OLDEST_WINDOWS[0]}.{OLDEST_WINDOWS[1]}")


def check_lists(objdump, dll, symbols, faults):
    """The constructor and destructor lists hold only their -1 head and 0 tail."""
    if "___CTOR_LIST__" not in symbols or "___DTOR_LIST__" not in symbols:
        faults.append("no ___CTOR_LIST__/___DTOR_LIST__ symbols: give the unstripped image")
        return
    if symbols["___DTOR_LIST__"] - symbols["___CTOR_LIST__"] != 8:
        faults.append("static constructors present (the constructor list is not empty)")
    if word_at(objdump, dll, symbols["___DTOR_LIST__"] + 4) != 0:
        faults.append("static destructors present (the destructor list is not empty)")


def check(args):
    faults = []
    allowed = read_allow_list(args.allow)
    imports = read_imports(args.objdump, args.dll)
    for dll_name, function in imports:
        if (dll_name, function) not in allowed:
            faults.append(f"imports {dll_name} {function}, which {args.allow} does not allow")
    headers = run(args.objdump, "-p", args.dll)
    check_windows_version(headers, faults)
    tls = re.search(r"Entry 9 ([0-9a-f]+) ([0-9a-f]+) Thread Storage Directory", headers)
    if tls and int(tls.group(1), 16) != 0:
        faults.append("has a TLS directory (thread-local data or TLS callbacks)")
    sections = run(args.objdump, "-h", args.dll)
    for name in (".tls", ".CRT"):
        if re.search(rf"^\s*\d+\s+{re.escape(name)}\s", sections, re.M):
            faults.append(f"has a {name} section")
    symbols = read_symbols(args.nm, args.dll)
    start = re.search(r"start address (0x[0-9a-f]+)", run(args.objdump, "-f", args.dll))
    if symbols.get("_DllMain@12") != int(start.group(1), 16):
        faults.append("the entry point is not DllMain (a C runtime start-up is linked)")
    check_lists(args.objdump, args.dll, symbols, faults)
    for name in sorted(symbols):
        if RUNTIME_SYMBOLS.search(name):
            faults.append(f"carries the runtime symbol {name}")
    return imports, faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--objdump", default="i686-w64-mingw32-objdump")
    parser.add_argument("--nm", default="i686-w64-mingw32-nm")
    parser.add_argument("--allow", required=True)
    parser.add_argument("--stamp")
    parser.add_argument("--expect")
    parser.add_argument("dll")
    args = parser.parse_args()
    imports, faults = check(args)
    if args.expect is not None:
        found = [fault for fault in faults if args.expect in fault]
        print("\n".join(faults) if faults else f"{args.dll}: no fault found")
        return 0 if found else 1
    if faults:
        for fault in faults:
            print(f"{args.dll}: {fault}")
        return 1
    print(f"{args.dll}: a lean guest: {len(imports)} imports, all allowed; "
          "entry DllMain; no constructors, destructors or TLS")
    if args.stamp:
        with open(args.stamp, "w", encoding="utf-8") as f:
            f.write("\n".join(f"{d} {n}" for d, n in imports) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
