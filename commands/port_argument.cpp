#include "commands/port_argument.h"

#include "phy/port_selection.h"

#include <cstring>

bool is_port_keyword(const char* arg)
{
    return std::strncmp(arg, "port", 4) == 0;
}

int settle_port(int sock, ifreq* block, char* const* args, absent_port absent)
{
    if (args[0] == nullptr)
        return absent == absent_port::ask_switch ? implicit_port(sock, block) : 0;
    if (!is_port_keyword(args[0]))
        return -1;
    // args[1] is the port number, or the null that ends the line.
    return parse_port_number(sock, block, args[1]);
}
