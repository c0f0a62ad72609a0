// SPDX-License-Identifier: MIT
#include "report/report.h"

#include "phy/kernel_phy.h"
#include "phy/link_status.h"
#include "phy/models.h"
#include "phy/tell.h"
#include "report/json_writer.h"

#include <errno.h>
#include <linux/mdio.h>
#include <stdio.h>
#include <string.h>

namespace {

// Writes a command's report as text through tell or as JSON through the writer, as set_json_report
// chose. begin_report empties a command_report and makes its failures the current record, so
// requests that fail later land in it. json_open_report writes the head and those failures and
// leaves the object open for the field functions; the caller then closes it.
bool report_as_json = false;
// Both streams count as open until set_open_streams says otherwise; report_lost ignores errors on
// one that is not.
bool error_open = true;
bool output_open = true;

struct errno_name {
    int error;
    const char* name;
};

// The errors a driver request can meet, by the names scripts test for.
constexpr errno_name errno_names[] = {
    {EPERM, "EPERM"},   {ENOENT, "ENOENT"},   {EINTR, "EINTR"},         {EIO, "EIO"},
    {ENXIO, "ENXIO"},   {EBADF, "EBADF"},     {EAGAIN, "EAGAIN"},       {ENOMEM, "ENOMEM"},
    {EACCES, "EACCES"}, {EFAULT, "EFAULT"},   {EBUSY, "EBUSY"},         {ENODEV, "ENODEV"},
    {EINVAL, "EINVAL"}, {ENOTTY, "ENOTTY"},   {ERANGE, "ERANGE"},       {ENOSYS, "ENOSYS"},
    {ENOTSOCK, "ENOTSOCK"}, {EOPNOTSUPP, "EOPNOTSUPP"}, {ENETDOWN, "ENETDOWN"}, {ETIMEDOUT, "ETIMEDOUT"},
};

// Null for an error outside the table: the JSON then has a null errno, and the message still comes
// from strerror.
const char* errno_symbol(int error)
{
    for (const errno_name& known : errno_names) {
        if (known.error == error)
            return known.name;
    }
    return nullptr;
}

void json_failures(const request_failures* failures)
{
    json_key("errors");
    json_open('[');
    // The count may pass the array: after 45 failures, 40 are written and the loop stays inside
    // the entries.
    int kept = failures->count < request_failures::capacity ? failures->count : request_failures::capacity;
    for (int i = 0; i < kept; ++i) {
        const request_failure& failure = failures->entries[i];
        json_open('{');
        json_field_string("request", request_name(failure.request));
        // This test must come first: a request without a register may carry phy_id -1, whose set
        // bits would pass the clause 45 test below.
        if (failure.reg >= 0) {
            // A clause 45 phy_id packs a flag, the PHY address and the device: 0x8027 is address
            // 1, device 7, and the mask leaves 7.
            if ((failure.phy_id & MDIO_PHY_ID_C45) != 0)
                json_field_number("device", failure.phy_id & MDIO_PHY_ID_DEVAD);
            json_field_number("register", failure.reg);
        }
        // Tested before the errno, as such an entry has error 0 and would otherwise read as a
        // positive result from the driver.
        if (failure.why != nullptr) {
            // A check of zorvex's own: the driver answered.
            json_field_string("errno", nullptr);
            json_field_string("message", failure.why);
        } else if (failure.error != 0) {
            json_field_string("errno", errno_symbol(failure.error));
            json_field_string("message", strerror(failure.error));
        } else {
            // A positive result from the driver: there is no errno to tell.
            json_field_string("errno", nullptr);
            json_field_string("message", "command return error!");
        }
        json_close('}');
    }
    json_close(']');
}

} // namespace

void set_json_report(bool json_wanted)
{
    report_as_json = json_wanted;
}

bool json_report()
{
    return report_as_json;
}

void set_open_streams(bool error_stream_open, bool output_stream_open)
{
    error_open = error_stream_open;
    output_open = output_stream_open;
}

bool report_lost()
{
    // Buffered output may fail only when flushed, so the flush comes before the verdict; ferror
    // adds failures of earlier writes. Call this after the last output.
    bool output_lost = fflush(stdout) != 0 || ferror(stdout) != 0;
    return (error_open && ferror(stderr) != 0) || (output_open && output_lost);
}

// Port and PHY start at -1, which the JSON shows as null. The record now points into `report`,
// which must stay alive until another record is named.
void begin_report(command_report* report, const char* command, const ifreq* block)
{
    *report = {command, block, -1, -1, {}};
    collect_request_failures(&report->failures);
}

void begin_port_section(command_report* report, int port, int phy)
{
    // Starting afresh drops the previous port's failures, so a port's section lists its own only.
    // The port and PHY are set afterwards, since this resets them to -1.
    begin_report(report, report->command, report->block);
    report->port = port;
    report->phy = phy;
    if (!report_as_json)
        tell("port %d:\n", port);
}

// The failures are written here, so one noted after this call does not appear in the document.
void json_open_report(const command_report* report)
{
    json_open('{');
    json_field_string("interface", report->block->ifr_name);
    json_field_string("command", report->command);
    json_key("port");
    if (report->port < 0)
        json_null();
    else
        json_number(report->port);
    json_key("phy_address");
    if (report->phy < 0)
        json_null();
    else
        json_number(report->phy);
    json_failures(&report->failures);
}

int refuse_report(const command_report* report)
{
    // Without a recorded failure no document is written. The result is -1 either way, so a caller
    // can return it directly.
    if (report_as_json && report->failures.count > 0) {
        json_open_report(report);
        json_close('}');
        json_end_document();
    }
    return -1;
}

void json_link_fields(const link_state* state)
{
    // A mode that was not read adds no fields at all, which keeps it apart from a mode that was
    // read as false.
    if (!state->mode_read)
        return;
    json_field_bool("transceiver", state->transceiver);
    if (!state->transceiver)
        return;
    json_field_bool("auto_negotiation", state->auto_negotiation);
    if (state->auto_negotiation) {
        json_field_bool("partner_acknowledged", state->partner_acknowledged);
        // Until the partner acknowledges, no media is settled, so the key stays with a null value.
        json_field_string("media", state->partner_acknowledged ? state->media : nullptr);
    } else {
        json_field_number("speed", state->speed);
        json_field_string("duplex", state->full_duplex ? "full" : "half");
    }
    // An unread link is left out, not given as false.
    if (state->link_read)
        json_field_bool("link", state->link);
}

void json_register_fields(int reg, int value)
{
    json_field_number("register", reg);
    // A negative value marks a register without a reading: its number is still listed, without a
    // value.
    if (value >= 0)
        json_field_number("value", value);
}

void json_register_list(int first, int last, const int* values)
{
    json_key("registers");
    json_open('[');
    for (int reg = first; reg <= last; ++reg) {
        json_open('{');
        // `values` starts at register `first`, and `last` is included: registers 4 to 6 take
        // values[0] to values[2].
        json_register_fields(reg, values[reg - first]);
        json_close('}');
    }
    json_close(']');
}

void json_model_fields(const phy_model* model)
{
    // The keys stay for an unknown model, with null values.
    json_field_string("vendor", model != nullptr ? model->vendor : nullptr);
    json_field_string("model_name", model != nullptr ? model->name : nullptr);
}

void json_kernel_fields(const kernel_phy* kernel)
{
    json_field_string("kernel_driver", kernel->driver[0] != '\0' ? kernel->driver : nullptr);
    json_field_number("kernel_phy_id", kernel->phy_id);
    json_field_bool("generic_driver", kernel->generic);
}

void print_phy_model(const char* lead, const phy_model* model)
{
    if (model != nullptr)
        tell("%s%s %s", lead, model->vendor, model->name);
    else
        tell("%sunknown model", lead);
}

void print_kernel_phy(const char* lead, const kernel_phy* kernel, const phy_model* model)
{
    if (kernel->driver[0] == '\0')
        tell("%sno driver bound, identifier 0x%08x", lead, kernel->phy_id);
    else
        tell("%sdriver %s, identifier 0x%08x", lead, kernel->driver, kernel->phy_id);
    // Added only where the table knows the PHY but the kernel runs it with its generic driver.
    if (kernel->generic && model != nullptr)
        tell(", not the %s %s's: the vendor's driver is not in this kernel or did not bind", model->vendor,
                model->name);
}

// Bit N of `held` stands for row N: 0x5 with three rows lists rows 0 and 2. An empty set gives an
// empty array in JSON and "none" in text. The text starts with a newline and ends without one, so
// the caller ends the line.
void write_mode_list(const char* key, unsigned held, const char* (*name)(int row), int rows, bool json)
{
    if (json) {
        json_key(key);
        json_open('[');
    } else {
        tell("\n%s:", key);
    }
    for (int row = 0; row < rows; ++row) {
        if ((held >> row & 1) == 0)
            continue;
        if (json)
            json_string(name(row));
        else
            tell(" %s", name(row));
    }
    if (json)
        json_close(']');
    else if (held == 0)
        tell_text(" none");
}
