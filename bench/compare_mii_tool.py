#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Benchmarks four builds of zorvex (glibc and musl, each dynamic and static)
against mii-tool, on two jobs, and prints Markdown tables.

- The simulated healthy PHY (auto-negotiation on, partner acknowledged,
  100baseTx-FD, link up): `zorvex eth0 media-type` and `mii-tool eth0`, both
  reading its clause-22 registers through the preloaded simulated driver
  (each tool gets the one built for its own C library). Only the dynamic
  builds can have it preloaded.
- The kernel's refusal: a veth interface named eth0, in a network namespace
  of the benchmark's own, which has no MII. `zorvex eth0 reg 1` confirms the
  interface (SIOCGIFINDEX), asks for the port count (refused) and prints the
  refusal with the command's help; `mii-tool eth0` asks for the PHY address
  (SIOCGMIIPHY, refused) and prints the refusal. Every build can run it; it
  needs root.

    bench/compare_mii_tool.py [--runs 300] [--build build-bench]

Needs cmake, g++, musl-tools, valgrind, binutils, xz-utils, iproute2 and
net-tools (mii-tool). It builds the four variants into <build>-<variant>.

The runs of all tools are interleaved, the order rotating from run to run, so
that a change in the machine's load falls on all alike. Each run is started
by a small static launcher that times it from fork to exit. Peak memory is
the VmHWM of the program's own image, read by the launcher at the program's
exit (a ptrace exit stop), in runs of their own. (wait4's ru_maxrss would
count the launcher's pages that the child holds before its exec, and reads
the kernel's approximate RSS counters, which round a static binary's few
pages down to nothing.)
"""

import argparse
import lzma
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HEALTHY_PHY = "interface eth0\nports 1\nphy 1\nmodel clause22\n"
MEMORY_RUNS = 21
VALGRIND_LIB = "/usr/libexec/valgrind"

# name: configure arguments.
VARIANTS = {
    "glibc dynamic": [],
    "glibc static": ["-DZORVEX_STATIC=ON"],
    "musl dynamic": ["-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(TOP, "cmake", "x86_64-linux-musl.cmake")],
    "musl static": ["-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(TOP, "cmake", "x86_64-linux-musl.cmake"),
                    "-DZORVEX_STATIC=ON"],
}


def options():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=300, help="runs of each tool (at least 200)")
    parser.add_argument("--build", default=os.path.join(TOP, "build-bench"))
    opts = parser.parse_args()
    if opts.runs < 200:
        parser.error("--runs must be at least 200")
    return opts


def build(prefix, name, arguments):
    directory = f"{prefix}-{name.replace(' ', '-')}"
    subprocess.run(["cmake", "-S", TOP, "-B", directory, "-DBUILD_TESTING=ON", *arguments], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", directory, "-j", str(os.cpu_count() or 2), "--target", "zorvex", "zsim"],
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(directory, "zorvex"), os.path.join(directory, "tests", "libzsim.so")


LAUNCHER = r"""
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* launch time PROGRAM ARGS...: the wall time in ns, and the wait status.
 * launch memory PROGRAM ARGS...: the peak RSS of the program's image in KiB,
 * from /proc at its exit stop, and the wait status. */
static long peak_kib(pid_t pid)
{
    char path[64], line[256];
    long kib = -1;
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE *status = fopen(path, "r");
    while (status != NULL && fgets(line, sizeof line, status) != NULL)
        if (strncmp(line, "VmHWM:", 6) == 0)
            kib = strtol(line + 6, NULL, 10);
    if (status != NULL)
        fclose(status);
    return kib;
}

int main(int argc, char **argv)
{
    (void)argc;
    int memory = strcmp(argv[1], "memory") == 0;
    struct timespec start, end;
    int status;
    long kib = -1;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        if (memory)
            ptrace(PTRACE_TRACEME, 0, NULL, NULL);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    if (memory) {
        waitpid(pid, &status, 0); /* stopped at its exec */
        ptrace(PTRACE_SETOPTIONS, pid, NULL, (void *)PTRACE_O_TRACEEXIT);
        ptrace(PTRACE_CONT, pid, NULL, NULL);
        for (;;) {
            waitpid(pid, &status, 0);
            if (WIFEXITED(status) || WIFSIGNALED(status))
                break;
            int signal = 0;
            if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8)))
                kib = peak_kib(pid);
            else
                signal = WSTOPSIG(status);
            ptrace(PTRACE_CONT, pid, NULL, (void *)(long)signal);
        }
        printf("%ld %d\n", kib, status);
        return 0;
    }
    waitpid(pid, &status, 0);
    clock_gettime(CLOCK_MONOTONIC, &end);
    printf("%lld %d\n", (end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec), status);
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


class Job:
    """The tools of one job: name -> argv, one environment each, and the
    command that the launcher and valgrind are run under (a namespace)."""

    def __init__(self, tools, envs, prefix=()):
        self.tools, self.envs, self.prefix = tools, envs, list(prefix)

    def launch(self, launcher, mode, name):
        done = subprocess.run([*self.prefix, launcher, mode, *self.tools[name]], env=self.envs[name],
                              capture_output=True, text=True, check=True)
        value, status = (int(x) for x in done.stdout.split())
        if os.WIFSIGNALED(status) or os.WEXITSTATUS(status) == 127:
            sys.exit(f"{self.tools[name]} failed with wait status {status}")
        return value

    def instructions(self, name):
        # callgrind's own (static) binary, not Debian's valgrind script: that
        # and its launcher are glibc programs, which a preloaded musl library
        # cannot load into, and they add a library path for the loader to
        # search. (--tool names it: otherwise memcheck's preload comes too.)
        env = dict(self.envs[name], VALGRIND_LIB=VALGRIND_LIB, VALGRIND_LAUNCHER=shutil.which("valgrind") + ".bin")
        done = subprocess.run([*self.prefix, os.path.join(VALGRIND_LIB, "callgrind-amd64-linux"), "--tool=callgrind",
                               "--callgrind-out-file=/dev/null", *self.tools[name]], env=env, capture_output=True,
                              text=True)
        found = re.search(r"Collected\s*:\s*(\d+)", done.stderr)
        if not found:
            sys.exit("callgrind gave no count:\n" + done.stderr)
        return int(found.group(1))

    def measure(self, launcher, runs):
        names = list(self.tools)
        times = {name: [] for name in names}
        peaks = {name: [] for name in names}
        for name in names:  # warm the page cache
            self.launch(launcher, "time", name)
        for run in range(runs):
            turn = run % len(names)
            for name in names[turn:] + names[:turn]:
                times[name].append(self.launch(launcher, "time", name))
        for run in range(MEMORY_RUNS):
            for name in names:
                peaks[name].append(self.launch(launcher, "memory", name))
        return {name: {"wall": statistics.median(times[name]) / 1000,
                       "instructions": self.instructions(name),
                       "rss": statistics.median(peaks[name])} for name in names}


def stripped(path):
    with tempfile.TemporaryDirectory() as workdir:
        copy = os.path.join(workdir, "stripped")
        subprocess.run(["strip", "-o", copy, path], check=True)
        with open(copy, "rb") as f:
            data = f.read()
    return len(data), len(lzma.compress(data, preset=9 | lzma.PRESET_EXTREME))


def needed(path):
    dynamic = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)


def ratio(value, reference):
    return f"{value / reference:.3f}" if value / reference < 0.1 else f"{value / reference:.2f}"


def table(results):
    print("| build | median wall time (µs) | instructions (callgrind) | peak RSS (KiB) |")
    print("|---|---:|---:|---:|")
    reference = results["mii-tool"]
    for name, values in results.items():
        cells = [f"{values['wall']:.0f}", f"{values['instructions']:,}", f"{values['rss']:.0f}"]
        if name != "mii-tool":
            cells = [f"{cell} ({ratio(values[key], reference[key])}×)"
                     for cell, key in zip(cells, ("wall", "instructions", "rss"))]
        print(f"| {name} | " + " | ".join(cells) + " |")


class Namespace:
    """A network namespace with a veth pair named eth0/eth1, removed on exit."""

    def __enter__(self):
        self.name = f"zorvex-bench-{os.getpid()}"
        subprocess.run(["ip", "netns", "add", self.name], check=True)
        subprocess.run(["ip", "-n", self.name, "link", "add", "eth0", "type", "veth", "peer", "name", "eth1"],
                       check=True)
        return self

    def __exit__(self, *_):
        subprocess.run(["ip", "netns", "del", self.name])


def main():
    opts = options()
    for tool in ("cmake", "cc", "musl-gcc", "valgrind", "strip", "readelf"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing")
    if not os.path.exists(os.path.join(VALGRIND_LIB, "callgrind-amd64-linux")):
        sys.exit(f"callgrind is not in {VALGRIND_LIB}")
    mii_tool = shutil.which("mii-tool") or ("/sbin/mii-tool" if os.path.exists("/sbin/mii-tool") else None)
    if mii_tool is None:
        sys.exit("mii-tool is missing: apt-get install net-tools")
    built = {name: build(opts.build, name, arguments) for name, arguments in VARIANTS.items()}
    dynamic = [name for name in built if "dynamic" in name]

    with tempfile.TemporaryDirectory(prefix="zorvex-bench-") as workdir:
        scenario = os.path.join(workdir, "scenario")
        with open(scenario, "w") as f:
            f.write(HEALTHY_PHY)
        launcher = build_launcher(workdir)
        # The same small environment for every run: glibc's loader reads the
        # whole environment (its tunables), so the count depends on its size.
        plain = {"PATH": os.environ.get("PATH", "/usr/sbin:/usr/bin:/sbin:/bin"), "LC_ALL": "C"}

        def preloaded(sim):
            return dict(plain, ZSIM_SCENARIO=scenario, LD_PRELOAD=sim)

        tools = {name: [built[name][0], "eth0", "media-type"] for name in dynamic}
        envs = {name: preloaded(built[name][1]) for name in dynamic}
        tools["mii-tool"], envs["mii-tool"] = [mii_tool, "eth0"], preloaded(built["glibc dynamic"][1])
        simulated = Job(tools, envs).measure(launcher, opts.runs)

        refused = None
        if os.geteuid() == 0 and shutil.which("ip"):
            with Namespace() as namespace:
                tools = {name: [zorvex, "eth0", "reg", "1"] for name, (zorvex, _) in built.items()}
                tools["mii-tool"] = [mii_tool, "eth0"]
                refused = Job(tools, {name: plain for name in tools},
                              ["ip", "netns", "exec", namespace.name]).measure(launcher, opts.runs)

    print("The simulated healthy PHY: `zorvex eth0 media-type` and `mii-tool eth0`.\n")
    table(simulated)
    if refused is None:
        print("\n(The kernel's refusal needs root and iproute2: not measured.)")
    else:
        print("\nThe kernel's refusal on a veth interface: `zorvex eth0 reg 1` and `mii-tool eth0`.\n")
        table(refused)
    print("\n| build | stripped size (bytes) | xz -9e (bytes) | NEEDED |")
    print("|---|---:|---:|---|")
    for name, path in [*((name, zorvex) for name, (zorvex, _) in built.items()), ("mii-tool", mii_tool)]:
        size, xz = stripped(path)
        print(f"| {name} | {size:,} | {xz:,} | {', '.join(needed(path)) or 'none (static)'} |")
    system = subprocess.run(["uname", "-srm"], capture_output=True, text=True).stdout.strip()
    print(f"\n{opts.runs} interleaved runs of each tool for the times, {MEMORY_RUNS} for the memory; "
          f"{os.cpu_count()} cores; {system}.")


if __name__ == "__main__":
    main()
