"""The command words of the built zorvex, read from its usage output: the
command table is the only place that knows them."""

import re
import subprocess


def command_words(zorvex):
    done = subprocess.run([zorvex], capture_output=True, text=True)
    listing = done.stderr.split("commands:\n", 1)[1]
    return re.findall(r"^  ([a-z][a-z-]*) ", listing, re.MULTILINE)


def report(problems, checked):
    for problem in problems:
        print("FAIL " + problem)
    print(f"{checked - len(problems)} passed, {len(problems)} failed")
    raise SystemExit(1 if problems else 0)
