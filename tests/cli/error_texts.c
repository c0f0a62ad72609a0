/* SPDX-License-Identifier: MIT */
/* Prints the C library's text for each errno name that a scenario can give
 * the simulated driver, or that zorvex's JSON report names, one "NAME text"
 * line each; with the argument "numbers", "NAME NUMBER" lines, for the
 * scenarios that give an errno by its number. Built with the toolchain of
 * the zorvex under test, so its texts are that C library's: glibc and musl
 * word them differently. */
#include <errno.h>
#include <stdio.h>
#include <string.h>

static const struct {
    const char *name;
    int number;
} errors[] = {
    {"EIO", EIO},         {"EOPNOTSUPP", EOPNOTSUPP}, {"EPERM", EPERM},       {"ENODEV", ENODEV},
    {"EINVAL", EINVAL},   {"ENOSYS", ENOSYS},         {"EMFILE", EMFILE},     {"EACCES", EACCES},
    {"EBUSY", EBUSY},     {"ETIMEDOUT", ETIMEDOUT},   {"EFAULT", EFAULT},     {"ENOENT", ENOENT},
    {"EINTR", EINTR},     {"ENXIO", ENXIO},           {"EBADF", EBADF},       {"EAGAIN", EAGAIN},
    {"ENOMEM", ENOMEM},   {"ENOTTY", ENOTTY},         {"ERANGE", ERANGE},     {"ENOTSOCK", ENOTSOCK},
    {"ENETDOWN", ENETDOWN},
};

int main(int argc, char **argv)
{
    int numbers = argc > 1 && strcmp(argv[1], "numbers") == 0;
    for (size_t i = 0; i < sizeof errors / sizeof errors[0]; ++i) {
        if (numbers)
            printf("%s %d\n", errors[i].name, errors[i].number);
        else
            printf("%s %s\n", errors[i].name, strerror(errors[i].number));
    }
    return 0;
}
