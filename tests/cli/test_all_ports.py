# SPDX-License-Identifier: MIT
"""port all: every port of a switch in one run. The count and the PHY address
are asked once; media-type with an option and phy-reset write every port,
pause once, then report each port under its header; reg goes port after
port. A port whose request fails gets its message under its header, the
others still run, and the run fails."""

from harness import (refusal, refused_entry, CLAUSE22, COUNT, COUNT_REFUSED, HELP, NEGOTIATED_UP, NOT_SWITCH, PHY, PLAIN, SLEEP, Case,
                     error_text, forced, opened, port_refused, read, report_reads, run, write)

# Four ports at PHY address 0x10, so that port n is at 0x10 | n.
SWITCH = "interface eth0\nports 4\nphy 0x10\n" + CLAUSE22
PORTS = range(4)
# A refused write of register 0, and of register 4.
EIO = refusal("SIOCSMIIREG", 0)
EIO_4 = refusal("SIOCSMIIREG", 4)


def under_headers(text_of):
    return "".join(f"port {port}:\n" + text_of(port) for port in PORTS)


def writes_then_reports(value, pause):
    return [*(write(0x10 | port, 0, value) for port in PORTS), *pause,
            *(r for port in PORTS for r in report_reads(0x10 | port))]


def doc(port, **fields):
    return {"interface": "eth0", "command": fields.pop("command"), "port": port, "phy_address": 0x10 | port,
            "errors": fields.pop("errors", []), **fields}


UP = {"transceiver": True, "auto_negotiation": True, "partner_acknowledged": True, "media": "100baseTx-FD",
      "link": True}

cases = [
    # One pause for the whole switch: 2 s where four runs would take 8.
    Case("eth0 media-type auto port all", scenario=SWITCH, stderr=under_headers(lambda port: NEGOTIATED_UP),
         requests=opened(COUNT, PHY, *writes_then_reports(0x1200, [SLEEP]))),
    Case("eth0 phy-reset port all", scenario=SWITCH, stderr=under_headers(lambda port: NEGOTIATED_UP),
         requests=opened(COUNT, PHY, *writes_then_reports(0x8000, [SLEEP]))),
    Case("eth0 media-type 100HD port all", scenario=SWITCH, stderr=under_headers(lambda port: forced(100, "half")),
         requests=opened(COUNT, PHY, *writes_then_reports(0x2000, []))),
    Case("eth0 media-type port all", scenario=SWITCH, stderr=under_headers(lambda port: NEGOTIATED_UP),
         requests=opened(COUNT, PHY, *(r for port in PORTS for r in report_reads(0x10 | port)))),
    Case("eth0 reg 2 port all", scenario=SWITCH + "".join(f"reg {0x10 | p} 2 0x{p:04x}\n" for p in PORTS),
         stderr=under_headers(lambda port: f"mii register 2 is 0x{port:04x}\n"),
         requests=opened(COUNT, PHY, *(read(0x10 | port, 2) for port in PORTS))),
    Case("eth0 reg 4 0x1e9 port all", scenario=SWITCH, stderr=under_headers(lambda port: "mii register 4 is 0x01e9\n"),
         requests=opened(COUNT, PHY, *(r for port in PORTS for r in (write(0x10 | port, 4, 0x1E9),
                                                                    read(0x10 | port, 4))))),
    # A failed write is told under its port's header, after the one pause;
    # the other ports are written and reported, and the run fails.
    Case("eth0 media-type auto port all", scenario=SWITCH + "fail SIOCSMIIREG EIO nth 2\n",
         stderr=under_headers(lambda port: (EIO if port == 1 else "") + NEGOTIATED_UP), status=255,
         requests=opened(COUNT, PHY, *writes_then_reports(0x1200, [SLEEP]))),
    Case("eth0 reg 4 0x1e9 port all", scenario=SWITCH + "fail SIOCSMIIREG EIO nth 3\n",
         stderr=under_headers(lambda port: EIO_4 + "mii register 4 is 0x01e1\n" if port == 2
                              else "mii register 4 is 0x01e9\n"), status=255,
         requests=opened(COUNT, PHY, *(r for port in PORTS for r in (write(0x10 | port, 4, 0x1E9),
                                                                    read(0x10 | port, 4))))),
    # In JSON, a list with an object for each port, each with its own errors.
    Case("-j eth0 media-type auto port all", scenario=SWITCH + "fail SIOCSMIIREG EIO nth 2\n",
         stderr=EIO, status=255, requests=opened(COUNT, PHY, *writes_then_reports(0x1200, [SLEEP])),
         json=[doc(port, command="media-type", option="auto", **UP,
                   errors=[refused_entry("SIOCSMIIREG", 0)] if port == 1
                   else []) for port in PORTS]),
    Case("--json eth0 reg 2 port all", scenario=SWITCH, requests=opened(COUNT, PHY, *(read(0x10 | p, 2) for p in PORTS)),
         json=[doc(port, command="reg", register=2, value=0x7A7A) for port in PORTS]),
    # A count or address refused before any port: one object, no port.
    Case("-j eth0 reg 2 port all", scenario=SWITCH + "fail SIOCGMIIPHY EPERM\n",
         stderr=f"SIOCGMIIPHY on eth0 failed: {error_text('EPERM')}\n", status=255, requests=opened(COUNT, PHY),
         json={"interface": "eth0", "command": "reg", "port": None, "phy_address": None,
               "errors": [{"request": "SIOCGMIIPHY", "errno": "EPERM", "message": error_text("EPERM")}]}),
    # The port rules: all is a switch's.
    port_refused("eth0 phy-reset port all", NOT_SWITCH, scenario=PLAIN),
    port_refused("eth0 reg 1 port all", NOT_SWITCH, scenario=PLAIN),
    port_refused("eth0 media-type port all", COUNT_REFUSED, scenario=SWITCH + "fail SIOCGQUERYNUMPORTS EIO\n"),
    port_refused("eth0 media-type port all", "Invalid port, interface eth0 Ethernet Switch port range 0 to -1\n",
                 scenario="ports 0\n"),
    port_refused("eth0 media-type port all", "", scenario="ports -2\n"),
    port_refused("eth0 reg 1 port all", "interface eth0 reports 33 ports: port all takes at most 32\n",
                 scenario="ports 33\n"),
    port_refused("eth0 reg 1 port All", "Invalid port, interface eth0 Ethernet Switch port range 0 to 3\n",
                 scenario=SWITCH),
]

run(cases)
