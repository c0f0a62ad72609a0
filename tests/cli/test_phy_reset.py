# SPDX-License-Identifier: MIT
"""phy-reset: the reset write, the pause, the report, and the port rules.
The PHY behaves like a clause-22 PHY: a reset restores its defaults."""

from harness import (BAD_PORT, CLAUSE22, COUNT, COUNT_REFUSED, NEGOTIATED_UP, NOT_SWITCH, ON_SWITCH, PHY,
                     PLAIN, SLEEP, SWITCH, Case, opened, port_refused, refused, report_reads, run, write)
from harness import error_text

PLAIN_PHY = PLAIN + CLAUSE22
SWITCH_PHY = SWITCH + CLAUSE22
FORCED_10HD = "reg 1 0 0\nreg 1 5 0\nreg 3 0 0\nreg 3 5 0\n"


def reset(phy):
    return [write(phy, 0, 0x8000), SLEEP, *report_reads(phy)]


cases = [
    # A forced PHY comes back negotiating.
    Case("eth0 phy-reset", scenario=PLAIN_PHY + FORCED_10HD, stderr=NEGOTIATED_UP, requests=opened(COUNT, PHY, *reset(1))),
    Case("eth0 phy-reset port 2", scenario=SWITCH_PHY + FORCED_10HD, stderr=NEGOTIATED_UP,
         requests=opened(COUNT, PHY, *reset(3))),
    Case("eth0 phy-reset port 3 foo", scenario=SWITCH_PHY, stderr=NEGOTIATED_UP,
         requests=opened(COUNT, PHY, *reset(3))),
    # Only a port keyword may stand after the command word.
    refused("eth0 phy-reset foo", scenario=SWITCH),
    # A near miss of the port keyword is no port keyword.
    *[refused(f"eth0 phy-reset {word} 1", scenario=SWITCH) for word in ["por", "pot", "pOrt", "Port", "oprt"]],
    refused("eth0 phy-reset 3", scenario=SWITCH),
    refused("eth0 phy-reset 3", scenario=PLAIN_PHY),
    # The port rules.
    port_refused("eth0 phy-reset", ON_SWITCH),
    port_refused("eth0 phy-reset port 4", BAD_PORT),
    port_refused("eth0 phy-reset port", BAD_PORT),
    port_refused("eth0 phy-reset port 1x", BAD_PORT),
    port_refused("eth0 phy-reset port -3", ""),
    port_refused("eth0 phy-reset port 1", NOT_SWITCH, scenario=PLAIN_PHY),
    port_refused("eth0 phy-reset", COUNT_REFUSED, scenario=PLAIN_PHY + "fail SIOCGQUERYNUMPORTS EOPNOTSUPP\n"),
    # Refused requests.
    Case("eth0 phy-reset", scenario=PLAIN_PHY + "fail SIOCGMIIPHY EPERM\n",
         stderr=f"SIOCGMIIPHY on eth0 failed: {error_text('EPERM')}\n", status=255, requests=opened(COUNT, PHY)),
    Case("eth0 phy-reset", scenario=PLAIN_PHY + "fail SIOCSMIIREG EOPNOTSUPP\n",
         stderr=f"SIOCSMIIREG on eth0 failed: {error_text('EOPNOTSUPP')}\n" + NEGOTIATED_UP, status=255,
         requests=opened(COUNT, PHY, *reset(1))),
    Case("eth0 phy-reset", scenario=PLAIN_PHY + "fail SIOCGMIIREG EIO reg 4\n",
         stderr=f"SIOCGMIIREG on eth0 failed: {error_text('EIO')}\n", status=255,
         requests=opened(COUNT, PHY, *reset(1)[:5])),
]

run(cases)
