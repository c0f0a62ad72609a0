#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Every shell command of README.md, as written, in a copy of the checkout.

    tests/readme/check_readme.py [--tree build-readme]

The README's sh blocks are read in order, their lines joined where they end
with a backslash. Each command must match one rule below: it either runs
(in the copy, where the README's earlier blocks ran, or in a fresh copy of
its own, with the README's placeholders filled in), or, where running it
would install onto this machine or is a stage of the suite on its own, is
checked for what it names. A command that no rule knows fails the check, so
that a new one gets a rule, and none drifts from what works.
"""

import os
import re
import shutil
import subprocess
import sys
import time
from dataclasses import dataclass

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True  # nothing outside the build tree, __pycache__ included
sys.path.insert(0, os.path.join(TOP, "tests", "cli"))
from harness import Tally, own_tree  # noqa: E402

README = os.path.join(TOP, "README.md")
JOBS = str(os.cpu_count() or 2)

# What the README's placeholders stand for here.
PLACEHOLDERS = [
    ("<your toolchain>", "cmake/x86_64-linux-musl.cmake"),
    ("[-DZORVEX_STATIC=ON]", "-DZORVEX_STATIC=ON"),
    ("[--component zorvex]", "--component zorvex"),
]


@dataclass
class Rule:
    pattern: str
    action: str  # "run", "run fresh" (in a copy of its own), or "check"
    why: str = ""  # for "check": why it is not run here
    check: object = None  # for "check": a function of the match, returning a problem or None


def presets():
    listed = subprocess.run(["cmake", "--workflow", "--list-presets"], cwd=TOP, capture_output=True, text=True)
    return set(re.findall(r'^\s+"([^"]+)"', listed.stdout, re.MULTILINE))


def preset_exists(match):
    name = match.group(1)
    return None if name in presets() else f"no workflow preset {name!r} (cmake --workflow --list-presets)"


def files_exist(*paths):
    def check(_match):
        missing = [p for p in paths if not os.path.exists(os.path.join(TOP, p))]
        return f"missing: {missing}" if missing else None
    return check


def mentions(path, text):
    def check(_match):
        with open(os.path.join(TOP, path)) as f:
            return None if text in f.read() else f"{path} does not know {text}"
    return check


RULES = [
    # The first build, and everything on the simulated switch, runs.
    Rule(r"cmake -S \. -B build && cmake --build build && tests/sim/zorvex-sim .*", "run"),
    Rule(r"tests/sim/zorvex-sim .*", "run"),
    Rule(r"ctest --test-dir build", "run"),
    # The firmware build and the musl build without presets, each in a tree
    # of its own as on a fresh checkout.
    Rule(r"cmake -S \. -B (build|build-musl) -DCMAKE_TOOLCHAIN_FILE=\S+ .*", "run fresh"),
    Rule(r"cmake --build (build|build-musl)", "run"),
    Rule(r"DESTDIR=\$TARGET_ROOT cmake --install build .*", "run"),
    # Stages of the suite, or installs onto this machine: what they name.
    Rule(r"cmake --workflow --preset (\S+)", "check", "a stage of scripts/test", preset_exists),
    Rule(r"scripts/test", "check", "the suite that runs this check", files_exist("scripts/test")),
    Rule(r"scripts/release", "check", "it needs a git checkout; the release stage runs it in two clones",
         files_exist("scripts/release", "tests/release/test_release.py")),
    Rule(r"ZORVEX_BUILDROOT=\S+ scripts/test", "check", "the suite with its Buildroot stage",
         mentions("tests/buildroot/run_buildroot.py", '"ZORVEX_BUILDROOT"')),
    Rule(r"sudo dpkg -i build-package/zorvex_\*_amd64\.deb", "check",
         "it installs onto this machine; the package stage unpacks and uses the package",
         mentions("tests/packaging/test_package.py", 'f"{name}_{opts.version}_{arch}.deb"')),
    Rule(r"man zorvex", "check", "the package stage reads the unpacked package's page with man",
         files_exist("docs/zorvex.8.in")),
    Rule(r"make -C /path/to/buildroot BR2_EXTERNAL=/path/to/zorvex/contrib/buildroot menuconfig", "check",
         "it needs a Buildroot tree and a terminal; the Buildroot stage uses the same BR2_EXTERNAL",
         files_exist("contrib/buildroot/external.desc", "contrib/buildroot/Config.in")),
    Rule(r"make -C /path/to/buildroot", "check", "the Buildroot stage builds the recipe",
         files_exist("contrib/buildroot/package/zorvex/zorvex.mk")),
]


def commands():
    """(block number, command, its standard output or None) for each command
    of the README's sh blocks. A block whose commands stand after "$ " is a
    transcript: the lines after each command are what it writes on standard
    output, exactly."""
    with open(README) as f:
        text = f.read()
    found = []
    for number, block in enumerate(re.findall(r"^```sh\n(.*?)^```$", text, re.MULTILINE | re.DOTALL)):
        lines = block.replace("\\\n", " ").splitlines()
        transcript = any(line.startswith("$ ") for line in lines)
        for line in lines:
            if transcript and not line.startswith("$ "):
                if found and found[-1][2] is not None:
                    found[-1][2].append(line)
                continue
            command = re.sub(r"\s+#.*$", "", line.removeprefix("$ ") if transcript else line).strip()
            if command and not command.startswith("#"):
                found.append((number, " ".join(command.split()), [] if transcript else None))
    return [(number, command, None if output is None else "".join(f"{o}\n" for o in output))
            for number, command, output in found]


def copy_checkout(target):
    """The checkout's files as they stand (tracked, and new ones that git
    does not ignore), without any build tree."""
    listed = subprocess.run(["git", "-C", TOP, "ls-files", "-z", "-c", "-o", "--exclude-standard"],
                            capture_output=True, check=True).stdout
    for name in sorted(set(listed.decode().split("\0")) - {""}):
        source = os.path.join(TOP, name)
        if os.path.isfile(source):
            os.makedirs(os.path.dirname(os.path.join(target, name)), exist_ok=True)
            shutil.copy2(source, os.path.join(target, name))


def main():
    tree = own_tree(__doc__, os.path.join(TOP, "build-readme"))
    tally = Tally()
    env = dict(os.environ, TARGET_ROOT=os.path.join(tree, "target-root"), CMAKE_BUILD_PARALLEL_LEVEL=JOBS)
    env.pop("ZORVEX_BUILD", None)
    copies = 0
    main_copy = fresh = fresh_block = None
    for block, command, output in commands():
        match, rule = None, None
        for candidate in RULES:
            match = re.fullmatch(candidate.pattern, command)
            if match:
                rule = candidate
                break
        if rule is None:
            tally.check(False, command, "no rule in tests/readme/check_readme.py knows this command")
            continue
        if rule.action == "check":
            problem = rule.check(match)
            tally.check(not problem, f"{command}  (not run: {rule.why})", problem or "")
            continue
        # One copy for the README's run as a whole, and one for each block
        # that starts on a fresh checkout.
        if rule.action == "run fresh" and fresh_block != block:
            copies += 1
            fresh = os.path.join(tree, f"checkout-{copies}")
            copy_checkout(fresh)
            fresh_block = block
        if fresh_block == block:
            where = fresh
        else:
            if main_copy is None:
                copies += 1
                main_copy = os.path.join(tree, f"checkout-{copies}")
                copy_checkout(main_copy)
            where = main_copy
        runnable = command
        for placeholder, value in PLACEHOLDERS:
            runnable = runnable.replace(placeholder, value)
        started = time.monotonic()
        done = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", runnable], cwd=where, env=env,
                              stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT if output is None else subprocess.PIPE, text=True)
        seconds = time.monotonic() - started
        tail = "\n".join(done.stdout.splitlines()[-15:])
        tally.check(done.returncode == 0, f"{command}  ({seconds:.0f} s in {os.path.basename(where)})",
                    f"ran as {runnable!r} in {where}: status {done.returncode}\n{tail}\n{done.stderr or ''}")
        if output is not None:
            tally.check(done.stdout == output, f"{command}: its standard output as the README shows it",
                        f"expected {output!r}\n    got      {done.stdout!r}")
    if os.path.isdir(env["TARGET_ROOT"]):
        tally.check(os.path.isfile(os.path.join(env["TARGET_ROOT"], "usr", "sbin", "zorvex")),
                    "the firmware build staged usr/sbin/zorvex")
    tally.finish()


if __name__ == "__main__":
    main()
