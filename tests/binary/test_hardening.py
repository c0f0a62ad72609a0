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
core library), its read-only relocations on the binary itself. Control flow
protection is not asked for: Debian 12 does not build with it.

A static musl zorvex is linked without RELRO (-z norelro): musl's static
start-up never makes that segment read-only, so it would protect nothing and
cost the padding to a page boundary (about 1.4 KB of a 25 KB armhf binary).
Static glibc applies it and keeps it. Each static build links a probe with
RELRO that writes to its own .data.rel.ro, and runs it: with glibc the write
must fault; with musl it must not, and the day it does, musl has started to
apply RELRO and the static musl zorvex must be linked with it again.
"""

import argparse
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "cli"))
from harness import skip  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("--zorvex", required=True)
parser.add_argument("--objects", required=True, help="the static library that zorvex is linked from")
parser.add_argument("--static", action="store_true")
parser.add_argument("--fortify", action="store_true", help="the C library has fortified functions (glibc)")
parser.add_argument("--relro-probe", help="a static program linked with RELRO that writes to its .data.rel.ro")
parser.add_argument("--readelf", default="readelf")
parser.add_argument("--musl", action="store_true", help="linked with musl rather than glibc")
parser.add_argument("--emulator", default="", help="runs foreign binaries, e.g. qemu-arm")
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
    expected = {opts.zorvex: [] if opts.musl else [RELRO], opts.objects: [STACK, *fortify]}
else:
    expected = {opts.zorvex: [PIE, STACK, *fortify, RELRO, BIND_NOW]}

passed = failed = 0


def relro_covers_probe():
    """Whether the probe's .data.rel.ro lies inside its RELRO segment: else
    its write would prove nothing."""
    shown = subprocess.run([opts.readelf, "-l", "-S", "-W", opts.relro_probe], capture_output=True, text=True,
                           check=True).stdout
    section = re.search(r"\s\.data\.rel\.ro\s+\S+\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)", shown)
    segment = re.search(r"GNU_RELRO\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+0x[0-9a-f]+\s+0x[0-9a-f]+\s+0x([0-9a-f]+)",
                        shown)
    if not section or not segment:
        return False
    start, size = int(section.group(1), 16), int(section.group(2), 16)
    relro, relro_size = int(segment.group(1), 16), int(segment.group(2), 16)
    return relro <= start and start + size <= relro + relro_size


if opts.relro_probe:
    if relro_covers_probe():
        passed += 1
    else:
        failed += 1
        print("FAIL the probe's .data.rel.ro is not inside a RELRO segment: its write proves nothing")
    ran = subprocess.run(shlex.split(opts.emulator) + [opts.relro_probe], capture_output=True, text=True)
    faulted = ran.returncode == -signal.SIGSEGV
    if opts.musl and faulted:
        failed += 1
        print("FAIL musl's static start-up now makes RELRO read-only (the probe's write faulted): link the static "
              "musl zorvex with RELRO again (drop -z norelro in CMakeLists.txt) and check it here as for glibc")
    elif opts.musl and ran.returncode != 0:
        failed += 1
        print(f"FAIL the probe ended with status {ran.returncode}: {ran.stdout!r} {ran.stderr!r}")
    elif not opts.musl and not faulted:
        failed += 1
        print(f"FAIL static glibc no longer makes RELRO read-only: the probe's write ended with status "
              f"{ran.returncode}, not SIGSEGV")
    else:
        passed += 1
        print("static start-up and RELRO: the probe's write to .data.rel.ro "
              + ("runs on, so zorvex is linked -z norelro" if opts.musl else "faults, so zorvex keeps RELRO"))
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
