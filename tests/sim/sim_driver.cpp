#include "sim_driver.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/mii.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The private request numbers as the switch driver defines them, written out
// here so that the program's own definitions are checked against them.
constexpr unsigned long vport_enable = 0x89F6;
constexpr unsigned long vport_disable = 0x89F7;
constexpr unsigned long vport_query = 0x89F8;
constexpr unsigned long query_num_ports = 0x89FA;
constexpr unsigned long socket_call = 0; // stands for socket() in "fail" lines

struct request_name {
    const char* name;
    unsigned long number;
};

constexpr request_name request_names[] = {
    {"SIOCGIFINDEX", SIOCGIFINDEX},         {"SIOCGMIIPHY", SIOCGMIIPHY},
    {"SIOCGMIIREG", SIOCGMIIREG},           {"SIOCSMIIREG", SIOCSMIIREG},
    {"SIOCSVPORTENABLE", vport_enable},     {"SIOCSVPORTDISABLE", vport_disable},
    {"SIOCGVPORTQUERY", vport_query},       {"SIOCGQUERYNUMPORTS", query_num_ports},
    {"socket", socket_call},
};

struct errno_name {
    const char* name;
    int value;
};

constexpr errno_name errno_names[] = {
    {"EIO", EIO},     {"EOPNOTSUPP", EOPNOTSUPP}, {"EPERM", EPERM},   {"ENODEV", ENODEV},
    {"EINVAL", EINVAL}, {"ENOSYS", ENOSYS},     {"EMFILE", EMFILE}, {"EACCES", EACCES},
    {"EBUSY", EBUSY}, {"ETIMEDOUT", ETIMEDOUT}, {"EFAULT", EFAULT},
};

// A clause-22 PHY as it comes out of reset: auto-negotiation on at 100 Mbit/s
// full duplex, negotiated with a partner that can do every 10/100 mode.
constexpr unsigned partner_abilities = 0x05e1;
struct register_default {
    int reg;
    unsigned value;
};
constexpr register_default clause22_defaults[] = {
    {MII_BMCR, 0x3100},      {MII_BMSR, 0x782d}, {MII_PHYSID1, 0x7a7a}, {MII_PHYSID2, 0x0010},
    {MII_ADVERTISE, 0x01e1}, {MII_LPA, LPA_LPACK | partner_abilities},
};

constexpr int max_values = 16;
struct phy_register {
    int phy;
    int reg;
    int count;
    int next;
    unsigned values[max_values];
};

struct failure {
    unsigned long request;
    int error;
    int reg; // -1: any
    int nth; // 0: every time
    int seen;
};

struct forced_result {
    unsigned long request;
    int value;
};

enum class phy_model { registers, clause22 };

struct scenario {
    char interfaces[8][IFNAMSIZ];
    int interface_count;
    int ports;
    int phy;
    uint32_t vport;
    phy_model model;
    phy_register registers[512];
    int register_count;
    int latched[64]; // addresses whose link bit reads low once more
    int latched_count;
    failure failures[32];
    int failure_count;
    forced_result results[16];
    int result_count;
    int fail_at;
    int fail_at_error;
    char state_path[512];
};

struct simulation {
    scenario sc;
    int requests;
    int failed;
    int socket_fd;
    int log_fd;
    bool configured;
    bool loading_state;
};

simulation sim = {{}, 0, 0, -1, -1, false, false};

void record(const char* format, ...) __attribute__((format(printf, 1, 2)));

void record(const char* format, ...)
{
    if (sim.log_fd < 0)
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (length < 0)
        return;
    size_t size = static_cast<size_t>(length) < sizeof line - 2 ? static_cast<size_t>(length) : sizeof line - 2;
    line[size++] = '\n';
    ssize_t ignored = write(sim.log_fd, line, size);
    (void)ignored;
}

void complain(const char* what, const char* text)
{
    std::fprintf(stderr, "sim: %s: %s\n", what, text);
    std::exit(99);
}

unsigned long request_number(const char* name)
{
    for (const request_name& r : request_names) {
        if (std::strcmp(r.name, name) == 0)
            return r.number;
    }
    complain("unknown request", name);
    return 0;
}

const char* request_label(unsigned long number)
{
    for (const request_name& r : request_names) {
        if (r.number == number && number != socket_call)
            return r.name;
    }
    return nullptr;
}

int error_number(const char* name)
{
    for (const errno_name& e : errno_names) {
        if (std::strcmp(e.name, name) == 0)
            return e.value;
    }
    char* end = nullptr;
    long value = std::strtol(name, &end, 0);
    if (end == name || *end != '\0')
        complain("unknown errno", name);
    return static_cast<int>(value);
}

long number(const char* text)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 0);
    if (text == nullptr || end == text || *end != '\0')
        complain("not a number", text ? text : "(missing)");
    return value;
}

// Registers ------------------------------------------------------------------

unsigned default_value(int reg)
{
    if (sim.sc.model == phy_model::clause22) {
        for (const register_default& d : clause22_defaults) {
            if (d.reg == reg)
                return d.value;
        }
    }
    return 0;
}

phy_register* find_register(int phy, int reg)
{
    for (int i = 0; i < sim.sc.register_count; ++i) {
        phy_register& r = sim.sc.registers[i];
        if (r.phy == phy && r.reg == reg)
            return &r;
    }
    if (sim.sc.register_count == static_cast<int>(sizeof sim.sc.registers / sizeof sim.sc.registers[0]))
        complain("too many registers", "");
    phy_register& r = sim.sc.registers[sim.sc.register_count++];
    r = {phy, reg, 1, 0, {default_value(reg)}};
    return &r;
}

unsigned current(int phy, int reg)
{
    phy_register* r = find_register(phy, reg);
    return r->values[r->next];
}

void store(int phy, int reg, unsigned value)
{
    phy_register* r = find_register(phy, reg);
    r->count = 1;
    r->next = 0;
    r->values[0] = value & 0xFFFF;
}

bool take_latch(int phy)
{
    for (int i = 0; i < sim.sc.latched_count; ++i) {
        if (sim.sc.latched[i] == phy) {
            sim.sc.latched[i] = sim.sc.latched[--sim.sc.latched_count];
            return true;
        }
    }
    return false;
}

void set_latch(int phy)
{
    take_latch(phy);
    if (sim.sc.latched_count < static_cast<int>(sizeof sim.sc.latched / sizeof sim.sc.latched[0]))
        sim.sc.latched[sim.sc.latched_count++] = phy;
}

void save_state()
{
    if (sim.sc.state_path[0] == '\0')
        return;
    FILE* file = std::fopen(sim.sc.state_path, "w");
    if (file == nullptr)
        complain("cannot write state", sim.sc.state_path);
    for (int i = 0; i < sim.sc.register_count; ++i) {
        const phy_register& r = sim.sc.registers[i];
        std::fprintf(file, "reg %d %d 0x%04x\n", r.phy, r.reg, r.values[r.next]);
    }
    for (int i = 0; i < sim.sc.latched_count; ++i)
        std::fprintf(file, "latched %d\n", sim.sc.latched[i]);
    std::fclose(file);
}

unsigned read_register(int phy, int reg)
{
    phy_register* r = find_register(phy, reg);
    unsigned value = r->values[r->next];
    if (r->next < r->count - 1)
        ++r->next;
    // The link bit latches low: a drop shows on the first read after it.
    if (sim.sc.model == phy_model::clause22 && reg == MII_BMSR && take_latch(phy)) {
        value &= ~static_cast<unsigned>(BMSR_LSTATUS);
        save_state();
    }
    return value;
}

void write_control(int phy, unsigned value)
{
    if (value & BMCR_RESET) {
        for (int i = 0; i < sim.sc.register_count; ++i) {
            if (sim.sc.registers[i].phy == phy)
                store(phy, sim.sc.registers[i].reg, default_value(sim.sc.registers[i].reg));
        }
        set_latch(phy);
        return;
    }
    unsigned before = current(phy, MII_BMCR);
    store(phy, MII_BMCR, value & ~static_cast<unsigned>(BMCR_ANRESTART));
    unsigned status = current(phy, MII_BMSR);
    if (value & BMCR_ANENABLE) {
        // A restart, or a return from forced mode, negotiates at once.
        if ((value & BMCR_ANRESTART) || !(before & BMCR_ANENABLE)) {
            store(phy, MII_LPA, LPA_LPACK | partner_abilities);
            store(phy, MII_BMSR, status | BMSR_ANEGCOMPLETE);
            set_latch(phy);
        }
    } else {
        store(phy, MII_LPA, 0);
        store(phy, MII_BMSR, status & ~static_cast<unsigned>(BMSR_ANEGCOMPLETE));
        if (before != value)
            set_latch(phy);
    }
}

void write_register(int phy, int reg, unsigned value)
{
    if (sim.sc.model == phy_model::clause22) {
        if (reg == MII_BMCR)
            write_control(phy, value);
        else if (reg != MII_BMSR && reg != MII_LPA && reg != MII_PHYSID1 && reg != MII_PHYSID2)
            store(phy, reg, value);
    } else {
        store(phy, reg, value);
    }
    save_state();
}

// Scenario -------------------------------------------------------------------

void load_text(const char* text);

void load_state_file()
{
    FILE* file = std::fopen(sim.sc.state_path, "r");
    if (file == nullptr)
        return; // a first run starts from the defaults
    static char text[64 * 1024];
    size_t size = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[size] = '\0';
    sim.loading_state = true;
    load_text(text);
    sim.loading_state = false;
}

void load_line(char** words, int count)
{
    const char* key = words[0];
    if (std::strcmp(key, "interface") == 0) {
        sim.sc.interface_count = 0;
        for (int i = 1; i < count && sim.sc.interface_count < 8; ++i) {
            std::snprintf(sim.sc.interfaces[sim.sc.interface_count++], IFNAMSIZ, "%s", words[i]);
        }
    } else if (std::strcmp(key, "ports") == 0 && count == 2) {
        sim.sc.ports = static_cast<int>(number(words[1]));
    } else if (std::strcmp(key, "phy") == 0 && count == 2) {
        sim.sc.phy = static_cast<int>(number(words[1]));
    } else if (std::strcmp(key, "vport") == 0 && count == 2) {
        sim.sc.vport = static_cast<uint32_t>(std::strtoul(words[1], nullptr, 0));
    } else if (std::strcmp(key, "model") == 0 && count == 2) {
        if (std::strcmp(words[1], "clause22") == 0)
            sim.sc.model = phy_model::clause22;
        else if (std::strcmp(words[1], "registers") == 0)
            sim.sc.model = phy_model::registers;
        else
            complain("unknown model", words[1]);
    } else if (std::strcmp(key, "reg") == 0 && count >= 4 && count - 3 <= max_values) {
        phy_register* r = find_register(static_cast<int>(number(words[1])), static_cast<int>(number(words[2])));
        r->count = count - 3;
        r->next = 0;
        for (int i = 3; i < count; ++i)
            r->values[i - 3] = static_cast<unsigned>(number(words[i])) & 0xFFFF;
    } else if (std::strcmp(key, "latched") == 0 && count == 2) {
        set_latch(static_cast<int>(number(words[1])));
    } else if (std::strcmp(key, "fail") == 0 && count >= 3 && sim.sc.failure_count < 32) {
        failure& f = sim.sc.failures[sim.sc.failure_count++];
        f = {request_number(words[1]), error_number(words[2]), -1, 0, 0};
        for (int i = 3; i + 1 < count; i += 2) {
            if (std::strcmp(words[i], "reg") == 0)
                f.reg = static_cast<int>(number(words[i + 1]));
            else if (std::strcmp(words[i], "nth") == 0)
                f.nth = static_cast<int>(number(words[i + 1]));
            else
                complain("unknown fail option", words[i]);
        }
    } else if (std::strcmp(key, "fail-at") == 0 && count == 3) {
        sim.sc.fail_at = static_cast<int>(number(words[1]));
        sim.sc.fail_at_error = error_number(words[2]);
    } else if (std::strcmp(key, "result") == 0 && count == 3 && sim.sc.result_count < 16) {
        sim.sc.results[sim.sc.result_count++] = {request_number(words[1]), static_cast<int>(number(words[2]))};
    } else if (std::strcmp(key, "state") == 0 && count == 2 && !sim.loading_state) {
        std::snprintf(sim.sc.state_path, sizeof sim.sc.state_path, "%s", words[1]);
        load_state_file();
    } else {
        complain("cannot read scenario line starting", key);
    }
}

void load_text(const char* text)
{
    while (*text != '\0') {
        char line[1024];
        size_t length = std::strcspn(text, "\n");
        if (length >= sizeof line)
            complain("line too long", "");
        std::memcpy(line, text, length);
        line[length] = '\0';
        text += length + (text[length] == '\n' ? 1 : 0);
        if (char* comment = std::strchr(line, '#'))
            *comment = '\0';
        char* words[24];
        int count = 0;
        for (char* word = std::strtok(line, " \t\r"); word != nullptr && count < 24;
             word = std::strtok(nullptr, " \t\r"))
            words[count++] = word;
        if (count > 0)
            load_line(words, count);
    }
}

// Requests -------------------------------------------------------------------

bool known_interface(const ifreq* block)
{
    if (std::memchr(block->ifr_name, '\0', IFNAMSIZ) == nullptr)
        return false;
    for (int i = 0; i < sim.sc.interface_count; ++i) {
        if (std::strcmp(sim.sc.interfaces[i], block->ifr_name) == 0)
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
        auto c = static_cast<unsigned char>(block->ifr_name[i]);
        int n = (c > 0x20 && c < 0x7f) ? std::snprintf(out + used, size - used, "%c", c)
                                       : std::snprintf(out + used, size - used, "\\x%02x", c);
        used += static_cast<size_t>(n);
    }
    if (i == IFNAMSIZ)
        std::snprintf(out + used, size - used, "<unterminated>");
}

int fail_with(int error)
{
    ++sim.failed;
    errno = error;
    return -1;
}

int injected_failure(unsigned long request, int reg)
{
    if (sim.sc.fail_at != 0 && sim.requests == sim.sc.fail_at)
        return sim.sc.fail_at_error;
    for (int i = 0; i < sim.sc.failure_count; ++i) {
        failure& f = sim.sc.failures[i];
        if (f.request != request || (f.reg >= 0 && f.reg != reg))
            continue;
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

void record_request(unsigned long request, const ifreq* block, const char* label)
{
    char name[IFNAMSIZ * 4 + 16];
    describe_name(block, name, sizeof name);
    mii_ioctl_data mii;
    std::memcpy(&mii, &block->ifr_ifru, sizeof mii);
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
        std::memcpy(&preset, block->ifr_data, sizeof preset);
        record("%s %s data=%d", label, name, preset);
    } else {
        record("%s %s", label, name);
    }
}

int answer(unsigned long request, ifreq* block)
{
    mii_ioctl_data mii;
    std::memcpy(&mii, &block->ifr_ifru, sizeof mii);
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
        mii.val_out = static_cast<uint16_t>(read_register(mii.phy_id, mii.reg_num & 0x1f));
        break;
    case SIOCSMIIREG:
        write_register(mii.phy_id, mii.reg_num & 0x1f, mii.val_in);
        break;
    case query_num_ports: {
        int32_t ports = sim.sc.ports;
        std::memcpy(block->ifr_data, &ports, sizeof ports);
        return 0;
    }
    case vport_query:
        std::memcpy(block->ifr_data, &sim.sc.vport, sizeof sim.sc.vport);
        return 0;
    case vport_enable:
    case vport_disable:
        return 0;
    default:
        return fail_with(EOPNOTSUPP);
    }
    std::memcpy(&block->ifr_ifru, &mii, sizeof mii);
    return 0;
}

} // namespace

extern "C" {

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
    std::snprintf(sim.sc.interfaces[0], IFNAMSIZ, "eth0");
    if (log_path != nullptr && *log_path != '\0') {
        sim.log_fd = open(log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (sim.log_fd < 0)
            complain("cannot open log", log_path);
    }
    load_text(scenario_text != nullptr ? scenario_text : "");
}

void sim_configure_from_environment(void)
{
    if (sim.configured)
        return;
    static char text[64 * 1024];
    text[0] = '\0';
    if (const char* path = std::getenv("ZSIM_SCENARIO")) {
        FILE* file = std::fopen(path, "r");
        if (file == nullptr)
            complain("cannot read scenario", path);
        size_t size = std::fread(text, 1, sizeof text - 1, file);
        std::fclose(file);
        text[size] = '\0';
    }
    sim_configure(text, std::getenv("ZSIM_LOG"));
}

int sim_failed_requests(void)
{
    return sim.failed;
}

int sim_owns(int fd)
{
    return fd >= 0 && fd == sim.socket_fd;
}

int sim_socket(int domain, int type, int protocol)
{
    const char* family = domain == AF_INET ? "AF_INET" : "other-family";
    const char* kind = type == SOCK_DGRAM ? "SOCK_DGRAM" : "other-type";
    record("socket %s %s %d", family, kind, protocol);
    for (int i = 0; i < sim.sc.failure_count; ++i) {
        if (sim.sc.failures[i].request == socket_call)
            return fail_with(sim.sc.failures[i].error);
    }
    // A real descriptor, so that closing it behaves; no request reaches it.
    sim.socket_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    return sim.socket_fd;
}

int sim_ioctl(int fd, unsigned long request, void* arg)
{
    (void)fd;
    ++sim.requests;
    auto* block = static_cast<ifreq*>(arg);
    const char* label = request_label(request);
    record_request(request, block, label);

    mii_ioctl_data mii;
    std::memcpy(&mii, &block->ifr_ifru, sizeof mii);
    int reg = (request == SIOCGMIIREG || request == SIOCSMIIREG) ? mii.reg_num : -1;
    if (int error = injected_failure(request, reg))
        return fail_with(error);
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
    sim.socket_fd = -1;
    return close(fd);
}

unsigned int sim_sleep(unsigned int seconds)
{
    record("sleep %u", seconds);
    return 0;
}

} // extern "C"
