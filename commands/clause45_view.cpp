// SPDX-License-Identifier: MIT
#include "commands/clause45_view.h"

#include "phy/clause45_decode.h"
#include "phy/register_decode.h"
#include "report/json_writer.h"
#include "report/report.h"

#include <linux/mdio.h>
#include <stdio.h>

namespace {

const char* mode_name(int row)
{
    return clause45_modes[row].name;
}

void write_modes(const char* key, unsigned held, bool json)
{
    write_mode_list(key, held, mode_name, clause45_mode_count, json);
}

// A flag: in JSON its member, in text its words.
void write_flag(const char* key, bool set, const char* when_set, const char* when_clear, bool json)
{
    if (json)
        json_field_bool(key, set);
    else
        fputs(set ? when_set : when_clear, stderr);
}

void write_devices(uint32_t devices, bool json)
{
    if (json) {
        json_key("devices");
        json_open('[');
    } else {
        fputs("\ndevices:", stderr);
    }
    for (int dev = 1; dev < 32; ++dev) {
        if ((devices >> dev & 1) == 0)
            continue;
        if (json)
            json_number(dev);
        else
            fprintf(stderr, " %d", dev);
    }
    if (json) {
        json_close(']');
        json_field_bool("clause22", (devices & MDIO_DEVS_C22PRESENT) != 0);
    } else if ((devices & MDIO_DEVS_C22PRESENT) != 0) {
        fputs(", clause 22 too", stderr);
    }
}

} // namespace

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

void write_clause45(const clause45_view* view, int address, unsigned short control1000,
                    unsigned short status1000, bool json)
{
    // Nothing is decoded from a register that was not read.
    if (!view->read)
        return;
    const clause45_registers* regs = &view->regs;
    const phy_identifier identifier = decode_identifier(static_cast<unsigned short>(view->probe.identifier >> 16),
                                                        static_cast<unsigned short>(view->probe.identifier));
    if (json) {
        json_key("clause45");
        json_open('{');
        json_field_number("identifier", view->probe.identifier);
        json_model_fields(view->model_known ? &view->model : nullptr);
    } else {
        fprintf(stderr, "clause 45:\nidentifier: 0x%08x at address %d; model %u, revision %u\n",
                view->probe.identifier, address, identifier.model, identifier.revision);
        if (view->model_known)
            fprintf(stderr, "PHY: %s %s", view->model.vendor, view->model.name);
        else
            fputs("PHY: unknown model", stderr);
    }
    write_devices(view->probe.devices, json);
    write_flag("pma_link", (regs->pma_status & MDIO_STAT1_LSTATUS) != 0, "\nstatus: PMA/PMD link up",
               "\nstatus: PMA/PMD link down", json);
    write_flag("pcs_link", (regs->pcs_status & MDIO_STAT1_LSTATUS) != 0, ", PCS link up", ", PCS link down", json);
    write_flag("auto_negotiation", (regs->an_control & MDIO_AN_CTRL1_ENABLE) != 0, "\nauto-negotiation: on",
               "\nauto-negotiation: off", json);
    write_flag("auto_negotiation_complete", (regs->an_status & MDIO_AN_STAT1_COMPLETE) != 0, ", complete",
               ", not complete", json);
    const clause45_values values = clause45_sources(regs, control1000, status1000);
    write_modes("abilities", clause45_modes_held(&values, 0), json);
    write_modes("advertised", clause45_modes_held(&values, 1), json);
    write_modes("partner", clause45_modes_held(&values, 2), json);
    bool acknowledged = (regs->partner & LPA_LPACK) != 0;
    write_flag("partner_acknowledged", acknowledged, "", ", not acknowledged", json);
    int media = clause45_media(regs, &values);
    const char* name = media >= 0 ? clause45_modes[media].name : nullptr;
    if (json) {
        json_field_string("media", name);
    } else if (name != nullptr) {
        fprintf(stderr, "\nmedia: %s, negotiated", name);
    } else {
        fputs((regs->an_control & MDIO_AN_CTRL1_ENABLE) == 0 ? "\nmedia: none negotiated, auto-negotiation off"
              : acknowledged                                 ? "\nmedia: none in common"
                                                             : "\nmedia: none, the partner has not acknowledged",
              stderr);
    }
    // Energy-Efficient Ethernet: what the PHY can do, what it advertises,
    // what its partner advertises.
    if (!json)
        fputs("\nEEE:", stderr);
    write_modes(json ? "eee_abilities" : "  abilities", clause45_eee_modes(regs->eee_ability), json);
    write_modes(json ? "eee_advertised" : "  advertised", clause45_eee_modes(regs->eee_advertised), json);
    write_modes(json ? "eee_partner" : "  partner", clause45_eee_modes(regs->eee_partner), json);
    if (json)
        json_close('}');
    else
        fputc('\n', stderr);
}
