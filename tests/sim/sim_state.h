// SPDX-License-Identifier: MIT
// The simulated driver's own state, shared by its parts: the scenario as
// read, the registers of each simulated PHY, and the record of the run.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <net/if.h>

namespace zsim {

// The private request numbers as the switch driver defines them, written out
// here so that the program's own definitions are checked against them.
constexpr unsigned long vport_enable = 0x89F6;
constexpr unsigned long vport_disable = 0x89F7;
constexpr unsigned long vport_query = 0x89F8;
constexpr unsigned long query_num_ports = 0x89FA;
constexpr unsigned long socket_call = 0; // stands for socket() in "fail" lines

constexpr int max_values = 16;

// A clause-22 register; `page` is the vendor page it is on (0: the page
// that a PHY without pages has, and the page register itself).
struct phy_register {
    int phy;
    int page;
    int reg;
    int count;
    int next;
    unsigned values[max_values];
};

// The same stepping values, for a register of an MMD (a clause-45 device).
struct mmd_register {
    int phy;
    int dev;
    int reg;
    int count;
    int next;
    unsigned values[max_values];
};

constexpr int max_addresses = 8;

struct failure {
    unsigned long request;
    int error;
    int reg; // -1: any
    int nth; // 0: every time
    int seen;
    // The phy_id fields it applies to (none: any), and those it spares.
    int only[max_addresses];
    int only_count;
    int spared[max_addresses];
    int spared_count;
};

struct forced_result {
    unsigned long request;
    int value;
};

enum class phy_model { registers, clause22, gigabit, marvell, realtek, multigig, multigig_c45 };

// What the bus does with a request that carries a clause-45 address.
enum class c45_bus { native, refused, as_c22 };

struct address_model {
    int phy;
    phy_model model;
};

// What the link partner at a PHY address offers, as the words that
// negotiation leaves in registers 5 and 10 and in MMD register 7.33.
struct partner {
    int phy;
    unsigned abilities;
    unsigned gigabit;
    unsigned multigig;
};

// A status register whose link bit reads low once more: register 1 (dev 0)
// or MMD register DEV.1.
struct latch {
    int phy;
    int dev;
};

// Another user of the bus that selects `page` at a paged PHY, just before
// the `nth` access after this program's first write of the page register.
struct page_move {
    int phy;
    unsigned page;
    int nth;
    int seen;
    bool armed;
    bool done;
};

// A driver that writes a register of its own when negotiation restarts, as
// the e1000's writes its advertisement back into register 4.
struct restart_write {
    int phy;
    int reg;
    unsigned value;
};

struct scenario {
    char interfaces[8][IFNAMSIZ];
    int interface_count;
    int ports;
    int phy;
    uint32_t vport;
    phy_model model; // at every address without a model of its own
    address_model address_models[32];
    int address_model_count;
    partner partners[32];
    int partner_count;
    c45_bus c45;
    phy_register registers[512];
    int register_count;
    mmd_register mmd_registers[256];
    int mmd_register_count;
    latch latched[64];
    int latched_count;
    page_move page_moves[8];
    int page_move_count;
    restart_write restart_writes[4];
    int restart_write_count;
    failure failures[32];
    int failure_count;
    forced_result results[16];
    int result_count;
    int fail_at;
    int fail_at_error;
    char state_path[512];
    char sysfs_root[512]; // where /sys paths are looked up; empty: nowhere
    long long clock_start;  // real-time seconds
    long long clock_step;   // real-time seconds added at every pause
    int signal_after;       // the pause that a signal cuts short; 0: none
    int signal_number;
    bool real_pauses;
};

struct simulation {
    scenario sc;
    int requests;
    int failed;
    int socket_fd;
    int log_fd;
    bool configured;
    bool loading_state;
    long long elapsed_ns; // simulated time: the pauses so far
    long long stepped_s;  // the real-time clock's jumps so far
    int unsupported_counts;
    int failing_all; // errno for every request from now on; 0: none
    int pauses;
};

extern simulation sim;

// Ends the run: the scenario is not what a test can have meant.
[[noreturn]] void complain(const char* what, const char* text);

// The scenario (sim_scenario.cpp).
// Reads the whole of a file into `text` (`size` bytes at most, with its
// terminator); false when it cannot be opened.
bool read_text_file(const char* path, char* text, size_t size);
unsigned long request_number(const char* name);
const char* request_label(unsigned long number); // null for another request
void load_text(const char* text);

// The registers at each PHY address (sim_phy.cpp).
phy_model model_at(int phy);
partner* find_partner(int phy);
phy_register* find_register(int phy, int page, int reg);
// A clause-22 request's register at a PHY address.
unsigned read_register(int phy, int reg);
void write_register(int phy, int reg, unsigned value);
// Where the scenario's values for MMD register DEV.REG go: the clause-22
// register that the model names so (-1: none).
int clause22_name(int phy, int dev, int reg);
mmd_register* find_mmd_register(int phy, int dev, int reg);
unsigned read_mmd_register(int phy, int dev, int reg);
void write_mmd_register(int phy, int dev, int reg, unsigned value);
void set_latch(int phy, int dev);
void save_state();

} // namespace zsim
