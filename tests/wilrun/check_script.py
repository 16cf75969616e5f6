"""Runs one script file through wilrun and compares standard output with a file; the script
must print nothing on standard error and exit with 0.
Usage: check_script.py SCRIPT EXPECTED -- WILRUN-COMMAND..."""
import difflib
import sys

from wilrun_driver import run, split_command


def check(command, script, expected_path, cwd=None):
    """None when the run matches, else a description of the difference."""
    with open(expected_path, encoding="latin-1", newline="") as f:
        expected = f.read()
    result = run(command, [script], cwd=cwd)
    if result.out == expected and not result.err and result.status == 0 and not result.line_end_problem:
        return None
    diff = "".join(difflib.unified_diff(expected.splitlines(True), result.out.splitlines(True),
                                        "expected", "wilrun"))
    return "%s: status %d%s\n%s--- stderr ---\n%s" % (
        script, result.status, "; " + result.line_end_problem if result.line_end_problem else "", diff, result.err)


def main():
    options, command = split_command(sys.argv)
    problem = check(command, options[0], options[1])
    print(problem or "%s: output as expected" % options[0])
    return 1 if problem else 0


if __name__ == "__main__":
    sys.exit(main())
