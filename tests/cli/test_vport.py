# SPDX-License-Identifier: MIT
"""vport: the three sub-commands and what the driver's results become."""

from harness import HELP, SWITCH, Case, opened, run

ENABLE = "SIOCSVPORTENABLE eth0"
DISABLE = "SIOCSVPORTDISABLE eth0"
QUERY = "SIOCGVPORTQUERY eth0 data=0"
ERROR = "command return error!\n"

cases = [
    Case("eth0 vport enable", scenario=SWITCH, requests=opened(ENABLE)),
    Case("eth0 vport disable", scenario=SWITCH, requests=opened(DISABLE)),
    Case("eth0 vport query", scenario=SWITCH + "vport 5\n", stderr="5\n", requests=opened(QUERY)),
    Case("eth0 vport query", scenario=SWITCH + "vport 0x80000001\n", stderr="2147483649\n", requests=opened(QUERY)),
    Case("eth0 vport query extra", scenario=SWITCH + "vport 0\n", stderr="0\n", requests=opened(QUERY)),
    # A refused request: the error line alone, and 255.
    *[Case(f"eth0 vport {word}", scenario=SWITCH + f"fail {request} EOPNOTSUPP\n", stderr=ERROR, status=255,
           requests=opened(logged))
      for word, request, logged in [("enable", "SIOCSVPORTENABLE", ENABLE), ("disable", "SIOCSVPORTDISABLE", DISABLE),
                                    ("query", "SIOCGVPORTQUERY", QUERY)]],
    # An unknown sub-command: the help and 1, and no request.
    *[Case(f"eth0 vport {word}", scenario=SWITCH, stderr=HELP["vport"], status=1, requests=opened())
      for word in ["Enable", "QUERY", "''", "enabled"]],
    # Any result but 0 fails and passes through; its low byte is what the
    # shell sees, so a result whose low byte is 0 becomes 255.
    Case("eth0 vport enable", scenario=SWITCH + "result SIOCSVPORTENABLE 3\n", stderr=ERROR, status=3,
         requests=opened(ENABLE)),
    Case("eth0 vport query", scenario=SWITCH + "vport 7\nresult SIOCGVPORTQUERY 2\n", stderr=ERROR, status=2,
         requests=opened(QUERY)),
    Case("eth0 vport disable", scenario=SWITCH + "result SIOCSVPORTDISABLE 256\n", stderr=ERROR, status=255,
         requests=opened(DISABLE)),
    Case("eth0 vport enable", scenario=SWITCH + "result SIOCSVPORTENABLE 257\n", stderr=ERROR, status=1,
         requests=opened(ENABLE)),
]

run(cases)
