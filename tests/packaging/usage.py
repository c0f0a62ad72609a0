# SPDX-License-Identifier: MIT
"""What the packaging checks share: the command words of the built zorvex,
read from its usage output (the command table is the only place that knows
them), and the tally of checks."""

import re
import subprocess


def command_words(zorvex):
    done = subprocess.run([zorvex], capture_output=True, text=True)
    listing = done.stderr.split("commands:\n", 1)[1]
    return re.findall(r"^  ([a-z][a-z-]*) ", listing, re.MULTILINE)


class Tally:
    """Counts the checks as they are made, and ends with the summary."""

    def __init__(self):
        self.passed = 0
        self.problems = []

    def expect(self, ok, problem):
        if ok:
            self.passed += 1
        else:
            self.problems.append(problem)

    def finish(self):
        for problem in self.problems:
            print("FAIL " + problem)
        print(f"{self.passed} passed, {len(self.problems)} failed")
        raise SystemExit(1 if self.problems else 0)
