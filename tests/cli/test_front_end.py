# SPDX-License-Identifier: MIT
"""The command line's checks, in the order a run makes them."""

from harness import COUNT, HELP, PHY, PLAIN, SOCKET, USAGE, Case, opened, read, refused_interface, run

REG_HELP = HELP["reg"]
READ_REG1 = opened(COUNT, PHY, read(1, 1))

cases = [
    # Usage: nothing is opened for a line without interface or command word.
    Case("", stderr=USAGE, status=255, requests=[]),
    Case("eth0", stderr=USAGE, status=255, requests=[]),
    # The command word is looked up before the interface is looked at.
    Case("wlan0 foo", stderr="invalid command [foo]\n" + USAGE, status=255, requests=[]),
    Case("eth0 Reg 1", stderr="invalid command [Reg]\n" + USAGE, status=255, requests=[]),
    Case(["eth0", ""], stderr="invalid command []\n" + USAGE, status=255, requests=[]),
    # The argument count comes before the socket and the interface.
    Case("wlan0 reg", stderr="incorrect number of arguments for command\n" + REG_HELP, status=255, requests=[]),
    Case("eth0 vport", stderr="incorrect number of arguments for command\n" + HELP["vport"], status=255,
         requests=[]),
    Case("eth0 reg 1", scenario=PLAIN + "fail socket EMFILE\n", stderr="socket open error\n", status=255,
         requests=[SOCKET]),
    # The prefix test: three characters, case-sensitive; the x follows the name.
    Case("wlan0 reg 1", stderr="invalid interface name wlan0x\n" + REG_HELP, status=255,
         requests=refused_interface()),
    Case("ETH0 reg 1", stderr="invalid interface name ETH0x\n" + REG_HELP, status=255,
         requests=refused_interface()),
    Case("et reg 1", stderr="invalid interface name etx\n" + REG_HELP, status=255, requests=refused_interface()),
    Case(["", "media-type"], stderr="invalid interface name x\n" + HELP["media-type"], status=255,
         requests=refused_interface()),
    # Names that pass it are tried with the kernel.
    Case("eth7 reg 1", stderr="invalid interface name eth7\n" + REG_HELP, status=255,
         requests=[SOCKET, "SIOCGIFINDEX eth7", "close"]),
    Case("ethernet9 reg 1", stderr="invalid interface name ethernet9\n" + REG_HELP, status=255,
         requests=[SOCKET, "SIOCGIFINDEX ethernet9", "close"]),
    Case("eth reg 1", scenario="interface eth\nphy 1\n", stderr="mii register 1 is 0x0000\n",
         requests=opened("SIOCGQUERYNUMPORTS eth data=0", "SIOCGMIIPHY eth phy=0x0000", "SIOCGMIIREG eth phy=0x0001 reg=1", name="eth")),
    # A name must fit the request block with its terminator: 15 characters
    # do, 16 are refused without a request rather than cut.
    Case("eth0123456789ab reg 1", scenario="interface eth0123456789ab\n",
         stderr="mii register 1 is 0x0000\n",
         requests=opened("SIOCGQUERYNUMPORTS eth0123456789ab data=0", "SIOCGMIIPHY eth0123456789ab phy=0x0000",
                         "SIOCGMIIREG eth0123456789ab phy=0x0001 reg=1", name="eth0123456789ab")),
    Case("eth0123456789abc reg 1", scenario="interface eth0123456789abc eth0123456789ab\n",
         stderr="invalid interface name eth0123456789abc\n" + REG_HELP, status=255,
         requests=refused_interface()),
    # Commands need no more than their minimum, and argv[0] is never read.
    Case("eth0 reg 1", scenario=PLAIN + "reg 1 1 0x796d\n", stderr="mii register 1 is 0x796d\n",
         requests=READ_REG1),
    Case("eth0 reg 1", scenario=PLAIN + "reg 1 1 0x796d\n", stderr="mii register 1 is 0x796d\n",
         requests=READ_REG1, argv0="/some/other/name", name="argv[0] is not read"),
]

run(cases)
