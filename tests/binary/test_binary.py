# SPDX-License-Identifier: MIT
"""What the device needs of the zorvex binary: the C library alone (no C++
runtime, no libgcc_s), or nothing at all when linked static; and a small
stripped size. On 32-bit ARM, glibc keeps the stack protector's guard in
its loader, so a protected binary names the loader too."""

import argparse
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
opts = parser.parse_args()

failed = []
dynamic = subprocess.run([opts.readelf, "-d", opts.zorvex], capture_output=True, text=True, check=True).stdout
needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
header = subprocess.run([opts.readelf, "-h", opts.zorvex], capture_output=True, text=True, check=True).stdout
arm = re.search(r"Machine:\s+ARM$", header, re.MULTILINE) is not None
expected = [] if opts.static else ["libc.so.6", "ld-linux-armhf.so.3"] if arm else ["libc.so.6"]
if needed != expected:
    failed.append(f"NEEDED is {needed}, expected {expected}")

with tempfile.TemporaryDirectory() as workdir:
    stripped = os.path.join(workdir, "zorvex")
    subprocess.run([opts.strip, "-o", stripped, opts.zorvex], check=True)
    size = os.path.getsize(stripped)
if not opts.static and size > opts.max_size:
    failed.append(f"stripped size {size} bytes, more than {opts.max_size}")

print(f"NEEDED: {needed or 'none'}; stripped size: {size} bytes")
for problem in failed:
    print("FAIL " + problem)
print(f"{2 - len(failed)} passed, {len(failed)} failed")
sys.exit(1 if failed else 0)
