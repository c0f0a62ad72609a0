# SPDX-License-Identifier: MIT
"""reg and dump with page P: the page register read, P written, the access
alone, the page register read again, the page in use written back; on
simulated Marvell (register 22, its pages over registers 0 to 31) and
Realtek (register 31, over 16 to 30) PHYs, in text and JSON. The page is put
back whatever failed after its selection, and nothing is sent between the
selection and the put-back but the access: a sweep of every request failing
in turn checks both on every line."""

import re

from harness import (doc, COUNT, PHY, SWITCH, Case, not_taken_entry, opened, read, refusal, refused_entry, run,
                     word_refused, write)

PLAIN = "interface eth0\nports 1\nphy 1\n"
MARVELL = PLAIN + "model marvell\n"
REALTEK = PLAIN + "model realtek\n"
GIGABIT = PLAIN + "model gigabit\n"
IDENTIFY = [read(1, 2), read(1, 3)]


def paged(page_register, page, *access, phy=1, in_use=0, identify=True, moved=None):
    """The requests of one selection: the identifier (unless the page
    register is named), the page in use, the page written, the access, the
    page register again, the page in use written back."""
    return [*([read(phy, 2), read(phy, 3)] if identify else []), read(phy, page_register),
            write(phy, page_register, page), *access, read(phy, page_register), write(phy, page_register, in_use)]


cases = [
    # A read: Marvell selects through register 22, Realtek through 31.
    Case("eth0 reg 17 page 2", scenario=MARVELL + "paged 1 2 17 0x1234\n",
         stderr="mii register 17, page 2, is 0x1234; page 0 put back\n",
         requests=opened(COUNT, PHY, *paged(22, 2, read(1, 17)))),
    Case("eth0 reg 16 page 0xa43", scenario=REALTEK + "paged 1 0xa43 16 0x0042\n",
         stderr="mii register 16, page 2627, is 0x0042; page 0 put back\n",
         requests=opened(COUNT, PHY, *paged(31, 0xA43, read(1, 16)))),
    # Marvell's pages cover the standard registers too: page 1's register 0
    # is its own.
    Case("-j eth0 reg 0 page 1", scenario=MARVELL + "paged 1 1 0 0x0140\n",
         requests=opened(COUNT, PHY, *paged(22, 1, read(1, 0))),
         json=doc("reg", register=0, page=1, page_register=22, value=0x0140, page_put_back=0)),
    # The page in use is the one put back, whatever it was.
    Case("eth0 reg 17 page 2", scenario=MARVELL + "reg 1 22 5\npaged 1 5 2 0x0141\npaged 1 5 3 0x0dd1\n",
         stderr="mii register 17, page 2, is 0x0000; page 5 put back\n",
         requests=opened(COUNT, PHY, *paged(22, 2, read(1, 17), in_use=5)), name="page 5 in use, put back"),
    # A write, as reg writes: the value, then the read back; VALUE/MASK
    # reads first, and says whether the PHY took its bits.
    # A whole value names its port on a switch, or goes to port 0, as reg's
    # writes do: the port count is not asked.
    Case("eth0 reg 16 page 2 0x1234", scenario=REALTEK,
         stderr="mii register 16, page 2, is 0x1234; page 0 put back\n",
         requests=opened(PHY, *paged(31, 2, write(1, 16, 0x1234), read(1, 16)))),
    Case("-j eth0 reg 16 0x0010/0x0030 page 2", scenario=REALTEK + "paged 1 2 16 0x0025\n",
         requests=opened(COUNT, PHY, *paged(31, 2, read(1, 16), write(1, 16, 0x0015), read(1, 16))),
         json=doc("reg", register=16, page=2, page_register=31, before=0x0025, written=0x0015, value=0x0015,
                  page_put_back=0)),
    Case("eth0 reg 16 0x0010/0x0030 page 2", scenario=REALTEK + "paged 1 2 16 0x0025\n",
         stderr="mii register 16, page 2, was 0x0025, is 0x0015; page 0 put back\n",
         requests=opened(COUNT, PHY, *paged(31, 2, read(1, 16), write(1, 16, 0x0015), read(1, 16)))),
    # dump: every register of the range under the one selection; the lines
    # once the page is back.
    Case("eth0 dump 16-18 page 3", scenario=MARVELL + "paged 1 3 16 0x1111\npaged 1 3 18 0x3333\n",
         stderr="mii register 16, page 3, is 0x1111\nmii register 17, page 3, is 0x0000\n"
                "mii register 18, page 3, is 0x3333\npage 0 put back\n",
         requests=opened(COUNT, PHY, *paged(22, 3, read(1, 16), read(1, 17), read(1, 18)))),
    Case("-j eth0 dump 18 page 3", scenario=MARVELL + "paged 1 3 18 0x3333\n",
         requests=opened(COUNT, PHY, *paged(22, 3, read(1, 18))),
         json=doc("dump", page=3, page_register=22, registers=[{"register": 18, "value": 0x3333}], page_put_back=0)),
    # A PHY named by its address, a driver without switch support, every
    # port of a switch: each PHY its own selection.
    Case("eth0 reg 17 phy 4 page 2", scenario=PLAIN + "model marvell 4\n",
         stderr="mii register 17, page 2, is 0x0000; page 0 put back\n",
         requests=opened(*paged(22, 2, read(4, 17), phy=4))),
    Case("end0 reg 17 page 2", scenario=MARVELL.replace("eth0", "end0") + "fail SIOCGQUERYNUMPORTS EOPNOTSUPP\n",
         stderr="mii register 17, page 2, is 0x0000; page 0 put back\n",
         requests=[r.replace("eth0", "end0") for r in opened(COUNT, PHY, *paged(22, 2, read(1, 17)))],
         name="a driver without switch support"),
    Case("eth0 reg 17 page 2 port all", scenario=SWITCH.replace("phy 1", "phy 0") + "model marvell\n",
         stderr="".join(f"port {port}:\nmii register 17, page 2, is 0x0000; page 0 put back\n" for port in range(4)),
         requests=opened(COUNT, PHY, *(r for port in range(4) for r in paged(22, 2, read(port, 17), phy=port)))),
    # reg of old: after "port N" nothing is looked at.
    Case("eth0 reg 17 port 1 page 2", scenario=SWITCH + "model marvell\n", stderr="mii register 17 is 0x0000\n",
         requests=opened(COUNT, PHY, read(1, 17)), name="reg 17 port 1 page 2: the line of old"),
    # The page register named on the line: no identifier read. A PHY of a
    # family that the table does not know needs it.
    Case("eth0 reg 17 page 2 page-register 31", scenario=GIGABIT + "reg 1 31 7\n",
         stderr="mii register 17, page 2, is 0x0000; page 7 put back\n",
         requests=opened(COUNT, PHY, *paged(31, 2, read(1, 17), in_use=7, identify=False))),
    Case("eth0 reg 17 page 2", scenario=GIGABIT, stderr="reg: page 2: the PHY at address 1, identifier 0x7a7a0020, "
         "selects its pages through no register that zorvex knows; name it: page-register R\n", status=255,
         requests=opened(COUNT, PHY, *IDENTIFY), name="a family that the table does not know"),
    Case("-j eth0 dump 16 page 2", scenario=GIGABIT, stderr="dump: page 2: the PHY at address 1, identifier "
         "0x7a7a0020, selects its pages through no register that zorvex knows; name it: page-register R\n",
         status=255, requests=opened(COUNT, PHY, *IDENTIFY),
         json=doc("dump", errors=[{"request": "SIOCGMIIREG", "register": 3, "errno": None,
                                   "message": "no page register known for the identifier"}], page=2,
                  registers=[{"register": 16}]), name="a family that the table does not know: JSON"),
    # A Marvell PHY left on another page reads another identifier: nothing
    # is written.
    Case("eth0 dump 16-17 page 2", scenario=MARVELL + "reg 1 22 3\n",
         stderr="dump: page 2: the PHY at address 1, identifier 0x00000000, selects its pages through no register "
                "that zorvex knows; name it: page-register R\n", status=255,
         requests=opened(COUNT, PHY, *IDENTIFY), name="a page left selected: the identifier reads 0"),
    # The page register is not reached under a page.
    Case("eth0 reg 22 page 2", scenario=MARVELL, stderr="reg: 22: the register that selects the page of the PHY at "
         "address 1\n", status=255, requests=opened(COUNT, PHY, *IDENTIFY), name="the page register named"),
    Case("-j eth0 reg 22 page 2", scenario=MARVELL, stderr="reg: 22: the register that selects the page of the PHY "
         "at address 1\n", status=255, requests=opened(COUNT, PHY, *IDENTIFY),
         json=doc("reg", errors=[{"request": "SIOCGMIIREG", "register": 22, "errno": None,
                                  "message": "the register that selects the page"}], register=22, page=2),
         name="the page register named: JSON"),
    # Failures after the selection: the page is put back all the same.
    Case("eth0 reg 17 page 2", scenario=MARVELL + "fail SIOCGMIIREG EIO reg 17\n",
         stderr=refusal("SIOCGMIIREG", 17), status=255, requests=opened(COUNT, PHY, *paged(22, 2, read(1, 17))),
         name="the access refused"),
    Case("-j eth0 reg 17 page 2", scenario=MARVELL + "fail SIOCGMIIREG EIO reg 17\n",
         stderr=refusal("SIOCGMIIREG", 17), status=255, requests=opened(COUNT, PHY, *paged(22, 2, read(1, 17))),
         json=doc("reg", errors=[refused_entry("SIOCGMIIREG", 17)], register=17, page=2, page_register=22,
                  page_put_back=0), name="the access refused: JSON"),
    # The page not written: no access, the page in use written back.
    Case("eth0 reg 17 page 2", scenario=MARVELL + "fail SIOCSMIIREG EIO nth 1\n",
         stderr=refusal("SIOCSMIIREG", 22), status=255,
         requests=opened(COUNT, PHY, *IDENTIFY, read(1, 22), write(1, 22, 2), write(1, 22, 0)),
         name="the page's write refused"),
    # The page in use not read: nothing written.
    Case("eth0 reg 17 page 2", scenario=MARVELL + "fail SIOCGMIIREG EIO reg 22\n",
         stderr=refusal("SIOCGMIIREG", 22), status=255, requests=opened(COUNT, PHY, *IDENTIFY, read(1, 22)),
         name="the page in use not read"),
    # Put back refused: told, and the run fails.
    Case("eth0 reg 17 page 2", scenario=MARVELL + "fail SIOCSMIIREG EIO nth 2\n",
         stderr=refusal("SIOCSMIIREG", 22) + "mii register 17, page 2, is 0x0000\n", status=255,
         requests=opened(COUNT, PHY, *paged(22, 2, read(1, 17))), name="the page not put back"),
    # Someone else changed the page while zorvex had it (the kernel's own
    # poll): told, the run fails, and the page in use is written back.
    Case("eth0 reg 17 page 2", scenario=MARVELL + "page-moves 1 5 nth 2\n",
         stderr="reg: the PHY at address 1 did not keep page 2 selected: register 22 reads 0x0005\n"
                "mii register 17, page 2, is 0x0000; page 0 put back\n", status=255,
         requests=opened(COUNT, PHY, *paged(22, 2, read(1, 17))), name="the page moved"),
    Case("-j eth0 dump 17 page 2", scenario=MARVELL + "page-moves 1 5 nth 2\n",
         stderr="dump: the PHY at address 1 did not keep page 2 selected: register 22 reads 0x0005\n", status=255,
         requests=opened(COUNT, PHY, *paged(22, 2, read(1, 17))),
         json=doc("dump", errors=[{"request": "SIOCGMIIREG", "register": 22, "errno": None,
                                   "message": "the PHY did not keep the page selected"}], page=2,
                  page_register=22, registers=[{"register": 17, "value": 0}], page_put_back=0),
         name="the page moved: JSON"),
    # A PHY that drops every write never had the page: the access and the
    # write under it are both told as failures.
    Case("eth0 reg 16 0x0010/0x0010 page 2", scenario=REALTEK + "paged 1 2 16 0\nresult SIOCSMIIREG 0\n",
         stderr="reg: the PHY at address 1 did not keep page 2 selected: register 31 reads 0x0000\n"
                "mii register 16, page 2, was 0x0000, is 0x0000; page 0 put back\n"
                "reg: the PHY at address 1 did not take the write: register 16 reads 0x0000 after 0x0010\n",
         status=255, requests=opened(COUNT, PHY, *paged(31, 2, read(1, 16), write(1, 16, 0x0010), read(1, 16))),
         name="a PHY that drops writes: no page"),
    # The words alone refuse before any request.
    *[word_refused(f"eth0 {line}", why, scenario=MARVELL)
      for line, why in [
          ("reg 17 page 0x10000", "page 0x10000: a page from 0 to 0xffff must follow"),
          ("reg 17 page 65536", "page 65536: a page from 0 to 0xffff must follow"),
          ("reg 17 page -1", "page -1: a page from 0 to 0xffff must follow"),
          ("reg 17 page x", "page x: a page from 0 to 0xffff must follow"),
          ("reg 17 page", "page: a page from 0 to 0xffff must follow"),
          ("reg 17 page 2 page 3", "page 3: page is named already"),
          ("reg 17 page 2 page-register 32", "page-register 32: a register from 0 to 31 must follow"),
          ("reg 17 page 2 page-register ' 3'", "page-register  3: a register from 0 to 31 must follow"),
          ("reg 17 page-register 22", "page-register 22: a page must be named with it"),
          ("reg 31 page 2 page-register 31", "31: the register that selects the page"),
          ("reg 17 page 2 0x1 extra", "extra: unexpected word"),
          ("dump 0-3 page 2 4-5", "4-5: unexpected word"),
          ("info page 2", "page: unexpected word"),
      ]],
]
# Page 65535, the highest, and page 0.
cases += [Case(f"eth0 reg 17 page {page}", scenario=MARVELL, stderr=f"mii register 17, page {page}, is 0x0000; page 0 put back\n",
               requests=opened(COUNT, PHY, *paged(22, page, read(1, 17)))) for page in (0, 65535)]


MII = re.compile(r"SIOC([GS])MIIREG eth0 phy=0x([0-9a-f]+) reg=(\d+)")


def put_back_problems(requests, page_register):
    """Each write of a page to the page register is followed by another, the
    page in use put back, with only the requests of the access to that PHY
    between them."""
    problems = []
    open_at = {}
    for at, request in enumerate(requests):
        found = MII.match(request)
        phy = int(found.group(2), 16) if found else None
        for other in open_at:
            if phy != other:
                problems.append(f"{request!r} while the page of PHY {other} was selected")
        if found and found.group(1) == "S" and int(found.group(3)) == page_register:
            if phy in open_at:
                del open_at[phy]
            else:
                open_at[phy] = at
    if open_at:
        problems.append(f"the page of {sorted(open_at)} not put back")
    return problems


def sweep(probe):
    """Each request of each line failing in turn: the run fails, and
    wherever the page was written, it is put back, with only the access
    between."""
    lines = [("eth0 reg 17 page 2", MARVELL, 22), ("eth0 reg 16 0x0010/0x0030 page 2", REALTEK, 31),
             ("eth0 dump 16-18 page 3", MARVELL, 22),
             ("eth0 reg 17 page 2 port all", SWITCH.replace("phy 1", "phy 0") + "model marvell\n", 22)]
    made = list(cases)
    for line, scenario, page_register in lines:
        _, clean = probe(Case(line, scenario=scenario))
        made.append(Case(line, scenario=scenario, name=f"{line}: put back, with nothing between",
                         verify=lambda stderr, status, requests, page_register=page_register:
                         put_back_problems(requests, page_register) + ([] if status == 0 else ["failed"])))
        for k in range(1, len([r for r in clean if r.startswith("SIOC")]) + 1):
            def verify(stderr, status, requests, page_register=page_register, k=k):
                return ([] if status != 0 else [f"exit 0 with request {k} failing"]) + \
                    put_back_problems(requests, page_register)
            made.append(Case(line, scenario=scenario + f"fail-at {k} EIO\n", verify=verify,
                             name=f"{line}: request {k} fails", memcheck=False))
    return made


run(sweep)
