// SPDX-License-Identifier: MIT
#include "phy/kernel_phy.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

// The link's last component, or false where `path` is no link.
bool link_name(const char* path, char* name, size_t size)
{
    char target[256];
    ssize_t length = readlink(path, target, sizeof target - 1);
    if (length <= 0)
        return false;
    target[length] = '\0';
    const char* last = strrchr(target, '/');
    last = last != nullptr ? last + 1 : target;
    size_t name_length = strlen(last);
    if (name_length >= size)
        return false;
    memcpy(name, last, name_length + 1);
    return true;
}

// The phy_id file, as the kernel writes it: "0x001cc916\n". (strtoul would
// bring the C library's number scanner, 1.5 KiB of the static binary, for
// this alone.)
bool read_phy_id(const char* device, uint32_t* phy_id)
{
    char path[384];
    snprintf(path, sizeof path, "%s/phy_id", device);
    int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    char text[16];
    ssize_t length = read(file, text, sizeof text);
    close(file);
    if (length < 3 || text[0] != '0' || text[1] != 'x')
        return false;
    uint32_t value = 0;
    ssize_t next = 2;
    for (; next < length && next < 10; ++next) {
        char digit = text[next];
        int nibble = digit >= '0' && digit <= '9'   ? digit - '0'
                     : digit >= 'a' && digit <= 'f' ? digit - 'a' + 10
                                                    : -1;
        if (nibble < 0)
            break;
        value = value << 4 | static_cast<uint32_t>(nibble);
    }
    if (next == 2 || (next < length && text[next] != '\n'))
        return false;
    *phy_id = value;
    return true;
}

} // namespace

bool read_kernel_phy(const char* interface, int address, kernel_phy* phy)
{
    *phy = {};
    char phydev[64];
    snprintf(phydev, sizeof phydev, "/sys/class/net/%s/phydev", interface);
    // The PHY's device is named after its bus and address, "stmmac-0:01"
    // (the kernel's PHY_ID_FMT, "%s:%02x"); the devices of the bus's other
    // addresses stand beside it.
    char name[128];
    if (!link_name(phydev, name, sizeof name))
        return false;
    char* colon = strrchr(name, ':');
    if (colon == nullptr)
        return false;
    *colon = '\0';
    char device[256];
    snprintf(device, sizeof device, "%s/../%s:%02x", phydev, name, address);
    if (!read_phy_id(device, &phy->phy_id))
        return false;
    char driver[320];
    snprintf(driver, sizeof driver, "%s/driver", device);
    if (link_name(driver, phy->driver, sizeof phy->driver))
        phy->generic = strcmp(phy->driver, "Generic PHY") == 0 || strcmp(phy->driver, "Generic Clause 45 PHY") == 0;
    return true;
}
