// SPDX-License-Identifier: MIT
// Turns its input into a command line and runs the whole of zorvex on it, in
// process, against the simulated driver: the first byte's low seven bits pick
// the driver's scenario, its top bit puts --json first, and the rest, split
// at NUL bytes, are the arguments after the program name (or the option).
// Besides the sanitizers' findings, these are findings too:
// - a run that the shell would see as a success after a refused request;
// - standard output that is not what the run may write there: nothing in the
//   text form; with --json, nothing, or one compact JSON document ending with
//   a newline, with an errors entry for each refused request. A run that
//   succeeds writes its document, and one refused without a failed request
//   writes none;
// - leading options that are not read as zorvex reads them: -h or --help
//   writes the help and succeeds, --version writes "zorvex VERSION" and
//   succeeds, either without a socket; an unknown option before them or
//   after them fails, without a socket and with nothing on standard output;
// - a line of zorvex's own whose word is refused ("COMMAND: ...", the first
//   line on standard error) after a request: its words are read first.
//
// The simulated driver stands in for the kernel through ld --wrap of socket,
// ioctl, close, sleep, nanosleep and clock_gettime; descriptors, pauses and
// clocks outside a run pass through.

#include "cli/command_table.h"
#include "cli/dispatch.h"
#include "words/numbers.h"
#include "words/own_lines.h"
#include "words/port_place.h"
#include "tests/sim/sim_driver.h"

#include <linux/mdio.h>
#include <linux/mii.h>
#include <linux/sockios.h>
#include <net/if.h>

#include <cerrno>
#include <cstdarg>
#include <ctime>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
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
    // Names with bytes that JSON must escape.
    "interface eth\"\\\x01\x1f\x7f\xc3\xa9 eth\x80\xff\nports 4\nphy 1\nmodel clause22\n",
    // A gigabit PHY whose driver refuses register 15, as QEMU's e1000 does.
    "interface eth0\nports 1\nphy 1\nmodel gigabit\nfail SIOCGMIIREG EIO reg 15\n",
    // Writes that succeed and do nothing, as behind DSA.
    "interface eth0\nports 2\nphy 1\nmodel gigabit\nresult SIOCSMIIREG 0\n",
    // Paged PHYs: Marvell's on a switch, whose page another user moves once.
    "interface eth0\nports 4\nphy 0\nmodel marvell\npage-moves 1 3 nth 2\n",
    "interface eth0\nports 1\nphy 1\nmodel realtek\n",
};

constexpr size_t max_args = 12;
bool in_run = false;
// A watch, or a long wait for a link, ends when the driver stops answering:
// that many pauses into a run, it does.
constexpr int pauses_before_the_driver_goes = 16;
int pauses = 0;

// A strict reader of one JSON value, for the documents zorvex writes:
// compact (no white space outside strings) and ASCII only, as every byte
// above 0x7F is written as an escape.
struct json_reader {
    const char* at;
    const char* end;
    int depth = 0;

    bool take(char c)
    {
        if (at == end || *at != c)
            return false;
        ++at;
        return true;
    }

    bool word(const char* text)
    {
        size_t length = std::strlen(text);
        if (static_cast<size_t>(end - at) < length || std::memcmp(at, text, length) != 0)
            return false;
        at += length;
        return true;
    }

    bool digits()
    {
        const char* start = at;
        while (at != end && *at >= '0' && *at <= '9')
            ++at;
        return at != start;
    }

    bool number()
    {
        take('-');
        if (!take('0') && !(at != end && *at >= '1' && *at <= '9' && digits()))
            return false;
        if (take('.') && !digits())
            return false;
        if (take('e') || take('E')) {
            if (!take('+'))
                take('-');
            return digits();
        }
        return true;
    }

    bool string()
    {
        if (!take('"'))
            return false;
        while (at != end) {
            auto c = static_cast<unsigned char>(*at++);
            if (c == '"')
                return true;
            if (c < 0x20 || c > 0x7F)
                return false;
            if (c != '\\')
                continue;
            if (at == end)
                return false;
            char escape = *at++;
            if (escape == 'u') {
                for (int i = 0; i < 4; ++i, ++at) {
                    if (at == end || std::strchr("0123456789abcdefABCDEF", *at) == nullptr || *at == '\0')
                        return false;
                }
            } else if (std::strchr("\"\\/bfnrt", escape) == nullptr || escape == '\0') {
                return false;
            }
        }
        return false;
    }

    // A list of values (or of members) between `open` and `close`.
    bool sequence(char open, char close, bool members)
    {
        if (!take(open) || ++depth > 8)
            return false;
        if (!take(close)) {
            do {
                if (members && !(string() && take(':')))
                    return false;
                if (!value())
                    return false;
            } while (take(','));
            if (!take(close))
                return false;
        }
        --depth;
        return true;
    }

    bool value()
    {
        if (at == end)
            return false;
        switch (*at) {
        case '{':
            return sequence('{', '}', true);
        case '[':
            return sequence('[', ']', false);
        case '"':
            return string();
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return number();
        }
    }
};

// One document: an object, or an array of them, and its newline.
// One document ending with a newline; or, for watch's JSON Lines, one or
// more of them.
bool documents(const char* text, size_t size, bool lines)
{
    json_reader reader{text, text + size};
    do {
        if (reader.at == reader.end || (*reader.at != '{' && *reader.at != '['))
            return false;
        if (!reader.value() || !reader.take('\n'))
            return false;
    } while (lines && reader.at != reader.end);
    return reader.at == reader.end;
}

int occurrences(const char* text, size_t size, const char* part)
{
    int count = 0;
    const size_t length = std::strlen(part);
    for (const char* at = text; (at = static_cast<const char*>(memmem(at, size - (at - text), part, length))) != nullptr;
         ++at)
        ++count;
    return count;
}

// Each errors entry names its request, and no string holds the unescaped
// quote before that key.
int error_entries(const char* text, size_t size)
{
    return occurrences(text, size, "\"request\":");
}

// The entries of failures that a check of zorvex's own found where the
// driver answered: a write not taken, a write not sent, no PHY.
int check_entries(const char* text, size_t size)
{
    return occurrences(text, size, "\"errno\":null,\"message\":\"the PHY did not take the write\"") +
           occurrences(text, size, "\"errno\":null,\"message\":\"not written: ") +
           occurrences(text, size, "\"errno\":null,\"message\":\"no MII transceiver present\"") +
           occurrences(text, size, "\"errno\":null,\"message\":\"the PHY did not keep the page selected\"") +
           occurrences(text, size, "\"errno\":null,\"message\":\"no page register known for the identifier\"") +
           occurrences(text, size, "\"errno\":null,\"message\":\"the register that selects the page\"");
}

bool is_option(const char* arg, const char* a, const char* b)
{
    return arg != nullptr && (std::strcmp(arg, a) == 0 || (b != nullptr && std::strcmp(arg, b) == 0));
}

// The options before the interface: every word from argv[1] that begins
// with "-", until one that does not, or one that is no option.
struct leading_words {
    int count = 0;
    bool json = false;
    bool help = false;
    bool version = false;
    bool unknown = false;
};

leading_words read_leading(int argc, char** argv)
{
    leading_words found;
    for (int i = 1; i < argc && argv[i][0] == '-'; ++i, ++found.count) {
        if (is_option(argv[i], "--json", "-j")) {
            found.json = true;
        } else if (is_option(argv[i], "--help", "-h")) {
            found.help = true;
        } else if (is_option(argv[i], "--version", nullptr)) {
            found.version = true;
        } else {
            found.unknown = true;
            break;
        }
    }
    return found;
}

bool starts_with(const char* text, size_t size, const char* prefix)
{
    size_t length = std::strlen(prefix);
    return size >= length && std::memcmp(text, prefix, length) == 0;
}

// What a run asked the simulated driver.
int sockets = 0;
int requests = 0;
// Refusals that are answers: register 15 refused, which a driver may do to
// a PHY that has it, and register 9 read as the sign of 1000BASE-T right
// after; the commands tell the one of register 15, or take it silently.
// And the questions of clause 45 that the commands ask quietly where
// clause 22 shows no PHY, or a gigabit one: an MMD's devices in package (5
// and 6) and identifier (2 and 3), and the clause-22 reads of 2 and 3 right
// after, which tell a bus that ignores the clause-45 flag. Refused, there
// is no clause 45 there. (mmd asks the same with its messages, and is taken
// apart.)
int refusals_as_answers = 0;
int refused_extended_status = -1; // the phy_id whose register 15 was refused last
bool in_clause45_question = false;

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
    if (!in_run)
        return __real_socket(domain, type, protocol);
    ++sockets;
    return sim_socket(domain, type, protocol);
}

int __wrap_ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (!sim_owns(fd))
        return __real_ioctl(fd, request, arg);
    ++requests;
    int result = sim_ioctl(fd, request, arg);
    if (request == SIOCGMIIREG) {
        mii_ioctl_data mii;
        std::memcpy(&mii, &static_cast<ifreq*>(arg)->ifr_ifru, sizeof mii);
        const bool clause22 = (mii.phy_id & MDIO_PHY_ID_C45) == 0;
        const bool identifier = mii.reg_num == MII_PHYSID1 || mii.reg_num == MII_PHYSID2;
        const bool devices = mii.reg_num == MDIO_DEVS1 || mii.reg_num == MDIO_DEVS2;
        in_clause45_question = clause22 ? in_clause45_question && identifier : identifier || devices;
        if (result < 0 && in_clause45_question) {
            ++refusals_as_answers;
            return result;
        }
        if (result < 0 && clause22 && mii.reg_num == MII_ESTATUS) {
            ++refusals_as_answers;
            refused_extended_status = mii.phy_id;
            return result;
        }
        if (result < 0 && clause22 && mii.reg_num == MII_CTRL1000 && mii.phy_id == refused_extended_status)
            ++refusals_as_answers;
        refused_extended_status = -1;
    }
    return result;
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
    sim_configure(scenarios[(data[0] & 0x7F) % (sizeof scenarios / sizeof scenarios[0])], nullptr);

    // The arguments, each NUL-terminated, after the program name.
    std::vector<char> text(data + 1, data + size);
    text.push_back('\0');
    std::vector<char*> argv{const_cast<char*>("zorvex")};
    const int json_first = (data[0] & 0x80) != 0 ? 1 : 0;
    if (json_first != 0)
        argv.push_back(const_cast<char*>("--json"));
    for (size_t at = 0; at < text.size() && argv.size() < max_args; at += std::strlen(&text[at]) + 1)
        argv.push_back(&text[at]);
    int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);

    // zorvex writes standard output and error through stdio's stdout and
    // stderr, which glibc lets a program point elsewhere.
    char* output = nullptr;
    size_t output_size = 0;
    char* errors = nullptr;
    size_t errors_size = 0;
    FILE* real_stdout = stdout;
    FILE* real_stderr = stderr;
    stdout = open_memstream(&output, &output_size);
    stderr = open_memstream(&errors, &errors_size);
    if (stdout == nullptr || stderr == nullptr)
        __builtin_trap();
    in_run = true;
    pauses = 0;
    sockets = 0;
    requests = 0;
    refusals_as_answers = 0;
    refused_extended_status = -1;
    in_clause45_question = false;
    int status = exit_status(zorvex_run(argc, argv.data()), false);
    in_run = false;
    std::fclose(stdout);
    std::fclose(stderr);
    stdout = real_stdout;
    stderr = real_stderr;

    const leading_words options = read_leading(argc, argv.data());
    const int failed_requests = sim_failed_requests();
    if (options.unknown) {
        if ((status & 0xFF) == 0 || output_size != 0 || sockets != 0)
            __builtin_trap();
    } else if (options.help) {
        if (status != 0 || !starts_with(output, output_size, "Usage: zorvex ") || sockets != 0)
            __builtin_trap();
    } else if (options.version) {
        constexpr char version[] = "zorvex " ZORVEX_VERSION "\n";
        if (status != 0 || output_size != sizeof version - 1 || std::memcmp(output, version, output_size) != 0 ||
            sockets != 0)
            __builtin_trap();
    } else {
        // The interface, then the command word.
        const int first = 1 + options.count;
        const char* word = argc > first + 1 ? argv[first + 1] : "";
        // A port count refused with EOPNOTSUPP is an answer, not a failure,
        // for the commands that only read: they take the interface's one PHY.
        int failed = failed_requests;
        const command_entry* own = own_command_lookup(word);
        // reg's masked write is zorvex's own too, and takes such a driver
        // for one PHY as they do.
        // Its slash stands where reg's value does, after the register, in
        // a word that is no target's.
        const char* value = argc > first + 3 ? argv[first + 3] : "";
        const bool masked_reg = std::strcmp(word, "reg") == 0 && std::strchr(value, '/') != nullptr &&
                                !is_port_keyword(value) && std::strcmp(value, "phy") != 0 &&
                                is_own_line(command_lookup("reg"), &argv[first + 2]);
        // So is its paged access, by "page" among its words.
        bool paged_reg = false;
        for (int i = first + 2; i < argc && std::strcmp(word, "reg") == 0; ++i)
            paged_reg = paged_reg || std::strcmp(argv[i], "page") == 0;
        paged_reg = paged_reg && is_own_line(command_lookup("reg"), &argv[first + 2]);
        if (own != nullptr || masked_reg || paged_reg)
            failed -= sim_unsupported_port_counts();
        // Requests that may be refused in a run that works: scan's addresses
        // that a driver refuses, while others answer; and the clause-22 reads
        // of mmd's write rule on a bus without clause 22. Neither is in the
        // JSON errors.
        const bool refusals_answer = std::strcmp(word, "scan") == 0 || std::strcmp(word, "mmd") == 0;
        if (failed - refusals_as_answers > 0 && (status & 0xFF) == 0 && !refusals_answer)
            __builtin_trap();
        // link's answer for a link that is down, not a refusal.
        const bool link_down = std::strcmp(word, "link") == 0 && status == 3;
        // Runs that fail with every request answered still report, with the
        // failure that zorvex's own check found in their errors.
        const int checks = check_entries(output, output_size);
        if (!options.json || (failed == 0 && status != 0 && !link_down && checks == 0)) {
            if (output_size != 0)
                __builtin_trap();
        } else if (output_size != 0 || status == 0) {
            // Every refusal in the errors, but those that are answers, which
            // may be; and a run that fails has one entry at least.
            const int entries = error_entries(output, output_size) - checks;
            if (!documents(output, output_size, std::strcmp(word, "watch") == 0) ||
                (!refusals_answer && (entries < failed - refusals_as_answers || entries > failed)) ||
                ((status & 0xFF) != 0 && !link_down && entries + checks == 0))
                __builtin_trap();
        }
        // A refused word of a line of zorvex's own, its line and then the
        // command's help: nothing asked before it. (A refusal after the
        // requests, as of mmd's write, has no help.)
        const command_entry* entry = own != nullptr ? own : command_lookup(word);
        if (entry != nullptr && argc >= first + 2 && is_own_line(entry, &argv[first + 2])) {
            char named[24];
            std::snprintf(named, sizeof named, "%s: ", entry->name);
            char help[24];
            std::snprintf(help, sizeof help, "\n  %s ", entry->name);
            const std::string said(errors, errors_size);
            if (starts_with(errors, errors_size, named) && said.find(help) != std::string::npos &&
                (requests != 0 || (status & 0xFF) == 0 || output_size != 0))
                __builtin_trap();
        }
    }
    std::free(errors);
    std::free(output);
    return 0;
}

} // extern "C"
