"""wilrun from the command line: the ways of giving a script, the prompt, --dll, --trace,
--version, AddExtender, exit statuses and the texts of failures, output that cannot be
written, an interrupt, the encodings a script may be saved in, and what the host does when
a script asks for more than it holds. Only ZorbelVersion, ArrayResize, ArrayDuplicate,
ArrayizeBytes, ArrayToList and the host's own functions are called, in ways whose results do
not depend on how the array functions work inside.
Usage: check_cli.py [--light] LIBRARY -- WILRUN-COMMAND...
--light leaves out the cases that take hundreds of megabytes (for sanitizer builds)."""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from wilrun_driver import CLOSED_PIPE, DEVNULL, FromFile, as_lf_text, is_windows_build, run, split_command

USAGE_START = "usage: wilrun [--dll PATH] [--trace] [-i] [FILE | -e TEXT ... | -]\n"
BANNER = "wilrun: Zorbel WIL Extender 20100, 7 functions; help lists them, Exit or end of input leaves\n"
STORE_FULL = "error -3: 104:  Winbatch could not create an array.\n"
NESTED = "syntax error: calls and subscripts nested more than 100 deep; nothing ran: a script is checked whole before it runs\n"


def nested(depth):
    return "x = " + "ArrayDuplicate(" * depth + "ArrDimension(1)" + ")" * depth + "\n"


FILES = {
    "two.wil": b"ZorbelVersion(0)\nZorbelVersion(1)\n",
    "crlf.wil": b"a = 'x'\r\na\r\nZorbelVersion(2)\r\n",
    "stops.wil": b"ZorbelVersion(0)\n; a comment\nZorbelVersion(4)\nZorbelVersion(1)\n",
    "utf8bom.wil": b"\xef\xbb\xbfa = 'caf\xc3\xa9'\r\na\r\nZorbelVersion(1)\r\n",
    "utf16le.wil": "ZorbelVersion(1)\r\n".encode("utf-16"),
    "utf16be.wil": b"\xfe\xff" + "ZorbelVersion(1)\r\n".encode("utf-16-be"),
    "utf16bare.wil": "ZorbelVersion(1)\r\n".encode("utf-16-le"),
    "zero.wil": b"x = 'ok'\nx = \"a\x00b\"\nArrayizeBytes(x)\n",
    "deep5000.wil": nested(5000).encode(),
    "deep20000.wil": nested(20000).encode(),
    "deep100.wil": (nested(99) + "x\n").encode(),
    "bigtexts.wil": ("'ok'\nx = ArrayResize(ArrDimension(1), '" + "y" * 20000 + "', 65535)\n").encode(),
    "bad.dll": b"MZ this is no library\n",
    "ctrlz.wil": b"ZorbelVersion(1)\r\n\x1a",
    "ctrlzlast.wil": b"ZorbelVersion(0)\x1a",
    "ctrlzline.wil": b"ZorbelVersion(1)\r\n\x1a\r\nZorbelVersion(9)\r\n",
    "ctrlzinside.wil": b"ZorbelVersion(1)\x1a ZorbelVersion(0)\n",
    "caf\u00e9.wil": b"'named caf\xc3\xa9'\n",
    "\u0436\u0443\u043a.wil": b"'beetle'\n",
    "exit.wil": b"1\nExit\nx = (\n",
    # Lists of 50,330,113 bytes from an array of 65,534 strings of 767 bytes (52,427,200
    # bytes of the store): nine fit the string store of 512 MB beside the array, the tenth not.
    "lists.wil": ("a = ArrayResize(ArrDimension(1), '" + "x" * 767 + "', 65535)\n"
                  + "".join("l%d = ArrayToList(a, ',')\n" % n for n in range(1, 13)) + "'not reached'\n").encode(),
    # A folder of its own with a file that is no library under the extender's names, and a
    # copy of the extender (added by main()): relative names are taken from here.
    "here/Zorbel34i.dll": b"MZ this is no library\n",
    "here/Zorbel34i.so": b"this is no library\n",
}
# A sparse file of 1100 MB, far more than wilrun reads.
SPARSE = {"big.wil": 1100 << 20}
TOO_LARGE = "script too large: more than 16777216 bytes (16 MiB), the most wilrun reads\n"
# The file name of the non-ASCII case reaches wine as UTF-8 only in a UTF-8 locale.
UTF8_LOCALE = {"LC_ALL": "C.UTF-8"}
ENVIRONMENTS = {name: UTF8_LOCALE for name in ("non-ASCII file name", "a file name beyond the code page",
                                               "non-ASCII name of a missing file")}
# Cases run in the folder "here" of the files above.
IN_HERE = ("--dll relative to the current folder", "--dll a relative name that is no library",
           "--version with a relative --dll", "AddExtender of another file")
# wilrun.exe names files in its messages in the ANSI code page (1252 under wine), the native
# wilrun as UTF-8.
MISSING_E_ACUTE = {"native": "~^wilrun: cannot read .*none\xc3\xa9\\.wil: No such file or directory\n$",
                   "win32": "~^wilrun: cannot read .*none\xe9\\.wil: No such file or directory\n$"}
# As expected stdout: standard output is /dev/full, where every write fails, or a pipe
# whose reader has gone.
FULL = object()
CLOSED = object()
CHECKED_FIRST = "; nothing ran: a script is checked whole before it runs\n"
OOM_LONGS_NATIVE = ("line 2: ArrayResize: the host refused the result: 67108864 elements, more than the "
                    "4194304 an array may hold\n")
# Where the two builds differ: under wine the extender's own allocation of 1.3 GB fails first.
OOM_LONGS = {"native": OOM_LONGS_NATIVE, "win32": "line 2: error -3: 913:  Unable to allocate memory.\n"}
LOAD_MISSING = {"native": "~^wilrun: cannot load .*none\\.dll: .*No such file or directory\n$",
                "win32": "~^wilrun: cannot load .*none\\.dll: (Module not found\\.|The specified module "
                         "could not be found\\.) \\(error 126\\)\n$"}
LOAD_BAD = {"native": "~^wilrun: cannot load .*bad\\.dll: .*(invalid ELF header|file too short)\n$",
            "win32": "~^wilrun: cannot load .*bad\\.dll: (Bad EXE format for .*bad\\.dll\\.|.*bad\\.dll is not a "
                     "valid Win32 application\\.) \\(error 193\\)\n$"}
LOADED = "trace: loaded .*Zorbel34i\\.(dll|so): Zorbel WIL Extender 20100\n"
VERSION = "wilrun \\d+\\.\\d+\\.\\d+\n"
UTF16 = ': the script is saved as UTF-16 ("Unicode"); save it as ANSI or UTF-8 and run it again\n'
HELP_LINES = ("functions of the extender:\n  ZorbelVersion(long)\n  ArraySort(array [, long])\n"
              "  ArraySortNC(array [, long])\n  ArrayDuplicate(array)\n"
              "  ArrayResize(array, long|float|string, long [, long, long, long, long])\n  ArrayizeBytes(string)\n"
              "  ArrayToList(array [, string])\n"
              "the host's own: ArrDimension(size1 [, ... size5]), ReadLines(path), WriteLines(array, path), "
              "AddExtender(file); Exit leaves\n")

# name, arguments ({dir}: a folder with the files above, {lib}: the library), standard
# input, expected stdout, expected stderr (a regular expression when it starts with '~';
# a dict by build where the builds differ), exit status.
CASES = [
    ("-e, two lines in one", ["-e", "ZorbelVersion(0)\nZorbelVersion(1)"], "", "20100\n7\n", "", 0),
    ("-e once per line, in order", ["-e", "a = 'one'", "-e", "ZorbelVersion(1)", "-e", "a"], "",
     "7\none\n", "", 0),
    ("file", ["{dir}/two.wil"], "", "20100\n7\n", "", 0),
    ("file after --", ["--", "{dir}/two.wil"], "", "20100\n7\n", "", 0),
    ("-- makes -e a file name", ["--", "-e"], "", "", "~^wilrun: cannot read -e: No such file or directory\n$", 1),
    ("file with CR LF lines", ["{dir}/crlf.wil"], "", "x\n0\n", "", 0),
    ("UTF-8 byte order mark", ["{dir}/utf8bom.wil"], "", "caf\xc3\xa9\n7\n", "", 0),
    ("UTF-16 little-endian", ["{dir}/utf16le.wil"], "", "", "~^wilrun: .*utf16le\\.wil" + re.escape(UTF16) + "$", 1),
    ("UTF-16 big-endian", ["{dir}/utf16be.wil"], "", "", "~^wilrun: .*utf16be\\.wil" + re.escape(UTF16) + "$", 1),
    ("UTF-16 without a mark", ["{dir}/utf16bare.wil"], "", "", "~^wilrun: .*utf16bare\\.wil" + re.escape(UTF16) + "$", 1),
    ("UTF-16 on standard input", ["-"], "\xff\xfeZ\x00", "", "wilrun: standard input" + UTF16, 1),
    ("standard input", [], "ZorbelVersion(1)\n'semi;colon' ; comment\n", "7\nsemi;colon\n", "", 0),
    ("- is standard input", ["-"], "ZorbelVersion(0)", "20100\n", "", 0),
    ("no prompt on the null device", [], DEVNULL, "", "", 0),
    ("prompt with -i", ["-i"], "x = 5\nnope\nx\n", "~", None, 1),
    ("Ctrl+D in mid-line", ["-i"], "'x'", "~", None, 0),
    ("prompt ends at Exit", ["-i"], "1\nExit\n2\n", "~", None, 0),
    ("prompt ends at Ctrl+Z", ["-i"], "1\n\x1a\n2\n", "~", None, 0),
    ("help at the prompt", ["-i"], "HELP \n", "~", None, 0),
    ("floats and empty elements", ["-e", "1.0\n-2.50\n1.0e6\na = ArrDimension(2)\na[1] = 3.0\na[0]\na[1]\na"], "",
     "1.0\n-2.5\n1e+06\n(none)\n3.0\n{(none), 3.0}\n", "", 0),
    ("error result stops the script", ["{dir}/stops.wil"], "", "20100\n",
     "line 3: error -1: 101:  Invalid parameter for ZorbVersion\n", 1),
    ("syntax error runs nothing", ["-e", "ZorbelVersion(0)\nx = f(1,"], "", "",
     "line 2, column 9: syntax error: expected a value, found the end of the line" + CHECKED_FIRST, 1),
    ("NUL byte in a string", ["{dir}/zero.wil"], "", "",
     "line 2, column 5: syntax error: a NUL byte (column 7) inside a string: the interpreter's strings end at NUL"
     + CHECKED_FIRST, 1),
    ("lines after Exit are checked too", ["{dir}/exit.wil"], "", "",
     "line 3, column 5: syntax error: expected a value, found '('" + CHECKED_FIRST, 1),
    ("Ctrl+Z ends a file", ["{dir}/ctrlz.wil"], "", "7\n", "", 0),
    ("Ctrl+Z as the last byte", ["{dir}/ctrlzlast.wil"], "", "20100\n", "", 0),
    ("Ctrl+Z at the start of a line", ["{dir}/ctrlzline.wil"], "", "7\n", "", 0),
    ("Ctrl+Z inside a line", ["{dir}/ctrlzinside.wil"], "", "",
     "line 1, column 17: syntax error: unexpected byte 0x1a" + CHECKED_FIRST, 1),
    ("Ctrl+Z ends piped input", ["-"], "ZorbelVersion(1)\n\x1a", "7\n", "", 0),
    ("a script too large", ["{dir}/big.wil"], "", "", "~^wilrun: cannot read .*big\\.wil: " + re.escape(TOO_LARGE) + "$", 1),
    ("endless input", [], FromFile("/dev/zero"), "", "wilrun: cannot read standard input: " + TOO_LARGE, 1),
    ("output that cannot be written", ["{dir}/two.wil"], "", FULL,
     "wilrun: cannot write standard output: No space left on device\n", 1),
    ("output to a closed pipe", ["-e", "a = ArrDimension(65535)", "-e", "a"], "", CLOSED,
     "wilrun: cannot write standard output: Broken pipe\n", 1),
    ("an empty FILE", [""], "ZorbelVersion(0)\n", "", "wilrun: cannot read '': no such file\n", 1),
    ("help piped", [], "help\n", HELP_LINES, "", 0),
    ("--version", ["--version"], "", "~^" + VERSION + "extender: Zorbel WIL Extender 20100, .*Zorbel34i\\.(dll|so)\n$",
     "", 0),
    ("--version with a relative --dll", ["--version", "--dll=copy.dll"], "",
     "~^" + VERSION + "extender: Zorbel WIL Extender 20100, .*here[/\\\\]copy\\.dll\n$", "", 0),
    ("--version with a missing --dll", ["--version", "--dll={dir}/none.dll"], "", "~^" + VERSION + "$", LOAD_MISSING, 1),
    ("--dll relative to the current folder", ["--trace", "--dll=copy.dll", "-e", "ZorbelVersion(1)"], "",
     "~^trace: loaded .*here[/\\\\]copy\\.dll: Zorbel WIL Extender 20100\n", "", 0),
    ("--dll a relative name that is no library", ["--dll=Zorbel34i.{ext}", "-e", "ZorbelVersion(1)"], "", "",
     "~^wilrun: cannot load .*here[/\\\\]Zorbel34i\\.(dll|so): ", 1),
    ("AddExtender, INSTALL.txt's line", ["-e", 'AddExtender("Zorbel34i.dll")\nZorbelVersion(1)'], "", "1\n7\n", "", 0),
    ("AddExtender of the one loaded, traced", ["--trace", "-e", 'AddExtender("Zorbel34i.dll")'], "",
     "~^" + LOADED + "trace: AddExtender: .*Zorbel34i\\.(dll|so) is loaded already\n1\n$", "", 0),
    ("AddExtender of another file", ["--trace", "-e", "AddExtender('./copy.dll')\nZorbelVersion(0)"], "",
     "~^" + LOADED + "trace: AddExtender: loaded .*here[/\\\\]copy\\.dll: Zorbel WIL Extender 20100, 0 functions added\n1\n",
     "", 0),
    ("AddExtender of a missing file", ["-e", "'ok'\nAddExtender('{dir}/none.dll')"], "", "ok\n",
     "~^line 2: AddExtender: cannot load .*none\\.(dll|so): ", 1),
    ("non-ASCII file name", ["{dir}/caf\u00e9.wil"], "", "named caf\xc3\xa9\n", "", 0),
    ("a file name beyond the code page", ["{dir}/\u0436\u0443\u043a.wil"], "", "beetle\n", "", 0),
    ("non-ASCII name of a missing file", ["{dir}/none\u00e9.wil"], "", "", MISSING_E_ACUTE, 1),
    ("100 levels nest", ["{dir}/deep100.wil"], "", "{(none)}\n", "", 0),
    ("5000 levels", ["{dir}/deep5000.wil"], "", "", "line 1, column 1519: " + NESTED, 1),
    ("20000 levels", ["{dir}/deep20000.wil"], "", "", "line 1, column 1519: " + NESTED, 1),
    ("run-time error", ["-e", "a = ArrDimension(2)\na[2] = 1"], "", "",
     "line 2: subscript 1 is 2, dimension 1 has size 2\n", 1),
    ("ArrDimension's limit", ["-e", "'ok'\nx = ArrDimension(2048, 2049)"], "", "ok\n",
     "line 2: ArrDimension: more than 4194304 elements\n", 1),
    ("Exit ends with 0", ["-e", "1\nExit\nZorbelVersion(9)"], "", "1\n", "", 0),
    ("--dll", ["--dll", "{lib}", "-e", "ZorbelVersion(1)"], "", "7\n", "", 0),
    ("--dll=PATH", ["--dll={lib}", "-e", "ZorbelVersion(1)"], "", "7\n", "", 0),
    ("--dll missing", ["--dll", "{dir}/none.dll", "-e", "1"], "", "", LOAD_MISSING, 1),
    ("--dll not a library", ["--dll", "{dir}/bad.dll", "-e", "1"], "", "", LOAD_BAD, 1),
    ("--dll a folder", ["--dll={dir}", "-e", "1"], "", "",
     "~^wilrun: cannot load .*wilrun-cli-[^/\\\\]*: it is a folder; give the extender's file, such as "
     ".*wilrun-cli-[^/\\\\]*[/\\\\]Zorbel34i\\.(dll|so)\n$", 1),
    ("missing file", ["{dir}/none.wil"], "", "", "~^wilrun: cannot read .*none.wil: No such file or directory\n$", 1),
    ("a directory as the script", ["{dir}"], "", "", "~^wilrun: cannot read .*: it is a directory\n$", 1),
    ("--trace", ["--trace", "-e", "ZorbelVersion(0)\nZorbelVersion(-1)"], "",
     "~^" + LOADED + re.escape(
         "trace: call zorbelversion (function 10) with 1 argument\n"
         "trace: result code 0, type 1\n"
         "trace: WILExtender2 returned 0 in T ms\n"
         "20100\n"
         "trace: call zorbelversion (function 10) with 1 argument\n"
         "trace: result code -1, type 2, \"101:  Invalid parameter for ZorbVersion\"\n"
         "trace: WILExtender2 returned 0 in T ms\n") + "$",
     "line 2: error -1: 101:  Invalid parameter for ZorbVersion\n", 1),
    ("--help", ["--help"], "", "~", "", 0),
    ("-h", ["-h"], "", "~", "", 0),
    ("/?", ["/?"], "", "~", "", 0),
    ("help after other options", ["-e", "1", "--help"], "", "~", "", 0),
    ("bad option", ["--bogus"], "", "", "~^wilrun: unexpected argument --bogus\n" + re.escape(USAGE_START), 2),
    ("file and -e", ["-e", "1", "{dir}/two.wil"], "", "", "~^wilrun: give either FILE or -e TEXT, not both\n", 2),
    ("two files", ["{dir}/two.wil", "{dir}/crlf.wil"], "", "", "~^wilrun: one FILE only: .*two.wil and .*crlf.wil\n", 2),
    ("-e without text", ["-e"], "", "", "~^wilrun: -e needs a value: -e TEXT\n" + re.escape(USAGE_START), 2),
    ("--dll without a path", ["-e", "1", "--dll"], "", "", "~^wilrun: --dll needs a value: --dll PATH\n" + re.escape(USAGE_START), 2),
    ("--dll= without a path", ["--dll=", "-e", "1"], "", "", "~^wilrun: --dll needs a value: --dll PATH\n", 2),
]

# The host refuses instead of dying, and what was printed before stays printed.
HEAVY = [
    ("16.7 M strings: the store refuses", ["-e", "'ok'", "-e", 'x = ArrayResize(ArrDimension(1), "s", 4096, 4096)'],
     "", "ok\n", "line 2: " + STORE_FULL, 1),
    ("65,535 strings of 20,000 bytes", ["{dir}/bigtexts.wil"], "", "ok\n", "line 2: " + STORE_FULL, 1),
    ("an array result beyond the limit", ["-e", "'ok'\nx = ArrayResize(ArrDimension(1), 0, 4096, 4096)"], "", "ok\n",
     "line 2: ArrayResize: the host refused the result: 16777216 elements, more than the 4194304 an array may hold\n", 1),
    ("67 M longs", ["-e", "'ok'\nx = ArrayResize(ArrDimension(1), 0, 8192, 8192)"], "", "ok\n", OOM_LONGS, 1),
    # The same on both builds: the store counts string results, whatever memory the process has.
    ("string results fill the store", ["{dir}/lists.wil"], "", "",
     "line 11: ArrayToList: the host refused the result: the string store is full: no room for 50330113 more bytes\n", 1),
]

PROMPTS = {
    "prompt with -i": ("wilrun> wilrun> wilrun> 5\nwilrun> \n", "line 2: undefined variable nope\n"),
    "Ctrl+D in mid-line": ("wilrun> \nx\nwilrun> \n", ""),
    "prompt ends at Exit": ("wilrun> 1\nwilrun> ", ""),
    "prompt ends at Ctrl+Z": ("wilrun> 1\nwilrun> \n", ""),
    "help at the prompt": ("wilrun> " + HELP_LINES + "wilrun> \n", ""),
}


# A call's time under --trace, which no two runs share.
TIME = re.compile(r" in \d+\.\d{3} ms")


def matches(expected, actual):
    if expected.startswith("~"):
        return re.search(expected[1:], actual, re.S) is not None
    return expected == actual


def check(command, name, args, stdin, out, err, status, folder, lib):
    build = "win32" if is_windows_build(command) else "native"
    out, err = (e[build] if isinstance(e, dict) else e for e in (out, err))
    ext = "dll" if build == "win32" else "so"
    args = [a.replace("{dir}", folder).replace("{lib}", lib).replace("{ext}", ext) for a in args]
    sink = {id(FULL): "/dev/full", id(CLOSED): CLOSED_PIPE}.get(id(out))
    result = run(command, args, stdin, stdout_path=sink, env=ENVIRONMENTS.get(name),
                 cwd=os.path.join(folder, "here") if name in IN_HERE else None)
    result.out = TIME.sub(" in T ms", result.out)
    out = "" if sink else out
    problems = []
    if name in PROMPTS:
        want_out, want_err = PROMPTS[name]
        banner, _, rest = result.out.partition("\n")
        if banner + "\n" != BANNER:
            problems.append("banner")
        out, err, result.out = want_out, want_err, rest
    elif out == "~":
        out = "~^" + re.escape(USAGE_START)
    if not matches(out, result.out):
        problems.append("stdout")
    if not matches(err, result.err):
        problems.append("stderr")
    if status != result.status:
        problems.append("status")
    if result.line_end_problem:
        problems.append("line ends")
    if problems:
        print("FAIL %s (%s)\n%s" % (name, ", ".join(problems), result.describe()))
    return not problems


def interrupted(command, folder):
    """Ctrl+C at the prompt, as a terminal sends it (SIGINT; under wine the console control
    event that wine makes of it): a line on standard error and status 130 (natively the
    signal itself, which a shell reports as 130)."""
    windows = is_windows_build(command)
    paths = [os.path.join(folder, name) for name in ("interrupt.out", "interrupt.err")]
    reader, writer = os.pipe()
    with open(paths[0], "wb") as o, open(paths[1], "wb") as e:
        process = subprocess.Popen(list(command) + ["-i"], stdin=reader, stdout=o, stderr=e)
    os.close(reader)
    try:
        deadline = time.time() + 60
        while b"wilrun> " not in open(paths[0], "rb").read() and time.time() < deadline:
            time.sleep(0.05)
        os.kill(process.pid, signal.SIGINT)
        status = process.wait(timeout=60)
    except subprocess.TimeoutExpired:
        process.kill()
        status = None
    finally:
        os.close(writer)
    err, problem = as_lf_text(open(paths[1], "rb").read(), windows)
    wanted = 130 if windows else -signal.SIGINT
    if status == wanted and err == "wilrun: interrupted\n" and not problem:
        return True
    print("FAIL Ctrl+C: status %s (expected %d)\n--- stderr ---\n%s%s" % (status, wanted, err, problem or ""))
    return False


def main():
    options, command = split_command(sys.argv)
    light = "--light" in options
    lib = [o for o in options if o not in ("--light", "")][0]
    cases = CASES + ([] if light else HEAVY)
    folder = tempfile.mkdtemp(prefix="wilrun-cli-")
    try:
        os.mkdir(os.path.join(folder, "here"))
        shutil.copyfile(lib, os.path.join(folder, "here", "copy.dll"))
        for file_name, data in FILES.items():
            with open(os.path.join(folder, file_name), "wb") as f:
                f.write(data)
        for file_name, size in SPARSE.items():
            with open(os.path.join(folder, file_name), "wb") as f:
                f.truncate(size)
        failed = [c[0] for c in cases if not check(command, *c, folder, lib)]
        failed += [] if interrupted(command, folder) else ["Ctrl+C"]
    finally:
        shutil.rmtree(folder)
    print("%d of %d cases passed%s" % (len(cases) + 1 - len(failed), len(cases) + 1, " (light)" if light else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
