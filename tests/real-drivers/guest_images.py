# SPDX-License-Identifier: MIT
"""Debian's kernels for the guests, and tests/switch-driver's module built
against each of them.

A kernel is resolved from its meta package (linux-image-amd64, ...), which
pins the versioned image at one package version. Its headers and kbuild are
taken at exactly that version: modversions is on, so a module built against
other headers would not load. Everything comes through `apt-get download`
and is unpacked with `dpkg-deb` into the cache, never installed: installing
the armhf headers would remove the cross toolchain.

Each apt command reads all of apt's lists afresh here (about 5 s), so the
whole stage makes one query and at most one download.
"""

import concurrent.futures
import filecmp
import glob
import lzma
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
from dataclasses import dataclass

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SWITCH_DRIVER = os.path.join(TOP, "tests", "switch-driver")

# The flavours the guests boot: the meta package, and how kbuild builds for it.
FLAVOURS = {
    "amd64": dict(meta="linux-image-amd64", compiler="gcc", make=[]),
    "armmp": dict(meta="linux-image-armmp:armhf", compiler="arm-linux-gnueabihf-gcc",
                  make=["ARCH=arm", "CROSS_COMPILE=arm-linux-gnueabihf-"]),
    "arm64": dict(meta="linux-image-arm64:arm64", compiler="aarch64-linux-gnu-gcc",
                  make=["ARCH=arm64", "CROSS_COMPILE=aarch64-linux-gnu-"]),
}
BUSYBOX_ARMHF = "busybox-static:armhf"


@dataclass
class Kernel:
    flavour: str
    package: str  # linux-image-6.1.0-59-amd64
    version: str  # 6.1.195-1
    release: str  # 6.1.0-59-amd64, as uname -r gives it
    image: str
    modules: str  # Debian's own modules: lib/modules
    headers: str  # the build tree of the release's headers
    dtb: str = ""


@dataclass
class Unpacked:
    package: str  # with its architecture where that is not this machine's
    version: str
    directory: str
    members: tuple = ()  # tar wildcards; all when empty

    def marker(self):
        return os.path.join(self.directory, f".{self.package.replace(':', '_')}_{self.version}.complete")


def run(*command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def records(packages):
    """apt's record of the version it would fetch of each package, as
    {package as asked: {field: value}}."""
    native = run("dpkg", "--print-architecture", capture_output=True, text=True).stdout.strip()
    out = run("apt-cache", "show", "--no-all-versions", *packages, capture_output=True, text=True).stdout
    found = {}
    for text in out.split("\n\n"):
        fields = dict(re.findall(r"^([\w-]+): (.*)$", text, re.MULTILINE))
        if "Package" in fields:
            arch = fields.get("Architecture", native)
            for asked in packages:
                name, _, wanted = asked.partition(":")
                if name == fields["Package"] and (wanted or native) in (arch, "all"):
                    found[asked] = fields
    missing = [p for p in packages if p not in found]
    if missing:
        sys.exit(f"apt knows no version of {missing} (dpkg --add-architecture, apt-get update?)")
    return found


def unpack_all(wanted, cache):
    """Downloads, with one apt-get, every package not yet in the cache, and
    unpacks each into its directory."""
    missing = [u for u in wanted if not os.path.exists(u.marker())]
    if not missing:
        return
    with tempfile.TemporaryDirectory(dir=cache) as download:
        # Downloaded as root into the cache; apt's own user may not reach it.
        run("apt-get", "download", "-q", "-o", "APT::Sandbox::User=root",
            *sorted({f"{u.package}={u.version}" for u in missing}), cwd=download, stdout=subprocess.DEVNULL)
        # No name is asked for twice, in two architectures.
        debs = {run("dpkg-deb", "-f", deb, "Package", capture_output=True, text=True).stdout.strip(): deb
                for deb in glob.glob(os.path.join(download, "*.deb"))}

        def unpack(u):
            deb = debs[u.package.partition(":")[0]]
            os.makedirs(u.directory, exist_ok=True)
            tar = subprocess.Popen(["dpkg-deb", "--fsys-tarfile", deb], stdout=subprocess.PIPE)
            run("tar", "-x", "-C", u.directory, "--wildcards", *u.members, stdin=tar.stdout)
            if tar.wait() != 0:
                sys.exit(f"cannot unpack {deb}")
            open(u.marker(), "w").close()

        with concurrent.futures.ThreadPoolExecutor(max_workers=len(missing)) as pool:
            list(pool.map(unpack, missing))


def only(pattern):
    found = glob.glob(pattern)
    if len(found) != 1:
        sys.exit(f"expected one file for {pattern}, found {found}")
    return found[0]


def unpacked_x86_kernel(bzimage, elf):
    """The ELF kernel that an x86 bzImage holds XZ-compressed, written to
    `elf` once. Unpacking itself takes the guest about 10 s under emulation;
    QEMU boots the ELF at once, through its PVH entry (Debian's kernels have
    one). The bzImage itself when its payload is not XZ."""
    if os.path.exists(elf):
        return elf
    with open(bzimage, "rb") as f:
        data = f.read()
    # The boot protocol's header: the real-mode sectors, then the payload's
    # place within the protected-mode part.
    setup_sectors = data[0x1f1] or 4
    offset, length = struct.unpack_from("<II", data, 0x248)
    start = (setup_sectors + 1) * 512 + offset
    if data[start:start + 6] != b"\xfd7zXZ\x00":
        return bzimage
    xz = lzma.LZMADecompressor(format=lzma.FORMAT_XZ)
    kernel = xz.decompress(data[start:start + length])  # the kernel's own size follows the stream
    if not xz.eof or kernel[:4] != b"\x7fELF":
        return bzimage
    with open(elf + ".new", "wb") as f:
        f.write(kernel)
    os.rename(elf + ".new", elf)
    return elf


def point_headers_at(root, release):
    """The flavour's Makefile includes the common one by its installed path:
    point it into the unpacked tree."""
    makefile = os.path.join(root, "usr", "src", f"linux-headers-{release}", "Makefile")
    with open(makefile) as f:
        text = f.read()
    fixed = re.sub(r"^include \S*?(/usr/src/linux-headers-\S+/Makefile)$", lambda m: f"include {root}{m.group(1)}",
                   text, flags=re.MULTILINE)
    if fixed != text:
        with open(makefile, "w") as f:
            f.write(fixed)


def kernels(cache, flavours):
    """The kernels of the given flavours, with their headers, and the armhf
    busybox. Returns ({flavour: Kernel}, busybox)."""
    os.makedirs(cache, exist_ok=True)
    known = records([FLAVOURS[f]["meta"] for f in flavours] + [BUSYBOX_ARMHF])
    busybox = Unpacked(BUSYBOX_ARMHF, known[BUSYBOX_ARMHF]["Version"], os.path.join(cache, "busybox-static_armhf"),
                       ("./bin/busybox",))
    wanted = [busybox]
    layout = {}
    for flavour in flavours:
        meta = FLAVOURS[flavour]["meta"]
        pinned = re.match(r"(linux-image-(\S+)-" + flavour + r") \(= (\S+)\)", known[meta]["Depends"])
        if not pinned:
            sys.exit(f"{meta} pins no image: {known[meta]['Depends']}")
        name, abi, version = pinned.groups()  # linux-image-6.1.0-59-amd64, 6.1.0-59, 6.1.195-1
        arch = meta[len(meta.partition(":")[0]):]  # ":armhf", or nothing for this machine's own
        images = os.path.join(cache, f"{name}_{version}")
        headers = os.path.join(cache, f"linux-headers-{abi}_{version}")
        members = ["./boot/vmlinuz-*"]
        if flavour != "arm64":
            members.append("./lib/modules/*/kernel/drivers/net/*")
        if flavour == "armmp":
            members.append("./usr/lib/linux-image-*/vexpress-*")
        series = ".".join(abi.split(".")[:2])  # 6.1
        wanted += [
            Unpacked(name + arch, version, images, tuple(members)),
            # One tree for the headers of every flavour, whose links lead into
            # the common headers and kbuild.
            Unpacked(f"linux-headers-{abi}-{flavour}{arch}", version, headers),
            Unpacked(f"linux-headers-{abi}-common", version, headers),
            # kbuild's tools run here, so they are this machine's own.
            Unpacked(f"linux-kbuild-{series}", version, headers),
        ]
        layout[flavour] = (name + arch, version, f"{abi}-{flavour}", images, headers)
    unique = {(u.package, u.version, u.directory): u for u in wanted}
    unpack_all(list(unique.values()), cache)

    found = {}
    for flavour, (package, version, release, images, headers) in layout.items():
        point_headers_at(headers, release)
        image = only(f"{images}/boot/vmlinuz-*")
        found[flavour] = Kernel(
            flavour=flavour, package=package, version=version, release=release,
            image=unpacked_x86_kernel(image, f"{images}/vmlinux") if flavour == "amd64" else image,
            modules=f"{images}/lib/modules",
            headers=os.path.join(headers, "usr", "src", f"linux-headers-{release}"),
            dtb=only(f"{images}/usr/lib/linux-image-*/vexpress-v2p-ca9.dtb") if flavour == "armmp" else "")
    return found, os.path.join(busybox.directory, "bin", "busybox")


def build_switch_driver(kernel, build):
    """Builds the module against the kernel's headers, in a folder of its own
    per flavour; an unchanged source is not rebuilt. Returns the .ko."""
    os.makedirs(build, exist_ok=True)
    for name in ("zswitch.c", "Kbuild"):
        source, copy = os.path.join(SWITCH_DRIVER, name), os.path.join(build, name)
        if not os.path.exists(copy) or not filecmp.cmp(source, copy, shallow=False):
            shutil.copyfile(source, copy)
    done = subprocess.run(["make", "-C", kernel.headers, f"M={build}", "W=1", "KCFLAGS=-Werror",
                           *FLAVOURS[kernel.flavour]["make"], "modules"],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        sys.exit(f"the switch driver does not build for {kernel.release}:\n{done.stdout}")
    return os.path.join(build, "zswitch.ko")
