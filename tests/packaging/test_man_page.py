# SPDX-License-Identifier: MIT
"""The man page renders without a groff warning and without a warning of
mandoc's lint, its COMMANDS section has every command word, its OPTIONS
section every option, and its date is the latest release's in CHANGELOG.md.

Rendered to text by groff (man-db's renderer) and by mandoc, each message
of DIAGNOSTICS starts a line of its own, and each command line of EXAMPLES
is a line of its own: a request missing from the markup (a .TP before a
tag, an .RE after an example) leaves no warning, only text run together."""

import argparse
import re
import subprocess

from usage import Tally


def run(command, page_text=None, page=None):
    """The renderer's (status, output, errors), the page given as a file or as
    text on standard input; status None when the program is missing."""
    try:
        done = subprocess.run(command + ([page] if page else []), input=page_text, capture_output=True, text=True)
    except FileNotFoundError:
        return None, "", f"{command[0]} is not installed (scripts/install-deps installs it)"
    return done.returncode, done.stdout, done.stderr


RENDERERS = {
    # Without hyphenation, so that a word is not split across lines; ASCII
    # with no overstriking, so that the text is the text.
    "groff": ["groff", "-man", "-Tascii", "-rHY=0", "-P-cbou"],
    "mandoc": ["mandoc", "-T", "ascii"],
}

# The macros whose arguments alternate between two fonts, joined without a
# space, and those that set all of them in one, joined with one.
ALTERNATING = {"BI", "IB", "BR", "RB", "IR", "RI"}
ONE_FONT = {"B", "I"}


def shown(line):
    """The words that a line of the page's source shows, or None for a
    request that shows none."""
    if line.startswith("."):
        macro, _, rest = line[1:].partition(" ")
        arguments = [found.group(1).replace('""', '"') if found.group(1) is not None else found.group(2)
                     for found in re.finditer(r'"((?:[^"]|"")*)"?|(\S+)', rest)]
        if macro in ALTERNATING:
            line = "".join(arguments)
        elif macro in ONE_FONT:
            line = " ".join(arguments)
        else:
            return None
    line = re.sub(r"\\f[BIRP]|\\&", "", line)
    words = line.replace("\\-", "-").replace("\\e", "\\").split()
    return words or None


def section(source, heading):
    found = re.search(rf"^\.SH {heading}\n(.*?)(?=^\.SH )", source, re.MULTILINE | re.DOTALL)
    return found.group(1).splitlines() if found else []


def diagnostics(source):
    """The messages of DIAGNOSTICS: the tag of each .TP and .TQ, and the line
    before each .TQ, which is by the macro's meaning the tag before it."""
    lines = section(source, "DIAGNOSTICS")
    tags = []
    for number, line in enumerate(lines):
        if line in (".TP", ".TQ") and number + 1 < len(lines):
            tags.append(lines[number + 1])
        if line == ".TQ" and number > 0:
            tags.append(lines[number - 1])
    return [words for words in map(shown, dict.fromkeys(tags)) if words]


def examples(source):
    """The command lines of EXAMPLES: every line shown between an .RS and its
    .RE."""
    found, inside = [], False
    for line in section(source, "EXAMPLES"):
        if line in (".RS", ".RE"):
            inside = line == ".RS"
        elif inside and (words := shown(line)):
            found.append(words)
    return found


def layout_problems(source, text):
    """What of DIAGNOSTICS and EXAMPLES runs into other text in the rendered
    text."""
    problems = []
    for words in diagnostics(source):
        # A long message may wrap, and justified text stretches its spaces.
        if not re.search(r"^[ \t]*" + r"\s+".join(map(re.escape, words)), text, re.MULTILINE):
            problems.append(f"the diagnostic {' '.join(words)!r} does not start a line")
    for words in examples(source):
        if not re.search(r"^[ \t]*" + r"[ \t]+".join(map(re.escape, words)) + r"[ \t]*$", text, re.MULTILINE):
            problems.append(f"the example {' '.join(words)!r} is not a line of its own")
    return problems


def rendered(source):
    """{renderer: (the text, or None, and its errors)}."""
    texts = {}
    for name, command in RENDERERS.items():
        status, out, errors = run(command, page_text=source)
        texts[name] = (re.sub(r".\x08", "", out) if status == 0 else None, errors)
    return texts


# The faults that the layout check is for, in a page of their own: a tag
# without its .TP, and an example without its .RE.
BROKEN = """.TH T 8
.SH DIAGNOSTICS
.TP
.B first message
Its meaning.
.BI "second " message " here"
.TQ
.B third message
Their meaning.
.SH EXAMPLES
Read it:
.PP
.RS
.B t eth0 reg 1
Then the words of the next one.
.PP
.RS
.B t eth0 reg 2
.RE
.SH SEE ALSO
"""
BROKEN_FOUND = ["the diagnostic 'second message here' does not start a line",
                "the example 't eth0 reg 1' is not a line of its own",
                "the example 'Then the words of the next one.' is not a line of its own"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--changelog", required=True)
    opts = parser.parse_args()

    tally = Tally()
    groff = subprocess.run(["groff", "-man", "-ww", "-z", opts.page], capture_output=True, text=True)
    tally.expect(groff.returncode == 0 and not groff.stderr, f"groff warns: {groff.stderr!r}")
    status, out, errors = run(["mandoc", "-T", "lint", "-W", "warning"], page=opts.page)
    tally.expect(status == 0 and not out and not errors, f"mandoc's lint finds: {(out + errors)!r}")

    with open(opts.page) as f:
        page = f.read()
    for name, (text, errors) in rendered(page).items():
        tally.expect(text is not None, f"{name} did not render the page: {errors!r}")
        for problem in layout_problems(page, text or ""):
            tally.expect(False, f"{name}: {problem}")
    tally.expect(len(diagnostics(page)) > 40 and len(examples(page)) > 10,
                 f"found {len(diagnostics(page))} diagnostics and {len(examples(page))} examples: too few to be all")
    for name, (text, errors) in rendered(BROKEN).items():
        found = layout_problems(BROKEN, text or "")
        tally.expect(found == BROKEN_FOUND, f"{name}: the layout check finds {found} in a broken page")

    source = page.replace("\\-", "-")
    commands = re.search(r"^\.SH COMMANDS\n(.*?)^\.SH ", source, re.MULTILINE | re.DOTALL)
    for word in ["media-type", "phy-reset", "reg", "vport", "link", "watch", "dump", "info", "advertise", "mmd",
                 "mmd-c22", "scan"]:
        tally.expect(commands and re.search(rf"^\.BR? {re.escape(word)}\b", commands.group(1), re.MULTILINE),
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


if __name__ == "__main__":
    main()
