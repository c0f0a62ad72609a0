/* SPDX-License-Identifier: MIT */
/* Preloaded into zorvex, this puts the simulated driver where the kernel
 * would be: the control socket, its requests, and the pauses, which are
 * recorded instead of slept, and the clocks, which only the pauses move.
 * Descriptors that are not the control socket go to the kernel as usual.
 * A path that begins with /sys/ is looked up under the scenario's sysfs
 * folder, or is not there at all: no run reads this machine's own sysfs. */
#define _GNU_SOURCE
#include "sim_driver.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

/* The request's type in this C library's declaration, which the definition
 * below must match: unsigned long in glibc, int in musl. */
#ifdef __GLIBC__
typedef unsigned long ioctl_request;
#else
typedef int ioctl_request;
#endif

int socket(int domain, int type, int protocol)
{
    sim_configure_from_environment();
    return sim_socket(domain, type, protocol);
}

int ioctl(int fd, ioctl_request request, ...)
{
    va_list args;
    va_start(args, request);
    void *arg = va_arg(args, void *);
    va_end(args);
    /* The kernel's own type: a negative int request stays the same 32 bits. */
    unsigned int code = (unsigned int)request;
    if (sim_owns(fd))
        return sim_ioctl(fd, code, arg);
    return (int)syscall(SYS_ioctl, fd, code, arg);
}

int close(int fd)
{
    if (sim_owns(fd))
        return sim_close(fd);
    return (int)syscall(SYS_close, fd);
}

unsigned int sleep(unsigned int seconds)
{
    sim_configure_from_environment();
    return sim_sleep(seconds);
}

int nanosleep(const struct timespec *request, struct timespec *remaining)
{
    sim_configure_from_environment();
    return sim_nanosleep(request, remaining);
}

int clock_gettime(clockid_t clock, struct timespec *now)
{
    sim_configure_from_environment();
    return sim_clock_gettime((int)clock, now);
}

/* Every name under which the C library may take an open or a readlink:
 * glibc's fortified ones (_FORTIFY_SOURCE) and its large-file ones
 * (_FILE_OFFSET_BITS=64, which Debian's 32-bit ABIs with 64-bit time_t
 * imply), and musl's plain ones. Named by their symbols, so that the
 * headers' redirects of these names, whichever apply here, cannot move a
 * definition onto another symbol. */
int sim_open(const char *path, int flags, ...) __asm__("open");
int sim_open64(const char *path, int flags, ...) __asm__("open64");
int sim_openat(int dir, const char *path, int flags, ...) __asm__("openat");
int sim_openat64(int dir, const char *path, int flags, ...) __asm__("openat64");
int sim_open_2(const char *path, int flags) __asm__("__open_2");
int sim_open64_2(const char *path, int flags) __asm__("__open64_2");
int sim_openat_2(int dir, const char *path, int flags) __asm__("__openat_2");
int sim_openat64_2(int dir, const char *path, int flags) __asm__("__openat64_2");
ssize_t sim_readlink(const char *path, char *buffer, size_t size) __asm__("readlink");
ssize_t sim_readlinkat(int dir, const char *path, char *buffer, size_t size) __asm__("readlinkat");
ssize_t sim_readlink_chk(const char *path, char *buffer, size_t size, size_t room) __asm__("__readlink_chk");
ssize_t sim_readlinkat_chk(int dir, const char *path, char *buffer, size_t size, size_t room)
    __asm__("__readlinkat_chk");

/* The path that the kernel is given: the path itself, or for a /sys/ path
 * the same path under the sysfs folder; null (errno set) where there is
 * none. */
static const char *kernel_path(const char *path, char *buffer, size_t size)
{
    if (path == NULL || strncmp(path, "/sys/", 5) != 0)
        return path;
    sim_configure_from_environment();
    const char *root = sim_sysfs_root();
    if (*root == '\0') {
        errno = ENOENT;
        return NULL;
    }
    if ((size_t)snprintf(buffer, size, "%s%s", root, path) >= size) {
        errno = ENAMETOOLONG;
        return NULL;
    }
    return buffer;
}

static int open_at(int dir, const char *path, int flags, mode_t mode)
{
    char buffer[PATH_MAX];
    const char *real = kernel_path(path, buffer, sizeof buffer);
    if (real == NULL)
        return -1;
    return (int)syscall(SYS_openat, dir, real, flags, mode);
}

/* The mode argument is there only where the flags create a file. */
#define MODE_ARGUMENT(flags, mode)                                                                                  \
    do {                                                                                                            \
        if (((flags) & O_CREAT) || ((flags) & O_TMPFILE) == O_TMPFILE) {                                            \
            va_list args;                                                                                           \
            va_start(args, flags);                                                                                  \
            (mode) = va_arg(args, mode_t);                                                                          \
            va_end(args);                                                                                           \
        }                                                                                                           \
    } while (0)

int sim_open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    MODE_ARGUMENT(flags, mode);
    return open_at(AT_FDCWD, path, flags, mode);
}

int sim_open64(const char *path, int flags, ...)
{
    mode_t mode = 0;
    MODE_ARGUMENT(flags, mode);
    return open_at(AT_FDCWD, path, flags | O_LARGEFILE, mode);
}

int sim_openat(int dir, const char *path, int flags, ...)
{
    mode_t mode = 0;
    MODE_ARGUMENT(flags, mode);
    return open_at(dir, path, flags, mode);
}

int sim_openat64(int dir, const char *path, int flags, ...)
{
    mode_t mode = 0;
    MODE_ARGUMENT(flags, mode);
    return open_at(dir, path, flags | O_LARGEFILE, mode);
}

/* The fortified entries are called without a mode, for flags that need none. */
int sim_open_2(const char *path, int flags)
{
    return open_at(AT_FDCWD, path, flags, 0);
}

int sim_open64_2(const char *path, int flags)
{
    return open_at(AT_FDCWD, path, flags | O_LARGEFILE, 0);
}

int sim_openat_2(int dir, const char *path, int flags)
{
    return open_at(dir, path, flags, 0);
}

int sim_openat64_2(int dir, const char *path, int flags)
{
    return open_at(dir, path, flags | O_LARGEFILE, 0);
}

ssize_t sim_readlinkat(int dir, const char *path, char *buffer, size_t size)
{
    char where[PATH_MAX];
    const char *real = kernel_path(path, where, sizeof where);
    if (real == NULL)
        return -1;
    if (real == path)
        return syscall(SYS_readlinkat, dir, path, buffer, size);
    /* A link that a test made to a path under the folder reads as the path
     * that the program would see on a device: /sys/... */
    char target[PATH_MAX];
    ssize_t length = syscall(SYS_readlinkat, dir, real, target, sizeof target);
    if (length < 0)
        return length;
    const char *root = sim_sysfs_root();
    size_t skip = strlen(root);
    if ((size_t)length > skip + 5 && memcmp(target, root, skip) == 0 && memcmp(target + skip, "/sys/", 5) == 0) {
        memmove(target, target + skip, (size_t)length - skip);
        length -= (ssize_t)skip;
    }
    if ((size_t)length > size)
        length = (ssize_t)size;
    memcpy(buffer, target, (size_t)length);
    return length;
}

ssize_t sim_readlink(const char *path, char *buffer, size_t size)
{
    return sim_readlinkat(AT_FDCWD, path, buffer, size);
}

/* The checks of glibc's own: a length beyond the buffer ends the program. */
ssize_t sim_readlink_chk(const char *path, char *buffer, size_t size, size_t room)
{
    if (size > room)
        abort();
    return sim_readlinkat(AT_FDCWD, path, buffer, size);
}

ssize_t sim_readlinkat_chk(int dir, const char *path, char *buffer, size_t size, size_t room)
{
    if (size > room)
        abort();
    return sim_readlinkat(dir, path, buffer, size);
}
