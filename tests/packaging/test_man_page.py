# SPDX-License-Identifier: MIT
"""The man page renders without a groff warning, and its COMMANDS section
has every command word."""

import argparse
import re
import subprocess

from usage import Tally

parser = argparse.ArgumentParser()
parser.add_argument("--page", required=True)
opts = parser.parse_args()

tally = Tally()
rendered = subprocess.run(["groff", "-man", "-ww", "-z", opts.page], capture_output=True, text=True)
tally.expect(rendered.returncode == 0 and not rendered.stderr, f"groff warns: {rendered.stderr!r}")

with open(opts.page) as f:
    source = f.read().replace("\\-", "-")
section = re.search(r"^\.SH COMMANDS\n(.*?)^\.SH ", source, re.MULTILINE | re.DOTALL)
for word in ["media-type", "phy-reset", "reg", "vport", "dump", "info"]:
    tally.expect(section and re.search(rf"^\.BR? {re.escape(word)}\b", section.group(1), re.MULTILINE),
                 f"COMMANDS lacks {word}")
for heading in ["NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "EXIT STATUS", "DIAGNOSTICS", "EXAMPLES",
                "SEE ALSO"]:
    tally.expect(f"\n.SH {heading}\n" in source, f"no {heading} section")
tally.finish()
