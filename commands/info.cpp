// SPDX-License-Identifier: MIT
#include "commands/handlers.h"
#include "commands/json_writer.h"
#include "commands/read_each_port.h"
#include "commands/report.h"
#include "phy/mii_access.h"

#include <linux/mii.h>
#include <stdio.h>

namespace {

// The registers info reads, in this order, each once but the status
// register: its link bit latches low, and its remote fault and jabber bits
// latch high, so a first read clears what is past and a second tells the
// state now. From the identifier on, only a transceiver is read; extended
// status only when register 1 says it is there, and the 1000BASE-T
// registers only when extended status says they are.
constexpr unsigned char info_reads[] = {MII_BMCR,      MII_BMSR, MII_BMSR,    MII_PHYSID1,  MII_PHYSID2,
                                        MII_ADVERTISE, MII_LPA,  MII_ESTATUS, MII_CTRL1000, MII_STAT1000};

constexpr unsigned gigabit_bits = ESTATUS_1000_TFULL | ESTATUS_1000_THALF;

// Where an ability stands: in the PHY's own abilities, in its advertisement
// and in its partner's.
enum column { own, advertised, partner };

// Registers 1, 4 and 5 hold the 10/100 abilities and pause; registers 15, 9
// and 10 the 1000BASE-T ones.
constexpr unsigned char column_registers[2][3] = {{MII_BMSR, MII_ADVERTISE, MII_LPA},
                                                  {MII_ESTATUS, MII_CTRL1000, MII_STAT1000}};

// An ability by its bit in each column: registers 1, 4 and 5, or for
// 1000BASE-T registers 15, 9 and 10.
struct ability {
    bool gigabit;
    unsigned short bits[3];
};

// Media best first, in 802.3's order of priority for the negotiated media;
// then pause, which the PHY's own status does not tell.
constexpr ability abilities[] = {
    {true, {ESTATUS_1000_TFULL, ADVERTISE_1000FULL, LPA_1000FULL}},
    {true, {ESTATUS_1000_THALF, ADVERTISE_1000HALF, LPA_1000HALF}},
    {false, {BMSR_100FULL, ADVERTISE_100FULL, LPA_100FULL}},
    {false, {BMSR_100BASE4, ADVERTISE_100BASE4, LPA_100BASE4}},
    {false, {BMSR_100HALF, ADVERTISE_100HALF, LPA_100HALF}},
    {false, {BMSR_10FULL, ADVERTISE_10FULL, LPA_10FULL}},
    {false, {BMSR_10HALF, ADVERTISE_10HALF, LPA_10HALF}},
    {false, {0, ADVERTISE_PAUSE_CAP, LPA_PAUSE_CAP}},
    {false, {0, ADVERTISE_PAUSE_ASYM, LPA_PAUSE_ASYM}},
};
constexpr unsigned media_abilities = 0x7F; // the first seven

// Their names, in turn, each ended by its NUL: one array, with no pointer to
// relocate at start. A name without -FD is half duplex, as in the link
// status report.
constexpr char ability_names[] = "1000baseT-FD\0" "1000baseT\0" "100baseTx-FD\0" "100baseT4\0" "100baseTx\0"
                                 "10baseT-FD\0" "10baseT\0" "pause\0" "asym-pause";

// The ability that the control register forces, by duplex (half, full) and
// speed (10, 100, 1000 Mbit/s).
constexpr unsigned char forced_abilities[2][3] = {{6, 4, 1}, {5, 2, 0}};
constexpr unsigned short speeds[3] = {10, 100, 1000};

constexpr bool forced_abilities_match()
{
    constexpr unsigned short advertised_bits[2][3] = {{ADVERTISE_10HALF, ADVERTISE_100HALF, ADVERTISE_1000HALF},
                                                      {ADVERTISE_10FULL, ADVERTISE_100FULL, ADVERTISE_1000FULL}};
    for (int full = 0; full < 2; ++full) {
        for (int speed = 0; speed < 3; ++speed) {
            const ability& row = abilities[forced_abilities[full][speed]];
            if (row.bits[1] != advertised_bits[full][speed] || row.gigabit != (speed == 2))
                return false;
        }
    }
    return true;
}
static_assert(forced_abilities_match());

// What the view tells after the identifier, in the order of its text: a bit
// of a register, or a column of abilities.
struct view_row {
    unsigned char reg; // column_row + the column, for a column of abilities
    unsigned short bits;
};

constexpr unsigned char column_row = 0x80;

constexpr view_row view_rows[] = {
    {MII_BMCR, BMCR_ANENABLE},    {MII_BMCR, BMCR_LOOPBACK},          {MII_BMCR, BMCR_PDOWN},
    {MII_BMCR, BMCR_ISOLATE},     {MII_BMSR, BMSR_LSTATUS},           {MII_BMSR, BMSR_ANEGCOMPLETE},
    {MII_BMSR, BMSR_RFAULT},      {MII_BMSR, BMSR_JCD},               {column_row + own, 0},
    {column_row + advertised, 0}, {column_row + partner, 0},          {MII_LPA, LPA_LPACK},
    {MII_ESTATUS, gigabit_bits},
};

// The texts of the rows above, in turn: for a bit, its JSON key, its text
// when set and its text when clear; for a column, its key, which is also
// its text's label.
constexpr char view_texts[] =
    "auto_negotiation\0" "\ncontrol: auto-negotiation on\0" "\ncontrol: auto-negotiation off\0"
    "loopback\0" ", loopback\0" "\0"
    "power_down\0" ", powered down\0" "\0"
    "isolate\0" ", isolated\0" "\0"
    "link\0" "\nstatus: link up\0" "\nstatus: link down\0"
    "auto_negotiation_complete\0" ", auto-negotiation complete\0" ", auto-negotiation not complete\0"
    "remote_fault\0" ", remote fault\0" "\0"
    "jabber\0" ", jabber\0" "\0"
    "abilities\0"
    "advertised\0"
    "partner\0"
    "partner_acknowledged\0" "\0" ", not acknowledged\0"
    "gigabit\0" "\0" "\0";

// The NULs of an array of texts, its own last one included.
template <size_t size>
constexpr size_t text_ends(const char (&texts)[size])
{
    size_t ends = 0;
    for (char symbol : texts)
        ends += symbol == '\0' ? 1 : 0;
    return ends;
}

constexpr bool view_texts_match()
{
    size_t wanted = 0;
    for (const view_row& row : view_rows)
        wanted += (row.reg & column_row) != 0 ? 1 : 3;
    return text_ends(view_texts) == wanted + 1;
}
static_assert(view_texts_match());
static_assert(text_ends(ability_names) == sizeof abilities / sizeof abilities[0]);

struct info_state {
    unsigned short regs[16]; // by register; 0 where not read
    bool decoded;            // every read it needed answered
    bool transceiver;
};

// What a port's reads left. Off the stack, where an array would cost every
// frame that holds it a stack guard.
info_state port_state;

bool is_set(const info_state* state, int reg, unsigned bits)
{
    return (state->regs[reg] & bits) != 0;
}

const char* next_text(const char* text)
{
    while (*text++ != '\0') {
    }
    return text;
}

// Registers 2 and 3 hold bits 3 to 24 of the OUI, bit 3 highest, numbered
// in the order of transmission (IEEE 802.3 22.2.4.3.1). Read straight, as
// some vendors write them, those 22 bits are the OUI as a number. But each
// octet of an OUI goes least significant bit first: in 802.3's order every
// octet of that number has its bits reversed.
unsigned straight_oui(const info_state* state)
{
    return static_cast<unsigned>(state->regs[MII_PHYSID1]) << 6 | static_cast<unsigned>(state->regs[MII_PHYSID2]) >> 10;
}

unsigned ieee_oui(unsigned straight)
{
    unsigned oui = 0;
    for (unsigned bit = 0; bit < 24; ++bit) {
        if ((straight >> bit & 1) != 0)
            oui |= 1U << (bit ^ 7);
    }
    return oui;
}

constexpr char hex_digits[] = "0123456789ABCDEF";

// "00-10-A1", as OUIs are written.
void oui_text(unsigned oui, char (&text)[9])
{
    char* digit = text;
    for (int shift = 16; shift >= 0; shift -= 8) {
        *digit++ = hex_digits[oui >> (shift + 4) & 0xF];
        *digit++ = hex_digits[oui >> shift & 0xF];
        *digit++ = '-';
    }
    digit[-1] = '\0';
}

// A column of abilities, a bit for each row: a member, or in text a line of
// its own (unended).
void write_abilities(const char* key, unsigned held, bool json)
{
    if (json) {
        json_key(key);
        json_open('[');
    } else {
        fprintf(stderr, "\n%s:", key);
    }
    const char* name = ability_names;
    for (unsigned row = 0; row < sizeof abilities / sizeof abilities[0]; ++row, name = next_text(name)) {
        if ((held >> row & 1) == 0)
            continue;
        if (json)
            json_string(name);
        else
            fprintf(stderr, " %s", name);
    }
    if (json)
        json_close(']');
    else if (held == 0)
        fputs(" none", stderr);
}

void write_identifier(const info_state* state, bool json)
{
    unsigned straight = straight_oui(state);
    char ieee_text[9];
    char straight_text[9];
    oui_text(ieee_oui(straight), ieee_text);
    oui_text(straight, straight_text);
    unsigned model = state->regs[MII_PHYSID2] >> 4 & 0x3FU;
    unsigned revision = state->regs[MII_PHYSID2] & 0xFU;
    if (json) {
        json_field_string("oui_ieee", ieee_text);
        json_field_string("oui_straight", straight_text);
        json_field_number("model", model);
        json_field_number("revision", revision);
    } else {
        fprintf(stderr, "identifier: OUI %s in IEEE 802.3 bit order, %s read straight; model %u, revision %u",
                ieee_text, straight_text, model, revision);
    }
}

// The rows of the view, with `held`: each column's abilities, a bit for
// each of their rows.
void write_view_rows(const info_state* state, const unsigned (&held)[3], bool json)
{
    const char* text = view_texts;
    for (const view_row& row : view_rows) {
        const char* key = text;
        text = next_text(text);
        if ((row.reg & column_row) != 0) {
            write_abilities(key, held[row.reg & ~column_row], json);
            continue;
        }
        const char* when_set = text;
        text = next_text(text);
        const char* when_clear = text;
        text = next_text(text);
        bool set = is_set(state, row.reg, row.bits);
        if (json)
            json_field_bool(key, set);
        else
            fputs(set ? when_set : when_clear, stderr);
    }
}

// The media: forced, or the best that both sides advertise once the
// partner has acknowledged. Of the two speed bits, the reserved pair reads
// as the more significant one.
void write_media(const info_state* state, const unsigned (&held)[3], bool json)
{
    bool negotiating = is_set(state, MII_BMCR, BMCR_ANENABLE);
    bool acknowledged = is_set(state, MII_LPA, LPA_LPACK);
    int speed = is_set(state, MII_BMCR, BMCR_SPEED1000) ? 2 : is_set(state, MII_BMCR, BMCR_SPEED100) ? 1 : 0;
    bool full = is_set(state, MII_BMCR, BMCR_FULLDPLX);
    unsigned common = held[advertised] & held[partner] & media_abilities;
    int media = !negotiating ? forced_abilities[full][speed] : acknowledged && common != 0 ? __builtin_ctz(common) : -1;
    const char* name = ability_names;
    for (int row = 0; row < media; ++row)
        name = next_text(name);
    if (json) {
        json_field_string("media", media >= 0 ? name : nullptr);
        if (!negotiating) {
            json_field_number("speed", speeds[speed]);
            json_field_string("duplex", full ? "full" : "half");
        }
    } else if (media >= 0) {
        fprintf(stderr, "\nmedia: %s, %s\n", name, negotiating ? "negotiated" : "forced");
    } else {
        fputs(acknowledged ? "\nmedia: none in common\n" : "\nmedia: none, the partner has not acknowledged\n",
              stderr);
    }
}

// The decoded view, in the report's form.
void write_info(const info_state* state)
{
    bool json = json_report();
    if (json)
        json_field_bool("transceiver", state->transceiver);
    if (!state->transceiver) {
        if (!json)
            fputs("  No MII transceiver present!.\n", stderr);
        return;
    }
    write_identifier(state, json);
    unsigned held[3] = {};
    for (unsigned row = 0; row < sizeof abilities / sizeof abilities[0]; ++row) {
        for (int where = own; where <= partner; ++where) {
            if (is_set(state, column_registers[abilities[row].gigabit][where], abilities[row].bits[where]))
                held[where] |= 1U << row;
        }
    }
    write_view_rows(state, held, json);
    write_media(state, held, json);
}

bool read_info(int sock, ifreq* block, int phy)
{
    info_state* state = &port_state;
    *state = {};
    bool read_all = true;
    for (unsigned char reg : info_reads) {
        if (reg == MII_PHYSID1 && !state->transceiver)
            break;
        if (reg == MII_ESTATUS && !is_set(state, MII_BMSR, BMSR_ESTATEN))
            break;
        if (reg == MII_CTRL1000 && !is_set(state, MII_ESTATUS, gigabit_bits))
            break;
        int value = mii_read_register(sock, block, phy, reg);
        if (value < 0) {
            // Nothing is decoded from a register that was not read; but the
            // 1000BASE-T registers are an addition, and some drivers refuse
            // them (the e1000 refuses register 15 of QEMU's PHY): the view
            // goes on without them, after the message, and the run fails.
            if (reg != MII_ESTATUS && reg != MII_CTRL1000 && reg != MII_STAT1000)
                return false;
            state->regs[MII_ESTATUS] = 0;
            state->regs[MII_CTRL1000] = 0;
            read_all = false;
            break;
        }
        state->regs[reg] = static_cast<unsigned short>(value);
        // As the link status report tells it: nothing answers at all, or
        // the status register is empty.
        state->transceiver = state->regs[MII_BMCR] != 0xFFFF && state->regs[MII_BMSR] != 0;
    }
    state->decoded = true;
    if (!json_report())
        write_info(state);
    return read_all;
}

void info_json()
{
    if (port_state.decoded)
        write_info(&port_state);
}

} // namespace

// info [port N|port all]: the PHY's identifier, control, status and
// abilities, its partner's, and the media, decoded.
int handle_info(int sock, ifreq* block, const command_entry* entry, char** argv)
{
    return read_each_port(sock, block, entry, &argv[3], read_info, info_json);
}
