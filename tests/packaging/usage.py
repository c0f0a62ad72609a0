# SPDX-License-Identifier: MIT
"""What the packaging checks share: the tally of checks."""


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
