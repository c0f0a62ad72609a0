# SPDX-License-Identifier: MIT
"""Runs the real zorvex on the simulated driver, one case a command line.

Each case gives a command line and a scenario for the simulated driver, and
the exact standard error, exit status and request sequence it expects.
Standard output must stay empty in every case.
"""

import argparse
import atexit
import concurrent.futures
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading
from dataclasses import dataclass, field

COMMANDS = ["media-type", "phy-reset", "reg", "vport"]
OWN_COMMANDS = ["link", "watch", "dump", "info", "advertise", "mmd", "mmd-c22", "scan"]

# The version in project(), which --version prints.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")) as _lists:
    VERSION = re.search(r"project\(zorvex VERSION (\S+)", _lists.read()).group(1)

HELP = {
    "media-type": "  media-type [option] [port 0-3]\tget/set media type\n"
    "  [option]: auto - auto select\n"
    "            100FD - 100Mb, Full Duplex\n"
    "            100HD - 100Mb, Half Duplex\n"
    "            10FD  - 10Mb,  Full Duplex\n"
    "            10HD  - 10Mb,  Half Duplex\n"
    "  [port 0-3]: required if <interface> is Ethernet Switch\n\n",
    "phy-reset": "  phy-reset [port 0-3]\t\t\tsoft reset transceiver\n"
    "  [port 0-3]: required if <interface> is Ethernet Switch\n\n",
    "reg": "  reg <[0-31]> [0xhhhh] [port 0-3]\tget/set port mii register\n"
    "  [port 0-3]: required if <interface> is Ethernet Switch\n\n",
    "vport": "  vport <enable|disable|query>\t\tenable/disable/port query Switch for VLAN port mapping\n\n",
    "link": "  link [port 0-3|port all] [wait SECONDS]\tthe link; exit status 0 up, 3 down\n"
    "  [wait SECONDS]: until the link is up, for at most SECONDS\n\n",
    "watch": "  watch [port 0-3|port all]\t\ta line whenever a link or its media changes\n\n",
    "dump": "  dump [N|N-M] [page P] [port 0-3|port all]\tregisters 0-15, or N to M; 16-31 are the vendor's\n\n",
    "info": "  info [port 0-3|port all]\t\tthe PHY's identifier, abilities and link, decoded\n\n",
    "advertise": "  advertise MODES [port 0-3|port all]\toffer MODES and restart auto-negotiation\n"
    "  MODES: some of 1000FD,1000HD,100FD,100HD,10FD,10HD,pause,asym-pause;\n"
    "         2500FD,5000FD,10000FD by clause 45\n\n",
    "mmd": "  mmd DEV REG|N-M [VALUE[/MASK]] [port 0-3|port all]\ta register of an MMD, by clause 45\n\n",
    "mmd-c22": "  mmd-c22 DEV REG|N-M [VALUE[/MASK]] [port 0-3|port all]\tthe same, through registers 13 and 14\n\n",
    "scan": "  scan \t\t\t\t\tthe PHYs that answer at addresses 0-31: identifier, link\n\n",
}

USAGE = "Usage: zorvex <interface> <command> [arguments...]\n\ncommands:\n" + "".join(HELP[c] for c in COMMANDS)

# A plain interface whose PHY is at address 1, and a four-port switch whose
# ports are OR-ed into address 1.
PLAIN = "interface eth0\nports 1\nphy 1\n"
SWITCH = "interface eth0\nports 4\nphy 1\n"

# The diagnostics of the port rules.
ON_SWITCH = "interface eth0 is Ethernet Switch, please use port [0-3] argument\n"
NOT_SWITCH = "interface eth0 is not Ethernet Switch, don't specify port number\n"
BAD_PORT = "Invalid port, interface eth0 Ethernet Switch port range 0 to 3\n"
COUNT_REFUSED = "interface eth0 ioctl SIOCGQUERYNUMPORTS error!\n"

SOCKET = "socket AF_INET SOCK_DGRAM 0"
COUNT = "SIOCGQUERYNUMPORTS eth0 data=0"
PHY = "SIOCGMIIPHY eth0 phy=0x0000"


def read(phy, reg):
    return f"SIOCGMIIREG eth0 phy=0x{phy:04x} reg={reg}"


def write(phy, reg, value):
    return f"SIOCSMIIREG eth0 phy=0x{phy:04x} reg={reg} val=0x{value:04x}"


def refusal(request, reg=None, name="EIO", dev=None, interface="eth0"):
    """The message of a request that the driver refused, as a line of
    zorvex's own gives it: naming the register (an MMD's by clause 45 as
    DEV.REG). Without reg, as the four commands of old give it."""
    if reg is None:
        return f"{request} on {interface} failed: {error_text(name)}\n"
    where = f"{dev}.{reg}" if dev is not None else f"{reg}"
    return f"{request} of register {where} on {interface} failed: {error_text(name)}\n"


def refused_entry(request, reg=None, name="EIO", dev=None, known=True):
    """The JSON report's entry for a refused request: the register it named,
    with the device for a clause-45 request."""
    entry = {"request": request, "errno": name if known else None, "message": error_text(name)}
    if reg is not None:
        entry["register"] = reg
    if dev is not None:
        entry["device"] = dev
    return entry


def not_taken_entry(reg, dev=None):
    """The JSON report's entry for a write that the PHY did not take."""
    entry = {"request": "SIOCSMIIREG", "errno": None, "message": "the PHY did not take the write", "register": reg}
    if dev is not None:
        entry["device"] = dev
    return entry


MODEL_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "phy", "model_table.inc")
MODELS = []


def phy_model(identifier):
    """The vendor and the model that the table of models names for a 32-bit
    identifier, ("Realtek", "RTL8211F"), or None: the row whose identifier
    agrees under its mask, the longest mask winning, the first among as
    long. Read from phy/model_table.inc here, apart from zorvex's lookup."""
    if not MODELS:
        with open(MODEL_TABLE) as f:
            text = f.read()
        vendors = dict(re.findall(r'^PHY_VENDOR\((\w+),\s*"([^"]*)"\)', text, re.M))
        MODELS.extend((int(ident, 16), int(mask, 16), vendors[vendor], name) for ident, mask, vendor, name in
                      re.findall(r'^PHY_MODEL\((0x[0-9a-f]+),\s*(0x[0-9a-f]+),\s*(\w+),\s*"([^"]*)"', text, re.M))
    best = None
    for ident, mask, vendor, name in MODELS:
        if (identifier ^ ident) & mask == 0 and (best is None or bin(mask).count("1") > bin(best[0]).count("1")):
            best = (mask, vendor, name)
    return best[1:] if best else None


def model_text(identifier):
    """The model as info and scan tell it: "Realtek RTL8211F", or "unknown
    model"."""
    found = phy_model(identifier)
    return " ".join(found) if found else "unknown model"


def model_fields(identifier):
    """The JSON members of the model that an identifier names."""
    vendor, name = phy_model(identifier) or (None, None)
    return {"vendor": vendor, "model_name": name}


def c45_read(phy, dev, reg):
    """A clause-45 read: phy_id holds the C45 flag, the address and the
    device (mdio_phy_id_c45)."""
    return read(0x8000 | phy << 5 | dev, reg)


def no_clause45(phy=1):
    """The questions of clause 45 where the bus has no MMDs: the devices in
    the package of MMD 1, then of MMD 7."""
    return [c45_read(phy, 1, 5), c45_read(phy, 1, 6), c45_read(phy, 7, 5), c45_read(phy, 7, 6)]


def doc(command, port=None, phy=1, errors=(), **fields):
    """A JSON report of eth0's: its header, with `errors`, then `fields`."""
    return {"interface": "eth0", "command": command, "port": port, "phy_address": phy, "errors": list(errors),
            **fields}


def opened(*requests, name="eth0"):
    """The requests of a run that got past the interface check, around the
    handler's own."""
    return [SOCKET, f"SIOCGIFINDEX {name}", *requests, "close"]


def refused_interface():
    """A name refused before it reaches the kernel: the socket is opened and
    closed, and nothing else is asked."""
    return [SOCKET, "close"]


@dataclass
class Case:
    line: object  # a command line split like a shell does, or a list of str/bytes
    scenario: object = PLAIN  # str, or bytes for interface names that are not UTF-8
    stderr: str = ""
    status: int = 0
    requests: list = field(default=None)  # None: not checked
    argv0: str = "zorvex"
    name: str = ""
    # Checks a property instead of the exact stderr, status and requests:
    # verify(stderr text, status, requests) returns a list of problems.
    verify: object = None
    # Where standard error goes instead of the harness: "full" (/dev/full),
    # "broken-pipe" (a pipe without a reader) or "closed". Nothing of it is
    # then read, so `stderr` must be "".
    stderr_to: str = ""
    # The same for standard output.
    stdout_to: str = ""
    # The JSON report expected on standard output (parsed, checked against
    # the schema and compared whole), or None for an empty standard output.
    # A list of documents for JSON Lines.
    json: object = None
    json_lines: bool = False
    # The exact standard output instead, as text (--help).
    stdout: str = None
    # Whether the case runs under valgrind too: false where its paths are
    # another case's.
    memcheck: bool = True

    def args(self):
        return shlex.split(self.line) if isinstance(self.line, str) else list(self.line)

    def title(self):
        if self.name:
            return self.name
        return self.line if isinstance(self.line, str) else repr(self.line)


SYSFS_TOP = []


def sysfs_tree(phydev, phys, interface="eth0", bus="stmmac-0"):
    """A sysfs for the simulated driver to show the program, in a folder of
    its own (removed when this process ends); returns the scenario's line.
    `phys` maps each PHY address on the MDIO bus `bus` to (phy_id, driver):
    the PHY device BUS:NN (the kernel's PHY_ID_FMT) with its phy_id file as
    the kernel writes it, and its driver link named after the driver (None:
    a device no driver is bound to). The interface's phydev link leads to
    the device at address `phydev` (None: no link). The links are relative,
    as the kernel's are."""
    if not SYSFS_TOP:
        SYSFS_TOP.append(tempfile.mkdtemp(prefix="zorvex-sysfs-"))
        atexit.register(shutil.rmtree, SYSFS_TOP[0], True)
    root = tempfile.mkdtemp(dir=SYSFS_TOP[0])
    mac = os.path.join(root, "sys", "devices", "platform", "mac.0")

    def link(path, target):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.symlink(os.path.relpath(target, os.path.dirname(path)), path)

    device = os.path.join(mac, "net", interface)
    os.makedirs(device)
    link(os.path.join(root, "sys", "class", "net", interface), device)
    for address, (phy_id, driver) in phys.items():
        phy = os.path.join(mac, "mdio_bus", bus, f"{bus}:{address:02x}")
        os.makedirs(phy)
        with open(os.path.join(phy, "phy_id"), "w") as f:
            f.write(f"0x{phy_id:08x}\n")
        if driver is not None:
            bound = os.path.join(root, "sys", "bus", "mdio_bus", "drivers", driver)
            os.makedirs(bound, exist_ok=True)
            link(os.path.join(phy, "driver"), bound)
        if address == phydev:
            link(os.path.join(device, "phydev"), phy)
    return f"sysfs {root}\n"


def report_reads(phy=1):
    """The reads of the link status report, in the order it makes them."""
    return [read(phy, reg) for reg in (0, 1, 4, 5, 1, 1)]


SLEEP = "sleep 2"
CLAUSE22 = "model clause22\n"
NEGOTIATED_UP = "Auto-negotiation enabled.\nThe autonegotiated media type is 100baseTx-FD.\nLink is up\n"


def forced(speed, duplex):
    return f"Auto-negotiation disabled, with\n Speed fixed at {speed} mbps, {duplex}-duplex.\nLink is up\n"


def refused(line, scenario=PLAIN, name=""):
    """A line that its command refuses before any request of its own: the
    command's help alone, and 255 (1 for an unknown vport sub-command)."""
    case = Case(line, scenario=scenario, status=255, requests=opened(), name=name)
    command = case.args()[1]
    case.stderr = HELP[command]
    if command == "vport":
        case.status = 1
    return case


def port_refused(line, message, scenario=SWITCH, name=""):
    """A line refused by the port rules once the port count is in: the rule's
    message (if it has one), the command's help, and 255."""
    case = Case(line, scenario=scenario, status=255, requests=opened(COUNT), name=name)
    case.stderr = message + HELP[case.args()[1]]
    return case


def word_refused(line, why, scenario=PLAIN, name=""):
    """A line of zorvex's own whose word is refused before any request: one
    line that names it and says why (`why`, after "COMMAND: "), then the
    command's help, and 255. The socket alone is opened, and closed."""
    case = Case(line, scenario=scenario, status=255, requests=refused_interface(), name=name)
    args = case.args()
    command = args[2] if args[0].startswith("-") else args[1]
    case.stderr = f"{command}: {why}\n" + HELP[command]
    return case


ERROR_TEXTS = {}
ERROR_NUMBERS = {}


def error_listing(*args):
    """The lines of the program of --error-texts, built with zorvex's
    toolchain, run under --emulator, if given."""
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--error-texts", required=True)
    parser.add_argument("--emulator", default="")
    known, _ = parser.parse_known_args()
    return subprocess.run(shlex.split(known.emulator) + [known.error_texts, *args], capture_output=True,
                          text=True, check=True).stdout.splitlines()


def error_text(name):
    """strerror's text for an errno name, from the C library that zorvex is
    built with (run once)."""
    if not ERROR_TEXTS:
        ERROR_TEXTS.update(line.split(" ", 1) for line in error_listing())
    return ERROR_TEXTS[name]


def error_number(name):
    """The number of an errno name in that C library, for a scenario's fail
    line: the simulated driver knows only some of the names."""
    if not ERROR_NUMBERS:
        ERROR_NUMBERS.update((line.split(" ")[0], int(line.split(" ")[1])) for line in error_listing("numbers"))
    return ERROR_NUMBERS[name]


SPAWNING = threading.Lock()

VALGRIND_ERROR = 98
SKIP = 77  # ctest's SKIP_RETURN_CODE for the stages that need the machine's help


def options():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvex", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--emulator", default="", help="runs foreign binaries, e.g. qemu-arm -L ...")
    parser.add_argument("--error-texts", help="prints the C library's strerror texts, for error_text()")
    parser.add_argument("--valgrind", action="store_true", help="run zorvex under valgrind's memcheck")
    parser.add_argument("-k", dest="only", default="", help="run only cases whose title has this text")
    # The processors this process may run on, not the machine's: on a runner
    # pinned to two cores, eight cases at once only take turns.
    parser.add_argument("-j", dest="jobs", type=int, default=min(8, len(os.sched_getaffinity(0))),
                        help="cases run at once")
    opts = parser.parse_args()
    opts.zorvex = os.path.abspath(opts.zorvex)
    opts.sim = os.path.abspath(opts.sim)
    return opts


def run_case(opts, case, workdir):
    scenario_path = os.path.join(workdir, "scenario")
    log_path = os.path.join(workdir, "requests")
    with open(scenario_path, "wb") as f:
        f.write(case.scenario if isinstance(case.scenario, bytes) else case.scenario.encode())
    for stale in (log_path, os.path.join(workdir, "valgrind")):
        if os.path.exists(stale):
            os.unlink(stale)
    env = dict(os.environ, ZSIM_SCENARIO=scenario_path, ZSIM_LOG=log_path, LC_ALL="C")
    env.pop("LD_PRELOAD", None)
    args = [a if isinstance(a, bytes) else a.encode() for a in case.args()]
    executable = None
    if opts.emulator:
        command = shlex.split(opts.emulator) + ["-E", f"LD_PRELOAD={opts.sim}", "-0", case.argv0, opts.zorvex]
    elif opts.valgrind:
        # Its report goes to a file, so that standard error stays zorvex's.
        # (argv[0] is then the binary's path.)
        env["LD_PRELOAD"] = opts.sim
        command = ["valgrind", "-q", f"--error-exitcode={VALGRIND_ERROR}", "--leak-check=full",
                   "--errors-for-leak-kinds=definite", f"--log-file={os.path.join(workdir, 'valgrind')}",
                   opts.zorvex]
    else:
        env["LD_PRELOAD"] = opts.sim
        command = [case.argv0]
        executable = opts.zorvex
    command += args
    stderr = subprocess.PIPE
    out_sink = subprocess.PIPE
    # A closed descriptor: the shell is the host's, and the simulated driver
    # is built for zorvex's C library (musl's will not load into it):
    # preloaded by the shell into zorvex alone.
    closed = " ".join(redirect for redirect, sink in ((">&-", case.stdout_to), ("2>&-", case.stderr_to))
                      if sink == "closed")
    if closed:
        preload = env.pop("LD_PRELOAD", "")
        command = ["/bin/sh", "-c", f'[ -z "$1" ] || export LD_PRELOAD="$1"; shift; exec "$@" {closed}', "sh",
                   preload, executable or command[0], *command[1:]]
        executable = None
    if case.stdout_to == "full":
        out_sink = open("/dev/full", "wb")
    if case.stderr_to == "full":
        stderr = open("/dev/full", "wb")
    try:
        # Cases run in threads, and a child of another thread holds copies of
        # this process's descriptors until its exec: the pipe's reader would
        # live on in it. Spawning under one lock, with the pipe made and its
        # reader closed under it too, leaves the pipe without a reader.
        with SPAWNING:
            if case.stderr_to == "broken-pipe":
                reader, stderr = os.pipe()
                os.close(reader)
            if case.stdout_to == "broken-pipe":
                reader, out_sink = os.pipe()
                os.close(reader)
            process = subprocess.Popen(command, executable=executable, env=env, stdout=out_sink, stderr=stderr)
        try:
            output, captured = process.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            raise
        done = subprocess.CompletedProcess(command, process.returncode, output, captured)
    finally:
        if case.stderr_to == "full":
            stderr.close()
        elif case.stderr_to == "broken-pipe" and stderr != subprocess.PIPE:
            os.close(stderr)
        if case.stdout_to == "full":
            out_sink.close()
        elif case.stdout_to == "broken-pipe" and out_sink != subprocess.PIPE:
            os.close(out_sink)
    requests = []
    if os.path.exists(log_path):
        with open(log_path, encoding="utf-8", errors="backslashreplace") as f:
            requests = f.read().splitlines()
    return done, requests


class Tally:
    """The checks of a stage that is no table of command lines: each printed
    as it is made, then the summary, as run() ends."""

    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, title, detail=""):
        if ok:
            self.passed += 1
            print(f"ok   {title}")
        else:
            self.failed += 1
            print(f"FAIL {title}" + (("\n    " + detail.rstrip().replace("\n", "\n    ")) if detail else ""))
        return ok

    def finish(self):
        print(f"{self.passed} passed, {self.failed} failed")
        sys.exit(1 if self.failed or not self.passed else 0)


def own_tree(description, default):
    """The --tree option of a stage that works in a folder of its own, which
    is emptied first; returns the folder."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tree", default=default, help="emptied first")
    tree = os.path.abspath(parser.parse_args().tree)
    shutil.rmtree(tree, ignore_errors=True)
    os.makedirs(tree)
    return tree


def skip(reason):
    """Skips visibly where the machine cannot run a stage; under CI, which
    can, that is a failure."""
    if os.environ.get("CI"):
        print(f"cannot run under CI: {reason}")
        sys.exit(1)
    print(f"SKIPPED: {reason}")
    sys.exit(SKIP)


SCHEMA_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "zorvex-report.schema.json")
VALIDATOR = []


def json_problems(stdout, expected, lines):
    """Checks a JSON report: one compact document ending with a newline (or
    one a line), valid against the schema, equal to `expected`."""
    import json
    import jsonschema  # Debian's python3-jsonschema
    if not VALIDATOR:
        with open(SCHEMA_PATH) as f:
            schema = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema)
        VALIDATOR.append(jsonschema.Draft202012Validator(schema))
    try:
        text = stdout.decode("utf-8")
    except UnicodeDecodeError:
        return [f"stdout is not UTF-8: {stdout!r}"]
    if not text.endswith("\n"):
        return [f"stdout does not end with a newline: {text!r}"]
    documents = text.splitlines() if lines else [text[:-1]]
    if not lines and "\n" in text[:-1]:
        return [f"stdout is more than one line: {text!r}"]
    parsed = []
    for document in documents:
        try:
            value = json.loads(document)
        except ValueError as error:
            return [f"stdout is not JSON ({error}): {document!r}"]
        if re.search(r"\s", re.sub(r'"(\\.|[^"\\])*"', '""', document)):
            return [f"stdout is not compact JSON: {document!r}"]
        errors = sorted(VALIDATOR[0].iter_errors(value), key=str)
        if errors:
            return [f"stdout does not match the schema: {errors[0].message} at {list(errors[0].absolute_path)}"]
        parsed.append(value)
    got = parsed if lines else parsed[0]
    if got != expected:
        return [f"json:\n  expected {json.dumps(expected)}\n  got      {json.dumps(got)}"]
    return []


def check(case, done, requests):
    problems = []
    stderr = (done.stderr or b"").decode("utf-8", errors="backslashreplace")
    if done.returncode < 0:
        problems.append(f"ended by signal {-done.returncode}")
    if case.json is not None:
        problems += json_problems(done.stdout or b"", case.json, case.json_lines)
    elif case.stdout is not None:
        if (done.stdout or b"") != case.stdout.encode():
            problems.append(f"stdout:\n  expected {case.stdout!r}\n  got      {done.stdout!r}")
    elif done.stdout:
        problems.append(f"stdout not empty: {done.stdout!r}")
    if case.verify is not None:
        return problems + case.verify(stderr, done.returncode, requests)
    if stderr != case.stderr:
        problems.append(f"stderr:\n  expected {case.stderr!r}\n  got      {stderr!r}")
    if done.returncode != case.status:
        problems.append(f"status: expected {case.status}, got {done.returncode}")
    if case.requests is not None and requests != case.requests:
        problems.append("requests:\n  expected " + "\n           ".join(case.requests or ["(none)"])
                        + "\n  got      " + "\n           ".join(requests or ["(none)"]))
    return problems


def memchecked(cases):
    """The cases worth a run under valgrind. A line refused before any
    request takes one path whatever its word, the word reader's and the
    help's: of those, the first of each command stands for the rest."""
    kept, refusals = [], set()
    for case in cases:
        if not case.memcheck:
            continue
        if case.requests is not None and case.requests in ([], [SOCKET], refused_interface()):
            args = case.args()
            words = [a for a in args if not (isinstance(a, str) and a.startswith("-"))]
            command = words[1] if len(words) > 1 else ""
            if command in refusals:
                continue
            refusals.add(command)
        kept.append(case)
    return kept


def run(cases):
    """Runs the cases, several at a time, and ends the process with the
    summary's status. `cases` is a list, or a function that makes the list
    from probe(case), which runs a case and returns its (status, requests),
    and with `stderr` its (status, requests, standard error)."""
    opts = options()
    with tempfile.TemporaryDirectory(prefix="zorvex-test-") as top:
        if callable(cases):
            def probe(case, stderr=False):
                done, requests = run_case(opts, case, top)
                if stderr:
                    return done.returncode, requests, (done.stderr or b"").decode("utf-8", errors="backslashreplace")
                return done.returncode, requests
            cases = cases(probe)
        cases = [c for c in cases if opts.only in c.title()]
        if opts.valgrind:
            cases = memchecked(cases)

        # A folder for each thread, which run_case clears of the last case's
        # files.
        own = threading.local()

        def one(case):
            if not hasattr(own, "workdir"):
                own.workdir = tempfile.mkdtemp(dir=top)
            done, requests = run_case(opts, case, own.workdir)
            problems = check(case, done, requests)
            report = os.path.join(own.workdir, "valgrind")
            if problems and os.path.exists(report):
                with open(report) as f:
                    problems.append("valgrind:\n  " + f.read().replace("\n", "\n  "))
            return problems

        with concurrent.futures.ThreadPoolExecutor(max_workers=opts.jobs) as pool:
            outcomes = list(pool.map(one, cases))
    failed = 0
    for case, problems in zip(cases, outcomes):
        if problems:
            failed += 1
            print(f"FAIL {case.title()}")
            for p in problems:
                print("  " + p.replace("\n", "\n  "))
    passed = len(cases) - failed
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed or not passed else 0)

