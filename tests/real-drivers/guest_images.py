# SPDX-License-Identifier: MIT
"""Debian's kernels for the guests, and the modules built against them:
tests/switch-driver's, and the kernel's mock DSA switch (dsa_loop), which
Debian's kernels do not ship, built from Debian's source of the same kernel.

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
import glob
import lzma
import os
import re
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

# The mock switch's sources in the kernel's tree, and the modules they make.
DSA_LOOP_SOURCES = ("drivers/net/dsa/dsa_loop.c", "drivers/net/dsa/dsa_loop.h", "drivers/net/dsa/dsa_loop_bdinfo.c")
DSA_LOOP_MODULES = ("dsa_loop_bdinfo", "dsa_loop")
# Where the modules that a DSA switch needs live, besides drivers/net: the
# DSA core, and the bridge code it depends on.
DSA_MODULE_FOLDERS = ("net/802", "net/bridge", "net/core", "net/dsa", "net/llc")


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
    dsa_source: str = ""  # the folder of DSA_LOOP_SOURCES, when asked for


@dataclass
class Unpacked:
    package: str  # with its architecture where that is not this machine's
    version: str
    directory: str
    members: tuple = ()  # tar wildcards; all when empty
    # A tarball within the package, such as linux-source's: members are then
    # names within it, exact or tar wildcards, and nothing else of it is kept.
    inner: str = ""

    def marker(self):
        return os.path.join(self.directory, f".{self.package.replace(':', '_')}_{self.version}.complete")

    def recorded(self):
        """What the marker holds: the members unpacked, so that a cache
        unpacked with fewer of them is unpacked again."""
        return "\n".join((self.inner, *self.members))

    def complete(self):
        try:
            with open(self.marker()) as f:
                return f.read() == self.recorded()
        except FileNotFoundError:
            return False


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
                if name == fields["Package"] and arch in (wanted or native, "all"):
                    found[asked] = fields
    missing = [p for p in packages if p not in found]
    if missing:
        sys.exit(f"apt knows no version of {missing} (dpkg --add-architecture, apt-get update?)")
    return found


def unpack_all(wanted, cache):
    """Downloads, with one apt-get, every package not yet in the cache, and
    unpacks each into its directory."""
    missing = [u for u in wanted if not u.complete()]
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
            if u.inner:
                unpack_inner(deb, u)
            else:
                tar = subprocess.Popen(["dpkg-deb", "--fsys-tarfile", deb], stdout=subprocess.PIPE)
                run("tar", "-x", "-C", u.directory, "--wildcards", *u.members, stdin=tar.stdout)
                if tar.wait() != 0:
                    sys.exit(f"cannot unpack {deb}")
            with open(u.marker(), "w") as f:
                f.write(u.recorded())

        with concurrent.futures.ThreadPoolExecutor(max_workers=len(missing)) as pool:
            list(pool.map(unpack, missing))


def unpack_inner(deb, u):
    """Takes u.members out of the xz tarball u.inner within the package. With
    exact names the last tar stops once it has each member (--occurrence):
    about 6 s for the kernel's source, where reading all of it takes 13. The
    programs before it then end on a broken pipe, which is no failure, and
    what they say of it is dropped: the members found tell. With wildcards
    it reads to the end, since any member may match.
    xz decompresses the blocks on two threads."""
    wildcards = any(c in m for m in u.members for c in "*?[")
    quiet = dict(stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    with subprocess.Popen(["dpkg-deb", "--fsys-tarfile", deb], **quiet) as package, \
            subprocess.Popen(["tar", "-x", "-O", u.inner], stdin=package.stdout, **quiet) as inner, \
            subprocess.Popen(["xz", "-d", "-T2"], stdin=inner.stdout, **quiet) as xz:
        package.stdout.close()
        inner.stdout.close()
        run("tar", "-x", "-C", u.directory, "--wildcards" if wildcards else "--occurrence=1", *u.members,
            stdin=xz.stdout)
        xz.stdout.close()
    missing = [m for m in u.members if not glob.glob(os.path.join(u.directory, m))]
    if missing:
        sys.exit(f"{deb} has no {missing} in {u.inner}")


def linux_source(cache, series, version, members):
    """Debian's linux-source-SERIES at VERSION, of which only `members`
    (paths in the kernel's tree, exact or tar wildcards) are unpacked, into
    a folder of the cache named for the version. Returns the Unpacked for
    unpack_all, and the top of the tree within it."""
    top = f"linux-source-{series}"
    unpacked = Unpacked(top, version, os.path.join(cache, f"{top}_{version}"),
                        tuple(f"{top}/{m}" for m in members), inner=f"./usr/src/{top}.tar.xz")
    return unpacked, os.path.join(unpacked.directory, top)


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


def kernels(cache, flavours, dsa_flavours=()):
    """The kernels of the given flavours, with their headers, and the armhf
    busybox; for dsa_flavours, the mock switch's sources too, from
    linux-source at the image's version. Returns ({flavour: Kernel},
    busybox)."""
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
            members += [f"./lib/modules/*/kernel/{folder}/*" for folder in DSA_MODULE_FOLDERS]
            members.append("./usr/lib/linux-image-*/vexpress-*")
        series = ".".join(abi.split(".")[:2])  # 6.1
        source = ""
        if flavour in dsa_flavours:
            # The source package of every flavour's image: the same version.
            unpacked, tree = linux_source(cache, series, version, DSA_LOOP_SOURCES)
            wanted.append(unpacked)
            source = os.path.join(tree, os.path.dirname(DSA_LOOP_SOURCES[0]))
        wanted += [
            Unpacked(name + arch, version, images, tuple(members)),
            # One tree for the headers of every flavour, whose links lead into
            # the common headers and kbuild.
            Unpacked(f"linux-headers-{abi}-{flavour}{arch}", version, headers),
            Unpacked(f"linux-headers-{abi}-common", version, headers),
            # kbuild's tools run here, so they are this machine's own.
            Unpacked(f"linux-kbuild-{series}", version, headers),
        ]
        layout[flavour] = (name + arch, version, f"{abi}-{flavour}", images, headers, source)
    unique = {(u.package, u.version, u.directory): u for u in wanted}
    unpack_all(list(unique.values()), cache)

    found = {}
    for flavour, (package, version, release, images, headers, source) in layout.items():
        point_headers_at(headers, release)
        image = only(f"{images}/boot/vmlinuz-*")
        found[flavour] = Kernel(
            flavour=flavour, package=package, version=version, release=release,
            image=unpacked_x86_kernel(image, f"{images}/vmlinux") if flavour == "amd64" else image,
            modules=f"{images}/lib/modules",
            headers=os.path.join(headers, "usr", "src", f"linux-headers-{release}"),
            dtb=only(f"{images}/usr/lib/linux-image-*/vexpress-v2p-ca9.dtb") if flavour == "armmp" else "",
            dsa_source=source)
    return found, os.path.join(busybox.directory, "bin", "busybox")


def copy_if_changed(text, path):
    """An unchanged file keeps its time, so that make builds nothing again."""
    if os.path.exists(path):
        with open(path, "rb") as f:
            if f.read() == text:
                return
    with open(path, "wb") as f:
        f.write(text)


def make_modules(kernel, build, what):
    done = subprocess.run(["make", "-C", kernel.headers, f"M={build}", "W=1", "KCFLAGS=-Werror",
                           *FLAVOURS[kernel.flavour]["make"], "modules"],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        sys.exit(f"{what} does not build for {kernel.release}:\n{done.stdout}")


def build_switch_driver(kernel, build):
    """Builds the module against the kernel's headers, in a folder of its own
    per flavour; an unchanged source is not rebuilt. Returns the .ko."""
    os.makedirs(build, exist_ok=True)
    for name in ("zswitch.c", "Kbuild"):
        with open(os.path.join(SWITCH_DRIVER, name), "rb") as f:
            copy_if_changed(f.read(), os.path.join(build, name))
    make_modules(kernel, build, "the switch driver")
    return os.path.join(build, "zswitch.ko")


def build_dsa_loop(kernel, build):
    """Builds the kernel's mock DSA switch and its board data, which Debian
    leaves out (CONFIG_NET_DSA_LOOP), out of the tree as tests/switch-driver
    is. Returns {module name: .ko}."""
    os.makedirs(build, exist_ok=True)
    for name in DSA_LOOP_SOURCES:
        with open(os.path.join(kernel.dsa_source, os.path.basename(name)), "rb") as f:
            copy_if_changed(f.read(), os.path.join(build, os.path.basename(name)))
    objects = " ".join(f"{module}.o" for module in DSA_LOOP_MODULES)
    copy_if_changed(f"# SPDX-License-Identifier: GPL-2.0-only\nobj-m += {objects}\n".encode(),
                    os.path.join(build, "Kbuild"))
    make_modules(kernel, build, "dsa_loop")
    return {module: os.path.join(build, f"{module}.ko") for module in DSA_LOOP_MODULES}
