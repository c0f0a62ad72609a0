#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""zorvex built as a Buildroot package, for real and offline: a Buildroot
source that the caller names is unpacked into the build tree (or used where
it is, if it is an unpacked tree), and the recipe in contrib/buildroot/
builds zorvex for 32-bit ARM three times at once, with Debian's glibc and
musl cross toolchains as external toolchains:

- the checkout in hand (ZORVEX_OVERRIDE_SRCDIR, as a developer builds it),
  with glibc and with musl, each with an empty download folder that must
  stay empty;
- the release tarball of HEAD (scripts/release), with glibc, as a
  distribution builds a release: the recipe, copied with the tarball's hash
  in its zorvex.hash (scripts/release --recipe), downloads it from a local
  folder (ZORVEX_SITE=file://...) and checks its hash; and the same tarball
  with one byte changed must fail that check and be left nowhere.

    tests/buildroot/run_buildroot.py --buildroot PATH [--tree build-buildroot]

PATH (or $ZORVEX_BUILDROOT, which scripts/test passes on) is a Buildroot
source tarball, a folder holding one buildroot-*.tar.* tarball, or an
unpacked Buildroot tree. Without one the stage skips, visibly, and under CI
(CI set) that is a failure.

Then, for each: target/usr/sbin/zorvex is an ARM executable that needs the C
library alone (no libstdc++), and it runs under qemu-arm, on the image's own
C library, with the simulated driver for one `reg` line; staging has the
board library, its header and zorvex-board.pc, and a C program builds
against them through Buildroot's toolchain and pkg-config, and runs. Once:
Buildroot's check-hash accepts LICENSE against zorvex.hash, and
check-package reports nothing on the recipe, the defconfigs and the scripts.

Everything it writes goes under the tree (TMPDIR too).
"""

import argparse
import concurrent.futures
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True  # nothing outside the build tree, __pycache__ included
sys.path.insert(0, os.path.join(TOP, "tests", "cli"))
from harness import COUNT, PHY, PLAIN, Tally, opened, read, skip  # noqa: E402

RECIPE = os.path.join(TOP, "contrib", "buildroot")
JOBS = str(os.cpu_count() or 2)
QEMU = "qemu-arm"


@dataclass
class Flavour:
    name: str
    libc: str
    prefix: str  # of the cross tools
    interpreter: str
    needed: set  # exactly what target/usr/sbin/zorvex may need
    release: bool = False  # from the release tarball, not the checkout

    def defconfig(self):
        return os.path.join(HERE, "configs", f"zorvex_armhf_{self.libc}_defconfig")


# ARM glibc exports the stack protector's guard from its loader.
GLIBC = ("glibc", "arm-linux-gnueabihf", "/lib/ld-linux-armhf.so.3", {"libc.so.6", "ld-linux-armhf.so.3"})
MUSL = ("musl", "arm-linux-musleabihf", "/lib/ld-musl-armhf.so.1", {"libc.so"})
FLAVOURS = [
    Flavour("glibc", *GLIBC),
    Flavour("musl", *MUSL),
    Flavour("glibc-release", *GLIBC, release=True),
]
# Where the release build's recipe and download site are, in the tree.
EXTERNAL = "external"
SITE = "site"
CORRUPT_SITE = "corrupt-site"
CORRUPT = "corrupt"  # the output folder of the download that must fail

# One reg line on a plain interface whose PHY is at address 1.
REG_LINE = ["eth0", "reg", "1"]
REG_SCENARIO = PLAIN + "reg 1 1 0x796d\n"
REG_STDERR = "mii register 1 is 0x796d\n"
REG_REQUESTS = opened(COUNT, PHY, read(1, 1))

BOARD_PROGRAM = r"""
#include <board/board_control.h>
#include <stdio.h>
int main(void)
{
    /* No board here: the layer says so and fails. */
    printf("result %d\n", boardReq04());
    return 0;
}
"""
BOARD_STDOUT = "Unable to open device /dev/quixboard.\nresult -1\n"

# What a fresh machine needs for this stage (scripts/install-deps has them).
TOOLS = {
    "make": "make", "cmake": "cmake", "tar": "tar", "xz": "xz-utils", "rsync": "rsync", "cpio": "cpio",
    "wget": "wget", "unzip": "unzip", "bc": "bc", "patch": "patch", "file": "file", "perl": "perl",
    "readelf": "binutils", "shellcheck": "shellcheck", "flake8": "flake8", QEMU: "qemu-user",
    "arm-linux-gnueabihf-g++": "g++-arm-linux-gnueabihf", "arm-linux-musleabihf-gcc": "musl-dev:armhf",
}


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def tail(text, lines=20):
    return "\n".join(text.splitlines()[-lines:])


def environment(tree):
    # No bytecode caches from check-package in a Buildroot tree used in place.
    env = dict(os.environ, TMPDIR=os.path.join(tree, "tmp"), LC_ALL="C", PYTHONDONTWRITEBYTECODE="1")
    # Buildroot's own settings come from the defconfigs alone, and it runs
    # make serially at the top level.
    for name in ("BR2_DL_DIR", "BR2_EXTERNAL", "MAKEFLAGS", "MFLAGS", "MAKELEVEL", "LD_PRELOAD", "CC", "CXX",
                 "CFLAGS", "CXXFLAGS", "LDFLAGS", "PKG_CONFIG_PATH", "PKG_CONFIG_LIBDIR", "PKG_CONFIG_SYSROOT_DIR"):
        env.pop(name, None)
    return env


def output_dir(tree, flavour):
    return os.path.join(tree, flavour.name)


def buildroot_build(tree, flavour, env, out=None, site=None, goal=()):
    """defconfig, then the whole build (or the goal); returns (ok, log text,
    seconds)."""
    started = time.monotonic()
    out = out or output_dir(tree, flavour)
    os.makedirs(out, exist_ok=True)
    source = os.path.join(tree, "buildroot")
    with open(os.path.join(out, "local.mk"), "w") as f:
        f.write(f"include {os.path.join(HERE, 'local.mk')}\n")
        if not flavour.release:
            f.write(f"include {os.path.join(HERE, 'local-checkout.mk')}\n")
    external = os.path.join(tree, EXTERNAL) if flavour.release else RECIPE
    # The recipe's site is set after local.mk is read: only the command line
    # comes later.
    release = [f"ZORVEX_SITE=file://{os.path.join(tree, site or SITE)}"] if flavour.release else []
    log = ""
    for step in (
        ["make", "-C", source, f"O={out}", f"BR2_EXTERNAL={external}", f"BR2_DEFCONFIG={flavour.defconfig()}",
         "defconfig"],
        # Debian 12's tar (1.34) is older than Buildroot wants (1.35); it
        # must be said on the command line, where local.mk is too late.
        ["make", "-C", source, f"O={out}", "TAR=tar", "BR2_TAR_HOST_DEPENDENCY=", *release, *goal],
    ):
        done = subprocess.run(step, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
        log += done.stdout
        if done.returncode != 0:
            break
    with open(os.path.join(out, "build.log"), "w") as f:
        f.write(log)
    return done.returncode == 0, log, time.monotonic() - started


def sim_build(tree, flavour, env):
    """The simulated driver for the target: the project's own armhf build for
    glibc (the image's glibc is Debian's), and for musl the same sources
    through the musl toolchain. Returns (library or None, log)."""
    build = os.path.join(tree, f"sim-{flavour.libc}")
    if flavour.libc == "glibc":
        toolchain = [f"-DCMAKE_TOOLCHAIN_FILE={os.path.join(TOP, 'cmake', 'arm-linux-gnueabihf.cmake')}"]
    else:
        shim = os.path.join(output_dir(tree, flavour), "toolchain", "bin", flavour.prefix)
        toolchain = ["-DCMAKE_SYSTEM_NAME=Linux", "-DCMAKE_SYSTEM_PROCESSOR=arm",
                     f"-DCMAKE_C_COMPILER={shim}-gcc", f"-DCMAKE_CXX_COMPILER={shim}-g++"]
    log = ""
    for step in (["cmake", "-S", TOP, "-B", build, *toolchain],
                 ["cmake", "--build", build, "--target", "zsim", "-j", JOBS]):
        done = run(step, env=env)
        log += done.stdout + done.stderr
        if done.returncode != 0:
            return None, log
    return os.path.join(build, "tests", "libzsim.so"), log


def check_package(tree, env):
    """Buildroot's check-package, as a br2-external tree, on the recipe and
    on this test's defconfigs and scripts (its local*.mk files are no
    package recipes)."""
    files = sorted(os.path.join(d, f) for top in (RECIPE, HERE) for d, _, fs in os.walk(top) for f in fs
                   if not (f.startswith("local") and f.endswith(".mk")) and not f.endswith(".py")
                   and "__pycache__" not in d)
    tool = os.path.join(tree, "buildroot", "utils", "check-package")
    # Under Debian's python3, whose python3-magic and flake8 it imports.
    return run(["/usr/bin/python3", tool, "-b", *files], env=env, cwd=TOP)


def elf_facts(path):
    """(header, interpreter, NEEDED) as readelf reads them."""
    shown = run(["readelf", "-h", "-l", "-d", "-W", path])
    header = {}
    interpreter = None
    needed = set()
    for line in shown.stdout.splitlines():
        line = line.strip()
        if ":" in line and not line.startswith("0x") and not line.startswith("["):
            key, _, value = line.partition(":")
            header.setdefault(key.strip(), value.strip())
        if line.startswith("[Requesting program interpreter:"):
            interpreter = line.split(":", 1)[1].strip(" ]")
        if "(NEEDED)" in line:
            needed.add(line.split("[", 1)[1].rstrip("]"))
    return header, interpreter, needed


def on_qemu(target, env, extra_env, command, cwd):
    """Runs an ARM program of the image under qemu-arm, on the image's own
    loader and C library; extra_env reaches the program only."""
    qemu = [QEMU, "-L", target]
    for name, value in extra_env.items():
        qemu += ["-E", f"{name}={value}"]
    return run(qemu + command, env=env, cwd=cwd, timeout=60)


def downloaded(out):
    """What the output folder's dl/ holds. Even an attempt leaves something:
    a failed download leaves its lock."""
    downloads = os.path.join(out, "dl")
    return sorted(os.path.relpath(os.path.join(d, e), downloads)
                  for d, dirs, files in os.walk(downloads) for e in dirs + files)


def check_flavour(tally, tree, flavour, built, sim, env, tarball):
    out = output_dir(tree, flavour)
    ok, log, seconds = built
    name = flavour.name
    tally.check(ok, f"{name}: Buildroot builds zorvex ({seconds:.0f} s)", tail(log))
    fetched = downloaded(out)
    if flavour.release:
        name_in_dl = os.path.join("zorvex", os.path.basename(tarball))
        copy = os.path.join(out, "dl", name_in_dl)
        same = os.path.isfile(copy) and open(copy, "rb").read() == open(tarball, "rb").read()
        tally.check(fetched == ["zorvex", "zorvex/.lock", name_in_dl] and same,
                    f"{name}: dl/ holds the release tarball alone, from the local site", f"dl/: {fetched}")
        checked = f"{os.path.basename(tarball)}: OK (sha256: "
        tally.check(checked in log, f"{name}: Buildroot checked the tarball's sha256 against zorvex.hash",
                    "no such line in the build's log: " + checked)
    else:
        tally.check(not fetched, f"{name}: nothing downloaded (dl/ is empty)", f"dl/: {fetched}")
    if not ok:
        return
    refused = [line for line in log.splitlines() if line.startswith("patchelf stub:")]
    tally.check(not refused, f"{name}: no file with an RPATH went past the patchelf stub", "\n".join(refused))
    # The package's build folder: zorvex-custom for the checkout, else
    # zorvex-<version>.
    folder = os.path.join(out, "build", "zorvex-" + (os.path.basename(tarball)[7:-7] if flavour.release else "custom"))
    cache = os.path.join(folder, "CMakeCache.txt")
    cached = open(cache).read() if os.path.exists(cache) else ""
    tally.check("BUILD_TESTING:BOOL=OFF" in cached and not glob.glob(os.path.join(folder, "tests", "libzsim.so")),
                f"{name}: configured with BUILD_TESTING=OFF, and nothing of the tests built", f"in {folder}")

    target = os.path.join(out, "target")
    zorvex = os.path.join(target, "usr", "sbin", "zorvex")
    if not tally.check(os.path.isfile(zorvex), f"{name}: target/usr/sbin/zorvex is installed"):
        return
    header, interpreter, needed = elf_facts(zorvex)
    tally.check(header.get("Class") == "ELF32" and header.get("Machine") == "ARM"
                and header.get("Type", "").split()[0] in ("EXEC", "DYN") and interpreter == flavour.interpreter,
                f"{name}: zorvex is a 32-bit ARM executable loaded by {flavour.interpreter}",
                f"{header.get('Class')} {header.get('Machine')} {header.get('Type')} {interpreter}")
    tally.check(needed == flavour.needed, f"{name}: zorvex needs {', '.join(sorted(flavour.needed))} alone "
                "(no libstdc++)", f"NEEDED: {sorted(needed)}")
    print(f"     {name}: target/usr/sbin/zorvex is {os.path.getsize(zorvex)} bytes, stripped by Buildroot")
    # Shown, not judged: the other stages hold the glibc builds to warnings
    # as errors, and nothing else in CI builds with musl.
    warnings = [line for line in log.splitlines() if "warning:" in line]
    print(f"     {name}: {len(warnings)} compiler warnings" + "".join(f"\n       {w}" for w in warnings))

    work = os.path.join(tree, f"run-{name}")
    os.makedirs(work, exist_ok=True)
    library, sim_log = sim
    if tally.check(library is not None and os.path.exists(library), f"{name}: the simulated driver builds for it",
                   tail(sim_log)):
        scenario, requests = os.path.join(work, "scenario"), os.path.join(work, "requests")
        with open(scenario, "w") as f:
            f.write(REG_SCENARIO)
        if os.path.exists(requests):
            os.unlink(requests)
        done = on_qemu(target, dict(env, ZSIM_SCENARIO=scenario, ZSIM_LOG=requests), {"LD_PRELOAD": library},
                       ["-0", "zorvex", zorvex, *REG_LINE], work)
        logged = open(requests).read().splitlines() if os.path.exists(requests) else []
        tally.check(done.returncode == 0 and done.stderr == REG_STDERR and done.stdout == "" and logged == REG_REQUESTS,
                    f"{name}: zorvex {' '.join(REG_LINE)} under qemu-arm on the simulated driver",
                    f"status {done.returncode}, stderr {done.stderr!r}, stdout {done.stdout!r}\n"
                    f"requests {logged}\nexpected {REG_REQUESTS}")

    staging = os.path.join(out, "staging")
    staged = ["usr/lib/libzorvex_board.a", "usr/include/zorvex/board/board_control.h",
              "usr/lib/pkgconfig/zorvex-board.pc"]
    missing = [p for p in staged if not os.path.isfile(os.path.join(staging, p))]
    if not tally.check(not missing, f"{name}: staging has {', '.join(staged)}", f"missing: {missing}"):
        return
    # As another package would use it: Buildroot's pkg-config and compiler.
    host_bin = os.path.join(out, "host", "bin")
    flags = run([os.path.join(host_bin, "pkg-config"), "--cflags", "--libs", "zorvex-board"], env=env)
    source, program = os.path.join(work, "board.c"), os.path.join(work, "board")
    with open(source, "w") as f:
        f.write(BOARD_PROGRAM)
    built_program = run([os.path.join(host_bin, f"{flavour.prefix}-gcc"), source, "-o", program,
                         *flags.stdout.split()], env=env)
    ran = on_qemu(target, env, {}, [program], work) if built_program.returncode == 0 else None
    tally.check(flags.returncode == 0 and ran is not None and ran.returncode == 0 and ran.stdout == BOARD_STDOUT,
                f"{name}: a C program builds against the staged board library through pkg-config, and runs",
                f"pkg-config: {flags.stdout.strip()} {flags.stderr.strip()}\n{built_program.stderr}"
                + (f"\nran: status {ran.returncode}, stdout {ran.stdout!r}, stderr {ran.stderr!r}" if ran else ""))


def set_aside(tree):
    """Moves what an earlier run left in the tree into one folder there, and
    starts deleting it (some seconds for 200 MB) while this run builds."""
    os.makedirs(tree, exist_ok=True)
    stale = tempfile.mkdtemp(prefix="stale-", dir=tree)
    for entry in os.listdir(tree):
        if os.path.join(tree, entry) != stale:
            os.rename(os.path.join(tree, entry), os.path.join(stale, entry))
    return subprocess.Popen(["rm", "-rf", stale])


def cannot_run(reason):
    print(f"FAIL cannot run: {reason}")
    print("0 passed, 1 failed")
    sys.exit(1)


RUN_IT = "tests/buildroot/run_buildroot.py --buildroot <a Buildroot tarball or source tree>"


def buildroot_source(path):
    """(tarball, tree): what PATH names, one of them None; or a reason to
    stop, as a string."""
    if os.path.isfile(path):
        return path, None
    if os.path.isfile(os.path.join(path, "Makefile")) and os.path.isdir(os.path.join(path, "package")):
        return None, path
    tarballs = sorted(glob.glob(os.path.join(path, "buildroot-*.tar.*")))
    if len(tarballs) == 1:
        return tarballs[0], None
    return f"{path} is neither a Buildroot tarball, nor a Buildroot tree, nor a folder with one " \
           f"buildroot-*.tar.* tarball (it has {[os.path.basename(t) for t in tarballs]})"


def checkout_status():
    return run(["git", "-C", TOP, "status", "--porcelain", "--untracked-files=all"]).stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--buildroot", default=os.environ.get("ZORVEX_BUILDROOT", ""),
                        help="a Buildroot source tarball, a folder holding one, or an unpacked Buildroot tree "
                        "(default: $ZORVEX_BUILDROOT)")
    parser.add_argument("--tree", default=os.path.join(TOP, "build-buildroot"),
                        help="the build tree; it is emptied first")
    opts = parser.parse_args()
    tree = os.path.abspath(opts.tree)
    started = time.monotonic()

    if not opts.buildroot:
        skip(f"no Buildroot source given; to run it: {RUN_IT}")
    source = buildroot_source(os.path.abspath(opts.buildroot))
    if isinstance(source, str):
        cannot_run(source)
    tarball, unpacked = source
    missing = sorted({package for tool, package in TOOLS.items() if shutil.which(tool) is None})
    if missing:
        cannot_run(f"missing packages {missing} (scripts/install-deps installs them)")

    before = checkout_status()
    stale = set_aside(tree)
    os.makedirs(os.path.join(tree, "tmp"))
    env = environment(tree)
    steps = [[os.path.join(HERE, "toolchain-shim.sh"), f.libc, os.path.join(output_dir(tree, f), "toolchain")]
             for f in FLAVOURS]
    # The release tarball of HEAD, and the recipe copied with its hash.
    shutil.copytree(RECIPE, os.path.join(tree, EXTERNAL))
    steps.append([os.path.join(TOP, "scripts", "release"), "--output", os.path.join(tree, SITE),
                  "--recipe", os.path.join(tree, EXTERNAL, "package", "zorvex")])
    if tarball:
        unpacked = os.path.join(tree, "unpacked")
        os.makedirs(unpacked)
        steps.insert(0, ["tar", "-xf", tarball, "-C", unpacked])
    for step in steps:
        done = run(step, env=env)
        if done.returncode != 0:
            cannot_run(f"{' '.join(step)}: {done.stdout}{done.stderr}")
    # A release tarball has its tree in a top folder, a git archive need not.
    entries = os.listdir(unpacked)
    if tarball and len(entries) == 1 and os.path.isdir(os.path.join(unpacked, entries[0])):
        unpacked = os.path.join(unpacked, entries[0])
    # Buildroot writes only into the output folders (O=), so a tree is used
    # where it is.
    os.symlink(unpacked, os.path.join(tree, "buildroot"))
    release = glob.glob(os.path.join(tree, SITE, "zorvex-*.tar.xz"))[0]
    with open(release, "rb") as f:
        changed = bytearray(f.read())
    changed[len(changed) // 2] ^= 0x01
    os.makedirs(os.path.join(tree, CORRUPT_SITE))
    with open(os.path.join(tree, CORRUPT_SITE, os.path.basename(release)), "wb") as f:
        f.write(changed)
    print(f"Buildroot from {tarball or unpacked}: {'unpacked, ' if tarball else ''}toolchains shimmed, "
          f"{os.path.basename(release)} made, in {time.monotonic() - started:.0f} s")

    release_flavour = next(f for f in FLAVOURS if f.release)
    with concurrent.futures.ThreadPoolExecutor(max_workers=2 * len(FLAVOURS) + 2) as pool:
        builds = {f.name: pool.submit(buildroot_build, tree, f, env) for f in FLAVOURS}
        sims = {libc: pool.submit(sim_build, tree, next(f for f in FLAVOURS if f.libc == libc), env)
                for libc in sorted({f.libc for f in FLAVOURS})}
        corrupt = pool.submit(buildroot_build, tree, release_flavour, env, out=os.path.join(tree, CORRUPT),
                              site=CORRUPT_SITE, goal=["zorvex-source"])
        linted = pool.submit(check_package, tree, env)
        builds = {name: job.result() for name, job in builds.items()}
        sims = {libc: job.result() for libc, job in sims.items()}
        corrupt = corrupt.result()
        linted = linted.result()

    tally = Tally()
    for flavour in FLAVOURS:
        check_flavour(tally, tree, flavour, builds[flavour.name], sims[flavour.libc], env, release)
    ok, log, _ = corrupt
    left = [p for p in downloaded(os.path.join(tree, CORRUPT)) if p.endswith(".tar.xz")]
    tally.check(not ok and "has wrong sha256 hash" in log and not left,
                "a release tarball one byte different fails Buildroot's hash check, and is not kept",
                f"status {'0' if ok else 'non-zero'}, left in dl/: {left}\n{tail(log)}")

    # Buildroot checks licence hashes in legal-info, which for an overridden
    # package copies the whole source folder again: its check-hash, directly.
    hashed = run([os.path.join(tree, "buildroot", "support", "download", "check-hash"),
                  os.path.join(TOP, "LICENSE"), "LICENSE", os.path.join(RECIPE, "package", "zorvex", "zorvex.hash")],
                 env=env)
    tally.check(hashed.returncode == 0, "Buildroot's check-hash accepts LICENSE against zorvex.hash",
                f"status {hashed.returncode}: {hashed.stdout}{hashed.stderr}")
    tally.check(linted.returncode == 0 and linted.stdout == "" and "0 warnings generated" in linted.stderr,
                "check-package reports nothing on the recipe, the defconfigs and the scripts",
                linted.stdout + linted.stderr)
    after = checkout_status()
    tally.check(after == before, "nothing written into the checkout outside the build tree",
                f"before:\n{before}\nafter:\n{after}")

    stale.wait()
    print(f"Buildroot stage took {time.monotonic() - started:.0f} s")
    print(f"{tally.passed} passed, {tally.failed} failed")
    sys.exit(1 if tally.failed else 0)


if __name__ == "__main__":
    main()
