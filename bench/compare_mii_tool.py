#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Benchmarks `zorvex eth0 media-type` against `mii-tool eth0` on the same
simulated healthy PHY (auto-negotiation on, partner acknowledged,
100baseTx-FD, link up), both reading its clause-22 registers through the same
preloaded simulated driver. Prints a Markdown table.

    bench/compare_mii_tool.py [--runs 300] [--build build-bench]

Needs cmake, g++, valgrind, binutils and net-tools (mii-tool). It builds
zorvex and the simulated driver into the build directory first.

The runs of the two tools are interleaved, and which goes first alternates, so
that a change in the machine's load falls on both alike. Each run is started
by a small static launcher that times it from fork to exit and takes its peak
RSS from wait4. (Measured from Python, a child's peak RSS would include
Python's own memory, which the child holds until its exec.)
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HEALTHY_PHY = "interface eth0\nports 1\nphy 1\nmodel clause22\n"


def options():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=300, help="runs of each tool (at least 200)")
    parser.add_argument("--build", default=os.path.join(TOP, "build-bench"))
    opts = parser.parse_args()
    if opts.runs < 200:
        parser.error("--runs must be at least 200")
    return opts


def build(directory):
    subprocess.run(["cmake", "-S", TOP, "-B", directory, "-DBUILD_TESTING=ON"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", directory, "-j", str(os.cpu_count() or 2), "--target", "zorvex", "zsim"],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(directory, "zorvex"), os.path.join(directory, "tests", "libzsim.so")


LAUNCHER = r"""
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
int main(int argc, char **argv)
{
    (void)argc;
    struct timespec start, end;
    struct rusage usage;
    int status;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    wait4(pid, &status, 0, &usage);
    clock_gettime(CLOCK_MONOTONIC, &end);
    printf("%lld %ld %d\n", (end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec),
           usage.ru_maxrss, status);
    return 0;
}
"""


def build_launcher(workdir):
    source = os.path.join(workdir, "launch.c")
    launcher = os.path.join(workdir, "launch")
    with open(source, "w") as f:
        f.write(LAUNCHER)
    subprocess.run(["cc", "-O2", "-static", "-o", launcher, source], check=True)
    return launcher


def spawn_once(launcher, argv, env):
    """Wall time in ns and peak RSS in KiB of one run; its output is dropped."""
    done = subprocess.run([launcher, *argv], env=env, capture_output=True, text=True, check=True)
    elapsed, peak, status = (int(x) for x in done.stdout.split())
    if status != 0:
        sys.exit(f"{argv} failed with wait status {status}")
    return elapsed, peak


def instructions(argv, env):
    done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", *argv], env=env,
                          capture_output=True, text=True)
    found = re.search(r"Collected\s*:\s*(\d+)", done.stderr)
    if not found:
        sys.exit("callgrind gave no count:\n" + done.stderr)
    return int(found.group(1))


def stripped_size(path):
    with tempfile.TemporaryDirectory() as workdir:
        copy = os.path.join(workdir, "stripped")
        subprocess.run(["strip", "-o", copy, path], check=True)
        return os.path.getsize(copy)


def needed(path):
    dynamic = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)


def main():
    opts = options()
    for tool in ("cmake", "cc", "valgrind", "strip", "readelf"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing")
    mii_tool = shutil.which("mii-tool") or ("/sbin/mii-tool" if os.path.exists("/sbin/mii-tool") else None)
    if mii_tool is None:
        sys.exit("mii-tool is missing: apt-get install net-tools")
    zorvex, sim = build(opts.build)

    with tempfile.TemporaryDirectory(prefix="zorvex-bench-") as workdir:
        scenario = os.path.join(workdir, "scenario")
        with open(scenario, "w") as f:
            f.write(HEALTHY_PHY)
        env = dict(os.environ, ZSIM_SCENARIO=scenario, LD_PRELOAD=sim, LC_ALL="C")
        env.pop("ZSIM_LOG", None)
        launcher = build_launcher(workdir)
        tools = {"zorvex": [zorvex, "eth0", "media-type"], "mii-tool": [mii_tool, "eth0"]}

        times = {name: [] for name in tools}
        rss = {name: [] for name in tools}
        for name, argv in tools.items():  # warm the page cache
            spawn_once(launcher, argv, env)
        for run in range(opts.runs):
            order = list(tools) if run % 2 == 0 else list(reversed(tools))
            for name in order:
                elapsed, peak = spawn_once(launcher, tools[name], env)
                times[name].append(elapsed)
                rss[name].append(peak)

        rows = [
            ("median wall time (µs)", {n: statistics.median(times[n]) / 1000 for n in tools}, "{:.0f}"),
            ("instructions (callgrind)", {n: instructions(tools[n], env) for n in tools}, "{:,}"),
            ("peak RSS (KiB, median)", {n: statistics.median(rss[n]) for n in tools}, "{:.0f}"),
            ("stripped size (bytes)", {n: stripped_size(tools[n][0]) for n in tools}, "{:,}"),
        ]

    print(f"| measure | zorvex | mii-tool | zorvex/mii-tool |")
    print("|---|---:|---:|---:|")
    for label, values, form in rows:
        ratio = values["zorvex"] / values["mii-tool"]
        print(f"| {label} | {form.format(values['zorvex'])} | {form.format(values['mii-tool'])} | {ratio:.2f} |")
    z_needed, m_needed = needed(zorvex), needed(mii_tool)
    print(f"| NEEDED | {', '.join(z_needed)} | {', '.join(m_needed)} | {len(z_needed)}/{len(m_needed)} libraries |")
    print(f"\n{opts.runs} interleaved runs of each; {os.cpu_count()} cores; "
          f"{subprocess.run(['uname', '-srm'], capture_output=True, text=True).stdout.strip()}.")


if __name__ == "__main__":
    main()
