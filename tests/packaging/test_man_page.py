"""The man page renders without a groff warning, and its COMMANDS section
has every command of the command table."""

import argparse
import re
import subprocess

from usage import command_words, report

parser = argparse.ArgumentParser()
parser.add_argument("--zorvex", required=True)
parser.add_argument("--page", required=True)
opts = parser.parse_args()

problems = []
rendered = subprocess.run(["groff", "-man", "-ww", "-z", opts.page], capture_output=True, text=True)
if rendered.returncode != 0 or rendered.stderr:
    problems.append(f"groff warns: {rendered.stderr!r}")

with open(opts.page) as f:
    source = f.read().replace("\\-", "-")
section = re.search(r"^\.SH COMMANDS\n(.*?)^\.SH ", source, re.MULTILINE | re.DOTALL)
words = command_words(opts.zorvex)
if len(words) != 4:
    problems.append(f"the usage lists {words}")
for word in words:
    if not section or not re.search(rf"^\.BR? {re.escape(word)}\b", section.group(1), re.MULTILINE):
        problems.append(f"COMMANDS lacks {word}")
for heading in ["NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "EXIT STATUS", "DIAGNOSTICS", "EXAMPLES",
                "SEE ALSO"]:
    if f"\n.SH {heading}\n" not in source:
        problems.append(f"no {heading} section")
report(problems, 2 + len(words) + 8)
