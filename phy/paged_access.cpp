// SPDX-License-Identifier: MIT
#include "phy/paged_access.h"

#include "phy/driver_requests.h"
#include "phy/mii_access.h"
#include "phy/models.h"
#include "phy/tell.h"

#include <linux/mii.h>
#include <stdint.h>
#include <stdio.h>

// Selects one page of a PHY around a caller's access and puts the earlier page back.
// page_register_of finds the register that does the selecting; a page_selection, given the PHY,
// that register and the page, then carries the state. select_page saves the page in use there
// before writing the new one, and put_back_page checks and restores from the same struct.
int page_register_of(int sock, ifreq* block, const char* command, int phy, int named, int page)
{
    if (named >= 0)
        return named;
    // A page left selected on a PHY whose pages cover registers 2 and 3
    // (Marvell's) reads another identifier, most often 0: the model is then
    // unknown, and nothing is written.
    int id1 = mii_read_register(sock, block, phy, MII_PHYSID1);
    // A failed first read skips the second and passes on its -1, so the one test below covers
    // both.
    int id2 = id1 >= 0 ? mii_read_register(sock, block, phy, MII_PHYSID2) : -1;
    if (id2 < 0)
        return -1;
    // Register 2 goes in the high half: 0x0141 and 0x0CC2 give 0x01410CC2.
    uint32_t identifier = static_cast<uint32_t>(id1) << 16 | static_cast<uint32_t>(id2);
    phy_model model;
    if (find_phy_model(identifier, &model) && model.page_register != 0)
        return static_cast<int>(model.page_register);
    tell(
            "%s: page %d: the PHY at address %d, identifier 0x%08x, selects its pages through no register that "
            "zorvex knows; name it: page-register R\n",
            command, page, phy, identifier);
    // Error 0 with a reason: the driver answered, so there is no errno to report.
    const request_failure unknown = {SIOCGMIIREG, 0, phy, MII_PHYSID2, "no page register known for the identifier"};
    note_request_failure(&unknown);
    return -1;
}

bool select_page(int sock, ifreq* block, page_selection* selection)
{
    selection->selected = false;
    selection->kept = false;
    selection->in_use = mii_read_register(sock, block, selection->phy, selection->page_register);
    if (selection->in_use < 0)
        return false;
    selection->selected =
        mii_write_register(sock, block, selection->phy, selection->page_register, selection->page) == 0;
    return selection->selected;
}

bool put_back_page(int sock, ifreq* block, const char* command, page_selection* selection)
{
    selection->kept = false;
    if (selection->selected) {
        // A failed read is negative: `kept` stays false, but no moved page is told, as nothing was
        // learned of it.
        int now = mii_read_register(sock, block, selection->phy, selection->page_register);
        bool kept = now == selection->page;
        selection->kept = kept;
        // Another user of the bus selected a page in between (the kernel's
        // own poll), or the PHY dropped the write.
        if (now >= 0 && !kept) {
            tell("%s: the PHY at address %d did not keep page %d selected: register %d reads 0x%04x\n",
                    command, selection->phy, selection->page, selection->page_register, static_cast<unsigned>(now));
            const request_failure moved = {SIOCGMIIREG, 0, selection->phy, selection->page_register,
                                           "the PHY did not keep the page selected"};
            note_request_failure(&moved);
        }
    }
    // Sent even when the page moved or its selection failed. The result covers this write alone;
    // `kept` carries the check.
    return mii_write_register(sock, block, selection->phy, selection->page_register, selection->in_use) == 0;
}
