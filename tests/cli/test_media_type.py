# SPDX-License-Identifier: MIT
"""media-type: the options and their control values, the pause after auto,
the port rules, and failed requests. The PHY behaves like a clause-22 PHY."""

from harness import (BAD_PORT, CLAUSE22, COUNT, COUNT_REFUSED, NEGOTIATED_UP, NOT_SWITCH, ON_SWITCH, PHY,
                     PLAIN, SLEEP, SWITCH, Case, forced, opened, port_refused, refused, report_reads, run, write)
from harness import error_text

PLAIN_PHY = PLAIN + CLAUSE22
SWITCH_PHY = SWITCH + CLAUSE22

# Option, the whole control register written, the pause, the report after it.
OPTIONS = [
    ("auto", 0x1200, [SLEEP], NEGOTIATED_UP),
    ("100FD", 0x2100, [], forced(100, "full")),
    ("100HD", 0x2000, [], forced(100, "half")),
    ("10FD", 0x0100, [], forced(10, "full")),
    ("10HD", 0x0000, [], forced(10, "half")),
]


cases = [
    # Alone: the report only.
    Case("eth0 media-type", scenario=PLAIN_PHY, stderr=NEGOTIATED_UP, requests=opened(COUNT, PHY, *report_reads())),
    *[Case(f"eth0 media-type {option}", scenario=PLAIN_PHY, stderr=report,
           requests=opened(COUNT, PHY, write(1, 0, value), *pause, *report_reads()))
      for option, value, pause, report in OPTIONS],
    # On a switch port, with the port OR-ed into PHY address 1.
    *[Case(f"eth0 media-type {option} port 2", scenario=SWITCH_PHY, stderr=report,
           requests=opened(COUNT, PHY, write(3, 0, value), *pause, *report_reads(3)))
      for option, value, pause, report in OPTIONS],
    Case("eth0 media-type port 2", scenario=SWITCH_PHY, stderr=NEGOTIATED_UP,
         requests=opened(COUNT, PHY, *report_reads(3))),
    # An option counts only as the first argument; after a port number
    # nothing is looked at.
    Case("eth0 media-type port 2 auto", scenario=SWITCH_PHY, stderr=NEGOTIATED_UP,
         requests=opened(COUNT, PHY, *report_reads(3))),
    # Options are compared exactly.
    *[refused(f"eth0 media-type {text}") for text in ["100fd", "1000FD", "AUTO", "''", "10"]],
    refused("eth0 media-type 100fd", scenario=SWITCH_PHY),
    # After the option only a port keyword may stand.
    *[refused(f"eth0 media-type {rest}", scenario=SWITCH_PHY)
      for rest in ["10HD foo", "auto 2", "auto foo port 1", "10HD 2"]],
    # The port rules.
    port_refused("eth0 media-type", ON_SWITCH),
    port_refused("eth0 media-type 10HD", ON_SWITCH),
    port_refused("eth0 media-type port 4", BAD_PORT),
    port_refused("eth0 media-type auto port 4", BAD_PORT),
    port_refused("eth0 media-type port", BAD_PORT),
    port_refused("eth0 media-type auto port", BAD_PORT),
    port_refused("eth0 media-type port x", BAD_PORT),
    port_refused("eth0 media-type port -1", ""),
    port_refused("eth0 media-type port 1", NOT_SWITCH, scenario=PLAIN_PHY),
    port_refused("eth0 media-type", COUNT_REFUSED, scenario=PLAIN_PHY + "fail SIOCGQUERYNUMPORTS EOPNOTSUPP\n"),
    port_refused("eth0 media-type auto", COUNT_REFUSED, scenario=PLAIN_PHY + "fail SIOCGQUERYNUMPORTS EOPNOTSUPP\n"),
    # A refused SIOCGMIIPHY stops the run before any register request.
    Case("eth0 media-type auto", scenario=PLAIN_PHY + "fail SIOCGMIIPHY EOPNOTSUPP\n",
         stderr=f"SIOCGMIIPHY on eth0 failed: {error_text('EOPNOTSUPP')}\n", status=255, requests=opened(COUNT, PHY)),
    # A failed write is reported; the pause and the report still follow, and
    # the run fails.
    Case("eth0 media-type auto", scenario=PLAIN_PHY + "fail SIOCSMIIREG EOPNOTSUPP\n",
         stderr=f"SIOCSMIIREG on eth0 failed: {error_text('EOPNOTSUPP')}\n" + NEGOTIATED_UP, status=255,
         requests=opened(COUNT, PHY, write(1, 0, 0x1200), SLEEP, *report_reads())),
    Case("eth0 media-type 10HD", scenario=PLAIN_PHY + "fail SIOCSMIIREG EIO\n",
         stderr=f"SIOCSMIIREG on eth0 failed: {error_text('EIO')}\n" + NEGOTIATED_UP, status=255,
         requests=opened(COUNT, PHY, write(1, 0, 0), *report_reads())),
    # A report that finds no transceiver is no failure.
    Case("eth0 media-type", scenario=PLAIN + "reg 1 0 0xffff\n", stderr="  No MII transceiver present!.\n",
         requests=opened(COUNT, PHY, *report_reads()[:2])),
]

run(cases)
