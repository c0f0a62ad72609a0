# SPDX-License-Identifier: MIT
"""The two Debian packages of one architecture, made by CPack from a build
for /usr: their names, fields and exact contents, lintian's verdict, and
use. Both are unpacked with dpkg -x into one scratch root, and from there
the installed zorvex prints its usage (under the emulator for a foreign
architecture), man shows its page with the version, the copyright file
parses as Debian's machine-readable format with the licence of LICENSE,
the changelog parses as the Debian changelog of this version, and a C
program builds against the board library through pkg-config and runs."""

import argparse
import gzip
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
parser.add_argument("--triplet", required=True)
parser.add_argument("--cc", required=True)
parser.add_argument("--emulator", default="")
opts = parser.parse_args()
opts.build = os.path.abspath(opts.build)
emulator = opts.emulator.split()

ARCHITECTURES = {"x86_64-linux-gnu": "amd64", "arm-linux-gnueabihf": "armhf"}

# lintian runs at info level; an error or a warning fails, and so does any
# info tag not listed here with the reason it may stay. None is left.
ACCEPTED_INFO_TAGS = {}

# CI runs as root. lintian unpacks and inspects packages that may come from
# anyone, so as root it warns and stops unless told --allow-root; these
# packages are the ones just built here.
LINTIAN = ["lintian", "--allow-root", "--display-info"]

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


def packages(arch, triplet):
    """Each package: its control fields that matter, and every file it holds."""
    doc = "usr/share/doc/{}/"
    return {
        "zorvex": (
            {"Architecture": arch, "Version": opts.version, "Section": "net",
             "Depends": r"libc6 \(>= [0-9.]+\)"},
            {"usr/sbin/zorvex", "usr/share/man/man8/zorvex.8.gz", "usr/share/bash-completion/completions/zorvex",
             doc.format("zorvex") + "copyright", doc.format("zorvex") + "changelog.gz"}),
        "zorvex-board-dev": (
            {"Architecture": arch, "Version": opts.version, "Section": "libdevel",
             "Depends": re.escape("libc6-dev | libc-dev")},
            {"usr/include/zorvex/board/board_control.h", f"usr/lib/{triplet}/libzorvex_board.a",
             f"usr/lib/{triplet}/pkgconfig/zorvex-board.pc",
             doc.format("zorvex-board-dev") + "copyright", doc.format("zorvex-board-dev") + "changelog.gz"}),
    }


def check_lintian(done):
    expect(done.returncode == 0 and not done.stderr, f"lintian failed: {done.returncode} {done.stderr}")
    for line in done.stdout.splitlines():
        tag = re.match(r"([A-Z]): [^ :]+(?: [a-z]+)?: (\S+)", line)
        expect(tag and tag.group(1) == "I" and tag.group(2) in ACCEPTED_INFO_TAGS, f"lintian: {line}")


def licence_text():
    """LICENSE from its permission notice on: what the copyright file holds."""
    with open(os.path.join(os.path.dirname(__file__), "..", "..", "LICENSE")) as f:
        text = f.read()
    return text[text.index("Permission is hereby granted"):].strip()


def deb822(text):
    """The paragraphs of a Debian control-style file: {field: [first line,
    continuation lines...]}, or None where a line is neither."""
    paragraphs = []
    for block in text.strip("\n").split("\n\n"):
        fields = {}
        for line in block.split("\n"):
            field = re.fullmatch(r"([A-Za-z][A-Za-z-]*): ?(.*)", line)
            if field and field.group(1) not in fields:
                name = field.group(1)
                fields[name] = [field.group(2)]
            elif line.startswith(" ") and fields:
                fields[name].append("" if line == " ." else line[1:])
            else:
                return None
        paragraphs.append(fields)
    return paragraphs


def check_copyright(path):
    """Debian's machine-readable format: the format's header, then one
    paragraph for every file, under MIT, with LICENSE's holders and text."""
    with open(path) as f:
        paragraphs = deb822(f.read())
    expect(paragraphs == [
        {"Format": ["https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"], "Upstream-Name": ["zorvex"]},
        {"Files": ["*"], "Copyright": ["2026 the zorvex authors"], "License": ["MIT", *licence_text().split("\n")]},
    ], f"{path}: {paragraphs}")


def check_changelog(path, work):
    plain = os.path.join(work, "changelog")
    with gzip.open(path, "rt") as f, open(plain, "w") as out:
        out.write(f.read())
    parsed = run("dpkg-parsechangelog", "-l", plain, "--show-field", "Version")
    expect((parsed.stdout.strip(), parsed.stderr) == (opts.version, ""),
           f"{path}: latest entry {parsed.stdout.strip()!r}, not {opts.version} {parsed.stderr}")


def check_board_program(root, pcdir, work):
    """The board library through pkg-config, from the unpacked root as it
    lies and as a firmware build sees it, with the root as its sysroot."""
    source = os.path.join(work, "board.c")
    with open(source, "w") as f:
        f.write(BOARD_PROGRAM)
    for label, extra in [("unpacked", {}), ("as a sysroot", {"PKG_CONFIG_SYSROOT_DIR": root})]:
        env = dict(os.environ, PKG_CONFIG_LIBDIR=pcdir, **extra)
        version = run("pkg-config", "--modversion", "zorvex-board", env=env).stdout.strip()
        expect(version == opts.version, f"{label}: zorvex-board.pc says version {version!r}")
        flags = run("pkg-config", "--cflags", "--libs", "zorvex-board", env=env).stdout.split()
        program = os.path.join(work, "board")
        built = run(opts.cc, "-o", program, source, *flags)
        expect(built.returncode == 0, f"{label}: a C program against the board layer: {flags} {built.stderr}")
        if built.returncode == 0:
            ran = run(*emulator, program)
            expect(ran.stdout == "Unable to open device /dev/quixboard.\nresult -1\n",
                   f"{label}: the board program: {ran.stdout!r}{ran.stderr}")


def check_packages(wanted, debs, work):
    root = os.path.join(work, "root")
    for name, (fields, files) in wanted.items():
        deb = debs[name]
        for field, pattern in fields.items():
            value = run("dpkg-deb", "--field", deb, field).stdout.strip()
            expect(re.fullmatch(pattern, value), f"{name}: {field} is {value!r}")
        listing = run("dpkg-deb", "--contents", deb).stdout
        held = {line.split()[-1].removeprefix("./") for line in listing.splitlines() if not line.startswith("d")}
        expect(held == files, f"{name}: holds {sorted(held - files)} and lacks {sorted(files - held)}")
        expect(run("dpkg", "-x", deb, root).returncode == 0, f"dpkg -x {name} failed")

    done = run(*emulator, os.path.join(root, "usr", "sbin", "zorvex"))
    expect((done.stderr, done.stdout, done.returncode) == (USAGE, "", 255),
           f"the installed zorvex: {(done.stderr, done.stdout, done.returncode)!r}")

    page = run("man", "-P", "cat", "zorvex", env=dict(os.environ, MANPATH=os.path.join(root, "usr", "share", "man"),
                                                      MANWIDTH="80", LC_ALL="C"))
    lines = [line.strip() for line in page.stdout.splitlines() if line.strip()]
    expect(lines and "zorvex - read and write MII registers" in " ".join(page.stdout.split()),
           f"man zorvex: {page.stdout[:200]!r}{page.stderr}")
    expect(lines and re.fullmatch(rf"zorvex {re.escape(opts.version)}\s+\d{{4}}-\d\d-\d\d\s+ZORVEX\(8\)", lines[-1]),
           f"man zorvex: the footer is {lines[-1:]!r}")

    for name in wanted:
        doc = os.path.join(root, "usr", "share", "doc", name)
        check_copyright(os.path.join(doc, "copyright"))
        check_changelog(os.path.join(doc, "changelog.gz"), work)

    check_board_program(root, os.path.join(root, "usr", "lib", opts.triplet, "pkgconfig"), work)


tally = Tally()
expect = tally.expect
arch = ARCHITECTURES.get(opts.triplet)
expect(arch, f"no Debian architecture known for {opts.triplet}")
if tally.problems:
    tally.finish()

with tempfile.TemporaryDirectory(prefix="zorvex-package-") as work:
    made = run("cpack", "-G", "DEB", "-B", work, "--config", os.path.join(opts.build, "CPackConfig.cmake"),
               cwd=opts.build)
    wanted = packages(arch, opts.triplet)
    debs = {name: os.path.join(work, f"{name}_{opts.version}_{arch}.deb") for name in wanted}
    made_debs = sorted(name for name in os.listdir(work) if name.endswith(".deb"))
    expect(made.returncode == 0 and made_debs == sorted(map(os.path.basename, debs.values())),
           f"cpack made {made_debs}: {made.stdout}{made.stderr}")
    if tally.problems:
        tally.finish()
    # The slowest check, run while the others are made; waited for whatever
    # happens, so that it never outlives the scratch folder.
    lintian = subprocess.Popen(LINTIAN + sorted(debs.values()), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True)
    try:
        check_packages(wanted, debs, work)
    finally:
        out, err = lintian.communicate()
    check_lintian(subprocess.CompletedProcess(lintian.args, lintian.returncode, out, err))
tally.finish()
