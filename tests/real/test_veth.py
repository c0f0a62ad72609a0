# SPDX-License-Identifier: MIT
"""zorvex against the real kernel: a veth pair named eth0/eth1 in a network
namespace of its own. veth has no MII and no switch support, so it shows the
refusals of a real driver; a missing interface shows the kernel's own check.
With standard error closed (2>&-), the control socket takes descriptor 2, and
the kernel refuses writes to it: zorvex must keep its status all the same.

Needs root and iproute2; elsewhere it skips, visibly. Under CI it must run.
"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "cli"))
from harness import COUNT_REFUSED, HELP, error_text, skip  # noqa: E402


def main():
    zorvex = sys.argv[sys.argv.index("--zorvex") + 1]
    if os.geteuid() != 0:
        skip("needs root for a network namespace")
    if shutil.which("ip") is None:
        skip("needs iproute2 (ip)")
    namespace = f"zorvex-veth-{os.getpid()}"
    if subprocess.run(["ip", "netns", "add", namespace]).returncode != 0:
        skip("cannot create a network namespace here")
    cases = [
        (["eth0", "reg", "1"], COUNT_REFUSED + HELP["reg"], 255),
        (["eth1", "media-type"], COUNT_REFUSED.replace("eth0", "eth1") + HELP["media-type"], 255),
        (["eth0", "vport", "query"], "command return error!\n", 255),
        (["eth0", "reg", "4", "0x1e1"], f"SIOCGMIIPHY on eth0 failed: {error_text('EOPNOTSUPP')}\n", 255),
        (["eth7", "reg", "1"], "invalid interface name eth7\n" + HELP["reg"], 255),
        # Closed inside the namespace, by the shell that starts zorvex.
        (["eth0", "vport", "Enable", "2>&-"], "", 1),
        (["eth0", "reg", "1", "2>&-"], "", 255),
    ]
    passed = failed = 0
    try:
        subprocess.run(["ip", "-n", namespace, "link", "add", "eth0", "type", "veth", "peer", "name", "eth1"],
                       check=True)
        for args, stderr, status in cases:
            command = [zorvex, *args]
            if args[-1] == "2>&-":
                command = ["/bin/sh", "-c", 'exec "$@" 2>&-', "sh", zorvex, *args[:-1]]
            done = subprocess.run(["ip", "netns", "exec", namespace, *command], capture_output=True)
            got = (done.stderr.decode(errors="backslashreplace"), done.returncode, done.stdout)
            if got == (stderr, status, b""):
                passed += 1
            else:
                failed += 1
                print(f"FAIL {' '.join(args)}\n  expected {(stderr, status, b'')!r}\n  got      {got!r}")
    finally:
        subprocess.run(["ip", "netns", "del", namespace])
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


main()
