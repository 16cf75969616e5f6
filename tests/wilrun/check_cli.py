"""wilrun from the command line: the three ways of giving a script, the prompt, --dll,
--trace, exit statuses and the texts of failures. Only ZorbelVersion and the host's own
ArrDimension are called, so the cases hold whatever the array functions do.
Usage: check_cli.py LIBRARY -- WILRUN-COMMAND..."""
import os
import re
import shutil
import sys
import tempfile

from wilrun_driver import run, split_command

USAGE_START = "usage: wilrun [--dll PATH] [--trace] [-i] [FILE | -e TEXT | -]\n"

# name, arguments ({dir}: a folder with the files below, {lib}: the library), standard
# input, expected stdout, expected stderr (a regular expression when it starts with '~'),
# exit status.
FILES = {
    "two.wil": "ZorbelVersion(0)\nZorbelVersion(1)\n",
    "crlf.wil": "a = 'x'\r\na\r\nZorbelVersion(2)\r\n",
    "stops.wil": "ZorbelVersion(0)\n; a comment\nZorbelVersion(4)\nZorbelVersion(1)\n",
}
CASES = [
    ("-e, two lines", ["-e", "ZorbelVersion(0)\nZorbelVersion(1)"], "", "20100\n7\n", "", 0),
    ("file", ["{dir}/two.wil"], "", "20100\n7\n", "", 0),
    ("file with CR LF lines", ["{dir}/crlf.wil"], "", "x\n0\n", "", 0),
    ("standard input", [], "ZorbelVersion(1)\n'semi;colon' ; comment\n", "7\nsemi;colon\n", "", 0),
    ("- is standard input", ["-"], "ZorbelVersion(0)", "20100\n", "", 0),
    ("prompt with -i", ["-i"], "x = 5\nnope\nx\n",
     "~", None, 0),
    ("prompt ends at Exit", ["-i"], "1\nExit\n2\n", "~", None, 0),
    ("error result stops the script", ["{dir}/stops.wil"], "", "20100\n",
     "line 3: error -1: 101:  Invalid parameter for ZorbVersion\n", 1),
    ("syntax error runs nothing", ["-e", "ZorbelVersion(0)\nx = f(1,"], "", "",
     "line 2, column 9: syntax error: expected a value, found the end of the line\n", 1),
    ("run-time error", ["-e", "a = ArrDimension(2)\na[2] = 1"], "", "",
     "line 2: subscript 1 is 2, dimension 1 has size 2\n", 1),
    ("Exit ends with 0", ["-e", "1\nExit\nZorbelVersion(9)"], "", "1\n", "", 0),
    ("--dll", ["--dll", "{lib}", "-e", "ZorbelVersion(1)"], "", "7\n", "", 0),
    ("--dll missing", ["--dll", "{dir}/none.dll", "-e", "1"], "", "", "~^wilrun: .*none", 1),
    ("missing file", ["{dir}/none.wil"], "", "", "~^wilrun: cannot read .*none.wil\n$", 1),
    ("--trace", ["--trace", "-e", "ZorbelVersion(0)\nZorbelVersion(-1)"], "",
     "trace: call zorbelversion (function 10) with 1 argument\n"
     "trace: result code 0, type 1\n"
     "trace: WILExtender2 returned 0\n"
     "20100\n"
     "trace: call zorbelversion (function 10) with 1 argument\n"
     "trace: result code -1, type 2, \"101:  Invalid parameter for ZorbVersion\"\n"
     "trace: WILExtender2 returned 0\n",
     "line 2: error -1: 101:  Invalid parameter for ZorbVersion\n", 1),
    ("--help", ["--help"], "", "~", "", 0),
    ("bad option", ["--bogus"], "", "", "~^wilrun: unexpected argument --bogus\n" + re.escape(USAGE_START), 2),
    ("file and -e", ["-e", "1", "{dir}/two.wil"], "", "", "~^wilrun: give either FILE or -e TEXT", 2),
    ("-e without text", ["-e"], "", "", "~^wilrun: unexpected argument -e", 2),
]

PROMPTS = {
    "prompt with -i": ("wilrun> wilrun> wilrun> 5\nwilrun> \n", "line 2: undefined variable nope\n"),
    "prompt ends at Exit": ("wilrun> 1\nwilrun> ", ""),
}


def matches(expected, actual):
    if expected.startswith("~"):
        return re.search(expected[1:], actual) is not None
    return expected == actual


def check(command, name, args, stdin, out, err, status, folder, lib):
    args = [a.replace("{dir}", folder).replace("{lib}", lib) for a in args]
    result = run(command, args, stdin)
    problems = []
    if name in PROMPTS:
        want_out, want_err = PROMPTS[name]
        banner, _, rest = result.out.partition("\n")
        if not banner.startswith("wilrun: Zorbel WIL Extender 20100, 7 functions"):
            problems.append("banner")
        out, err, result.out = want_out, want_err, rest
    elif name == "--help":
        out = "~^" + re.escape(USAGE_START)
    if not matches(out, result.out):
        problems.append("stdout")
    if not matches(err, result.err):
        problems.append("stderr")
    if status != result.status:
        problems.append("status")
    if problems:
        print("FAIL %s (%s)\n%s" % (name, ", ".join(problems), result.describe()))
    return not problems


def main():
    options, command = split_command(sys.argv)
    lib = options[0]
    folder = tempfile.mkdtemp(prefix="wilrun-cli-")
    try:
        for file_name, text in FILES.items():
            with open(os.path.join(folder, file_name), "wb") as f:
                f.write(text.encode("latin-1"))
        failed = [c[0] for c in CASES if not check(command, *c, folder, lib)]
    finally:
        shutil.rmtree(folder)
    print("%d of %d cases passed" % (len(CASES) - len(failed), len(CASES)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
