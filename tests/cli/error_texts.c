/* SPDX-License-Identifier: MIT */
/* Prints the C library's text for each errno name that a scenario can give
 * the simulated driver, one "NAME text" line each. Built with the toolchain of
 * the zorvex under test, so its texts are that C library's: glibc and musl
 * word them differently. */
#include <errno.h>
#include <stdio.h>
#include <string.h>

static const struct {
    const char *name;
    int number;
} errors[] = {
    {"EIO", EIO},       {"EOPNOTSUPP", EOPNOTSUPP}, {"EPERM", EPERM},   {"ENODEV", ENODEV},
    {"EINVAL", EINVAL}, {"ENOSYS", ENOSYS},         {"EMFILE", EMFILE}, {"EACCES", EACCES},
    {"EBUSY", EBUSY},   {"ETIMEDOUT", ETIMEDOUT},   {"EFAULT", EFAULT},
};

int main(void)
{
    for (size_t i = 0; i < sizeof errors / sizeof errors[0]; ++i)
        printf("%s %s\n", errors[i].name, strerror(errors[i].number));
    return 0;
}
