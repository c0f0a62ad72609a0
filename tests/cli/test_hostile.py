# SPDX-License-Identifier: MIT
"""Hostile command lines: names too long for the request block, empty
strings, format directives, bytes that are not UTF-8, numbers beyond 32 and
64 bits, and signs in odd places. Each gets a clear message and a non-zero
status, and a refused argument gets no request of its own."""

from harness import (BAD_PORT, COUNT, HELP, PHY, PLAIN, SOCKET, SWITCH, USAGE, Case, opened, port_refused, read,
                     refused, refused_interface, run, write)


def shown(arg):
    """An argument as the harness decodes zorvex's standard error."""
    return arg.decode("utf-8", errors="backslashreplace") if isinstance(arg, bytes) else arg


def name_refused(name, command="reg", args=("1",)):
    """Too long for the block, or not an eth name: no request names it."""
    message = f"invalid interface name {shown(name)}{'' if name[:3] in ('eth', b'eth') else 'x'}\n"
    return Case([name, command, *args], scenario=PLAIN, stderr=message + HELP[command], status=255,
                requests=refused_interface(), name=f"interface {shown(name)[:24]!r} ({len(name)} bytes)")


def name_unknown(name):
    """A name that fits is asked for, and the kernel has none such."""
    label = name.decode("utf-8", errors="backslashreplace") if isinstance(name, bytes) else name
    return Case([name, "reg", "1"], scenario=PLAIN, stderr=f"invalid interface name {shown(name)}\n" + HELP["reg"],
                status=255, requests=[SOCKET, f"SIOCGIFINDEX {escaped(name)}", "close"],
                name=f"unknown interface {label!r}")


def escaped(name):
    """The name as the simulated driver records it."""
    raw = name if isinstance(name, bytes) else name.encode()
    return "".join(chr(b) if 0x20 < b < 0x7F else f"\\x{b:02x}" for b in raw)


def bad_port(text):
    return port_refused(["eth0", "reg", "4", "port", text], BAD_PORT, name=f"port {shown(text)!r}")


def negative_port(text):
    return port_refused(["eth0", "reg", "4", "port", text], "", name=f"negative port {text!r}")


cases = [
    # Interface names: 15 characters fit the block, 16 and more do not.
    name_unknown("eth" + "x" * 12),
    name_refused("eth" + "x" * 13),
    name_refused("eth" + "x" * 4093),
    name_refused("x" * 4096),
    name_refused("eth" + "x" * 4093, command="vport", args=("query",)),
    # Empty strings.
    Case(["", ""], stderr="invalid command []\n" + USAGE, status=255, requests=[]),
    name_refused(""),
    refused(["eth0", "reg", ""]),
    refused(["eth0", "reg", "4", ""]),
    refused(["eth0", "media-type", ""]),
    refused(["eth0", "phy-reset", ""]),
    refused(["eth0", "vport", ""]),
    bad_port(""),
    # Format directives are printed as they are, never interpreted.
    Case(["eth0", "%s%n%x"], stderr="invalid command [%s%n%x]\n" + USAGE, status=255, requests=[]),
    name_unknown("eth%s%n%p"),
    name_refused("%s%n%s%n"),
    refused(["eth0", "reg", "%s%n"]),
    refused(["eth0", "reg", "4", "%n"]),
    refused(["eth0", "media-type", "%d"]),
    refused(["eth0", "vport", "%s"]),
    bad_port("%n"),
    # Bytes that are not UTF-8.
    Case(["eth0", b"\xc3\x28"], stderr="invalid command [\\xc3(]\n" + USAGE, status=255, requests=[]),
    name_unknown(b"eth\xff\xfe"),
    name_refused(b"\xffeth0"),
    refused(["eth0", "reg", b"4\xff"]),
    refused(["eth0", "reg", "4", b"0x1\x80"]),
    refused(["eth0", "media-type", b"auto\xa0"]),
    refused(["eth0", "vport", b"query\xff"]),
    bad_port(b"2\xff"),
    # Numbers beyond 32 and 64 bits.
    *[refused(["eth0", "reg", text]) for text in ["4294967296", "4294967300", "18446744073709551616",
                                          "-4294967296", "-9223372036854775809", "9" * 400]],
    *[refused(["eth0", "reg", "4", text]) for text in ["0x100000000", "100000000", "0xffffffffffffffffffff",
                                               "1" + "0" * 400]],
    *[bad_port(text) for text in ["4294967296", "4294967298", "18446744073709551617", "9" * 400]],
    *[negative_port(text) for text in ["-4294967296", "-9223372036854775809", "-" + "9" * 400]],
    # Signs in odd places.
    *[refused(["eth0", "reg", text]) for text in ["+-1", "-+1", "--1", "1-", "1+", "- 1", "+", "-"]],
    *[refused(["eth0", "reg", "4", text]) for text in ["0x+1", "+0x1", "-0x1", "0x1-", "0x-0", "+", "0x 1"]],
    *[bad_port(text) for text in ["2+", "2-", "+-2", "- 2", "+", "-"]],
    negative_port("-0001"),
    # A sign the number readers accept: + before a whole number, - on 0.
    Case("eth0 reg +4 port +2", scenario=SWITCH, stderr="mii register 4 is 0x0000\n",
         requests=opened(COUNT, PHY, read(3, 4))),
    Case("eth0 reg -0 0", scenario=PLAIN, stderr="mii register 0 is 0x0000\n",
         requests=opened(PHY, write(1, 0, 0), read(1, 0))),
]

run(cases)
