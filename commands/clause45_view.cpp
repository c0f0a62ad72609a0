// SPDX-License-Identifier: MIT
#include "commands/clause45_view.h"

#include "phy/clause45_decode.h"
#include "phy/register_decode.h"
#include "phy/tell.h"
#include "report/json_writer.h"
#include "report/report.h"

#include <linux/mdio.h>
#include <stdio.h>

namespace {

// Reads a clause-45 PHY into a view and then writes that view as text or as a JSON object.
// read_clause45 fills the view, and write_clause45 prints it piece by piece through the helpers
// here, each of which takes the same json switch. In text the pieces share lines, so their order
// matters as much as their wording.
const char* mode_name(int row)
{
    return clause45_modes[row].name;
}

// Bit n of held stands for row n of clause45_modes.
void write_modes(const char* key, unsigned held, bool json)
{
    write_mode_list(key, held, mode_name, clause45_mode_count, json);
}

// A bit of the view: its register, its JSON key, and its text when set and
// when clear.
struct view_flag {
    // A pointer to member, so one constant table can serve whichever register block is passed in.
    unsigned short clause45_registers::*reg;
    unsigned short bits;
    const char* key;
    const char* when_set;
    const char* when_clear;
};

// Rows are written in this order, and the texts depend on it: one with a leading newline starts a
// line, while one with a leading comma continues the row before it.
constexpr view_flag link_flags[] = {
    {&clause45_registers::pma_status, MDIO_STAT1_LSTATUS, "pma_link", "\nstatus: PMA/PMD link up",
     "\nstatus: PMA/PMD link down"},
    {&clause45_registers::pcs_status, MDIO_STAT1_LSTATUS, "pcs_link", ", PCS link up", ", PCS link down"},
    {&clause45_registers::an_control, MDIO_AN_CTRL1_ENABLE, "auto_negotiation", "\nauto-negotiation: on",
     "\nauto-negotiation: off"},
    {&clause45_registers::an_status, MDIO_AN_STAT1_COMPLETE, "auto_negotiation_complete", ", complete",
     ", not complete"},
};
// Kept out of link_flags because it belongs after the partner's modes and its result is needed for
// the media line.
constexpr view_flag acknowledged_flag = {&clause45_registers::partner, LPA_LPACK, "partner_acknowledged", "",
                                         ", not acknowledged"};

// A flag: in JSON its member, in text its words. Whether it is set.
bool write_flag(const clause45_registers* regs, const view_flag* flag, bool json)
{
    bool set = (regs->*flag->reg & flag->bits) != 0;
    if (json)
        json_field_bool(flag->key, set);
    else
        tell_text(set ? flag->when_set : flag->when_clear);
    return set;
}

// Bit n of devices stands for device n: 0x8A has bits 1, 3 and 7 set and prints "devices: 1 3 7".
void write_devices(uint32_t devices, bool json)
{
    if (json) {
        json_key("devices");
        json_open('[');
    } else {
        tell_text("\ndevices:");
    }
    // Starts at 1 because bit 0 is no device but the clause-22 flag, reported below.
    for (int dev = 1; dev < 32; ++dev) {
        if ((devices >> dev & 1) == 0)
            continue;
        if (json)
            json_number(dev);
        else
            tell(" %d", dev);
    }
    // JSON carries the clause-22 member whether true or false; text mentions it only when set.
    if (json) {
        json_close(']');
        json_field_bool("clause22", (devices & MDIO_DEVS_C22PRESENT) != 0);
    } else if ((devices & MDIO_DEVS_C22PRESENT) != 0) {
        tell_text(", clause 22 too");
    }
}

} // namespace

// A PHY that does not answer clause 45 is no failure: this returns true with read still false, and
// write_clause45 then prints nothing. False means that the PHY is present but its registers could
// not be read.
bool read_clause45(int sock, ifreq* block, int phy, clause45_view* view)
{
    *view = {};
    view->probe = probe_clause45(sock, block, phy);
    if (!view->probe.present)
        return true;
    view->model_known = find_phy_model(view->probe.identifier, &view->model);
    view->read = read_clause45_view(sock, block, phy, &view->regs);
    return view->read;
}

namespace {

// The view's header, its identifier and model, and what the kernel holds.
void write_identity(const clause45_view* view, int address, const kernel_phy* kernel, bool json)
{
    // A null model stands for an identifier that find_phy_model did not know.
    const phy_model* model = view->model_known ? &view->model : nullptr;
    // The object opened here stays open for the later pieces; write_clause45 closes it.
    if (json) {
        json_key("clause45");
        json_open('{');
        json_field_number("identifier", view->probe.identifier);
        json_model_fields(model);
        if (kernel != nullptr)
            json_kernel_fields(kernel);
        return;
    }
    // The identifier is split into its upper and lower 16 bits: 0x12345678 gives 0x1234 and
    // 0x5678.
    const phy_identifier identifier = decode_identifier(static_cast<unsigned short>(view->probe.identifier >> 16),
                                                        static_cast<unsigned short>(view->probe.identifier));
    tell("clause 45:\nidentifier: 0x%08x at address %d; model %u, revision %u\n", view->probe.identifier, address,
         identifier.model, identifier.revision);
    print_phy_model("PHY: ", model);
    if (kernel != nullptr)
        print_kernel_phy("\nkernel: ", kernel, model);
}

// The media in use, or why there is none.
void write_media(const clause45_registers* regs, const clause45_values* values, bool acknowledged, bool json)
{
    // A negative row means no media. The text then gives the reason, testing for auto-negotiation
    // being off before it looks at the partner's acknowledgement.
    int media = clause45_media(regs, values);
    const char* name = media >= 0 ? clause45_modes[media].name : nullptr;
    if (json)
        json_field_string("media", name);
    else if (name != nullptr)
        tell("\nmedia: %s, negotiated", name);
    else
        tell_text((regs->an_control & MDIO_AN_CTRL1_ENABLE) == 0 ? "\nmedia: none negotiated, auto-negotiation off"
                  : acknowledged                                 ? "\nmedia: none in common"
                                                                 : "\nmedia: none, the partner has not acknowledged");
}

} // namespace

// control1000 and status1000 go only into clause45_sources, so they can affect the mode lists and
// the media but not the flags or the EEE lists.
void write_clause45(const clause45_view* view, int address, unsigned short control1000,
                    unsigned short status1000, const kernel_phy* kernel, bool json)
{
    // Nothing is decoded from a register that was not read.
    if (!view->read)
        return;
    const clause45_registers* regs = &view->regs;
    write_identity(view, address, kernel, json);
    write_devices(view->probe.devices, json);
    for (const view_flag& flag : link_flags)
        write_flag(regs, &flag, json);
    // Built once and used for three columns, 0 for abilities, 1 for advertised and 2 for partner,
    // and again for the media.
    const clause45_values values = clause45_sources(regs, control1000, status1000);
    write_modes("abilities", clause45_modes_held(&values, 0), json);
    write_modes("advertised", clause45_modes_held(&values, 1), json);
    write_modes("partner", clause45_modes_held(&values, 2), json);
    // Must directly follow the partner's list, since its text continues that line.
    bool acknowledged = write_flag(regs, &acknowledged_flag, json);
    write_media(regs, &values, acknowledged, json);
    // Energy-Efficient Ethernet: what the PHY can do, what it advertises,
    // what its partner advertises.
    if (!json)
        tell_text("\nEEE:");
    // JSON needs the eee_ prefix because plain "abilities" is already a key of this same object;
    // text tells them apart by the EEE heading.
    write_modes(json ? "eee_abilities" : "  abilities", clause45_eee_modes(regs->eee_ability), json);
    write_modes(json ? "eee_advertised" : "  advertised", clause45_eee_modes(regs->eee_advertised), json);
    write_modes(json ? "eee_partner" : "  partner", clause45_eee_modes(regs->eee_partner), json);
    // Matches the brace opened in write_identity. The early return above comes before that, so the
    // braces balance on both paths.
    if (json)
        json_close('}');
    else
        tell_text("\n");
}
