# SPDX-License-Identifier: MIT
"""link and watch, the commands that only read a link: their port rules (a
driver without switch support has one PHY), link's exit status and its wait,
polled on the monotonic clock, and watch's lines until a signal ends it. The
pauses and clocks are the simulated driver's: nothing is slept."""

from harness import (COUNT, no_clause45, COUNT_REFUSED, HELP, NOT_SWITCH, ON_SWITCH, PHY, PLAIN, SWITCH, Case, opened, port_refused,
                     read, refusal, report_reads, run, word_refused)

# Register 1 of a 10/100 PHY, with the link up and down.
UP, DOWN = 0x786D, 0x7869
POLL = "pause 250 ms"
SECOND = "pause 1000 ms"
# The refused read of register 0, which link reads once, and of register 1.
EIO = refusal("SIOCGMIIREG", 0)
EIO_1 = refusal("SIOCGMIIREG", 1)
NO_SWITCH_SUPPORT = "fail SIOCGQUERYNUMPORTS EOPNOTSUPP\n"
NO_TRANSCEIVER = "  No MII transceiver present!.\n"


def status_reads(phy=1, polls=1, pause=POLL):
    """Register 0 once, whether a PHY answers; then register 1, twice a poll,
    with the pause between polls."""
    requests = [read(phy, 0)]
    for poll in range(polls):
        requests += ([pause] if poll else []) + [read(phy, 1), read(phy, 1)]
    return requests


def bmsr(*values, phy=1):
    return f"reg {phy} 1 " + " ".join(hex(v) for v in values) + "\n"


def link_doc(link, port=None, phy=1, errors=()):
    return {"interface": "eth0", "command": "link", "port": port, "phy_address": phy, "errors": list(errors),
            "transceiver": True, "link": link}


LINK_HELP = HELP["link"]

link_cases = [
    Case("eth0 link", scenario=PLAIN + bmsr(UP), stderr="Link is up\n", requests=opened(COUNT, PHY, *status_reads())),
    Case("eth0 link", scenario=PLAIN + bmsr(DOWN), stderr="Link is down\n", status=3,
         requests=opened(COUNT, PHY, *status_reads())),
    # The link bit latches low: only the second read counts.
    Case("eth0 link", scenario=PLAIN + bmsr(DOWN, UP), stderr="Link is up\n",
         requests=opened(COUNT, PHY, *status_reads())),
    # A driver without switch support has the interface's one PHY; any other
    # refusal of the count fails as ever.
    Case("eth0 link", scenario=PLAIN + NO_SWITCH_SUPPORT + bmsr(UP), stderr="Link is up\n",
         requests=opened(COUNT, PHY, *status_reads())),
    Case("-j eth0 link", scenario=PLAIN + NO_SWITCH_SUPPORT + bmsr(UP), requests=opened(COUNT, PHY, *status_reads()),
         json=link_doc(True)),
    port_refused("eth0 link", COUNT_REFUSED, scenario=PLAIN + "fail SIOCGQUERYNUMPORTS EIO\n"),
    port_refused("eth0 link port 1", NOT_SWITCH, scenario=PLAIN + NO_SWITCH_SUPPORT),
    port_refused("eth0 link", ON_SWITCH),
    port_refused("eth0 link wait 5", ON_SWITCH),
    Case("eth0 link port 2", scenario=SWITCH + bmsr(UP, phy=3), stderr="Link is up\n",
         requests=opened(COUNT, PHY, *status_reads(3))),
    # Every port: 3 when one is down; a failed read outranks it.
    Case("eth0 link port all", scenario="interface eth0\nports 2\nphy 0\n" + bmsr(DOWN, phy=0) +
         "fail SIOCGMIIREG EIO nth 4\n",
         stderr=f"port 0:\nLink is down\nport 1:\n{EIO}", status=255,
         requests=opened(COUNT, PHY, *status_reads(0), read(1, 0))),
    Case("-j eth0 link port all", scenario="interface eth0\nports 2\nphy 0\n" + bmsr(UP, phy=0) + bmsr(DOWN, phy=1),
         status=3, requests=opened(COUNT, PHY, *status_reads(0), *status_reads(1)),
         json=[link_doc(True, port=0, phy=0), link_doc(False, port=1, phy=1)]),
    # wait: polled every 250 ms until up, then the state of the last poll.
    Case("eth0 link wait 5", scenario=PLAIN + bmsr(DOWN, DOWN, DOWN, DOWN, DOWN, UP), stderr="Link is up\n",
         requests=opened(COUNT, PHY, *status_reads(polls=3))),
    # Or until the time is over: polls at 0, 250, 500, 750 and 1000 ms.
    Case("eth0 link wait 1", scenario=PLAIN + bmsr(DOWN), stderr="Link is down\n", status=3,
         requests=opened(COUNT, PHY, *status_reads(polls=5))),
    Case("eth0 link wait 0", scenario=PLAIN + bmsr(DOWN), stderr="Link is down\n", status=3,
         requests=opened(COUNT, PHY, *status_reads())),
    # A system time set by hand moves neither end of the wait.
    Case("eth0 link wait 1", scenario=PLAIN + bmsr(DOWN) + "clock-step -3600\n", stderr="Link is down\n", status=3,
         requests=opened(COUNT, PHY, *status_reads(polls=5)), name="link wait 1, the system time set back"),
    Case("eth0 link wait 1", scenario=PLAIN + bmsr(DOWN) + "clock-step 3600\n", stderr="Link is down\n", status=3,
         requests=opened(COUNT, PHY, *status_reads(polls=5)), name="link wait 1, the system time set on"),
    # Every port: a port that is up is not read again.
    Case("eth0 link port all wait 2",
         scenario="interface eth0\nports 2\nphy 0\n" + bmsr(UP, phy=0) + bmsr(DOWN, DOWN, DOWN, UP, phy=1),
         stderr="port 0:\nLink is up\nport 1:\nLink is up\n",
         requests=opened(COUNT, PHY, read(0, 0), read(0, 1), read(0, 1), read(1, 0), read(1, 1), read(1, 1), POLL,
                         read(1, 1), read(1, 1))),
    # A failed read ends the wait.
    Case("eth0 link wait 5", scenario=PLAIN + bmsr(DOWN) + "fail SIOCGMIIREG EIO nth 4\n", stderr=EIO_1, status=255,
         requests=opened(COUNT, PHY, read(1, 0), read(1, 1), read(1, 1), POLL, read(1, 1))),
    # A link needs a PHY that answers: nothing on the bus (every register
    # 0xFFFF), or an empty status register, is no transceiver, where clause
    # 45 answers nothing either, and fails the run at once, wait or not.
    *[Case(f"eth0 link{wait}", scenario=PLAIN + missing, stderr=NO_TRANSCEIVER, status=255,
           requests=opened(COUNT, PHY, *reads, *no_clause45(1)))
      for wait in ["", " wait 5"]
      for missing, reads in [("reg 1 0 0xffff\nreg 1 1 0xffff\n", [read(1, 0)]),
                             ("reg 1 0 0x1000\nreg 1 1 0\n", [read(1, 0), read(1, 1)])]],
    # The run fails with no request refused: its record says why, by the
    # register that told.
    *[Case("-j eth0 link wait 5", scenario=PLAIN + missing, status=255,
           requests=opened(COUNT, PHY, *reads, *no_clause45(1)),
           json={"interface": "eth0", "command": "link", "port": None, "phy_address": 1,
                 "errors": [{"request": "SIOCGMIIREG", "register": len(reads) - 1, "errno": None,
                             "message": "no MII transceiver present"}], "transceiver": False})
      for missing, reads in [("reg 1 0 0xffff\n", [read(1, 0)]), ("reg 1 0 0x1000\nreg 1 1 0\n", [read(1, 0), read(1, 1)])]],
    # Whatever the order of the ports, a failure or a missing PHY outranks a
    # link that is down.
    *[Case("eth0 link port all", scenario="interface eth0\nports 2\nphy 0\n" + scenario, stderr=text, status=255)
      for scenario, text in [
          (bmsr(DOWN, phy=0) + "fail SIOCGMIIREG EIO phy 1\n", f"port 0:\nLink is down\nport 1:\n{EIO}"),
          (bmsr(DOWN, phy=1) + "fail SIOCGMIIREG EIO phy 0\n", f"port 0:\n{EIO}port 1:\nLink is down\n"),
          (bmsr(DOWN, phy=0) + "reg 1 0 0xffff\n", f"port 0:\nLink is down\nport 1:\n{NO_TRANSCEIVER}"),
          ("reg 0 0 0xffff\n" + bmsr(DOWN, phy=1), f"port 0:\n{NO_TRANSCEIVER}port 1:\nLink is down\n")]],
    # Every word is read before any request, and a refused one is named.
    *[word_refused(f"eth0 link {rest}", why)
      for rest, why in [("wait", "wait: whole seconds, from 0 to 2147483647"),
                        ("wait x", "wait x: whole seconds, from 0 to 2147483647"),
                        ("wait -1", "wait -1: whole seconds, from 0 to 2147483647"),
                        ("wait 1.5", "wait 1.5: whole seconds, from 0 to 2147483647"),
                        ("wait 10s", "wait 10s: whole seconds, from 0 to 2147483647"),
                        ("wait 2147483648", "wait 2147483648: whole seconds, from 0 to 2147483647"),
                        ("foo", "foo: unexpected word"),
                        ("port 1 wait", "wait: whole seconds, from 0 to 2147483647"),
                        ("port 1 wait 2 extra", "extra: unexpected word"),
                        ("port 1 foo", "foo: unexpected word"),
                        ("wait 2 wait 3", "wait 3: wait is named already"),
                        ("port 1 port 2", "port 2: a port or PHY address is named already"),
                        ("port 1 phy 2", "phy 2: a port or PHY address is named already"),
                        ("port", "port: a port number or all must follow"),
                        ("port x", "port x: a port number or all must follow"),
                        ("port -1", "port -1: a port number or all must follow"),
                        ("phy", "phy: an address from 0 to 31 must follow"),
                        ("phy 32", "phy 32: an address from 0 to 31 must follow"),
                        ("phy -1", "phy -1: an address from 0 to 31 must follow"),
                        ("phy 0x1", "phy 0x1: an address from 0 to 31 must follow")]],
    # The wait and the port in either order; the longest wait there is.
    Case("eth0 link wait 2 port 1", scenario=SWITCH + bmsr(UP, phy=1), stderr="Link is up\n",
         requests=opened(COUNT, PHY, *status_reads(1))),
    Case("eth0 link port 1 wait 2147483647", scenario=SWITCH + bmsr(UP, phy=1), stderr="Link is up\n",
         requests=opened(COUNT, PHY, *status_reads(1))),
]

# watch: the state at the start, then a line at each change, once a second.
WATCHED = "interface eth0\nphy 1\nmodel clause22\n"
AT = "2026-12-18T10:00:0{}Z"
UP_LINE = "link up, autonegotiated 100baseTx-FD"


def watch_reads(phy, polls):
    requests = []
    for poll in range(polls):
        requests += ([SECOND] if poll else []) + report_reads(phy)
    return requests + [SECOND]


def watch_doc(second, link, port=None, phy=1):
    return {"interface": "eth0", "command": "watch", "port": port, "phy_address": phy, "errors": [],
            "time": AT.format(second), "transceiver": True, "auto_negotiation": True, "partner_acknowledged": True,
            "media": "100baseTx-FD", "link": link}


# The link drops at the second poll and is back at the third (a poll reads
# register 1 three times); SIGTERM (or SIGINT) cuts the fourth pause short.
FLAPPING = WATCHED + bmsr(UP, UP, UP, UP, DOWN, DOWN, UP) + "signal-after 4 {}\n"

watch_cases = [
    *[Case("eth0 watch", scenario=FLAPPING.format(signal),
           stderr=f"{AT.format(0)} eth0: {UP_LINE}\n{AT.format(1)} eth0: link down, autonegotiated 100baseTx-FD\n"
                  f"{AT.format(2)} eth0: {UP_LINE}\n",
           requests=opened(COUNT, PHY, *watch_reads(1, 4)), name=f"watch, ended by SIG{signal}")
      for signal in ["TERM", "INT"]],
    Case("-j eth0 watch", scenario=FLAPPING.format("TERM"), requests=opened(COUNT, PHY, *watch_reads(1, 4)),
         json=[watch_doc(0, True), watch_doc(1, False), watch_doc(2, True)], json_lines=True),
    # Every port, each line naming its port; a forced port says so.
    Case("eth0 watch port all", scenario="interface eth0\nports 2\nphy 0\nmodel clause22\nreg 1 0 0x2100\n"
         "signal-after 1 TERM\n",
         stderr=f"{AT.format(0)} eth0 port 0: {UP_LINE}\n"
                f"{AT.format(0)} eth0 port 1: link up, speed fixed at 100 mbps, full-duplex\n",
         requests=opened(COUNT, PHY, *report_reads(0), *report_reads(1), SECOND)),
    Case("eth0 watch", scenario=WATCHED + "reg 1 1 0\nsignal-after 1 TERM\n",
         stderr=f"{AT.format(0)} eth0: no MII transceiver present\n", requests=opened(COUNT, PHY, *report_reads()[:2],
                                                                                      SECOND)),
    # A read that fails ends the watch.
    Case("eth0 watch", scenario=WATCHED + "fail SIOCGMIIREG EIO nth 8\n",
         stderr=f"{AT.format(0)} eth0: {UP_LINE}\n{EIO_1}", status=255,
         requests=opened(COUNT, PHY, *report_reads(), SECOND, *report_reads()[:2])),
    # A reader that has gone ends it too, at the first line.
    Case("eth0 watch", scenario=WATCHED, stderr_to="broken-pipe", status=255,
         requests=opened(COUNT, PHY, *report_reads())),
    Case("-j eth0 watch", scenario=WATCHED, stdout_to="broken-pipe", status=255,
         requests=opened(COUNT, PHY, *report_reads())),
    port_refused("eth0 watch", ON_SWITCH),
    word_refused("eth0 watch foo", "foo: unexpected word"),
    word_refused("eth0 watch port all extra", "extra: unexpected word", scenario=SWITCH),
]

run(link_cases + watch_cases)
