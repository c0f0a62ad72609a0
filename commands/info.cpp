// SPDX-License-Identifier: MIT
#include "words/command_words.h"
#include "commands/common/phy_target.h"
#include "commands/common/read_each_port.h"
#include "commands/handlers.h"
#include "commands/info.h"
#include "phy/gigabit_registers.h"
#include "phy/kernel_phy.h"
#include "phy/mii_access.h"
#include "phy/models.h"
#include "phy/register_decode.h"
#include "phy/tell.h"
#include "report/json_writer.h"
#include "report/report.h"

#include <linux/mii.h>
#include <stdio.h>

namespace {

// The registers info reads first, in this order, each once but the status
// register: its link bit latches low, and its remote fault and jabber bits
// latch high, so a first read clears what is past and a second tells the
// state now. From the identifier on, only a transceiver is read. Then the
// 1000BASE-T registers, where the PHY has them (gigabit_registers.h).
constexpr unsigned char info_reads[] = {MII_BMCR, MII_BMSR, MII_BMSR, MII_PHYSID1, MII_PHYSID2, MII_ADVERTISE, MII_LPA};

// A bit that the view tells after the identifier: its JSON key, and its
// text when set and when clear.
struct view_flag {
    unsigned char reg;
    unsigned short bits;
    const char* key;
    const char* when_set;
    const char* when_clear;
};

// The control and status lines, then, after the columns of abilities, what
// the partner's line and the JSON add.
constexpr view_flag view_flags[] = {
    {MII_BMCR, BMCR_ANENABLE, "auto_negotiation", "\ncontrol: auto-negotiation on", "\ncontrol: auto-negotiation off"},
    {MII_BMCR, BMCR_LOOPBACK, "loopback", ", loopback", ""},
    {MII_BMCR, BMCR_PDOWN, "power_down", ", powered down", ""},
    {MII_BMCR, BMCR_ISOLATE, "isolate", ", isolated", ""},
    {MII_BMSR, BMSR_LSTATUS, "link", "\nstatus: link up", "\nstatus: link down"},
    {MII_BMSR, BMSR_ANEGCOMPLETE, "auto_negotiation_complete", ", auto-negotiation complete",
     ", auto-negotiation not complete"},
    {MII_BMSR, BMSR_RFAULT, "remote_fault", ", remote fault", ""},
    {MII_BMSR, BMSR_JCD, "jabber", ", jabber", ""},
    {MII_LPA, LPA_LPACK, "partner_acknowledged", "", ", not acknowledged"},
};
constexpr int flags_before_columns = 8;

const char* ability_name(int row)
{
    return abilities[row].name;
}

// A column of abilities: a member, or in text a line of its own (unended).
void write_abilities(const char* key, unsigned held, bool json)
{
    write_mode_list(key, held, ability_name, ability_count, json);
}

// The identifier as kernel PHY drivers match on it, the model that it
// names, what the kernel holds of the PHY, and the OUI in both bit orders:
// vendors disagree on which they give, and a user looks up one.
void write_identifier(const info_view* state, bool json)
{
    const phy_registers* phy = &state->phy;
    phy_identifier identifier = decode_identifier(phy->regs[MII_PHYSID1], phy->regs[MII_PHYSID2]);
    char ieee_text[9];
    char straight_text[9];
    oui_text(identifier.oui_ieee, ieee_text);
    oui_text(identifier.oui_straight, straight_text);
    const phy_model* model = state->model_known ? &state->model : nullptr;
    if (json) {
        json_field_number("identifier", static_cast<long long>(identifier.id));
        json_field_string("oui_ieee", ieee_text);
        json_field_string("oui_straight", straight_text);
        json_field_number("model", identifier.model);
        json_field_number("revision", identifier.revision);
        json_model_fields(model);
        if (state->kernel_known)
            json_kernel_fields(&state->kernel);
        return;
    }
    tell("identifier: 0x%08lx at address %d; model %u, revision %u\n", identifier.id, state->address,
            identifier.model, identifier.revision);
    print_phy_model("PHY: ", model);
    if (state->kernel_known)
        print_kernel_phy("\nkernel: ", &state->kernel, model);
    tell_text("\n");
    tell("OUI: %s in IEEE 802.3 bit order, the standard's; %s read straight, as some vendors give it",
            ieee_text, straight_text);
}

void write_flags(const phy_registers* phy, int first, int end, bool json)
{
    for (int row = first; row < end; ++row) {
        const view_flag& flag = view_flags[row];
        bool set = (phy->regs[flag.reg] & flag.bits) != 0;
        if (json)
            json_field_bool(flag.key, set);
        else
            tell_text(set ? flag.when_set : flag.when_clear);
    }
}

// The 1000BASE-T abilities, where register 15 was refused: register 9
// answered, so the PHY advertises in it, but what it can do is unknown.
constexpr unsigned gigabit_abilities = 0x3; // the first two rows
static_assert(abilities[0].gigabit && abilities[1].gigabit && !abilities[2].gigabit);

void write_view_rows(const info_view* state, bool json)
{
    const phy_registers* phy = &state->phy;
    write_flags(phy, 0, flags_before_columns, json);
    write_abilities("abilities", abilities_held(phy, own_column), json);
    if (state->gigabit_abilities_unknown) {
        if (json)
            write_abilities("abilities_unknown", gigabit_abilities, json);
        else
            tell_text(" (1000BASE-T unknown: register 15 refused)");
    }
    write_abilities("advertised", abilities_held(phy, advertised_column), json);
    write_abilities("partner", abilities_held(phy, partner_column), json);
    write_flags(phy, flags_before_columns, sizeof view_flags / sizeof view_flags[0], json);
    if (json)
        json_field_bool("gigabit", state->gigabit);
}

void write_media(const phy_registers* phy, bool json)
{
    media_in_use media = decode_media(phy);
    const char* name = media.ability >= 0 ? abilities[media.ability].name : nullptr;
    if (json) {
        json_field_string("media", name);
        if (!media.negotiating) {
            json_field_number("speed", media.speed);
            json_field_string("duplex", media.full_duplex ? "full" : "half");
        }
    } else if (name != nullptr) {
        tell("\nmedia: %s, %s\n", name, media.negotiating ? "negotiated" : "forced");
    } else {
        tell_text(media.acknowledged ? "\nmedia: none in common\n" : "\nmedia: none, the partner has not acknowledged\n");
    }
}

// The decoded view, in the report's form: by clause 22, and by clause 45
// where the PHY has it, each under its header then.
void write_info(const info_view* state)
{
    bool json = json_report();
    bool clause45 = state->clause45.probe.present;
    const unsigned short* regs = state->phy.regs;
    if (json)
        json_field_bool("transceiver", state->transceiver);
    if (state->transceiver) {
        if (clause45 && !json)
            tell_text("clause 22:\n");
        write_identifier(state, json);
        write_view_rows(state, json);
        write_media(&state->phy, json);
    } else if (!clause45 && !json) {
        tell_text("  No MII transceiver present!.\n");
    }
    if (clause45)
        write_clause45(&state->clause45, state->address, regs[MII_CTRL1000], regs[MII_STAT1000],
                       state->kernel_known && !state->transceiver ? &state->kernel : nullptr, json);
}

// Registers 15, 9 and 10, where register 1 tells extended status. A refused
// register 15 is told, and the view goes on: register 9 then tells whether
// the PHY has 1000BASE-T, and its own 1000BASE-T abilities are unknown.
// Registers 9 and 10 are an addition too: where they are refused, the view
// goes on without 1000BASE-T, after the message. false when one was.
bool read_gigabit(int sock, ifreq* block, int phy, info_view* state)
{
    unsigned short* regs = state->phy.regs;
    const gigabit_probe probe = probe_gigabit(sock, block, phy, regs[MII_BMSR]);
    if (probe.estatus >= 0)
        regs[MII_ESTATUS] = static_cast<unsigned short>(probe.estatus);
    if (probe.extended && probe.estatus < 0) {
        note_request_failure(&probe.refusal);
        mii_request_failed(block, &probe.refusal);
        state->gigabit_abilities_unknown = true;
    }
    if (!read_gigabit_pair(sock, block, phy, &probe, &state->phy)) {
        regs[MII_ESTATUS] = 0;
        return false;
    }
    state->gigabit = probe.sign != gigabit_sign::none;
    return true;
}

} // namespace

bool read_info(int sock, ifreq* block, int phy, bool on_bus, info_view* state)
{
    *state = {};
    state->address = phy;
    unsigned short* regs = state->phy.regs;
    for (unsigned char reg : info_reads) {
        if (reg == MII_PHYSID1 && !state->transceiver)
            break;
        int value = mii_read_register(sock, block, phy, reg);
        // Nothing is decoded from a register that was not read.
        if (value < 0)
            return false;
        regs[reg] = static_cast<unsigned short>(value);
        // As the link status report tells it: nothing answers at all, or
        // the status register is empty.
        state->transceiver = regs[MII_BMCR] != 0xFFFF && regs[MII_BMSR] != 0;
    }
    bool read_all = !state->transceiver || read_gigabit(sock, block, phy, state);
    if (read_all && (!state->transceiver || state->gigabit))
        read_all = read_clause45(sock, block, phy, &state->clause45);
    if (state->transceiver)
        state->model_known =
            find_phy_model(static_cast<uint32_t>(regs[MII_PHYSID1]) << 16 | regs[MII_PHYSID2], &state->model);
    state->kernel_known = on_bus && (state->transceiver || state->clause45.probe.present) &&
                          read_kernel_phy(block->ifr_name, phy, &state->kernel);
    state->decoded = true;
    if (!json_report())
        write_info(state);
    return read_all;
}

void info_json(const info_view* view)
{
    if (view->decoded)
        write_info(view);
}

namespace {

struct info_run {
    bool on_bus;
    info_view view;
};

bool settle_bus(int /*sock*/, ifreq* /*block*/, const command_entry* /*entry*/, const phy_target* target, void* state)
{
    static_cast<info_run*>(state)->on_bus = on_interface_bus(target);
    return true;
}

bool read_port(int sock, ifreq* block, int phy, void* state)
{
    info_run* run = static_cast<info_run*>(state);
    return read_info(sock, block, phy, run->on_bus, &run->view);
}

void port_json(const void* state)
{
    info_json(&static_cast<const info_run*>(state)->view);
}

} // namespace

// info [port N|port all]: the PHY's identifier, control, status and
// abilities, its partner's, and the media, decoded.
int handle_info(int sock, ifreq* block, const command_entry* entry, char** argv)
{
    constexpr word_rules rules = {0, 0, false, false, nullptr};
    command_words words;
    if (!read_command_words(entry, &argv[3], &rules, &words))
        return -1;
    info_run run{};
    const port_steps steps = {settle_bus, read_port, port_json, &run};
    return read_each_port(sock, block, entry, &words.target, &steps);
}
