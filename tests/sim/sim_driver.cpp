// SPDX-License-Identifier: MIT
#include "sim_driver.h"

#include "sim_state.h"

#include <errno.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <linux/mdio.h>
#include <linux/mii.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zsim {

// The one state that every function here shares: the scenario, the descriptors, the counters and
// the simulated time. A call passes through sim_socket, then sim_ioctl as often as wanted, then
// sim_close, and each leaves its record in the log and its traces here. The pauses move elapsed_ns
// and stepped_s, from which sim_clock_gettime works out both clocks. A descriptor of -1 means
// none, since 0 is a valid one.
simulation sim = {{}, 0, 0, -1, -1, false, false, 0, 0, 0, 0, 0};

} // namespace zsim

using namespace zsim;

namespace {

void record(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Builds the whole line first and hands it over in one write, so that a record is not split
// between calls. Without a log it does nothing.
void record(const char* format, ...)
{
    if (sim.log_fd < 0)
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (length < 0)
        return;
    // vsnprintf returns the length it wanted, not what it stored, so the size is cut to what fits.
    // A record of 600 characters keeps 510, gets its newline at index 510 and goes out as 511
    // bytes.
    size_t size = static_cast<size_t>(length) < sizeof line - 2 ? static_cast<size_t>(length) : sizeof line - 2;
    line[size++] = '\n';
    ssize_t ignored = write(sim.log_fd, line, size);
    (void)ignored;
}

bool known_interface(const ifreq* block)
{
    // A name that fills all IFNAMSIZ bytes has no terminator, and strcmp below would read past its
    // end; such a name matches no interface.
    if (memchr(block->ifr_name, '\0', IFNAMSIZ) == nullptr)
        return false;
    for (int i = 0; i < sim.sc.interface_count; ++i) {
        if (strcmp(sim.sc.interfaces[i], block->ifr_name) == 0)
            return true;
    }
    return false;
}

// The name as it stands in the block, with anything unprintable escaped and
// a missing terminator shown as such.
void describe_name(const ifreq* block, char* out, size_t size)
{
    size_t used = 0;
    size_t i = 0;
    for (; i < IFNAMSIZ && block->ifr_name[i] != '\0'; ++i) {
        // Unsigned, so that a byte above 0x7f prints as two hex digits and not as a sign-extended
        // int. A space is escaped as well, which keeps the name one word in the record.
        auto c = static_cast<unsigned char>(block->ifr_name[i]);
        int n = (c > 0x20 && c < 0x7f) ? snprintf(out + used, size - used, "%c", c)
                                       : snprintf(out + used, size - used, "\\x%02x", c);
        used += static_cast<size_t>(n);
    }
    if (i == IFNAMSIZ)
        snprintf(out + used, size - used, "<unterminated>");
}

// The common way out for a failure: counts it for sim_failed_requests and gives the caller what a
// system call would, -1 with errno set.
int fail_with(int error)
{
    ++sim.failed;
    errno = error;
    return -1;
}

bool listed(const int* addresses, int count, int phy)
{
    for (int i = 0; i < count; ++i) {
        if (addresses[i] == phy)
            return true;
    }
    return false;
}

// `reg` and `phy` are the request's fields, or -1 for a request without them.
int injected_failure(unsigned long request, int reg, int phy)
{
    // fail-at is tested before the rules, so the request it takes does not count towards any
    // rule's nth.
    if (sim.sc.fail_at != 0 && sim.requests == sim.sc.fail_at)
        return sim.sc.fail_at_error;
    for (int i = 0; i < sim.sc.failure_count; ++i) {
        failure& f = sim.sc.failures[i];
        if (f.request != request || (f.reg >= 0 && f.reg != reg))
            continue;
        if ((f.only_count > 0 && !listed(f.only, f.only_count, phy)) || listed(f.spared, f.spared_count, phy))
            continue;
        // Counted only once every filter has let the request through. With nth 2 the first match
        // passes on to the later rules, the second fails and the third passes again. A rule that
        // fails the request ends the search, so the rules after it do not see that request.
        ++f.seen;
        if (f.nth == 0 || f.seen == f.nth)
            return f.error;
    }
    return 0;
}

const forced_result* forced(unsigned long request)
{
    for (int i = 0; i < sim.sc.result_count; ++i) {
        if (sim.sc.results[i].request == request)
            return &sim.sc.results[i];
    }
    return nullptr;
}

// Runs before the outcome is decided, so requests that will fail are recorded too, with the fields
// as the program supplied them.
void record_request(unsigned long request, const ifreq* block, const char* label)
{
    // Room for the worst name: 16 bytes escaped to four characters each make 64, and the
    // unterminated mark with its final null takes 15 of the 16 left.
    char name[IFNAMSIZ * 4 + 16];
    describe_name(block, name, sizeof name);
    mii_ioctl_data mii;
    memcpy(&mii, &block->ifr_ifru, sizeof mii);
    if (label == nullptr) {
        record("ioctl 0x%lx %s", request, name);
    } else if (request == SIOCGMIIPHY) {
        record("%s %s phy=0x%04x", label, name, mii.phy_id);
    } else if (request == SIOCGMIIREG) {
        record("%s %s phy=0x%04x reg=%u", label, name, mii.phy_id, mii.reg_num);
    } else if (request == SIOCSMIIREG) {
        record("%s %s phy=0x%04x reg=%u val=0x%04x", label, name, mii.phy_id, mii.reg_num, mii.val_in);
    } else if (request == query_num_ports || request == vport_query) {
        int32_t preset = 0;
        // The caller's ifr_data must already point to four readable bytes, as the preset value is
        // read through it before any answer is written.
        memcpy(&preset, block->ifr_data, sizeof preset);
        record("%s %s data=%d", label, name, preset);
    } else {
        record("%s %s", label, name);
    }
}

// A register request with a clause-45 address, as the bus treats it.
int clause45(unsigned long request, mii_ioctl_data* mii, ifreq* block)
{
    // For phy_id 0x8027 the low ten bits are 0x027: the port address is 0x20 >> 5 = 1 and the
    // device 7. With reg_num 60, the native bus reaches MMD register 7.60 at address 1, while
    // as_c22 reaches register 60 & 0x1f = 28 there.
    int prtad = (mii->phy_id & MDIO_PHY_ID_PRTAD) >> 5;
    int devad = mii->phy_id & MDIO_PHY_ID_DEVAD;
    bool reading = request == SIOCGMIIREG;
    switch (sim.sc.c45) {
    case c45_bus::refused:
        return fail_with(EOPNOTSUPP);
    case c45_bus::as_c22:
        // The device number is lost and the register cut to five bits.
        if (reading)
            mii->val_out = static_cast<uint16_t>(read_register(prtad, mii->reg_num & 0x1f));
        else
            write_register(prtad, mii->reg_num & 0x1f, mii->val_in);
        break;
    case c45_bus::native:
        if (reading)
            mii->val_out = static_cast<uint16_t>(read_mmd_register(prtad, devad, mii->reg_num));
        else
            write_mmd_register(prtad, devad, mii->reg_num, mii->val_in);
        break;
    }
    // Writes the caller's block itself, because answer returns this result directly and skips its
    // own copy back. A refused request leaves the block as it was.
    memcpy(&block->ifr_ifru, mii, sizeof *mii);
    return 0;
}

int answer(unsigned long request, ifreq* block)
{
    // Works on a copy of the request's fields; only the MII requests that break out of the switch
    // have it copied back at the end. The others return from their case, since the copy would
    // overwrite an answer such as ifr_ifindex, which lies in the same union.
    mii_ioctl_data mii;
    memcpy(&mii, &block->ifr_ifru, sizeof mii);
    switch (request) {
    case SIOCGIFINDEX:
        block->ifr_ifindex = 2;
        return 0;
    case SIOCGMIIPHY:
        mii.phy_id = static_cast<uint16_t>(sim.sc.phy);
        // Drivers leave all sorts in val_out here; it is not to be trusted.
        mii.val_out = 0xdead;
        break;
    case SIOCGMIIREG:
    case SIOCSMIIREG:
        if (mii.phy_id & MDIO_PHY_ID_C45)
            return clause45(request, &mii, block);
        // Only five bits of the register number count in clause 22, so a request for register 33
        // reaches register 1.
        if (request == SIOCGMIIREG)
            mii.val_out = static_cast<uint16_t>(read_register(mii.phy_id, mii.reg_num & 0x1f));
        else
            write_register(mii.phy_id, mii.reg_num & 0x1f, mii.val_in);
        break;
    case query_num_ports: {
        int32_t ports = sim.sc.ports;
        memcpy(block->ifr_data, &ports, sizeof ports);
        return 0;
    }
    case vport_query:
        memcpy(block->ifr_data, &sim.sc.vport, sizeof sim.sc.vport);
        return 0;
    case vport_enable:
    case vport_disable:
        // As the worked example's driver: enable sets 1, disable 0, and the
        // state file keeps it for the next run.
        sim.sc.vport = request == vport_enable ? 1 : 0;
        save_state();
        return 0;
    default:
        return fail_with(EOPNOTSUPP);
    }
    memcpy(&block->ifr_ifru, &mii, sizeof mii);
    return 0;
}

} // namespace

extern "C" {

// Closes the old log before the state is cleared, or its descriptor would be lost. The defaults
// are set before load_text, so that lines of the scenario can replace them.
void sim_configure(const char* scenario_text, const char* log_path)
{
    if (sim.log_fd >= 0)
        close(sim.log_fd);
    sim = {};
    sim.socket_fd = -1;
    sim.log_fd = -1;
    sim.configured = true;
    sim.sc.ports = 1;
    sim.sc.phy = 1;
    sim.sc.interface_count = 1;
    sim.sc.clock_start = 1797588000; // 2026-12-18T10:00:00Z
    snprintf(sim.sc.interfaces[0], IFNAMSIZ, "eth0");
    if (log_path != nullptr && *log_path != '\0') {
        sim.log_fd = open(log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (sim.log_fd < 0)
            complain("cannot open log", log_path);
        // Kept clear of the standard descriptors: when the caller closed
        // standard error, the program's messages must not land in the log.
        if (sim.log_fd >= 0 && sim.log_fd <= STDERR_FILENO) {
            // Asks for the lowest free descriptor from 3 upwards and then gives the low one back.
            // If the duplication fails, log_fd becomes -1 and nothing is recorded.
            int high = fcntl(sim.log_fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
            close(sim.log_fd);
            sim.log_fd = high;
        }
    }
    load_text(scenario_text != nullptr ? scenario_text : "");
}

void sim_configure_from_environment(void)
{
    // An earlier sim_configure also sets this flag, so a scenario given directly is not replaced
    // by the environment's.
    if (sim.configured)
        return;
    static char text[64 * 1024];
    text[0] = '\0';
    const char* path = getenv("ZSIM_SCENARIO");
    if (path != nullptr && !read_text_file(path, text, sizeof text))
        complain("cannot read scenario", path);
    sim_configure(text, getenv("ZSIM_LOG"));
}

// Only sim_ioctl's injected failures add to this count; a failure from sim_fail_every_request or a
// forced result does not.
int sim_unsupported_port_counts(void)
{
    return sim.unsupported_counts;
}

// Requests are still counted and recorded while this is in force, but the scenario's rules no
// longer see them. An error of 0 ends it; sockets are not affected.
void sim_fail_every_request(int error)
{
    sim.failing_all = error;
}

int sim_failed_requests(void)
{
    return sim.failed;
}

const char* sim_sysfs_root(void)
{
    return sim.sc.sysfs_root;
}

int sim_owns(int fd)
{
    // Without the first test, -1 would pass for the control socket whenever none is open.
    return fd >= 0 && fd == sim.socket_fd;
}

int sim_socket(int domain, int type, int protocol)
{
    const char* family = domain == AF_INET ? "AF_INET" : "other-family";
    const char* kind = type == SOCK_DGRAM ? "SOCK_DGRAM" : "other-type";
    record("socket %s %s %d", family, kind, protocol);
    // The socket has no register or address, hence -1 for both, and it does not advance
    // sim.requests, so fail-at K counts ioctls alone.
    if (int error = injected_failure(socket_call, -1, -1))
        return fail_with(error);
    // A real descriptor, so that closing it behaves, and an unconnected
    // datagram socket as the kernel's is: when standard error was closed it
    // takes descriptor 2, and a write to it fails with EDESTADDRREQ, where
    // the null device would take every report. No request reaches it. The
    // system call itself, as socket() is this library's own.
    sim.socket_fd = static_cast<int>(syscall(SYS_socket, AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    return sim.socket_fd;
}

int sim_ioctl(int fd, unsigned long request, void* arg)
{
    (void)fd;
    // Counted before injected_failure compares it with fail-at, which makes the first request
    // number 1.
    ++sim.requests;
    auto* block = static_cast<ifreq*>(arg);
    const char* label = request_label(request);
    record_request(request, block, label);

    mii_ioctl_data mii;
    memcpy(&mii, &block->ifr_ifru, sizeof mii);
    int reg = (request == SIOCGMIIREG || request == SIOCSMIIREG) ? mii.reg_num : -1;
    int phy = (request == SIOCGMIIPHY || request == SIOCGMIIREG || request == SIOCSMIIREG) ? mii.phy_id : -1;
    if (sim.failing_all != 0)
        return fail_with(sim.failing_all);
    if (int error = injected_failure(request, reg, phy)) {
        if (request == query_num_ports && error == EOPNOTSUPP)
            ++sim.unsupported_counts;
        return fail_with(error);
    }
    // Comes before the interface check, so a forced result is returned even for an interface that
    // does not exist. The block and errno are left alone.
    if (const forced_result* result = forced(request)) {
        if (result->value != 0)
            ++sim.failed;
        return result->value;
    }
    if (!known_interface(block))
        return fail_with(ENODEV);
    return answer(request, block);
}

int sim_close(int fd)
{
    record("close");
    // Cleared before the close, after which the system may give the same number to another file
    // that sim_owns must not claim.
    sim.socket_fd = -1;
    return close(fd);
}

// Moves the simulated time only. It is not one of the pauses that signal-after counts, and it
// brings no clock-step.
unsigned int sim_sleep(unsigned int seconds)
{
    record("sleep %u", seconds);
    sim.elapsed_ns += 1000000000LL * seconds;
    if (sim.sc.real_pauses) {
        // Not nanosleep, which is the simulated one here.
        const timespec pause = {static_cast<time_t>(seconds), 0};
        clock_nanosleep(CLOCK_MONOTONIC, 0, &pause, nullptr);
    }
    return 0;
}

int sim_nanosleep(const struct timespec* request, struct timespec* remaining)
{
    // Whole milliseconds are recorded as such: 0 s and 250000000 ns give "pause 250 ms", while
    // 1500 ns gives "pause 1500 ns".
    long long ns = request->tv_sec * 1000000000LL + request->tv_nsec;
    if (ns % 1000000 == 0)
        record("pause %lld ms", ns / 1000000);
    else
        record("pause %lld ns", ns);
    ++sim.pauses;
    sim.stepped_s += sim.sc.clock_step;
    if (sim.sc.signal_after != 0 && sim.pauses == sim.sc.signal_after) {
        // Cut short halfway, as a signal from outside would.
        sim.elapsed_ns += ns / 2;
        if (remaining != nullptr) {
            // The remainder is taken as ns - ns / 2, so that both parts add up to the request even
            // when it is odd: of 3 ns, 1 passes and 2 remain.
            remaining->tv_sec = static_cast<time_t>(ns - ns / 2) / 1000000000;
            remaining->tv_nsec = static_cast<long>((ns - ns / 2) % 1000000000);
        }
        // Raised once the clock and the remainder are set, so a handler sees the time as it stands
        // at the cut. errno comes after it, because a handler may change errno.
        raise(sim.sc.signal_number);
        errno = EINTR;
        return -1;
    }
    sim.elapsed_ns += ns;
    return 0;
}

// Both clocks share elapsed_ns, but only the real-time one takes the steps: after one pause of 250
// ms with clock-step 3600 it is 3600.25 s further on, and the other 0.25 s. Every clock but
// CLOCK_REALTIME is answered as the monotonic one, and reading a clock does not advance it.
int sim_clock_gettime(int clock, struct timespec* now)
{
    // Monotonic time starts at an odd value, as it does after boot.
    long long ns = sim.elapsed_ns + (clock == CLOCK_REALTIME ? (sim.sc.clock_start + sim.stepped_s) * 1000000000LL
                                                             : 4321000000000LL);
    now->tv_sec = static_cast<time_t>(ns / 1000000000);
    now->tv_nsec = static_cast<long>(ns % 1000000000);
    return 0;
}

} // extern "C"
