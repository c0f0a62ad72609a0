// SPDX-License-Identifier: MIT
// A page of a paged PHY's registers, selected, used and put back, as the
// kernel's drivers do (phy_select_page, phy_restore_page). They hold the
// bus lock for the whole of it; through the MII requests each access is a
// request of its own, and the kernel's own accesses (its poll of the link,
// once a second) may come between them. So nothing else is sent while the
// page is selected, and the page register is read once more before it is
// put back: a page that moved is told.
#pragma once

#include <net/if.h>

struct page_selection {
    int phy;
    int page_register;
    int page;
    int in_use;   // the page selected before; -1 where it could not be read
    bool selected; // the write of `page` went through
    bool kept;     // the page register still held `page` after the access
};

// The register through which the PHY at `phy` selects its pages: `named`
// where the line names one (0 to 31), else its model's, by registers 2 and
// 3 and the table of models. -1 after the message where neither tells.
int page_register_of(int sock, ifreq* block, const char* command, int phy, int named, int page);

// Reads the page in use, then writes `page`. false after the message where
// either failed; where the page in use was read, put_back_page follows in
// any case.
bool select_page(int sock, ifreq* block, page_selection* selection);

// Where the page was selected, reads the page register again: a page that
// no longer holds is told (someone changed it while zorvex had it, or the
// PHY dropped the write), and `kept` says whether it held. Then writes the
// page in use back: false after the message where that failed.
bool put_back_page(int sock, ifreq* block, const char* command, page_selection* selection);
