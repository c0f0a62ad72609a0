# SPDX-License-Identifier: MIT
"""zorvex is hardened as Debian builds its own packages, by the word of
Debian's hardening-check (devscripts).

A dynamic zorvex must be position independent, stack protected, fortified
(glibc; musl has no fortified functions), with read-only relocations and
immediate binding. A static binary has no loader to place it or bind it, so
neither position independence nor immediate binding applies.
hardening-check finds the stack protector and the fortified calls as calls
into the C library, which a static link resolves inside the binary: for a
static zorvex those two are checked on the objects it is linked from (the
core library), its read-only relocations on the binary itself. Control flow protection is not asked for: Debian 12 does
not build with it.
"""

import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "cli"))
from harness import skip  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("--zorvex", required=True)
parser.add_argument("--objects", required=True, help="the static library that zorvex is linked from")
parser.add_argument("--static", action="store_true")
parser.add_argument("--fortify", action="store_true", help="the C library has fortified functions (glibc)")
opts = parser.parse_args()

if shutil.which("hardening-check") is None:
    skip("needs hardening-check (devscripts)")

PIE = "Position Independent Executable"
STACK = "Stack protected"
FORTIFY = "Fortify Source functions"
RELRO = "Read-only relocations"
BIND_NOW = "Immediate binding"

fortify = [FORTIFY] if opts.fortify else []
if opts.static:
    expected = {opts.zorvex: [RELRO], opts.objects: [STACK, *fortify]}
else:
    expected = {opts.zorvex: [PIE, STACK, *fortify, RELRO, BIND_NOW]}

passed = failed = 0
for path, features in expected.items():
    # Its disassembly, for the checks not asked for, may not know a foreign
    # architecture: standard error is left out.
    done = subprocess.run(["hardening-check", path], capture_output=True, text=True)
    found = {}
    for line in done.stdout.splitlines()[1:]:
        name, _, verdict = line.strip().partition(": ")
        found[name] = verdict
    for feature in features:
        verdict = found.get(feature, "(not reported)")
        if verdict.startswith("yes"):
            passed += 1
        else:
            failed += 1
            print(f"FAIL {os.path.basename(path)}: {feature}: {verdict}")
    print(done.stdout, end="")
print(f"{passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
