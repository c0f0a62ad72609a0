# SPDX-License-Identifier: MIT
"""The bash completion, driven in bash as bash-completion would: set
COMP_WORDS and COMP_CWORD, call the function, read COMPREPLY.

The interfaces come from /sys/class/net. As root this runs in a network
namespace of its own with eth0, eth1, wan0 and lan0 (and its lo), so that the
answer is known; elsewhere that part is left out."""

import argparse
import os
import shutil
import subprocess

from usage import Tally

parser = argparse.ArgumentParser()
parser.add_argument("--completion", required=True)
opts = parser.parse_args()

OPTIONS = ["auto", "100FD", "100HD", "10FD", "10HD"]
ALL_COMMANDS = ["media-type", "phy-reset", "reg", "vport", "link", "watch", "dump", "info", "advertise", "mmd", "mmd-c22",
                "scan"]
# vport never takes a name beyond eth*; media-type, phy-reset and reg take
# one with phy N.
ANY_NAME_COMMANDS = [c for c in ALL_COMMANDS if c != "vport"]
TARGET = ["port", "phy"]
MODES = ["10000FD", "5000FD", "2500FD", "1000FD", "1000HD", "100FD", "100HD", "10FD", "10HD"]
CASES = [
    (["eth0", ""], ALL_COMMANDS),
    (["eth0", "r"], ["reg"]),
    (["eth0", "s"], ["scan"]),
    (["eth0", "media-type", ""], OPTIONS + TARGET),
    (["eth0", "media-type", "1"], ["100FD", "100HD", "10FD", "10HD"]),
    (["eth0", "media-type", "auto", ""], TARGET),
    (["eth0", "media-type", "port", ""], ["all"]),
    (["eth0", "media-type", "auto", "port", ""], ["all"]),
    (["eth0", "media-type", "phy", ""], []),
    (["eth0", "media-type", "phy", "3", ""], []),
    (["eth0", "phy-reset", ""], TARGET),
    (["eth0", "phy-reset", "port", ""], ["all"]),
    (["eth0", "reg", ""], []),
    (["eth0", "reg", "4", ""], TARGET + ["page"]),
    (["eth0", "reg", "4", "0x1e1", ""], TARGET + ["page"]),
    (["eth0", "reg", "4", "0x1e1", "p"], TARGET + ["page"]),
    (["eth0", "reg", "4", "port", ""], ["all"]),
    # A line of old ends at port N: nothing after it is looked at.
    (["eth0", "reg", "4", "port", "2", ""], []),
    (["eth0", "reg", "4", "0x1e1", "port", "2", ""], []),
    (["eth0", "reg", "4", "port", "all", ""], ["page"]),
    (["eth0", "reg", "4", "phy", "2", ""], ["page"]),
    (["eth0", "reg", "4", "0x0c00/0x0c00", ""], TARGET + ["page"]),
    # A page, then the register that selects it, in any order with the
    # value and the target.
    (["eth0", "reg", "17", "page", ""], []),
    (["eth0", "reg", "17", "page", "2", ""], TARGET + ["page-register"]),
    (["eth0", "reg", "17", "page", "2", "page"], ["page-register"]),
    (["eth0", "reg", "17", "page", "2", "0x1234", ""], TARGET + ["page-register"]),
    (["eth0", "reg", "17", "page", "2", "port", "1", ""], ["page-register"]),
    (["eth0", "reg", "17", "page", "2", "page-register", ""], []),
    (["eth0", "reg", "17", "page", "2", "page-register", "31", ""], TARGET),
    (["eth0", "reg", "17", "page", "2", "page-register", "31", "phy", "4", ""], []),
    (["eth0", "vport", ""], ["enable", "disable", "query"]),
    (["eth0", "vport", "q"], ["query"]),
    (["eth0", "vport", "query", ""], []),
    (["eth0", "link", ""], TARGET + ["wait"]),
    (["eth0", "link", "port", "a"], ["all"]),
    (["eth0", "link", "port", "all", ""], ["wait"]),
    (["eth0", "link", "phy", "3", ""], ["wait"]),
    (["eth0", "link", "port", "1", "wait", ""], []),
    (["eth0", "link", "wait", ""], []),
    (["eth0", "watch", ""], TARGET),
    (["eth0", "watch", "port", ""], ["all"]),
    (["eth0", "d"], ["dump"]),
    (["eth0", "dump", ""], TARGET + ["page"]),
    (["eth0", "dump", "0-31", ""], TARGET + ["page"]),
    (["eth0", "dump", "0-31", "port", ""], ["all"]),
    (["eth0", "dump", "port", "2", ""], ["page"]),
    (["eth0", "dump", "phy", "2", ""], ["page"]),
    (["eth0", "dump", "page", ""], []),
    (["eth0", "dump", "16-18", "page", "3", ""], TARGET + ["page-register"]),
    (["eth0", "dump", "page", "3", "page-register", "22", "port", "2", ""], []),
    (["eth0", "info", ""], TARGET),
    (["eth0", "info", "port", ""], ["all"]),
    (["eth0", "info", "port", "all", ""], []),
    (["eth0", "scan", ""], []),
    (["eth0", "a"], ["advertise"]),
    (["eth0", "advertise", ""], MODES + TARGET),
    (["eth0", "advertise", "10"], ["10000FD", "1000FD", "1000HD", "100FD", "100HD", "10FD", "10HD"]),
    (["eth0", "advertise", "2"], ["2500FD"]),
    (["eth0", "advertise", "100FD,10FD", ""], TARGET),
    (["eth0", "advertise", "port", ""], ["all"]),
    (["eth0", "advertise", "100FD", "port", "1", ""], []),
    (["eth0", "mm"], ["mmd", "mmd-c22"]),
    (["eth0", "mmd", "7", "60", ""], TARGET),
    (["eth0", "mmd-c22", "7", "60", "0x0006/0x0006", ""], TARGET),
    (["eth0", "mmd", "7", "60", "port", ""], ["all"]),
    (["-j", "eth0", "mmd-c22", "7", ""], []),
    (["lan1", "mmd", "7", "60", ""], TARGET),
    # Another name: the commands beyond the four as on eth0; the four but
    # vport, with phy N alone.
    (["lan1", ""], ANY_NAME_COMMANDS),
    (["enp3s0", "v"], []),
    (["lan1", "reg", "4", ""], ["phy", "page"]),
    (["lan1", "reg", "4", "0x1e1", ""], ["phy", "page"]),
    # reg under a page, or with VALUE/MASK, is a line of zorvex's own: any
    # name, and every target.
    (["lan1", "reg", "17", "page", "2", ""], TARGET + ["page-register"]),
    (["lan1", "reg", "4", "0x0c00/0x0c00", ""], TARGET + ["page"]),
    (["lan1", "media-type", ""], OPTIONS + ["phy"]),
    (["lan1", "phy-reset", ""], ["phy"]),
    (["lan1", "link", ""], TARGET + ["wait"]),
    (["lan1", "dump", ""], TARGET + ["page"]),
    (["-j", "end0", "info", ""], TARGET),
    # The options stand first only, and move the rest on by one word.
    (["-"], ["--json", "-j", "--help", "-h", "--version"]),
    (["--j"], ["--json"]),
    (["-j", "-"], []),
    (["--json", "eth0", ""], ALL_COMMANDS),
    (["-j", "eth0", "p"], ["phy-reset"]),
    (["-j", "eth0", "media-type", ""], OPTIONS + TARGET),
    (["--json", "eth0", "media-type", "auto", ""], TARGET),
    (["-j", "eth0", "media-type", "port", ""], ["all"]),
    (["-j", "eth0", "phy-reset", ""], TARGET),
    (["--json", "eth0", "reg", "4", ""], TARGET + ["page"]),
    (["-j", "eth0", "reg", "4", "0x1e1", ""], TARGET + ["page"]),
    (["-j", "eth0", "dump", "page", "3", ""], TARGET + ["page-register"]),
    (["-j", "eth0", "reg", "4", "port", ""], ["all"]),
    (["--json", "eth0", "vport", ""], ["enable", "disable", "query"]),
    (["-j", "eth0", "vport", "query", ""], []),
    (["eth0", "-"], []),
    (["--help", ""], []),
    (["--help", "eth0", ""], []),
]

SCRIPT = '''
source "$1"; shift
complete -p zorvex >/dev/null || { echo "not registered"; exit 1; }
COMP_WORDS=(zorvex "$@"); COMP_CWORD=$(( $# ))
_zorvex
printf '%s\\n' "${COMPREPLY[@]}"
'''


def complete(words, prefix=()):
    done = subprocess.run([*prefix, "bash", "--norc", "--noprofile", "-c", SCRIPT, "bash", opts.completion, *words],
                          capture_output=True, text=True)
    if done.returncode != 0 or done.stderr:
        return [f"error {done.returncode}: {done.stdout}{done.stderr}"]
    return [w for w in done.stdout.split("\n") if w]


tally = Tally()


def check(words, expected, prefix=()):
    got = complete(words, prefix)
    tally.expect(sorted(got) == sorted(expected), f"zorvex {' '.join(words)}<TAB>: expected {expected}, got {got}")


for words, expected in CASES:
    check(words, expected)

# The interfaces present.
namespace = f"zorvex-completion-{os.getpid()}"
if os.geteuid() == 0 and shutil.which("ip") and subprocess.run(["ip", "netns", "add", namespace]).returncode == 0:
    try:
        subprocess.run(["ip", "-n", namespace, "link", "add", "eth0", "type", "veth", "peer", "name", "wan0"],
                       check=True)
        subprocess.run(["ip", "-n", namespace, "link", "add", "eth1", "type", "veth", "peer", "name", "lan0"],
                       check=True)
        in_namespace = ("ip", "netns", "exec", namespace)
        check(["e"], ["eth0", "eth1"], in_namespace)
        # Every interface but lo, which has no PHY: the commands beyond the
        # four take any name.
        check([""], ["--json", "-j", "--help", "-h", "--version", "eth0", "eth1", "lan0", "wan0"], in_namespace)
        check(["eth1"], ["eth1"], in_namespace)
        check(["l"], ["lan0"], in_namespace)
        check(["--json", ""], ["eth0", "eth1", "lan0", "wan0"], in_namespace)
        check(["-j", "e"], ["eth0", "eth1"], in_namespace)
    finally:
        subprocess.run(["ip", "netns", "del", namespace])
else:
    print("not root: the interfaces are not checked (they need a network namespace of their own)")
tally.finish()
