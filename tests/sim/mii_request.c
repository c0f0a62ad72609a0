/* SPDX-License-Identifier: MIT */
/* Sends MII register requests with the phy_id and reg_num exactly as given,
 * clause-45 addresses included, which zorvex's reg does not make: run with
 * the simulated driver preloaded, it shows what that driver answers.
 *   mii_request IFACE get PHY_ID REG [set PHY_ID REG VALUE] ...
 * One line on standard output for each request, in order: the value read
 * ("0x0006"), "ok" for a write, or "errno N" for a request that failed. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <linux/mii.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

static unsigned short field(const char *text)
{
    return (unsigned short)strtoul(text, NULL, 0);
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: mii_request IFACE get PHY_ID REG | set PHY_ID REG VALUE ...\n");
        return 2;
    }
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        printf("socket errno %d\n", errno);
        return 1;
    }
    for (int i = 2; i < argc;) {
        int writing = strcmp(argv[i], "set") == 0;
        if ((!writing && strcmp(argv[i], "get") != 0) || i + 2 + writing >= argc) {
            fprintf(stderr, "mii_request: cannot read the request at %s\n", argv[i]);
            close(fd);
            return 2;
        }
        struct ifreq block;
        memset(&block, 0, sizeof block);
        snprintf(block.ifr_name, IFNAMSIZ, "%s", argv[1]);
        struct mii_ioctl_data mii = {field(argv[i + 1]), field(argv[i + 2]), writing ? field(argv[i + 3]) : 0, 0};
        memcpy(&block.ifr_ifru, &mii, sizeof mii);
        if (ioctl(fd, writing ? SIOCSMIIREG : SIOCGMIIREG, &block) < 0) {
            printf("errno %d\n", errno);
        } else if (writing) {
            printf("ok\n");
        } else {
            memcpy(&mii, &block.ifr_ifru, sizeof mii);
            printf("0x%04x\n", mii.val_out);
        }
        i += 3 + writing;
    }
    close(fd);
    return 0;
}
