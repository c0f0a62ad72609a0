/* SPDX-License-Identifier: MIT */
/* Sends MII register requests with the phy_id and reg_num exactly as given,
 * clause-45 addresses included, which zorvex's reg does not make: run with
 * the simulated driver preloaded, it shows what that driver answers.
 *   mii_request IFACE get PHY_ID REG [set PHY_ID REG VALUE] ...
 * One line on standard output for each request, in order: the value read
 * ("0x0006"), "ok" for a write, or "errno N" for a request that failed.
 * It also reads files and links as a program reads sysfs, through each of
 * the C library's entry points that the preloaded driver must take:
 *   cat PATH, cat-flags PATH, cat-at PATH, cat-at-flags PATH, cat64 PATH
 * print the file's contents as they are (open, open with flags the compiler
 * cannot see, which a fortified build sends to __open_2, openat, the same
 * with __openat_2, open64), and readlink PATH, readlink-len PATH,
 * readlink-at PATH and readlink-at-len PATH the link's target and a newline
 * (readlink, then with a length the compiler cannot see, which a fortified
 * build sends to __readlink_chk, and readlinkat, and __readlinkat_chk);
 * "errno N" when it fails. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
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

/* Not constants, to the compiler. */
static volatile int cloexec = O_CLOEXEC;
static volatile size_t room = 256;

static int open_file(const char *how, const char *path)
{
    if (strcmp(how, "cat") == 0)
        return open(path, O_RDONLY | O_CLOEXEC);
    if (strcmp(how, "cat-flags") == 0)
        return open(path, O_RDONLY | cloexec);
    if (strcmp(how, "cat-at") == 0)
        return openat(AT_FDCWD, path, O_RDONLY | O_CLOEXEC);
    if (strcmp(how, "cat-at-flags") == 0)
        return openat(AT_FDCWD, path, O_RDONLY | cloexec);
    return open64(path, O_RDONLY | O_CLOEXEC);
}

static void show_file(const char *how, const char *path)
{
    int fd = open_file(how, path);
    if (fd < 0) {
        printf("errno %d\n", errno);
        return;
    }
    char text[4096];
    ssize_t length;
    while ((length = read(fd, text, sizeof text)) > 0)
        fwrite(text, 1, (size_t)length, stdout);
    if (length < 0)
        printf("errno %d\n", errno);
    close(fd);
}

static void show_link(const char *how, const char *path)
{
    char target[256];
    ssize_t length;
    if (strcmp(how, "readlink") == 0)
        length = readlink(path, target, sizeof target);
    else if (strcmp(how, "readlink-len") == 0)
        length = readlink(path, target, room);
    else if (strcmp(how, "readlink-at") == 0)
        length = readlinkat(AT_FDCWD, path, target, sizeof target);
    else
        length = readlinkat(AT_FDCWD, path, target, room);
    if (length < 0)
        printf("errno %d\n", errno);
    else
        printf("%.*s\n", (int)length, target);
}

static int file_operation(const char *word)
{
    static const char *const files[] = {"cat", "cat-flags", "cat-at", "cat-at-flags", "cat64"};
    static const char *const links[] = {"readlink", "readlink-len", "readlink-at", "readlink-at-len"};
    for (size_t i = 0; i < sizeof files / sizeof files[0]; ++i) {
        if (strcmp(word, files[i]) == 0)
            return 1;
    }
    for (size_t i = 0; i < sizeof links / sizeof links[0]; ++i) {
        if (strcmp(word, links[i]) == 0)
            return 2;
    }
    return 0;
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
        int kind = file_operation(argv[i]);
        if (kind != 0 && i + 1 < argc) {
            fflush(stdout);
            if (kind == 1)
                show_file(argv[i], argv[i + 1]);
            else
                show_link(argv[i], argv[i + 1]);
            i += 2;
            continue;
        }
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
