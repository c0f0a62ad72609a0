# SPDX-License-Identifier: MIT
"""The man page renders without a groff warning, its COMMANDS section has
every command word, its OPTIONS section every option, and its date is the
latest release's in CHANGELOG.md."""

import argparse
import re
import subprocess

from usage import Tally

parser = argparse.ArgumentParser()
parser.add_argument("--page", required=True)
parser.add_argument("--changelog", required=True)
opts = parser.parse_args()

tally = Tally()
rendered = subprocess.run(["groff", "-man", "-ww", "-z", opts.page], capture_output=True, text=True)
tally.expect(rendered.returncode == 0 and not rendered.stderr, f"groff warns: {rendered.stderr!r}")

with open(opts.page) as f:
    source = f.read().replace("\\-", "-")
section = re.search(r"^\.SH COMMANDS\n(.*?)^\.SH ", source, re.MULTILINE | re.DOTALL)
for word in ["media-type", "phy-reset", "reg", "vport", "link", "watch", "dump", "info", "advertise", "mmd", "mmd-c22",
             "scan"]:
    tally.expect(section and re.search(rf"^\.BR? {re.escape(word)}\b", section.group(1), re.MULTILINE),
                 f"COMMANDS lacks {word}")
options = re.search(r"^\.SH OPTIONS\n(.*?)^\.SH ", source, re.MULTILINE | re.DOTALL)
named = {word.strip('",') for line in (options.group(1) if options else "").splitlines()
         if re.match(r"\.BR? ", line) for word in line.split()[1:]}
for word in ["-j", "--json", "--help"]:
    tally.expect(word in named, f"OPTIONS lacks {word}")
for heading in ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "COMMANDS", "JSON", "EXIT STATUS", "DIAGNOSTICS",
                "EXAMPLES", "SEE ALSO"]:
    tally.expect(f"\n.SH {heading}\n" in source, f"no {heading} section")
with open(opts.changelog) as f:
    latest = re.search(r"^## \S+ \((\d{4}-\d\d-\d\d)\)$", f.read(), re.MULTILINE)
title = re.search(r'^\.TH ZORVEX 8 "([^"]*)"', source, re.MULTILINE)
tally.expect(latest and title and title.group(1) == latest.group(1),
             f"the page's date {title and title.group(1)!r} is not the latest release's "
             f"{latest and latest.group(1)!r} in CHANGELOG.md")
tally.finish()
