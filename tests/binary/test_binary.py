# SPDX-License-Identifier: MIT
"""What the device needs of the zorvex binary: the C library alone (no C++
runtime, no libgcc_s), or nothing at all when linked static; and a small
stripped size. On 32-bit ARM, glibc keeps the stack protector's guard in
its loader, so a protected binary names the loader too; musl's C library is
its loader."""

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
parser.add_argument("--musl", action="store_true", help="linked with musl rather than glibc")
opts = parser.parse_args()

failed = []
dynamic = subprocess.run([opts.readelf, "-d", opts.zorvex], capture_output=True, text=True, check=True).stdout
needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
header = subprocess.run([opts.readelf, "-h", opts.zorvex], capture_output=True, text=True, check=True).stdout
arm = re.search(r"Machine:\s+ARM$", header, re.MULTILINE) is not None
if opts.static:
    expected = []
elif opts.musl:
    expected = ["libc.so"]
else:
    expected = ["libc.so.6", "ld-linux-armhf.so.3"] if arm else ["libc.so.6"]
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
