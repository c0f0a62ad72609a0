# SPDX-License-Identifier: MIT
"""reg: the register, the value, the port rules, and failed requests."""

from harness import (BAD_PORT, COUNT, COUNT_REFUSED, NOT_SWITCH, ON_SWITCH, PHY, PLAIN, SWITCH, Case, opened,
                     port_refused, read, refused, run, write)
from harness import error_text

def reads(reg, value, phy=1, scenario=PLAIN, ask_count=True, line=None):
    """A read-only line that reads `value` back from register `reg`."""
    return Case(line or f"eth0 reg {reg}", scenario=scenario + f"reg {phy} {reg} 0x{value:04x}\n",
                stderr=f"mii register {reg} is 0x{value:04x}\n",
                requests=opened(*([COUNT] if ask_count else []), PHY, read(phy, reg)))


def writes(value_text, value, line_tail="", phy=1, scenario=PLAIN, ask_count=False):
    """A line that writes `value` into register 4 and reads it back."""
    return Case(f"eth0 reg 4 {value_text} {line_tail}".strip(), scenario=scenario,
                stderr=f"mii register 4 is 0x{value:04x}\n",
                requests=opened(*([COUNT] if ask_count else []), PHY, write(phy, 4, value), read(phy, 4)),
                name=f"reg 4 {value_text!r} {line_tail}")


cases = [
    # The register: a whole decimal number 0 to 31.
    reads(1, 0x796D),
    reads(31, 0x1234),
    reads(0, 0x3100, line="eth0 reg ' 0'"),
    *[refused(f"eth0 reg {text}") for text in ["32", "-1", "0x1f", "4x", "port", "''", "2147483648",
                                                 "99999999999999999999", "' 4 '"]],
    refused("eth0 reg port 1"),
    # Leading white space of every kind, as atoi and strtol skip it, before
    # the register, the value and the port.
    *[case for space in "\t\n\v\f\r" for case in [
        reads(4, 0x01E1, line=["eth0", "reg", space + "4"]),
        Case(["eth0", "reg", "4", space + "0x1e1"], stderr="mii register 4 is 0x01e1\n",
             requests=opened(PHY, write(1, 4, 0x1E1), read(1, 4))),
        reads(4, 0x01E1, phy=3, scenario=SWITCH, line=["eth0", "reg", "4", "port", space + "2"]),
    ]],
    # The value: a whole hexadecimal number 0 to 0xFFFF.
    *[writes(text, value) for text, value in [("0x1e1", 0x1E1), ("1e1", 0x1E1), ("0x01e1", 0x1E1),
                                               ("abc", 0xABC), ("2", 2), ("0XFFFF", 0xFFFF), ("0", 0),
                                               ("0xffff", 0xFFFF), ("fedc", 0xFEDC), ("0xFfFf", 0xFFFF),
                                               ("0x1e9", 0x1E9), ("9", 9), ("0x9999", 0x9999), ("0x0", 0)]],
    # Only "0x" or "0X" is the prefix: an x after any other digit is no digit.
    *[refused(f"eth0 reg 4 {text}") for text in ["zz", "0x", "-1", "+1", "0x10000", "12345", "''", "0x-1",
                                                   "'1 '", "0xffffffffffffffff", "1x5", "9x5", "ax5", "x5",
                                                   "00x5", "0xx5"]],
    # After the value, only a port keyword may stand: its four letters, as a
    # near miss is not one.
    refused("eth0 reg 4 0x1e1 foo"),
    *[refused(f"eth0 reg 4 0x1e1 {word} 1", scenario=SWITCH) for word in ["por", "pot", "pOrt", "Port", "oprt"]],
    refused("eth0 reg 4 0x1e1 foo port 1", scenario=SWITCH),
    refused("eth0 reg 4 0x1e1 2"),
    # On a switch: the port is OR-ed into the PHY address 1.
    reads(4, 0x01E1, phy=1, scenario=SWITCH, line="eth0 reg 4 port 1"),
    reads(4, 0x01E1, phy=3, scenario=SWITCH, line="eth0 reg 4 port 2"),
    reads(4, 0x01E1, phy=3, scenario=SWITCH, line="eth0 reg 4 ports 2"),
    reads(4, 0x01E1, phy=3, scenario=SWITCH, line="eth0 reg 4 port2 2"),
    reads(4, 0x01E1, phy=3, scenario=SWITCH, line="eth0 reg 4 port 3"),
    reads(4, 0x01E1, phy=3, scenario=SWITCH, line="eth0 reg 4 port 2 0x1e1"),
    reads(4, 0x01E1, phy=3, scenario=SWITCH, line="eth0 reg 4 port 2 foo"),
    writes("0x1e1", 0x1E1, "port 2", phy=3, scenario=SWITCH, ask_count=True),
    writes("0x1e1", 0x1E1, "port 2 foo", phy=3, scenario=SWITCH, ask_count=True),
    # A value without a port writes on port 0 without asking for the count.
    writes("0x1e1", 0x1E1, scenario=SWITCH),
    port_refused("eth0 reg 4", ON_SWITCH),
    refused("eth0 reg 40", scenario=SWITCH),
    port_refused("eth0 reg 4 port 4", BAD_PORT),
    port_refused("eth0 reg 4 port 2147483648", BAD_PORT),
    port_refused("eth0 reg 4 port -1", ""),
    port_refused("eth0 reg 4 port -2147483649", ""),
    *[port_refused(f"eth0 reg 4 port {text}", BAD_PORT) for text in ["x", "2x", "''", "' '", "0x1"]],
    port_refused("eth0 reg 4 port", BAD_PORT),
    port_refused("eth0 reg 4 0x1e1 port", BAD_PORT),
    # A port keyword on a plain interface.
    port_refused("eth0 reg 4 port 1", NOT_SWITCH, scenario=PLAIN),
    port_refused("eth0 reg 4 port", NOT_SWITCH, scenario=PLAIN),
    # What the driver answers to the count.
    port_refused("eth0 reg 4", COUNT_REFUSED, scenario=PLAIN + "fail SIOCGQUERYNUMPORTS EOPNOTSUPP\n"),
    port_refused("eth0 reg 4 port 1", COUNT_REFUSED, scenario=PLAIN + "fail SIOCGQUERYNUMPORTS EOPNOTSUPP\n"),
    writes("0x1e1", 0x1E1, scenario=PLAIN + "fail SIOCGQUERYNUMPORTS EOPNOTSUPP\n"),
    port_refused("eth0 reg 4", "", scenario=PLAIN + "ports -2\n"),
    port_refused("eth0 reg 4 port 0", "", scenario=PLAIN + "ports -2\n"),
    reads(4, 0x01E1, scenario="interface eth0\nports 0\nphy 1\n"),
    port_refused("eth0 reg 4 port 0", "Invalid port, interface eth0 Ethernet Switch port range 0 to -1\n",
                 scenario="interface eth0\nports 0\nphy 1\n"),
    # The PHY address: OR-ed, not added; a refused SIOCGMIIPHY stops the run.
    reads(4, 0x01E1, phy=0x13, scenario="interface eth0\nports 4\nphy 0x11\n", line="eth0 reg 4 port 2"),
    Case("eth0 reg 1", scenario=PLAIN + "fail SIOCGMIIPHY EOPNOTSUPP\n",
         stderr=f"SIOCGMIIPHY on eth0 failed: {error_text('EOPNOTSUPP')}\n", status=255, requests=opened(COUNT, PHY)),
    Case("eth0 reg 4 0x1e1", scenario=PLAIN + "fail SIOCGMIIPHY EPERM\n",
         stderr=f"SIOCGMIIPHY on eth0 failed: {error_text('EPERM')}\n", status=255, requests=opened(PHY)),
    # Failed register requests are never a success.
    Case("eth0 reg 4 0x1e1", scenario=PLAIN + "reg 1 4 0x05e1\nfail SIOCSMIIREG EOPNOTSUPP\n",
         stderr=f"SIOCSMIIREG on eth0 failed: {error_text('EOPNOTSUPP')}\nmii register 4 is 0x05e1\n", status=255,
         requests=opened(PHY, write(1, 4, 0x1E1), read(1, 4))),
    Case("eth0 reg 1", scenario=PLAIN + "fail SIOCGMIIREG EIO\n",
         stderr=f"SIOCGMIIREG on eth0 failed: {error_text('EIO')}\n", status=255,
         requests=opened(COUNT, PHY, read(1, 1))),
    Case("eth0 reg 4 0x1e1", scenario=PLAIN + "fail SIOCGMIIREG EIO\n",
         stderr=f"SIOCGMIIREG on eth0 failed: {error_text('EIO')}\n", status=255,
         requests=opened(PHY, write(1, 4, 0x1E1), read(1, 4))),
    # The value read back may differ from the one written: the restart bit
    # of the control register clears itself.
    Case("eth0 reg 0 0x1200", scenario=PLAIN + "model clause22\n", stderr="mii register 0 is 0x1000\n",
         requests=opened(PHY, write(1, 0, 0x1200), read(1, 0))),
]

run(cases)
