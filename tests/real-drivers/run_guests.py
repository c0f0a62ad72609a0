#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""zorvex on real Linux Ethernet drivers, whose MII requests reach PHYs that
QEMU emulates: Debian's own kernels boot under qemu-system (software
emulation) with a small initramfs of busybox and a static zorvex, run a list
of command lines, and power off. Each line's standard error, standard output
and exit status are compared with the expected ones, exactly.

    tests/real-drivers/run_guests.py [--cache build/guest-images]

Guests: x86-64 with an e1000, an e1000e and a pcnet, and 32-bit ARM
(vexpress-a9 with its lan9118). Each NIC sits alone on a QEMU hub: the
guests have no network beyond it.

The kernels and the armhf busybox come through `apt-get download` (the
kernels resolved from linux-image-amd64 and linux-image-armmp) and are kept in
the cache. Without qemu-system it skips, visibly; under CI it must run.
"""

import argparse
import concurrent.futures
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(TOP, "tests", "cli"))
from harness import COUNT_REFUSED, HELP, skip  # noqa: E402

BOOT_TIMEOUT = 150  # seconds; a guest takes about 10 to 20 here


@dataclass
class Line:
    args: str
    stderr: str
    status: int = 0
    user: str = "root"


@dataclass
class Guest:
    name: str
    arch: str  # "amd64" or "armhf"
    nic: str
    modules: list
    lines: list = field(default_factory=list)


def refused_count(command):
    return COUNT_REFUSED + HELP[command]


GUESTS = [
    Guest("x86-64 e1000", "amd64", "e1000", ["e1000"], [
        # A write reaches the PHY and reads back.
        Line("eth0 reg 4 0x01e1", "mii register 4 is 0x01e1\n"),
        # The restart bit clears itself.
        Line("eth0 reg 0 0x1200", "mii register 0 is 0x1000\n"),
        # No switch support: the driver refuses the port count.
        Line("eth0 reg 1", refused_count("reg"), 255),
        Line("eth0 media-type", refused_count("media-type"), 255),
        Line("eth0 phy-reset", refused_count("phy-reset"), 255),
        Line("eth0 vport query", "command return error!\n", 255),
        Line("eth9 reg 1", "invalid interface name eth9\n" + HELP["reg"], 255),
        # Without privileges the MII requests are refused.
        Line("eth0 reg 4 0x01e1", "SIOCGMIIPHY on eth0 failed: Operation not permitted\n", 255, user="nobody"),
    ]),
    Guest("x86-64 e1000e", "amd64", "e1000e", ["e1000e"], [
        # The driver refuses register writes; the read-back shows what stands.
        Line("eth0 reg 4 0x01e1", "SIOCSMIIREG on eth0 failed: Operation not supported\nmii register 4 is 0x0de1\n",
             255),
    ]),
    Guest("x86-64 pcnet", "amd64", "pcnet", ["mii", "pcnet32"], [
        # No MII at all: the PHY address is refused, and nothing is written.
        Line("eth0 reg 4 0x01e1", "SIOCGMIIPHY on eth0 failed: Operation not supported\n", 255),
    ]),
    Guest("armhf vexpress-a9 lan9118", "armhf", "lan9118", ["libphy", "smsc", "smsc911x"], [
        # The 32-bit request block reaches a real 32-bit kernel's driver.
        Line("eth0 reg 4 0x01e1", "mii register 4 is 0x01e1\n"),
        Line("eth0 reg 4 0x0de1", "mii register 4 is 0x0de1\n"),
        Line("eth0 reg 1", refused_count("reg"), 255),
        Line("eth9 reg 1", "invalid interface name eth9\n" + HELP["reg"], 255),
    ]),
]


def run(*command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


# Images ---------------------------------------------------------------------

def kernel_package(meta):
    """The versioned image that a meta package such as linux-image-amd64
    depends on now."""
    out = run("apt-cache", "depends", meta, capture_output=True, text=True).stdout
    found = re.search(r"Depends:\s*(linux-image-\S+)", out)
    if not found:
        sys.exit(f"cannot resolve {meta}: {out}")
    return found.group(1)


def fetch(package, cache, members):
    """Extracts `members` (tar wildcards) of a Debian package into the cache,
    once; returns the directory."""
    directory = os.path.join(cache, package.replace(":", "_"))
    if os.path.exists(os.path.join(directory, ".complete")):
        return directory
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    with tempfile.TemporaryDirectory(dir=cache) as download:
        # Downloaded as root into the cache; apt's own user may not reach it.
        run("apt-get", "download", "-q", "-o", "APT::Sandbox::User=root", package, cwd=download,
            stdout=subprocess.DEVNULL)
        (deb,) = [f for f in os.listdir(download) if f.endswith(".deb")]
        tar = subprocess.Popen(["dpkg-deb", "--fsys-tarfile", os.path.join(download, deb)], stdout=subprocess.PIPE)
        run("tar", "-x", "-C", directory, "--wildcards", *members, stdin=tar.stdout)
        if tar.wait() != 0:
            sys.exit(f"cannot unpack {deb}")
    open(os.path.join(directory, ".complete"), "w").close()
    return directory


def only(pattern):
    found = glob.glob(pattern)
    if len(found) != 1:
        sys.exit(f"expected one file for {pattern}, found {found}")
    return found[0]


def images(cache):
    os.makedirs(cache, exist_ok=True)
    amd64 = fetch(kernel_package("linux-image-amd64"), cache,
                  ["./boot/vmlinuz-*", "./lib/modules/*/kernel/drivers/net/*"])
    armhf = fetch(kernel_package("linux-image-armmp:armhf"), cache,
                  ["./boot/vmlinuz-*", "./lib/modules/*/kernel/drivers/net/*", "./usr/lib/linux-image-*/vexpress-*"])
    busybox_armhf = fetch("busybox-static:armhf", cache, ["./bin/busybox"])
    return {
        "amd64": dict(kernel=only(f"{amd64}/boot/vmlinuz-*"), modules=f"{amd64}/lib/modules", busybox="/bin/busybox"),
        "armhf": dict(kernel=only(f"{armhf}/boot/vmlinuz-*"), modules=f"{armhf}/lib/modules",
                      busybox=f"{busybox_armhf}/bin/busybox",
                      dtb=only(f"{armhf}/usr/lib/linux-image-*/vexpress-v2p-ca9.dtb")),
    }


def static_zorvex(build, toolchain=None):
    command = ["cmake", "-S", TOP, "-B", build, "-DZORVEX_STATIC=ON", "-DBUILD_TESTING=OFF"]
    if toolchain:
        command.append(f"-DCMAKE_TOOLCHAIN_FILE={toolchain}")
    run(*command, stdout=subprocess.DEVNULL)
    run("cmake", "--build", build, "--target", "zorvex", "-j", str(os.cpu_count() or 2), stdout=subprocess.DEVNULL)
    return os.path.join(build, "zorvex")


# The initramfs --------------------------------------------------------------

def cpio_newc(entries):
    """An uncompressed cpio archive in the kernel's newc format. Each entry is
    (path, mode, data, device major, device minor)."""
    out = bytearray()

    def pad():
        out.extend(b"\0" * (-len(out) % 4))

    for number, (path, mode, data, major, minor) in enumerate(entries + [("TRAILER!!!", 0, b"", 0, 0)], 1):
        name = path.encode() + b"\0"
        fields = [number, mode, 0, 0, 1, 0, len(data), 0, 0, major, minor, len(name), 0]
        out += b"070701" + b"".join(b"%08X" % value for value in fields) + name
        pad()
        out += data
        pad()
    return bytes(out)


def module_file(modules_root, name):
    for directory, _, files in os.walk(modules_root):
        for candidate in (f"{name}.ko", f"{name.replace('_', '-')}.ko"):
            if candidate in files:
                return os.path.join(directory, candidate)
    sys.exit(f"module {name} not found under {modules_root}")


def init_script(guest):
    """The guest's /init: loads the NIC's modules, runs each line, reports it
    on the console as hex, and powers off."""
    lines = ["#!/bin/busybox sh",
             "/bin/busybox mkdir -p /proc /sys /tmp /dev",
             "/bin/busybox --install -s /bin",
             "mount -t proc proc /proc", "mount -t sysfs sys /sys", "mount -t devtmpfs dev /dev",
             "chmod 1777 /tmp", "dmesg -n 1"]
    lines += [f"insmod /modules/{name}.ko" for name in guest.modules]
    # The echo ends the firmware's escape sequences on the console, so that the
    # first result starts a line of its own.
    lines += ["ip link set eth0 up", "echo"]
    for number, line in enumerate(guest.lines):
        run_line = f"/zorvex {line.args} >/tmp/out 2>/tmp/err; echo $? >/tmp/status"
        lines.append("rm -f /tmp/out /tmp/err /tmp/status")
        if line.user == "root":
            lines.append(run_line)
        else:
            lines.append(f"su -s /bin/sh -c '{run_line}' {line.user}")
        lines.append(f'printf "@@ZLINE {number} %s %s %s\\n" "$(cat /tmp/status)" '
                     f'"$(od -An -v -tx1 /tmp/err | tr -d \' \\n\')" "$(od -An -v -tx1 /tmp/out | tr -d \' \\n\')"')
    lines += ["echo @@ZDONE", "poweroff -f"]
    return "\n".join(lines) + "\n"


def initramfs(guest, image, zorvex, path):
    def file(name):
        with open(name, "rb") as f:
            return f.read()

    entries = [(d, 0o040755, b"", 0, 0) for d in ("bin", "dev", "etc", "modules", "tmp")]
    entries += [
        ("dev/console", 0o020600, b"", 5, 1),
        ("bin/busybox", 0o100755, file(image["busybox"]), 0, 0),
        ("init", 0o100755, init_script(guest).encode(), 0, 0),
        ("zorvex", 0o100755, file(zorvex), 0, 0),
        ("etc/passwd", 0o100644, b"root:x:0:0:root:/:/bin/sh\nnobody:x:65534:65534:nobody:/:/bin/sh\n", 0, 0),
        ("etc/group", 0o100644, b"root:x:0:\nnogroup:x:65534:\n", 0, 0),
    ]
    entries += [(f"modules/{name}.ko", 0o100644, file(module_file(image["modules"], name)), 0, 0)
                for name in guest.modules]
    with open(path, "wb") as f:
        f.write(gzip.compress(cpio_newc(entries), compresslevel=1))


# Booting --------------------------------------------------------------------

def qemu_command(guest, image, initrd):
    # The NIC alone on a hub: no host network, no user-mode networking. No
    # option ROM either: nothing here boots from the network.
    hub = ["-netdev", "hubport,id=n0,hubid=0"]
    common = ["-nographic", "-no-reboot", "-kernel", image["kernel"], "-initrd", initrd]
    if guest.arch == "amd64":
        return ["qemu-system-x86_64", "-accel", "tcg", "-m", "256", *common,
                "-append", "console=ttyS0 quiet panic=-1", *hub, "-device", f"{guest.nic},netdev=n0,id=nic0,romfile="]
    return ["qemu-system-arm", "-M", "vexpress-a9", "-m", "512", *common, "-dtb", image["dtb"],
            "-append", "console=ttyAMA0 quiet panic=-1", *hub, "-net", f"nic,model={guest.nic},netdev=n0"]


def boot(guest, image, zorvex, workdir):
    """Boots the guest and returns (console output, seconds, timed out)."""
    initrd = os.path.join(workdir, f"{guest.nic}.cpio.gz")
    initramfs(guest, image, zorvex, initrd)
    start = time.monotonic()
    with open(os.path.join(workdir, f"{guest.nic}.console"), "wb+") as console:
        qemu = subprocess.Popen(qemu_command(guest, image, initrd), stdin=subprocess.DEVNULL, stdout=console,
                                stderr=subprocess.STDOUT)
        try:
            qemu.wait(timeout=BOOT_TIMEOUT)
            timed_out = False
        except subprocess.TimeoutExpired:
            qemu.kill()
            qemu.wait()
            timed_out = True
        console.seek(0)
        output = console.read().decode(errors="backslashreplace").replace("\r", "")
    return output, time.monotonic() - start, timed_out


def check(guest, output, timed_out):
    problems = []
    if timed_out:
        problems.append(f"did not power off within {BOOT_TIMEOUT} s")
    if "@@ZDONE" not in output:
        problems.append("did not finish its lines")
    reported = {int(m.group(1)): m for m in re.finditer(r"^@@ZLINE (\d+) (\d+) ([0-9a-f]*) ([0-9a-f]*)$",
                                                        output, re.MULTILINE)}
    results = []
    for number, line in enumerate(guest.lines):
        m = reported.get(number)
        if m is None:
            results.append((line, ["no result reported"]))
            continue
        status, stderr, stdout = int(m.group(2)), bytes.fromhex(m.group(3)).decode(errors="backslashreplace"), \
            bytes.fromhex(m.group(4))
        wrong = []
        if stderr != line.stderr:
            wrong.append(f"stderr:\n    expected {line.stderr!r}\n    got      {stderr!r}")
        if status != line.status:
            wrong.append(f"status: expected {line.status}, got {status}")
        if stdout:
            wrong.append(f"stdout not empty: {stdout!r}")
        results.append((line, wrong))
    return problems, results


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cache", default=os.path.join(TOP, "build", "guest-images"))
    opts = parser.parse_args()
    for tool in ("qemu-system-x86_64", "qemu-system-arm"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed (apt-get install qemu-system-x86 qemu-system-arm)")
    for tool in ("apt-get", "dpkg-deb", "tar", "cmake", "arm-linux-gnueabihf-g++"):
        if shutil.which(tool) is None:
            skip(f"{tool} is missing")
    if not os.path.exists("/bin/busybox"):
        skip("busybox-static is not installed")

    started = time.monotonic()
    image = images(opts.cache)
    zorvex = {
        "amd64": static_zorvex(os.path.join(TOP, "build-static")),
        "armhf": static_zorvex(os.path.join(TOP, "build-armhf-static"),
                               os.path.join(TOP, "cmake", "arm-linux-gnueabihf.cmake")),
    }
    print(f"images and static builds ready in {time.monotonic() - started:.0f} s")

    passed = failed = 0
    with tempfile.TemporaryDirectory(prefix="zorvex-guests-") as workdir:
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(GUESTS)) as pool:
            boots = {g.name: pool.submit(boot, g, image[g.arch], zorvex[g.arch], workdir) for g in GUESTS}
        for guest in GUESTS:
            output, seconds, timed_out = boots[guest.name].result()
            problems, results = check(guest, output, timed_out)
            print(f"{guest.name}: {seconds:.0f} s")
            for line, wrong in results:
                label = f"  {line.args}" + (f" (as {line.user})" if line.user != "root" else "")
                if wrong:
                    failed += 1
                    print(f"FAIL{label}")
                    for w in wrong:
                        print("    " + w.replace("\n", "\n    "))
                else:
                    passed += 1
            if problems:
                failed += 1
                print(f"FAIL {guest.name}: " + "; ".join(problems))
            if problems or any(wrong for _, wrong in results):
                print("  console output:\n    " + output[-3000:].replace("\n", "\n    "))
    print(f"real-driver stage took {time.monotonic() - started:.0f} s")
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
