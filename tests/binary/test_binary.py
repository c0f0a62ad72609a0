# SPDX-License-Identifier: MIT
"""What the device needs of the zorvex binary: the C library alone (no C++
runtime, no libgcc_s), or nothing at all when linked static; and a small
stripped size. On 32-bit ARM, glibc keeps the stack protector's guard in
its loader, so a protected binary names the loader too; musl's C library is
its loader.

And where its code lies. Every build but the static musl one keeps its code
on pages of its own (-z separate-code): no executable LOAD segment may hold
the ELF header or read-only data, which must lie in a LOAD segment that is
not executable. The static musl binary, for the device's flash, has the
headers, code and constants in its one executable segment
(-z noseparate-code); were they apart, it would grow by about 5.5 KiB, which
its size limit alone would let through."""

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
parser.add_argument("--code-pages", choices=["separate", "shared"], required=True,
                    help="code on pages of its own, or sharing them with the headers and constants")
opts = parser.parse_args()

# Sections that hold no code: with code pages of its own, none of them may
# be executable. (The ELF header is in no section: it is at file offset 0.)
READ_ONLY_DATA = re.compile(r"^(\.interp|\.dynsym|\.dynstr|\.rodata.*|\.eh_frame.*|\.ARM\.exidx.*)$")


def load_segments(path):
    """The LOAD segments of readelf -lW, each as (file offset, flags, the
    names of its sections)."""
    shown = subprocess.run([opts.readelf, "-lW", path], capture_output=True, text=True, check=True).stdout
    headers, _, mapping = shown.partition("Section to Segment mapping:")
    kinds = re.findall(r"^\s+(\S+)\s+0x([0-9a-f]+)(?:\s+0x[0-9a-f]+){4}\s+([RWE ]+?)\s+0x[0-9a-f]+$", headers,
                       re.MULTILINE)
    # The mapping numbers the headers in their order: a header missed here
    # would pair every later one with another's sections.
    sections = {int(number): names.split() for number, names in
                re.findall(r"^[ \t]+(\d+)[ \t]*(.*)$", mapping, re.MULTILINE)}
    count = re.search(r"There are (\d+) program headers", headers)
    if not count or not int(count.group(1)) == len(kinds) == len(sections):
        sys.exit(f"cannot read the program headers of readelf -lW:\n{shown}")
    return [(int(offset, 16), flags.replace(" ", ""), sections.get(index, []))
            for index, (kind, offset, flags) in enumerate(kinds) if kind == "LOAD"]


def code_pages_problems(segments):
    executable = [segment for segment in segments if "E" in segment[1]]
    if len(executable) != 1:
        return [f"{len(executable)} executable LOAD segments, expected one"]
    offset, _, names = executable[0]
    data = [name for name in names if READ_ONLY_DATA.match(name)]
    if opts.code_pages == "shared":
        if offset != 0 or ".rodata" not in names:
            return [f"the executable segment (at file offset {offset:#x}: {' '.join(names)}) does not hold the "
                    "headers and .rodata: is the static musl binary still linked -z noseparate-code?"]
        return []
    problems = []
    if offset == 0:
        problems.append("the executable segment holds the ELF header (file offset 0)")
    if data:
        problems.append(f"the executable segment holds read-only data: {' '.join(data)}")
    if not any(".rodata" in names and "E" not in flags and "W" not in flags for _, flags, names in segments):
        problems.append(".rodata is in no read-only LOAD segment")
    return problems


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
segments = load_segments(opts.zorvex)
placement = code_pages_problems(segments)
if placement:
    failed.append("; ".join(placement))

print(f"NEEDED: {needed or 'none'}; stripped size: {size} bytes, {compressed} with xz")
print("LOAD segments: " + "; ".join(f"{offset:#x} {flags}" for offset, flags, _ in segments))
for problem in failed:
    print("FAIL " + problem)
print(f"{3 - len(failed)} passed, {len(failed)} failed")
sys.exit(1 if failed else 0)
