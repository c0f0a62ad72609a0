#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""phy/model_table.inc against what scripts/phy-model-table builds from
Debian's linux-source-6.1, fetched with apt-get download into a cache of its
own and unpacked in part: drivers/net/phy, the include/linux headers that
hold identifiers, and the Makefile that names the version.

The version is the one that apt fetches today, not the one that the table
was built from: the archive keeps a point release only while it is recent,
so a pinned version would one day fail every run with nothing changed.
Point releases seldom touch a driver's identifiers, so every line but the
header's "From:" must be the same, and a table built from another point
release is only noted. A point release that does change a row fails here
(6.1.176 changed Microsemi's rows); then build the table again from it:

  tests/models/test_model_table.py --write
"""

import argparse
import difflib
import glob
import os
import shutil
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(TOP, "tests", "real-drivers"))
import guest_images  # noqa: E402

SERIES = "6.1"
PACKAGE = f"linux-source-{SERIES}"
# What the script reads of the tree.
MEMBERS = ("Makefile", "drivers/net/phy/*", "include/linux/*phy*.h")
TABLE = os.path.join(TOP, "phy", "model_table.inc")
SCRIPT = os.path.join(TOP, "scripts", "phy-model-table")


def without_origin(text):
    """The table's lines, and its "From:" line apart."""
    lines = text.splitlines(keepends=True)
    origin = [line for line in lines if line.startswith("// From: ")]
    return [line for line in lines if not line.startswith("// From: ")], "".join(origin).strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cache", default=os.path.join(TOP, "build", "phy-model-source"))
    parser.add_argument("--write", action="store_true", help="write the table built into phy/model_table.inc")
    opts = parser.parse_args()

    os.makedirs(opts.cache, exist_ok=True)
    version = guest_images.records([PACKAGE])[PACKAGE]["Version"]
    unpacked, tree = guest_images.linux_source(opts.cache, SERIES, version, MEMBERS)
    # The cache keeps the version in use alone.
    for old in glob.glob(os.path.join(opts.cache, f"{PACKAGE}_*")):
        if old != unpacked.directory:
            shutil.rmtree(old)
    guest_images.unpack_all([unpacked], opts.cache)

    origin = f"Debian's {PACKAGE} {version}"
    built = subprocess.run([SCRIPT, tree, "--origin", origin], check=True, capture_output=True, text=True).stdout
    if opts.write:
        with open(TABLE, "w") as f:
            f.write(built)
        print(f"wrote {os.path.relpath(TABLE, TOP)} from {origin}")
        return 0

    with open(TABLE) as f:
        kept = f.read()
    kept_lines, kept_origin = without_origin(kept)
    built_lines, built_origin = without_origin(built)
    rows = sum(line.startswith("PHY_MODEL(") for line in built_lines)
    if kept_lines != built_lines:
        sys.stdout.writelines(difflib.unified_diff(kept_lines, built_lines, "phy/model_table.inc",
                                                   f"built from {origin}"))
        print(f"FAILED: phy/model_table.inc differs from the table built from {origin}: "
              f"if the kernel's drivers changed, tests/models/test_model_table.py --write")
        return 1
    if kept_origin != built_origin:
        print(f"note: the table's header says {kept_origin!r}; built from {built_origin!r}, "
              "its rows are the same")
    print(f"phy/model_table.inc: its {rows} rows are those built from {origin}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
