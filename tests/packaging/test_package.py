# SPDX-License-Identifier: MIT
"""The Debian package: built with CPack, its name, contents and libc
dependency checked, unpacked into a scratch root with dpkg -x, and used from
there: the installed zorvex prints its usage, man finds its page, and a C
program builds against the board library through pkg-config."""

import argparse
import os
import re
import subprocess
import sys
import tempfile

from usage import Tally

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "cli"))
from harness import USAGE  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("--build", required=True)
parser.add_argument("--version", required=True)
opts = parser.parse_args()
opts.build = os.path.abspath(opts.build)

BOARD_PROGRAM = r"""
#include <board/board_control.h>
#include <stdio.h>
int main(void)
{
    /* No board here: the layer says so and fails. */
    int result = boardReq04();
    printf("result %d\n", result);
    return 0;
}
"""


def run(*command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


tally = Tally()
expect = tally.expect

with tempfile.TemporaryDirectory(prefix="zorvex-package-") as work:
    made = run("cpack", "-G", "DEB", "-B", work, "--config", os.path.join(opts.build, "CPackConfig.cmake"),
               cwd=opts.build)
    arch = run("dpkg", "--print-architecture").stdout.strip()
    deb = os.path.join(work, f"zorvex_{opts.version}_{arch}.deb")
    expect(made.returncode == 0 and os.path.exists(deb), f"no {os.path.basename(deb)}: {made.stdout}{made.stderr}")
    if tally.problems:
        tally.finish()

    listing = run("dpkg-deb", "-c", deb).stdout
    paths = [line.split()[-1] for line in listing.splitlines()]
    for wanted in [r"\./usr/sbin/zorvex", r"\./usr/share/man/man8/zorvex\.8\.gz",
                   r"\./usr/share/bash-completion/completions/zorvex",
                   r"\./usr/include/zorvex/board/board_control\.h", r"\./usr/lib/(.+/)?libzorvex_board\.a",
                   r"\./usr/lib/(.+/)?pkgconfig/zorvex-board\.pc"]:
        expect(any(re.fullmatch(wanted, p) for p in paths), f"the package lacks {wanted}: {paths}")
    depends = run("dpkg-deb", "-f", deb, "Depends").stdout.strip()
    expect(re.fullmatch(r"libc6 \(>= [0-9.]+\)", depends), f"Depends is {depends!r}, not libc6 alone")

    root = os.path.join(work, "root")
    expect(run("dpkg", "-x", deb, root).returncode == 0, "dpkg -x failed")
    zorvex = os.path.join(root, "usr", "sbin", "zorvex")
    done = run(zorvex)
    expect((done.stderr, done.stdout, done.returncode) == (USAGE, "", 255),
           f"the installed zorvex: {(done.stderr, done.stdout, done.returncode)!r}")

    page = run("man", "-P", "cat", "zorvex", env=dict(os.environ, MANPATH=os.path.join(root, "usr", "share", "man"),
                                                      MANWIDTH="80", LC_ALL="C"))
    expect("zorvex - read and write MII registers" in " ".join(page.stdout.split()), f"man zorvex: {page.stdout[:200]!r}{page.stderr}")

    source = os.path.join(work, "board.c")
    with open(source, "w") as f:
        f.write(BOARD_PROGRAM)
    (pcdir,) = {os.path.dirname(os.path.join(root, p)) for p in paths if p.endswith("zorvex-board.pc")}
    flags = run("pkg-config", "--cflags", "--libs", "zorvex-board",
                env=dict(os.environ, PKG_CONFIG_LIBDIR=pcdir, PKG_CONFIG_SYSROOT_DIR=root))
    program = os.path.join(work, "board")
    built = run("cc", "-o", program, source, *flags.stdout.split())
    expect(built.returncode == 0, f"a C program against the board layer: {flags.stdout} {built.stderr}")
    if built.returncode == 0:
        ran = run(program)
        expect(ran.stdout == "Unable to open device /dev/quixboard.\nresult -1\n", f"the board program: {ran.stdout!r}")
tally.finish()
