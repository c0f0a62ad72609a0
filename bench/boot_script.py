#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The boot script's case: auto-negotiation restarted on every port of the
simulated four-port switch, by one run with `port all` and by four runs with
`port N`, timed from start to exit with the two-second pause really slept.
Prints a Markdown table.

    bench/boot_script.py [--build build] [--runs 5]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SWITCH = "interface eth0\nports 4\nphy 0\nmodel clause22\nreal-pauses\n"

parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
parser.add_argument("--build", default=os.path.join(TOP, "build"))
parser.add_argument("--runs", type=int, default=5)
opts = parser.parse_args()
zorvex = os.path.join(opts.build, "zorvex")
sim = os.path.join(opts.build, "tests", "libzsim.so")
for path in (zorvex, sim):
    if not os.path.exists(path):
        sys.exit(f"{path} is missing: build first (cmake -S . -B build && cmake --build build)")

with tempfile.TemporaryDirectory() as top:
    scenario = os.path.join(top, "scenario")
    with open(scenario, "w") as f:
        f.write(SWITCH)
    env = dict(os.environ, ZSIM_SCENARIO=scenario, LD_PRELOAD=sim, LC_ALL="C")

    def seconds(lines):
        start = time.monotonic()
        for line in lines:
            subprocess.run([zorvex, *line.split()], env=env, check=True, stderr=subprocess.DEVNULL)
        return time.monotonic() - start

    jobs = {
        "one run, `media-type auto port all`": ["eth0 media-type auto port all"],
        "four runs, `media-type auto port N`": [f"eth0 media-type auto port {n}" for n in range(4)],
    }
    print("| four ports, auto-negotiation restarted | median wall time (s) | pauses |")
    print("|---|---:|---:|")
    for name, lines in jobs.items():
        times = [seconds(lines) for _ in range(opts.runs)]
        print(f"| {name} | {statistics.median(times):.3f} | {len(lines)} × 2 s |")
