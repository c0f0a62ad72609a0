// SPDX-License-Identifier: MIT
// The scenario: its text, read line by line, and the state file that
// carries the registers and the VLAN port mapping from run to run.
#include "sim_state.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <linux/sockios.h>

namespace zsim {

namespace {

// Turns scenario text into the fields of the shared sim.sc. load_text walks the text twice,
// load_lines cuts it into words, and load_line picks a branch by the first word and stores what
// number and the name tables make of the rest. A "state" line re-enters load_text with the
// contents of another file, so both texts fill the same fields and the later assignment wins. A
// word that number or a name table cannot read ends the run through complain, so these helpers
// have no error result to check.
struct request_name {
    const char* name;
    unsigned long number;
};

struct errno_name {
    const char* name;
    int value;
};

constexpr request_name request_names[] = {
    {"SIOCGIFINDEX", SIOCGIFINDEX},         {"SIOCGMIIPHY", SIOCGMIIPHY},
    {"SIOCGMIIREG", SIOCGMIIREG},           {"SIOCSMIIREG", SIOCSMIIREG},
    {"SIOCSVPORTENABLE", vport_enable},     {"SIOCSVPORTDISABLE", vport_disable},
    {"SIOCGVPORTQUERY", vport_query},       {"SIOCGQUERYNUMPORTS", query_num_ports},
    {"socket", socket_call},
};

constexpr errno_name errno_names[] = {
    {"EIO", EIO},     {"EOPNOTSUPP", EOPNOTSUPP}, {"EPERM", EPERM},   {"ENODEV", ENODEV},
    {"EINVAL", EINVAL}, {"ENOSYS", ENOSYS},     {"EMFILE", EMFILE}, {"EACCES", EACCES},
    {"EBUSY", EBUSY}, {"ETIMEDOUT", ETIMEDOUT}, {"EFAULT", EFAULT},
};

// Tries the names first, then takes the whole word as a number, so an errno missing from the table
// can still be given as "110" or "0x6e".
int error_number(const char* name)
{
    for (const errno_name& e : errno_names) {
        if (strcmp(e.name, name) == 0)
            return e.value;
    }
    char* end = nullptr;
    long value = strtol(name, &end, 0);
    if (end == name || *end != '\0')
        complain("unknown errno", name);
    return static_cast<int>(value);
}

// Base 0 lets the prefix choose the base: "16", "0x10" and "020" all give 16. The end pointer must
// have moved and must stand at the terminator, so "12x" is refused rather than read as 12.
long number(const char* text)
{
    char* end = nullptr;
    long value = strtol(text, &end, 0);
    if (end == text || *end != '\0')
        complain("not a number", text);
    return value;
}

struct model_name {
    const char* name;
    phy_model model;
};

constexpr model_name model_names[] = {
    {"registers", phy_model::registers}, {"clause22", phy_model::clause22}, {"gigabit", phy_model::gigabit},
    {"marvell", phy_model::marvell},     {"realtek", phy_model::realtek},   {"multigig", phy_model::multigig},
    {"multigig-c45", phy_model::multigig_c45},
};

phy_model model_named(const char* name)
{
    for (const model_name& m : model_names) {
        if (strcmp(m.name, name) == 0)
            return m.model;
    }
    // complain does not return, so this path needs no return value.
    complain("unknown model", name);
}

// Sets a register's successive values from the scenario's words.
template <typename Register> void set_values(Register* r, char** words, int count)
{
    r->count = count;
    r->next = 0;
    for (int i = 0; i < count; ++i)
        r->values[i] = static_cast<unsigned>(number(words[i])) & 0xFFFF;
}

void load_state_file()
{
    // Its own buffer: the scenario that names the file is still being read.
    static char text[64 * 1024];
    if (!read_text_file(sim.sc.state_path, text, sizeof text))
        return; // a first run starts from the defaults
    // While this is set, load_line refuses a "state" line. A state file therefore cannot load
    // another one, which would overwrite the static buffer that is still being read.
    sim.loading_state = true;
    load_text(text);
    sim.loading_state = false;
}

// A branch is taken only when the word count fits as well as the key, so a known key with too few
// or too many words falls through to the complaint at the end. The same happens to "fail" and
// "result" lines once their arrays are full.
void load_line(char** words, int count)
{
    const char* key = words[0];
    if (strcmp(key, "interface") == 0) {
        // A later "interface" line replaces the earlier list instead of adding to it. Names past
        // the eighth are not stored, and each is cut to IFNAMSIZ - 1 characters.
        sim.sc.interface_count = 0;
        for (int i = 1; i < count && sim.sc.interface_count < 8; ++i) {
            snprintf(sim.sc.interfaces[sim.sc.interface_count++], IFNAMSIZ, "%s", words[i]);
        }
    } else if (strcmp(key, "ports") == 0 && count == 2) {
        sim.sc.ports = static_cast<int>(number(words[1]));
    } else if (strcmp(key, "phy") == 0 && count == 2) {
        sim.sc.phy = static_cast<int>(number(words[1]));
    } else if (strcmp(key, "vport") == 0 && count == 2) {
        sim.sc.vport = static_cast<uint32_t>(strtoul(words[1], nullptr, 0));
    } else if (strcmp(key, "model") == 0 && count >= 2) {
        phy_model model = model_named(words[1]);
        // Without addresses the line sets the model for the addresses that have none of their own.
        // With them it leaves that default alone: "model marvell 1 2" adds the two entries {1,
        // marvell} and {2, marvell}.
        if (count == 2)
            sim.sc.model = model;
        for (int i = 2; i < count; ++i) {
            if (sim.sc.address_model_count == static_cast<int>(sizeof sim.sc.address_models /
                                                               sizeof sim.sc.address_models[0]))
                complain("too many models", words[i]);
            sim.sc.address_models[sim.sc.address_model_count++] = {static_cast<int>(number(words[i])), model};
        }
    } else if (strcmp(key, "partner") == 0 && count >= 3 && count <= 5) {
        int phy = static_cast<int>(number(words[1]));
        // A second line for the same address overwrites its entry, and only a new address takes up
        // another slot. Words left out become 0, so the old entry's values do not survive.
        partner* p = find_partner(phy);
        if (p == nullptr) {
            if (sim.sc.partner_count == static_cast<int>(sizeof sim.sc.partners / sizeof sim.sc.partners[0]))
                complain("too many partners", words[1]);
            p = &sim.sc.partners[sim.sc.partner_count++];
        }
        *p = {phy, static_cast<unsigned>(number(words[2])) & 0xFFFF,
              count >= 4 ? static_cast<unsigned>(number(words[3])) & 0xFFFF : 0,
              count == 5 ? static_cast<unsigned>(number(words[4])) & 0xFFFF : 0};
    } else if (strcmp(key, "reg") == 0 && count >= 4 && count - 3 <= max_values) {
        // The key, address and register take three words, so "reg 1 5 0x41e1 0" has five words and
        // stores two values. Page 0 is passed because the line names no page.
        set_values(find_register(static_cast<int>(number(words[1])), 0, static_cast<int>(number(words[2]))),
                   words + 3, count - 3);
    } else if (strcmp(key, "paged") == 0 && count >= 5 && count - 4 <= max_values) {
        set_values(find_register(static_cast<int>(number(words[1])), static_cast<int>(number(words[2])),
                                 static_cast<int>(number(words[3]))),
                   words + 4, count - 4);
    } else if (strcmp(key, "mmd") == 0 && count >= 5 && count - 4 <= max_values) {
        int phy = static_cast<int>(number(words[1]));
        int dev = static_cast<int>(number(words[2]));
        int reg = static_cast<int>(number(words[3]));
        // Where the model gives the MMD register a clause-22 name, the values go into that
        // register on page 0, so both names share one set. The answer depends on the model, which
        // is why the model lines must already be loaded.
        int c22 = clause22_name(phy, dev, reg);
        if (c22 >= 0)
            set_values(find_register(phy, 0, c22), words + 4, count - 4);
        else
            set_values(find_mmd_register(phy, dev, reg), words + 4, count - 4);
    } else if (strcmp(key, "page-moves") == 0 && (count == 3 || (count == 5 && strcmp(words[3], "nth") == 0))) {
        if (sim.sc.page_move_count ==
            static_cast<int>(sizeof sim.sc.page_moves / sizeof sim.sc.page_moves[0]))
            complain("too many page moves", words[1]);
        // nth is 1 unless the line gives it; the trailing 0, false, false start the entry as not
        // yet seen, armed or done.
        sim.sc.page_moves[sim.sc.page_move_count++] = {static_cast<int>(number(words[1])),
                                                       static_cast<unsigned>(number(words[2])) & 0xFFFF,
                                                       count == 5 ? static_cast<int>(number(words[4])) : 1, 0,
                                                       false, false};
    } else if (strcmp(key, "restart-writes") == 0 && count == 4) {
        if (sim.sc.restart_write_count ==
            static_cast<int>(sizeof sim.sc.restart_writes / sizeof sim.sc.restart_writes[0]))
            complain("too many restart writes", words[1]);
        sim.sc.restart_writes[sim.sc.restart_write_count++] = {static_cast<int>(number(words[1])),
                                                               static_cast<int>(number(words[2])),
                                                               static_cast<unsigned>(number(words[3])) & 0xFFFF};
    } else if (strcmp(key, "sysfs") == 0 && count == 2) {
        snprintf(sim.sc.sysfs_root, sizeof sim.sc.sysfs_root, "%s", words[1]);
    } else if (strcmp(key, "c45") == 0 && count == 2) {
        if (strcmp(words[1], "native") == 0)
            sim.sc.c45 = c45_bus::native;
        else if (strcmp(words[1], "refused") == 0)
            sim.sc.c45 = c45_bus::refused;
        else if (strcmp(words[1], "as-c22") == 0)
            sim.sc.c45 = c45_bus::as_c22;
        else
            complain("unknown c45 bus", words[1]);
    } else if (strcmp(key, "latched") == 0 && (count == 2 || count == 3)) {
        set_latch(static_cast<int>(number(words[1])), count == 3 ? static_cast<int>(number(words[2])) : 0);
    } else if (strcmp(key, "fail") == 0 && count >= 3 && sim.sc.failure_count < 32) {
        failure& f = sim.sc.failures[sim.sc.failure_count++];
        // The defaults match broadly: register -1 is any, nth 0 is every time, and two empty
        // address lists restrict nothing. The options below narrow this.
        f = {request_number(words[1]), error_number(words[2]), -1, 0, 0, {}, 0, {}, 0};
        // Key, request and errno make three words and each option adds two, so a complete line has
        // an odd count. "fail SIOCGMIIREG EIO reg" has four and is refused, where the loop below
        // would silently skip its last word.
        if (count % 2 == 0)
            complain("fail option without its value", words[count - 1]);
        for (int i = 3; i + 1 < count; i += 2) {
            if (strcmp(words[i], "reg") == 0)
                f.reg = static_cast<int>(number(words[i + 1]));
            else if (strcmp(words[i], "nth") == 0)
                f.nth = static_cast<int>(number(words[i + 1]));
            else if (strcmp(words[i], "phy") == 0 && f.only_count < max_addresses)
                f.only[f.only_count++] = static_cast<int>(number(words[i + 1]));
            else if (strcmp(words[i], "not-phy") == 0 && f.spared_count < max_addresses)
                f.spared[f.spared_count++] = static_cast<int>(number(words[i + 1]));
            else
                complain("unknown fail option", words[i]);
        }
    } else if (strcmp(key, "fail-at") == 0 && count == 3) {
        sim.sc.fail_at = static_cast<int>(number(words[1]));
        sim.sc.fail_at_error = error_number(words[2]);
    } else if (strcmp(key, "result") == 0 && count == 3 && sim.sc.result_count < 16) {
        sim.sc.results[sim.sc.result_count++] = {request_number(words[1]), static_cast<int>(number(words[2]))};
    } else if (strcmp(key, "clock") == 0 && count == 2) {
        sim.sc.clock_start = number(words[1]);
    } else if (strcmp(key, "real-pauses") == 0 && count == 1) {
        sim.sc.real_pauses = true;
    } else if (strcmp(key, "clock-step") == 0 && count == 2) {
        sim.sc.clock_step = number(words[1]);
    } else if (strcmp(key, "signal-after") == 0 && count == 3) {
        sim.sc.signal_after = static_cast<int>(number(words[1]));
        if (strcmp(words[2], "INT") == 0)
            sim.sc.signal_number = SIGINT;
        else if (strcmp(words[2], "TERM") == 0)
            sim.sc.signal_number = SIGTERM;
        else
            complain("unknown signal", words[2]);
    } else if (strcmp(key, "state") == 0 && count == 2 && !sim.loading_state) {
        // The path must be stored first, because load_state_file reads it from sim.sc. The file is
        // loaded on the spot: its settings override those of earlier lines, and lines after this
        // one override the file's.
        snprintf(sim.sc.state_path, sizeof sim.sc.state_path, "%s", words[1]);
        load_state_file();
    } else {
        complain("cannot read scenario line starting", key);
    }
}

} // namespace

// At most size - 1 bytes are read, which leaves room for the terminator, so size must be at least
// 1. An empty file gives an empty string and true.
bool read_text_file(const char* path, char* text, size_t size)
{
    FILE* file = fopen(path, "r");
    if (file == nullptr)
        return false;
    size_t length = fread(text, 1, size - 1, file);
    fclose(file);
    text[length] = '\0';
    return true;
}

// The [[noreturn]] declaration lets callers use a checked pointer or value straight after the
// call, with no else branch.
void complain(const char* what, const char* text)
{
    fprintf(stderr, "sim: %s: %s\n", what, text);
    exit(99);
}

unsigned long request_number(const char* name)
{
    for (const request_name& r : request_names) {
        if (strcmp(r.name, name) == 0)
            return r.number;
    }
    complain("unknown request", name);
}

const char* request_label(unsigned long number)
{
    for (const request_name& r : request_names) {
        // "socket" is in the table so that scenario lines can name it, but its number 0 is no
        // ioctl request, so it gets no label.
        if (r.number == number && number != socket_call)
            return r.name;
    }
    return nullptr;
}

namespace {

// One pass over the text: its model lines alone, or every other line.
void load_lines(const char* text, bool models)
{
    while (*text != '\0') {
        char line[1024];
        size_t length = strcspn(text, "\n");
        if (length >= sizeof line)
            complain("line too long", "");
        // strtok writes terminators into what it splits, so it works on a copy; the text itself
        // must stay whole for the second pass.
        memcpy(line, text, length);
        line[length] = '\0';
        // Steps over the newline if there is one. A last line without it stops at the terminator,
        // which ends the loop.
        text += length + (text[length] == '\n' ? 1 : 0);
        if (char* comment = strchr(line, '#'))
            *comment = '\0';
        char* words[24];
        int count = 0;
        // The line is fully split before load_line runs, so the strtok calls of a nested state
        // file cannot disturb this one. The longest register line, "paged" with 16 values, has 20
        // words and fits in the 24. Treating \r as a separator accepts CRLF line ends.
        for (char* word = strtok(line, " \t\r"); word != nullptr && count < 24;
             word = strtok(nullptr, " \t\r"))
            words[count++] = word;
        // The count is tested first because a blank or comment-only line leaves words[0] unset.
        if (count > 0 && (strcmp(words[0], "model") == 0) == models)
            load_line(words, count);
    }
}

} // namespace

void load_text(const char* text)
{
    // The models first: which register a value belongs to (an MMD
    // register that is a clause-22 one by another name), and what the
    // registers it does not set read, do not depend on the lines' order.
    load_lines(text, true);
    // A "state" line is met in this pass, and its file then goes through both passes of its own
    // before the next line here is read.
    load_lines(text, false);
}

} // namespace zsim
