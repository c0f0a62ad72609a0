#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The release tarball (scripts/release), as a distribution gets it.

    tests/release/test_release.py [--tree build-release-test]

- Made twice, from two clones of HEAD, under another umask, time zone and
  locale: the same bytes. With SOURCE_DATE_EPOCH, every time stamp is it.
- Its members: one top folder zorvex-<project()'s version>, the committed
  files outside contrib/buildroot/ and nothing else, in name order, owned
  by 0:0 without names, 0755 where git has the file executable, else 0644.
- Unpacked in a fresh folder, it configures with the tests off, builds and
  installs, and the installed zorvex prints its usage.
- The release step refuses while CHANGELOG.md's latest section names
  another version, and writes nothing. With --ref, the version and the
  section are the named commit's, not the checkout's: both ways round.
- It writes the tarball's hash and the version into the Buildroot recipe,
  and committing them leaves the tarball as it was.
- The committed zorvex.hash holds the hash of the release it names: the
  tarball made, by that commit's own release step, from the commit that
  last changed the hash. Product changes after a release leave it alone;
  the next release writes it anew.
"""

import hashlib
import os
import re
import subprocess
import sys
import tarfile

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(TOP, "tests", "cli"))
from harness import USAGE, Tally, own_tree  # noqa: E402

HASH_FILE = "contrib/buildroot/package/zorvex/zorvex.hash"
MK_FILE = "contrib/buildroot/package/zorvex/zorvex.mk"
LEFT_OUT = "contrib/buildroot/"
COMMITTER = ["-c", "user.name=release test", "-c", "user.email=release-test@users.invalid"]


def run(*command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def git(checkout, *args):
    done = run("git", "-C", checkout, *args)
    if done.returncode != 0:
        sys.exit(f"git {' '.join(args)} in {checkout}: {done.stderr}")
    return done.stdout


def clone(commit, folder):
    run("git", "clone", "-q", "--no-checkout", TOP, folder, check=True)
    git(folder, "checkout", "-q", "--detach", commit)
    return folder


def release(checkout, output, *extra, env=None):
    """Runs the clone's own release step; returns (the run, tarball path)."""
    done = run(os.path.join(checkout, "scripts", "release"), "--output", output, *extra,
               env=dict(os.environ if env is None else env))
    found = sorted(f for f in os.listdir(output) if f.endswith(".tar.xz")) if os.path.isdir(output) else []
    return done, os.path.join(output, found[0]) if found else None


def read(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


def version_of(checkout):
    return re.search(r"^project\(zorvex\s+VERSION\s+(\S+)", read(os.path.join(checkout, "CMakeLists.txt"), "r"),
                     re.MULTILINE).group(1)


def check_members(tally, tarball, checkout, version):
    top = f"zorvex-{version}"
    with tarfile.open(tarball) as archive:
        members = archive.getmembers()
    names = [m.name for m in members]
    tally.check(names == sorted(names), "the members are in name order")
    outside = [n for n in names if n != top and not n.startswith(top + "/")]
    tally.check(not outside, f"one top folder, {top}/", f"outside it: {outside[:5]}")
    staged = {}
    for line in git(checkout, "ls-files", "-s").splitlines():
        mode, _, _, path = line.split(None, 3)
        if not path.startswith(LEFT_OUT):
            staged[path] = 0o755 if mode == "100755" else 0o644
    files = {m.name[len(top) + 1:]: m for m in members if m.isfile()}
    tally.check(set(files) == set(staged), f"it holds the committed files outside {LEFT_OUT}, and nothing else",
                f"extra: {sorted(set(files) - set(staged))[:5]}, missing: {sorted(set(staged) - set(files))[:5]}")
    wrong = [m.name for m in members if (m.uid, m.gid, m.uname, m.gname) != (0, 0, "", "")]
    tally.check(not wrong, "every member owned by 0:0, without names", f"{wrong[:5]}")
    modes = [n for n, m in files.items() if n in staged and m.mode != staged[n]]
    modes += [m.name for m in members if m.isdir() and m.mode != 0o755]
    tally.check(not modes, "0755 for directories and the files git has executable, 0644 for the rest", f"{modes[:5]}")
    return {m.mtime for m in members}


def builds_alone(tally, tarball, work, version):
    """Unpacked in a fresh folder: configured with the tests off, built,
    installed; the installed zorvex prints its usage."""
    folder = os.path.join(work, "unpacked")
    os.makedirs(folder)
    with tarfile.open(tarball) as archive:
        # The data filter where this Python has it (3.11.4 on): Debian 12's
        # 3.11.2 does not, and the tarball is our own.
        archive.extractall(folder, **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
    source, build, stage = os.path.join(folder, f"zorvex-{version}"), os.path.join(work, "build"), \
        os.path.join(work, "stage")
    log = ""
    for step in (["cmake", "-S", source, "-B", build, "-DBUILD_TESTING=OFF"],
                 ["cmake", "--build", build, "-j", str(os.cpu_count() or 2)],
                 ["cmake", "--install", build, "--prefix", "/usr"]):
        done = run(*step, env=dict(os.environ, DESTDIR=stage))
        log += done.stdout + done.stderr
        if not tally.check(done.returncode == 0, f"from the unpacked tarball: {' '.join(step[:2])}",
                           "\n".join(log.splitlines()[-15:])):
            return
    used = run(os.path.join(stage, "usr", "sbin", "zorvex"))
    tally.check((used.stderr, used.stdout, used.returncode) == (USAGE, "", 255),
                "the installed zorvex prints its usage", f"{(used.stderr, used.stdout, used.returncode)!r}")


def committed_release(tally, work):
    """zorvex.hash at HEAD against the tarball of the commit that last
    changed it, made by that commit's own release step."""
    hashes = git(TOP, "show", f"HEAD:{HASH_FILE}")
    pinned = re.findall(r"^sha256\s+([0-9a-f]{64})\s+(zorvex-(\S+)\.tar\.xz)$", hashes, re.MULTILINE)
    if not tally.check(len(pinned) == 1, f"{HASH_FILE} names one release tarball",
                       f"it has {len(pinned)}: cut a release with scripts/release"):
        return
    digest, name, version = pinned[0]
    mk = re.search(r"^ZORVEX_VERSION = (\S+)$", git(TOP, "show", f"HEAD:{MK_FILE}"), re.MULTILINE)
    tally.check(mk and mk.group(1) == version, f"zorvex.mk's version is the pinned release's, {version}",
                f"zorvex.mk has {mk and mk.group(1)}")
    commit = git(TOP, "log", "-1", "--format=%H", "HEAD", "--", HASH_FILE).strip()
    checkout = clone(commit, os.path.join(work, "release-commit"))
    done, tarball = release(checkout, os.path.join(work, "release-commit-out"), "--no-recipe")
    made = hashlib.sha256(read(tarball)).hexdigest() if tarball else None
    tally.check(made == digest and os.path.basename(tarball or "") == name,
                f"the pinned hash is that of {name} made from {commit[:12]}, the commit that holds it",
                f"made {tarball and os.path.basename(tarball)} with sha256 {made}; pinned {name} {digest}\n"
                f"{done.stdout}{done.stderr}\nzorvex.hash must hold the hash of the tarball of the commit that "
                "holds it. If that commit was rebased or squashed with other changes, run scripts/release on the "
                "commit to release and commit contrib/buildroot/package/zorvex/ alone.")
    return name, digest


def main():
    work = own_tree(__doc__, os.path.join(TOP, "build-release-test"))
    tally = Tally()
    head = git(TOP, "rev-parse", "HEAD").strip()

    # Twice, from two clones, the second as another user's machine would.
    first = clone(head, os.path.join(work, "first"))
    second = clone(head, os.path.join(work, "second"))
    version = version_of(first)
    made_first, tarball = release(first, os.path.join(work, "first-out"), "--no-recipe")
    other = dict(os.environ, TZ="Pacific/Kiritimati", LC_ALL="C.UTF-8", LANG="C.UTF-8")
    other.pop("SOURCE_DATE_EPOCH", None)
    made_second, again = release(second, os.path.join(work, "second-out"), "--no-recipe", env=other)
    if not tally.check(made_first.returncode == 0 and tarball and os.path.basename(tarball) ==
                       f"zorvex-{version}.tar.xz", f"scripts/release makes zorvex-{version}.tar.xz",
                       made_first.stdout + made_first.stderr):
        sys.exit(1)
    tally.check(again is not None and read(tarball) == read(again), "two clones make the same bytes",
                made_second.stdout + made_second.stderr)
    digest = hashlib.sha256(read(tarball)).hexdigest()
    tally.check(read(tarball + ".sha256", "r") == f"{digest}  {os.path.basename(tarball)}\n",
                "its .sha256 beside it, in sha256sum's form")
    times = check_members(tally, tarball, first, version)
    tally.check(len(times) == 1, "one time stamp on every member", f"{sorted(times)[:5]}")
    _, dated = release(first, os.path.join(work, "dated-out"), "--no-recipe",
                       env=dict(os.environ, SOURCE_DATE_EPOCH="1700000000"))
    with tarfile.open(dated) as archive:
        dated_times = {m.mtime for m in archive.getmembers()}
    tally.check(dated_times == {1700000000}, "SOURCE_DATE_EPOCH sets every time stamp", f"{sorted(dated_times)[:5]}")

    builds_alone(tally, tarball, work, version)

    # The release step refuses another version in CHANGELOG.md.
    refusing = clone(head, os.path.join(work, "refusing"))
    changelog = os.path.join(refusing, "CHANGELOG.md")
    text = re.sub(r"^## \S+ ", "## 9.9.9 ", read(changelog, "r"), count=1, flags=re.MULTILINE)
    with open(changelog, "w") as f:
        f.write(text)
    git(refusing, *COMMITTER, "commit", "-q", "-am", "CHANGELOG.md names another version")
    refused, written = release(refusing, os.path.join(work, "refusing-out"))
    tally.check(refused.returncode != 0 and "9.9.9" in refused.stderr and version in refused.stderr
                and written is None and not git(refusing, "status", "--porcelain"),
                "the release step refuses while CHANGELOG.md's latest section names another version, and writes "
                "nothing", f"status {refused.returncode}: {refused.stdout}{refused.stderr}")

    # --ref releases that commit by its own CMakeLists.txt and CHANGELOG.md,
    # whatever the checkout's say: the checkout above names 9.9.9 in its
    # CHANGELOG.md, HEAD~1 does not; and a commit that names 9.9.9 in both
    # is released as 9.9.9 from a checkout that names the version before.
    earlier, same = release(refusing, os.path.join(work, "earlier-out"), "--ref", "HEAD~1", "--no-recipe")
    tally.check(earlier.returncode == 0 and same is not None and read(same) == read(tarball),
                "--ref of a commit whose CHANGELOG.md agrees releases it, though the checkout's names another version",
                f"status {earlier.returncode}: {earlier.stdout}{earlier.stderr}")
    cmake = os.path.join(refusing, "CMakeLists.txt")
    text = re.sub(r"^(project\(zorvex\s+VERSION\s+)\S+", r"\g<1>9.9.9", read(cmake, "r"), count=1, flags=re.MULTILINE)
    with open(cmake, "w") as f:
        f.write(text)
    git(refusing, *COMMITTER, "commit", "-q", "-am", "9.9.9 in CMakeLists.txt too")
    bumped, mismatched = git(refusing, "rev-parse", "HEAD").strip(), git(refusing, "rev-parse", "HEAD~1").strip()
    git(refusing, "checkout", "-q", "--detach", head)
    later, named = release(refusing, os.path.join(work, "later-out"), "--ref", bumped, "--no-recipe")
    with tarfile.open(named or tarball) as archive:
        top = sorted({m.name.split("/")[0] for m in archive.getmembers()})
    tally.check(later.returncode == 0 and named is not None and os.path.basename(named) == "zorvex-9.9.9.tar.xz"
                and top == ["zorvex-9.9.9"],
                f"--ref of a 9.9.9 commit makes zorvex-9.9.9.tar.xz from a checkout of {version}",
                f"status {later.returncode}, {named}, {top}: {later.stdout}{later.stderr}")
    refused, written = release(refusing, os.path.join(work, "mismatched-out"), "--ref", mismatched)
    tally.check(refused.returncode != 0 and "9.9.9" in refused.stderr and written is None
                and not git(refusing, "status", "--porcelain"),
                "--ref of a commit whose CHANGELOG.md names another version refuses, though the checkout's agrees",
                f"status {refused.returncode}: {refused.stdout}{refused.stderr}")

    # The release step writes the recipe; committing that changes nothing.
    updated, _ = release(first, os.path.join(work, "recipe-out"))
    hashes = read(os.path.join(first, HASH_FILE), "r")
    changed = sorted(line[3:] for line in git(first, "status", "--porcelain").splitlines())
    tally.check(updated.returncode == 0 and f"sha256  {digest}  zorvex-{version}.tar.xz\n" in hashes
                and "LICENSE\n" in hashes and set(changed) <= {HASH_FILE, MK_FILE}
                and f"ZORVEX_VERSION = {version}\n" in read(os.path.join(first, MK_FILE), "r"),
                "the release step writes the tarball's hash and the version into the recipe, and nothing else",
                f"changed: {changed}\n{hashes}{updated.stderr}")
    if changed:
        git(first, *COMMITTER, "commit", "-q", "-am", "The release's hash")
    _, after = release(first, os.path.join(work, "after-out"), "--no-recipe")
    tally.check(after is not None and read(after) == read(tarball),
                "committing the recipe's new hash leaves the tarball as it was")

    pinned = committed_release(tally, work)
    if pinned and pinned[0] == os.path.basename(tarball) and pinned[1] != digest:
        print(f"     HEAD has changed since the release {pinned[0]}: releasing it needs a new version, a "
              "CHANGELOG.md section, and scripts/release")
    tally.finish()


if __name__ == "__main__":
    main()
