# SPDX-License-Identifier: MIT
"""What the device needs of the zorvex binary: the C library alone (no C++
runtime, no libgcc_s), or nothing at all when linked static; and a small
stripped size."""

import argparse
import lzma
import os
import re
import subprocess
import sys
import tempfile

parser = argparse.ArgumentParser()
parser.add_argument("--zorvex", required=True)
parser.add_argument("--readelf", required=True)
parser.add_argument("--strip", required=True)
parser.add_argument("--max-size", type=int, required=True)
parser.add_argument("--static", action="store_true")
parser.add_argument("--libc", default="libc.so.6", help="the C library's soname (musl's is libc.so)")
opts = parser.parse_args()

failed = []
dynamic = subprocess.run([opts.readelf, "-d", opts.zorvex], capture_output=True, text=True, check=True).stdout
needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
expected = [] if opts.static else [opts.libc]
if needed != expected:
    failed.append(f"NEEDED is {needed}, expected {expected}")

with tempfile.TemporaryDirectory() as workdir:
    stripped = os.path.join(workdir, "zorvex")
    subprocess.run([opts.strip, "-o", stripped, opts.zorvex], check=True)
    size = os.path.getsize(stripped)
    with open(stripped, "rb") as f:
        # What a squashfs root file system pays, near enough.
        compressed = len(lzma.compress(f.read(), preset=9 | lzma.PRESET_EXTREME))
if size > opts.max_size:
    failed.append(f"stripped size {size} bytes, more than {opts.max_size}")

print(f"NEEDED: {needed or 'none'}; stripped size: {size} bytes, {compressed} with xz")
for problem in failed:
    print("FAIL " + problem)
print(f"{2 - len(failed)} passed, {len(failed)} failed")
sys.exit(1 if failed else 0)
