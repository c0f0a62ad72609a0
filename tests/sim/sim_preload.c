/* SPDX-License-Identifier: MIT */
/* Preloaded into zorvex, this puts the simulated driver where the kernel
 * would be: the control socket, its requests, and the pauses, which are
 * recorded instead of slept, and the clocks, which only the pauses move.
 * Descriptors that are not the control socket go to the kernel as usual. */
#include "sim_driver.h"

#include <stdarg.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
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
