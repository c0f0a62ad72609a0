// SPDX-License-Identifier: MIT
// Turns its input into a command line and runs the whole of zorvex on it, in
// process, against the simulated driver: the first byte picks the driver's
// scenario, and the rest, split at NUL bytes, are the arguments after the
// program name. Besides the sanitizers' findings, a run that the shell would
// see as a success after a refused request is a finding too.
//
// The simulated driver stands in for the kernel through ld --wrap of socket,
// ioctl, close, sleep, nanosleep and clock_gettime; descriptors, pauses and
// clocks outside a run pass through.

#include "cli/dispatch.h"
#include "tests/sim/sim_driver.h"

#include <cerrno>
#include <cstdarg>
#include <ctime>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr const char* scenarios[] = {
    "interface eth0\nports 1\nphy 1\nmodel clause22\n",
    "interface eth0 eth1\nports 4\nphy 1\nmodel clause22\n",
    "ports 0\n",
    "ports -3\n",
    "fail SIOCGQUERYNUMPORTS EOPNOTSUPP\nfail SIOCSVPORTENABLE EOPNOTSUPP\n",
    "fail SIOCGMIIPHY EPERM\n",
    "ports 4\nfail SIOCSMIIREG EIO\n",
    "ports 4\nfail SIOCGMIIREG EIO nth 3\n",
    "ports 4\nreg 1 0 0xffff\nreg 1 1 0\n",
    "result SIOCSVPORTENABLE 256\nresult SIOCSVPORTDISABLE 3\nvport 0xffffffff\n",
    "fail socket EMFILE\n",
    "fail-at 4 EIO\nports 2\n",
};

constexpr size_t max_args = 12;
bool in_run = false;
// A watch, or a long wait for a link, ends when the driver stops answering:
// that many pauses into a run, it does.
constexpr int pauses_before_the_driver_goes = 16;
int pauses = 0;

} // namespace

extern "C" {

int __real_socket(int domain, int type, int protocol);
int __real_ioctl(int fd, unsigned long request, ...);
int __real_close(int fd);
unsigned int __real_sleep(unsigned int seconds);
int __real_nanosleep(const struct timespec* request, struct timespec* remaining);
int __real_clock_gettime(clockid_t clock, struct timespec* now);

int __wrap_socket(int domain, int type, int protocol)
{
    return in_run ? sim_socket(domain, type, protocol) : __real_socket(domain, type, protocol);
}

int __wrap_ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    return sim_owns(fd) ? sim_ioctl(fd, request, arg) : __real_ioctl(fd, request, arg);
}

int __wrap_close(int fd)
{
    return sim_owns(fd) ? sim_close(fd) : __real_close(fd);
}

unsigned int __wrap_sleep(unsigned int seconds)
{
    return in_run ? sim_sleep(seconds) : __real_sleep(seconds);
}

int __wrap_nanosleep(const struct timespec* request, struct timespec* remaining)
{
    if (!in_run)
        return __real_nanosleep(request, remaining);
    if (++pauses == pauses_before_the_driver_goes)
        sim_fail_every_request(ENODEV);
    return sim_nanosleep(request, remaining);
}

int __wrap_clock_gettime(clockid_t clock, struct timespec* now)
{
    return in_run ? sim_clock_gettime(static_cast<int>(clock), now) : __real_clock_gettime(clock, now);
}

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    sim_configure(scenarios[data[0] % (sizeof scenarios / sizeof scenarios[0])], nullptr);

    // The arguments, each NUL-terminated, after the program name.
    std::vector<char> text(data + 1, data + size);
    text.push_back('\0');
    std::vector<char*> argv{const_cast<char*>("zorvex")};
    for (size_t at = 0; at < text.size() && argv.size() < max_args; at += std::strlen(&text[at]) + 1)
        argv.push_back(&text[at]);
    int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);

    in_run = true;
    pauses = 0;
    int status = exit_status(zorvex_run(argc, argv.data()), false);
    in_run = false;
    // A refused port count is an answer, not a failure, for the commands
    // that only read: they take the interface's one PHY.
    if (sim_failed_requests() > sim_unsupported_port_counts() && (status & 0xFF) == 0)
        __builtin_trap();
    return 0;
}

} // extern "C"
