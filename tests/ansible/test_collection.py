# SPDX-License-Identifier: MIT
"""The Ansible collection in contrib/ansible/, over ssh, on devices without
Python whose zorvex is the real one on the simulated driver.

The test starts an sshd of its own on the loopback address, with keys it
makes, and points Ansible at it with a Python interpreter that does not
exist, so that any task needing Python on the device fails. Each "device" is
a wrapper that runs the built zorvex on its own scenario, state file and
request log. The collection is built and installed as a user would, and
the plays run in check mode, then twice for real; then the failures.
ansible-doc, ansible-lint and ansible-test check the collection itself,
beside the plays.
"""

import argparse
import concurrent.futures
import getpass
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tarfile
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
COLLECTION = os.path.join(TOP, "contrib", "ansible")
NAMESPACE, NAME = "zorvex", "mii"
SSHD = "/usr/sbin/sshd"

# Registers of a clause-22 PHY on the simulated driver, out of reset, and
# as a forced mode leaves them (no partner, negotiation not complete).
FRESH = {0: 0x3100, 1: 0x782D, 2: 0x7A7A, 3: 0x0010, 4: 0x01E1, 5: 0x45E1}
FORCED = {**FRESH, 1: 0x780D, 5: 0}
PHYS_ID = {"oui_ieee": "78-79-01", "oui_straight": "1E-9E-80", "model": 1, "revision": 0}

SWITCH = "interface eth0\nports 4\nphy 0\nmodel clause22\n"
DEVICES = {
    "switch": SWITCH,
    "plain": "interface eth0\nports 1\nphy 1\nmodel clause22\n",
    # Every port forced to 10 Mbit/s half duplex, for the README's play.
    "switch2": SWITCH + "".join(f"reg {p} 0 0x0000\nreg {p} 1 0x780d\nreg {p} 5 0\n" for p in range(4)),
    "refusing": SWITCH + "fail SIOCSMIIREG EIO\nresult SIOCSVPORTENABLE 5\nfail SIOCGMIIREG EIO reg 7\n",
    # The fifth request fails: after the name, the count, the PHY address
    # and a write, the read-back; a run that only reads has four.
    "readback": SWITCH + "fail-at 5 EIO\n",
}


def write(phy, reg, value):
    return f"SIOCSMIIREG eth0 phy=0x{phy:04x} reg={reg} val=0x{value:04x}"


ENABLE = "SIOCSVPORTENABLE eth0"
WRITES = ("SIOCSMIIREG", "SIOCSVPORTENABLE", "SIOCSVPORTDISABLE")

# converge.yml and the README's play: each task's status on the first run,
# and every write that run makes, device by device.
FIRST_RUN = [
    ("switch", "Ports 1 and 3 at 10 Mbit/s half duplex", "changed"),
    ("switch", "Port 0 auto-negotiates, as it does already", "ok"),
    ("switch", "Every port advertises pause", "changed"),
    ("switch", "Two bits of a vendor register on port 2", "changed"),
    ("switch", "The VLAN port mapping on", "changed"),
    ("switch", "Facts", "ok"),
    ("plain", "Its PHY at 100 Mbit/s full duplex", "changed"),
    ("plain", "Its advertisement, as it is already", "ok"),
    ("plain", "Facts", "ok"),
    ("plain", "Facts through a terminal", "ok"),
    ("switch2", "zorvex.mii.phy", "changed"),
    ("switch2", "zorvex.mii.vport", "changed"),
]
FIRST_WRITES = {
    "switch": [write(1, 0, 0), write(3, 0, 0), *[write(p, 4, 0x05E1) for p in range(4)],
               write(2, 16, 0x0040), ENABLE],
    "plain": [write(1, 0, 0x2100)],
    "switch2": [*[write(p, 0, 0x1200) for p in range(4)], ENABLE],
    "refusing": [],
    "readback": [],
}


def registers(values):
    return [values.get(number, 0) for number in range(16)]


NEGOTIATED = {"transceiver": True, "auto_negotiation": True, "partner_acknowledged": True,
              "media": "100baseTx-FD", "link": True}


def forced(speed, duplex):
    return {"transceiver": True, "auto_negotiation": False, "speed": speed, "duplex": duplex, "link": True}


def port_facts(port, phy, link, values):
    return {"port": port, "phy_address": phy, **link, "identifier": PHYS_ID, "registers": values}


FACTS = {
    "switch": {"eth0": {"switch": True, "ports": [
        port_facts(0, 0, NEGOTIATED, registers(FRESH | {4: 0x05E1})),
        port_facts(1, 1, forced(10, "half"), registers(FORCED | {0: 0, 4: 0x05E1})),
        port_facts(2, 2, NEGOTIATED, registers(FRESH | {4: 0x05E1})),
        port_facts(3, 3, forced(10, "half"), registers(FORCED | {0: 0, 4: 0x05E1})),
    ]}},
    "plain": {"eth0": {"switch": False, "ports": [
        port_facts(None, 1, forced(100, "full"), registers(FORCED | {0: 0x2100})),
    ]}},
}

# failures.yml: the tasks, each failed, whether it changed the device, and
# words its message must hold.
FAILURES = [
    ("refusing", "A write that fails stops the ports after it", False,
     ["port 1: SIOCSMIIREG on eth0 failed: Input/output error (SIOCSMIIREG: EIO)"]),
    ("refusing", "A mapping the driver refuses", False, ["command return error! (SIOCSVPORTENABLE: result 5)"]),
    ("refusing", "A port out of range", False,
     ["port 7: Invalid port, interface eth0 Ethernet Switch port range 0 to 3 (exit status 255)"]),
    ("refusing", "A register out of range, refused before anything is sent", False,
     ["register: 40 is not a number from 0 to 31"]),
    ("refusing", "A register that cannot be read", False,
     ["SIOCGMIIREG on eth0 failed: Input/output error", "SIOCGMIIREG: EIO"]),
    ("refusing", "No zorvex at that path", False, ["/nonexistent/zorvex", "(exit status 127)"]),
    ("refusing", "A module that needs Python on the device", False, []),
    ("readback", "A write whose read-back fails has changed the device", True,
     ["port 1: SIOCGMIIREG on eth0 failed: Input/output error (SIOCGMIIREG: EIO)"]),
]
# The first task writes port 1 and fails; port 2 is never written. The
# mapping's request is sent and refused.
FAILURE_WRITES = {"refusing": [write(1, 0, 0x0100), ENABLE], "readback": [write(1, 4, 0x05E1)]}

# Each module's options, as its documentation must show them.
OPTIONS = {
    "phy": {"interface", "executable", "port", "media"},
    "reg": {"interface", "executable", "port", "register", "value", "mask"},
    "vport": {"interface", "executable", "enabled"},
    "facts": {"interface", "executable", "port"},
}


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def run(argv, env, cwd=None, timeout=240):
    done = subprocess.run(argv, env=env, cwd=cwd, capture_output=True, text=True, timeout=timeout)
    return done.returncode, done.stdout + done.stderr


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Lab:
    """The sshd, the devices behind it, and Ansible's settings."""

    def __init__(self, tmp, zorvex, sim):
        self.tmp = tmp
        self.zorvex = zorvex
        self.sim = sim
        self.sshd = None
        self.built = None
        self.made_privsep = False
        self.port = free_port()
        self.record = os.path.join(tmp, "record.jsonl")
        collections = os.path.join(tmp, "collections")
        home = os.path.join(tmp, "home")
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "LANG": "C.UTF-8",
            "ANSIBLE_CONFIG": os.path.join(tmp, "ansible.cfg"),
            "ANSIBLE_HOME": os.path.join(home, ".ansible"),
            "ANSIBLE_LOCAL_TEMP": os.path.join(tmp, "local"),
            "ANSIBLE_SSH_CONTROL_PATH_DIR": os.path.join(tmp, "cp"),
            "ANSIBLE_COLLECTIONS_PATH": collections,
            "ANSIBLE_COLLECTIONS_SCAN_SYS_PATH": "false",
            "ANSIBLE_CALLBACK_PLUGINS": os.path.join(HERE, "callback_plugins"),
            "ANSIBLE_CALLBACKS_ENABLED": "record",
            "ANSIBLE_INVENTORY": os.path.join(tmp, "inventory"),
            "ANSIBLE_NOCOLOR": "1",
            "ANSIBLE_PIPELINING": "true",
            # Ansible imports the recording callback from the checkout.
            "PYTHONDONTWRITEBYTECODE": "1",
            "ZORVEX_RECORD": self.record,
        }
        os.makedirs(home)
        with open(self.env["ANSIBLE_CONFIG"], "w") as config:
            config.write("[defaults]\n")

    def copy(self, folder):
        """A copy of the collection where Ansible looks for it; the checks
        that leave files in it each have one of their own."""
        path = os.path.join(self.tmp, folder, "ansible_collections", NAMESPACE, NAME)
        shutil.copytree(COLLECTION, path)
        return path

    def install_built(self):
        """The collection as users get it: built, then installed where the
        plays and ansible-doc find it."""
        out = self.path("dist")
        code, output = run(["ansible-galaxy", "collection", "build", "--output-path", out, self.copy("build")],
                           self.env)
        check(code == 0, f"the collection does not build:\n{output}")
        check(os.listdir(out) == [f"{NAMESPACE}-{NAME}-1.0.0.tar.gz"], f"built: {os.listdir(out)}")
        self.built = os.path.join(out, os.listdir(out)[0])
        code, output = run(["ansible-galaxy", "collection", "install", "--offline", "-p",
                            self.env["ANSIBLE_COLLECTIONS_PATH"], self.built], self.env)
        check(code == 0, f"the built collection does not install:\n{output}")

    def path(self, *parts):
        return os.path.join(self.tmp, *parts)

    def start_sshd(self):
        for key in ("host_key", "user_key"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", key, "-f", self.path(key)],
                           check=True)
        shutil.copy(self.path("user_key.pub"), self.path("authorized_keys"))
        user = getpass.getuser()
        with open(self.path("sshd_config"), "w") as config:
            config.write(
                f"Port {self.port}\nListenAddress 127.0.0.1\nHostKey {self.path('host_key')}\n"
                f"PidFile {self.path('sshd.pid')}\nAuthorizedKeysFile {self.path('authorized_keys')}\n"
                f"AllowUsers {user}\n"
                # Root, which CI is, only with the test's key.
                "PermitRootLogin prohibit-password\n"
                "PubkeyAuthentication yes\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                # The keys lie in a temporary folder under the world-writable /tmp.
                "StrictModes no\nUsePAM no\nLogLevel ERROR\n")
        with open(self.path("known_hosts"), "w") as known, open(self.path("host_key.pub")) as key:
            known.write(f"[127.0.0.1]:{self.port} {key.read()}")
        # Run as root, sshd wants its privilege-separation folder, which the
        # service's start would make.
        if os.geteuid() == 0 and not os.path.isdir("/run/sshd"):
            os.makedirs("/run/sshd", mode=0o755)
            self.made_privsep = True
        code, output = run([SSHD, "-t", "-f", self.path("sshd_config")], self.env)
        check(code == 0, f"sshd refuses its configuration: {output}")
        self.sshd = subprocess.Popen([SSHD, "-D", "-e", "-f", self.path("sshd_config")],
                                     stdout=subprocess.DEVNULL, stderr=open(self.path("sshd.log"), "w"))
        ssh = ["ssh", *self.ssh_options(), "-p", str(self.port), f"{user}@127.0.0.1", "echo ready"]
        deadline = time.monotonic() + 10
        while True:
            code, output = run(ssh, self.env, timeout=10)
            if code == 0 and output.strip() == "ready":
                return
            check(self.sshd.poll() is None, f"sshd ended: {self.sshd_log()}")
            check(time.monotonic() < deadline, f"no ssh login: {output}{self.sshd_log()}")
            time.sleep(0.1)

    def sshd_log(self):
        with open(self.path("sshd.log")) as log:
            return log.read()

    def ssh_options(self):
        return ["-F", "/dev/null", "-i", self.path("user_key"), "-o", "IdentitiesOnly=yes",
                "-o", f"UserKnownHostsFile={self.path('known_hosts')}", "-o", "StrictHostKeyChecking=yes",
                "-o", "BatchMode=yes"]

    def sshd_sessions(self):
        """The sshd's children: one a connection that is still open."""
        children = []
        for entry in os.listdir("/proc"):
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    if int(stat.read().rsplit(")", 1)[1].split()[1]) == self.sshd.pid:
                        children.append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
        return children

    def stop(self):
        # Ansible's ssh masters outlive the plays (ControlPersist), and each
        # keeps a session of the sshd open: they are told to go first.
        cp = self.env["ANSIBLE_SSH_CONTROL_PATH_DIR"]
        for master in os.listdir(cp) if os.path.isdir(cp) else []:
            subprocess.run(["ssh", "-o", f"ControlPath={os.path.join(cp, master)}", "-O", "exit", "127.0.0.1"],
                           capture_output=True, timeout=10)
        if self.sshd is not None and self.sshd.poll() is None:
            deadline = time.monotonic() + 5
            while self.sshd_sessions() and time.monotonic() < deadline:
                time.sleep(0.05)
            self.sshd.terminate()
            try:
                self.sshd.wait(10)
            except subprocess.TimeoutExpired:
                self.sshd.kill()
                self.sshd.wait()
        if self.made_privsep:
            os.rmdir("/run/sshd")

    def make_devices(self):
        """A wrapper a device: the built zorvex with the simulated driver
        preloaded, its own scenario, state and request log. The state
        carries registers and the mapping from run to run, as a PHY does."""
        hosts = []
        for name, scenario in DEVICES.items():
            os.makedirs(self.path(name))
            with open(self.path(name, "scenario"), "w") as out:
                out.write(scenario + f"state {self.path(name, 'state')}\n")
            wrapper = self.path(name, "zorvex")
            with open(wrapper, "w") as out:
                out.write(f"#!/bin/sh\nZSIM_SCENARIO={self.path(name, 'scenario')} "
                          f"ZSIM_LOG={self.path(name, 'requests')} LD_PRELOAD={self.sim} "
                          f'exec {self.zorvex} "$@"\n')
            os.chmod(wrapper, 0o755)
            hosts.append(f"{name} zorvex_executable={wrapper}")
        common = " ".join(self.ssh_options())
        with open(self.env["ANSIBLE_INVENTORY"], "w") as inventory:
            inventory.write(
                "[devices]\n" + "\n".join(hosts) + "\n\n[switches]\nswitch2\n\n[devices:vars]\n"
                f"ansible_host=127.0.0.1\nansible_port={self.port}\nansible_user={getpass.getuser()}\n"
                f"ansible_ssh_common_args='{common}'\n"
                "ansible_python_interpreter=/nonexistent/python\n"
                f"ansible_remote_tmp={self.path('remote')}\n")

    def reset_devices(self):
        for name in DEVICES:
            for leftover in ("state", "requests"):
                if os.path.exists(self.path(name, leftover)):
                    os.remove(self.path(name, leftover))

    def writes(self):
        """Each device's write requests since the last call, in order."""
        found = {}
        for name in DEVICES:
            log = self.path(name, "requests")
            lines = []
            if os.path.exists(log):
                with open(log) as requests:
                    lines = [line.rstrip("\n") for line in requests if line.startswith(WRITES)]
                os.remove(log)
            found[name] = lines
        return found

    def play(self, playbooks, *flags):
        """Runs the playbooks, and returns each task result and the output."""
        if os.path.exists(self.record):
            os.remove(self.record)
        started = time.monotonic()
        code, output = run(["ansible-playbook", *flags, *playbooks], self.env)
        names = " ".join(os.path.basename(p) for p in playbooks)
        print(f"ansible-playbook {' '.join(flags)} {names}: {time.monotonic() - started:.1f} s", flush=True)
        results = []
        if os.path.exists(self.record):
            with open(self.record) as record:
                results = [json.loads(line) for line in record]
        return code, results, output


def readme_play(tmp):
    """The play in the README's section on fleets."""
    with open(os.path.join(TOP, "README.md")) as readme:
        text = readme.read()
    section = text.split("\n## Fleets\n", 1)
    check(len(section) == 2, "README.md has no Fleets section")
    block = re.search(r"```yaml\n(.*?)```", section[1], re.S)
    check(block is not None, "README.md's Fleets section has no yaml block")
    play = block.group(1)
    check(len(play.strip().splitlines()) == 5, f"the README's play is not five lines:\n{play}")
    path = os.path.join(tmp, "readme.yml")
    with open(path, "w") as out:
        out.write(play)
    return path


def statuses(results):
    return [(r["host"], r["task"], r["status"]) for r in results]


def facts_commands(host):
    """What facts runs: the link, the registers and the decoded view of every
    port at once; a plain interface refuses `port all`."""
    if host == "plain":
        return ["media-type port all", "media-type", "dump", "info"]
    return ["media-type port all", "dump port all", "info port all"]


def check_plays(lab):
    playbooks = [os.path.join(HERE, "converge.yml"), readme_play(lab.tmp)]
    lab.make_devices()

    # Check mode: what would change, and no write at all.
    code, results, output = lab.play(playbooks, "--check", "--diff")
    check(code == 0, f"check mode failed:\n{output}")
    check(statuses(results) == FIRST_RUN, f"check mode: {statuses(results)}\n{output}")
    check(all(not writes for writes in lab.writes().values()), "check mode wrote")
    by_task = {(r["host"], r["task"]): r["result"] for r in results}
    diff = by_task[("switch", "Ports 1 and 3 at 10 Mbit/s half duplex")]["diff"]
    check(diff == {"before": "port 1: auto\nport 3: auto\n", "after": "port 1: 10HD\nport 3: 10HD\n"},
          f"phy's diff: {diff}")
    diff = by_task[("switch", "Two bits of a vendor register on port 2")]["diff"]
    check(diff == {"before": "port 2 register 16: 0x0000\n", "after": "port 2 register 16: 0x0040\n"},
          f"reg's diff: {diff}")
    diff = by_task[("switch", "The VLAN port mapping on")]["diff"]
    check(diff == {"before": "mapping: off\n", "after": "mapping: on\n"}, f"vport's diff: {diff}")
    check("-port 1: auto" in output and "+port 1: 10HD" in output, f"no diff shown:\n{output}")

    # The first run changes what check mode said it would, and the second
    # changes nothing; the facts are the same both times.
    for number, expected, expected_writes in ((1, FIRST_RUN, FIRST_WRITES),
                                              (2, [(h, t, "ok") for h, t, _ in FIRST_RUN],
                                               {name: [] for name in DEVICES})):
        code, results, output = lab.play(playbooks)
        check(code == 0, f"run {number} failed:\n{output}")
        check(statuses(results) == expected, f"run {number}: {statuses(results)}\n{output}")
        writes = lab.writes()
        check(writes == expected_writes, f"run {number} wrote {writes}")
        for r in results:
            if r["task"].startswith("Facts"):
                facts = r["result"]["ansible_facts"]["zorvex"]
                check(facts == FACTS[r["host"]], f"{r['host']}'s facts: {facts}")
                commands = [line.split(" --json eth0 ", 1)[1] for line in r["result"]["commands"]]
                check(commands == facts_commands(r["host"]), f"{r['host']}'s facts ran {commands}")


def check_failures(lab):
    code, results, output = lab.play([os.path.join(HERE, "failures.yml")])
    check(code == 0, f"the failures' play ended:\n{output}")
    check(statuses(results) == [(host, task, "failed") for host, task, _, _ in FAILURES],
          f"failures: {statuses(results)}\n{output}")
    for (_, task, changed, words), r in zip(FAILURES, results):
        message = r["result"].get("msg", "")
        check(r["result"].get("changed", False) == changed, f"{task}: changed is {r['result'].get('changed')}")
        for word in words:
            check(word in message, f"{task}: {word!r} not in {message!r}")
    writes = lab.writes()
    check({name: writes[name] for name in FAILURE_WRITES} == FAILURE_WRITES, f"the failures wrote {writes}")
    python = results[-2]["result"]
    check("/nonexistent/python" in python.get("module_stderr", "") + python.get("msg", ""),
          f"the Python module failed for another reason: {python}")


def check_docs(lab):
    code, output = run(["ansible-doc", "--json", *[f"{NAMESPACE}.{NAME}.{m}" for m in OPTIONS]], lab.env)
    check(code == 0, f"ansible-doc failed:\n{output}")
    docs = json.loads(output)
    for module, options in OPTIONS.items():
        doc = docs[f"{NAMESPACE}.{NAME}.{module}"]["doc"]
        check(set(doc["options"]) == options, f"{module}'s documented options: {sorted(doc['options'])}")
        for part in ("examples", "return"):
            check(docs[f"{NAMESPACE}.{NAME}.{module}"].get(part), f"{module} has no {part}")
    code, output = run(["ansible-doc", f"{NAMESPACE}.{NAME}.phy"], lab.env)
    check(code == 0 and "> ZORVEX.MII.PHY " in output and "= media" in output, f"ansible-doc's text:\n{output}")


def check_oldest_ansible(lab):
    """The test runs the oldest ansible-core that the collection declares."""
    with open(os.path.join(COLLECTION, "meta", "runtime.yml")) as runtime:
        oldest = re.search(r"^requires_ansible: '>=(\d+\.\d+)\.\d+'$", runtime.read(), re.M)
    code, output = run(["ansible", "--version"], lab.env)
    running = re.match(r"ansible \[core (\d+\.\d+)\.", output)
    check(oldest and running and oldest.group(1) == running.group(1),
          f"the collection declares {oldest and oldest.group(0)}, and the test runs {output.splitlines()[:1]}")


def check_build(lab):
    with tarfile.open(lab.built) as built:
        names = {member.name for member in built.getmembers() if member.isfile()}
    # Every file of the source but galaxy.yml, which becomes MANIFEST.json.
    expected = {"MANIFEST.json", "FILES.json"}
    for folder, _, files in os.walk(COLLECTION):
        if "__pycache__" not in folder:
            expected.update(os.path.relpath(os.path.join(folder, f), COLLECTION) for f in files)
    expected.discard("galaxy.yml")
    check(names == expected, f"the built collection holds {sorted(names)}, not {sorted(expected)}")


def check_lint(lab):
    code, output = run(["ansible-lint", "--offline", "--nocolor"], lab.env, cwd=lab.copy("lint"))
    check(code == 0, f"ansible-lint:\n{output}")


# ansible-test runs these in virtual environments of its own, which it
# starts by downloading pip's bootstrap script and then fills with pinned
# versions from PyPI; neither is reachable, and Debian's versions of the
# tools differ from the pins. The others need nothing but ansible-test.
# check_sanity_scripts and check_pep8 run five of these seven without it;
# ansible-doc is check_docs, and import is what every play does.
SANITY_NEEDS_PYPI = ["ansible-doc", "import", "pep8", "pylint", "runtime-metadata", "validate-modules",
                     "yamllint"]


def check_sanity(lab):
    skips = [word for test in SANITY_NEEDS_PYPI for word in ("--skip-test", test)]
    code, output = run(["ansible-test", "sanity", "--python", "3.11", "--local", *skips],
                       lab.env, cwd=lab.copy("sanity"), timeout=280)
    check(code == 0, f"ansible-test sanity:\n{output}")
    ran = re.findall(r'^Running sanity test "([^"]+)"', output, re.M)
    check(len(ran) >= 20 and not set(ran) & set(SANITY_NEEDS_PYPI), f"ansible-test sanity ran {ran}")


SANITY_SCRIPTS = "/usr/lib/python3/dist-packages/ansible_test/_util/controller/sanity"


def check_sanity_scripts(lab):
    """validate-modules, runtime-metadata, yamllint and pylint: the sanity
    tests' own scripts and settings, as ansible-test runs them, with Debian's
    voluptuous, yamllint and pylint in place of its pinned ones; the findings
    that the collection's ignore file lists are ignored, as ansible-test
    ignores them."""
    copy = lab.copy("sanity-scripts")
    env = dict(lab.env, ANSIBLE_COLLECTIONS_PATH=os.path.join(lab.tmp, "sanity-scripts"),
               PYTHONPATH=os.path.join(SANITY_SCRIPTS, "validate-modules"))
    with open(os.path.join(copy, "tests", "sanity", "ignore-2.14.txt")) as ignores:
        ignored = {tuple(line.split("#")[0].split()) for line in ignores if line.strip()}
    modules = sorted(f"plugins/modules/{name}" for name in os.listdir(os.path.join(copy, "plugins", "modules")))
    done = subprocess.run(["/usr/bin/python3", os.path.join(SANITY_SCRIPTS, "validate-modules", "validate.py"),
                           "--format", "json", "--collection", f"ansible_collections/{NAMESPACE}/{NAME}",
                           "--collection-version", "1.0.0", "--plugin-type", "module", *modules],
                          env=env, cwd=copy, capture_output=True, text=True)
    found = [(path, f"validate-modules:{error['code']}", error["msg"])
             for path, report in (json.loads(done.stdout or "{}")).items() for error in report["errors"]]
    found = [finding for finding in found if finding[:2] not in ignored]
    check(not done.stderr and not found, f"validate-modules: {found}{done.stderr}")
    code, output = run(["/usr/bin/python3", os.path.join(SANITY_SCRIPTS, "code-smell", "runtime-metadata.py"),
                        "meta/runtime.yml"], env, cwd=copy)
    check(code == 0 and not output, f"runtime-metadata: {output}")
    paths = [os.path.relpath(os.path.join(folder, f), copy) for folder, _, files in os.walk(copy)
             for f in files if f.endswith((".yml", ".py"))]
    done = subprocess.run(["/usr/bin/python3", os.path.join(SANITY_SCRIPTS, "yamllint", "yamllinter.py")],
                          input="\n".join(paths), env=env, cwd=copy, capture_output=True, text=True)
    check(done.returncode == 0 and not done.stderr and json.loads(done.stdout)["messages"] == [],
          f"yamllint: {done.stdout}{done.stderr}")
    # pylint with the test's configuration and its own checkers, which read
    # where the plugins are from the environment.
    pylint = os.path.join(SANITY_SCRIPTS, "pylint")
    env.update(PYTHONPATH=os.pathsep.join([os.path.join(pylint, "plugins"), env["ANSIBLE_COLLECTIONS_PATH"]]),
               PYLINTHOME=lab.path("pylint"), ANSIBLE_TEST_MODULES_PATH=os.path.join(copy, "plugins", "modules", ""),
               ANSIBLE_TEST_MODULE_UTILS_PATH=os.path.join(copy, "plugins", "module_utils", ""))
    code, output = run(["/usr/bin/python3", "-m", "pylint", "--jobs", "0", "--reports", "n", "--score", "n",
                        "--max-line-length", "160", "--max-complexity", "20",
                        "--rcfile", os.path.join(pylint, "config", "collection.cfg"),
                        "--load-plugins", "deprecated,pylint.extensions.mccabe,string_format,unwanted",
                        "--collection-name", f"{NAMESPACE}.{NAME}", "--collection-version", "1.0.0",
                        *[p for p in paths if p.endswith(".py")]], env, cwd=copy)
    check(code == 0 and not output.strip(), f"pylint: {output}")


def check_pep8(lab):
    """ansible-test's pep8 test, with its settings, run by Debian's flake8
    (pycodestyle, and pyflakes besides), since ansible-test cannot run it
    here."""
    code, output = run(["flake8", "--max-line-length", "160", "--extend-ignore", "E402,W503,W504,E741",
                        lab.copy("pep8")], lab.env)
    check(code == 0, f"flake8:\n{output}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--zorvex", required=True)
    parser.add_argument("--sim", required=True)
    args = parser.parse_args()
    tmp = tempfile.mkdtemp(prefix="zorvex-ansible-")
    lab = None
    failures = []
    try:
        lab = Lab(tmp, os.path.abspath(args.zorvex), os.path.abspath(args.sim))
        lab.start_sshd()
        lab.install_built()
        checks = [check_plays, check_failures, check_oldest_ansible, check_docs, check_build, check_lint,
                  check_sanity, check_sanity_scripts, check_pep8]
        # The collection's own checks beside the plays, which run in order
        # on the one set of devices.
        with concurrent.futures.ThreadPoolExecutor(len(checks)) as pool:
            def in_order():
                check_plays(lab)
                check_failures(lab)
            futures = {pool.submit(in_order): "plays"}
            futures.update({pool.submit(c, lab): c.__name__ for c in checks[2:]})
            started = time.monotonic()
            for future, name in futures.items():
                try:
                    future.result()
                    print(f"ok: {name} ({time.monotonic() - started:.1f} s)")
                except Failure as failure:
                    failures.append(f"{name}: {failure}")
    except Failure as failure:
        failures.append(str(failure))
    finally:
        if lab is not None:
            lab.stop()
        shutil.rmtree(tmp, ignore_errors=True)
    for failure in failures:
        print(f"FAILED: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
