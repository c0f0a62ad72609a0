# SPDX-License-Identifier: MIT
"""--json: the same requests and exit status as the text form, the report as
one JSON document on standard output, the diagnostics unchanged on standard
error. Each document is parsed, checked against the schema and compared
whole."""

from harness import (CLAUSE22, COUNT, COUNT_REFUSED, HELP, PHY, PLAIN, SLEEP, SWITCH, Case, error_text, opened,
                     read, report_reads, run, write)

PLAIN_PHY = PLAIN + CLAUSE22
SWITCH_PHY = SWITCH + CLAUSE22


def doc(command, port=None, phy=1, errors=(), **fields):
    return {"interface": "eth0", "command": command, "port": port, "phy_address": phy, "errors": list(errors),
            **fields}


def failure(request, name):
    return {"request": request, "errno": name, "message": error_text(name)}


UP = {"transceiver": True, "auto_negotiation": True, "partner_acknowledged": True, "media": "100baseTx-FD",
      "link": True}

cases = [
    Case("--json eth0 reg 1 port 2", scenario=SWITCH + "reg 3 1 0x796d\n", requests=opened(COUNT, PHY, read(3, 1)),
         json=doc("reg", port=2, phy=3, register=1, value=0x796D)),
    Case("-j eth0 reg 4 0x1e9", scenario=PLAIN_PHY, requests=opened(PHY, write(1, 4, 0x1E9), read(1, 4)),
         json=doc("reg", register=4, written=0x1E9, value=0x1E9)),
    Case("-j eth0 media-type auto", scenario=PLAIN_PHY,
         requests=opened(COUNT, PHY, write(1, 0, 0x1200), SLEEP, *report_reads()),
         json=doc("media-type", option="auto", **UP)),
    Case("-j eth0 phy-reset port 3", scenario=SWITCH_PHY,
         requests=opened(COUNT, PHY, write(3, 0, 0x8000), SLEEP, *report_reads(3)),
         json=doc("phy-reset", port=3, phy=3, **UP)),
    Case("-j eth0 vport query", scenario=SWITCH + "vport 0xffffffff\n", requests=opened("SIOCGVPORTQUERY eth0 data=0"),
         json=doc("vport", phy=None, action="query", result=0, answer=0xFFFFFFFF)),
    # A refused count still gives a document, with the diagnostics as ever.
    Case("-j eth0 reg 1", scenario=PLAIN + "fail SIOCGQUERYNUMPORTS EOPNOTSUPP\n", stderr=COUNT_REFUSED + HELP["reg"],
         status=255, requests=opened(COUNT), json=doc("reg", phy=None, errors=[failure("SIOCGQUERYNUMPORTS",
                                                                                      "EOPNOTSUPP")])),
]

run(cases)
