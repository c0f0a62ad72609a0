// SPDX-License-Identifier: MIT
#include "words/command_words.h"

#include "phy/tell.h"
#include "words/command_row.h"
#include "words/numbers.h"
#include "words/port_place.h"


namespace {

// The word after a port keyword: a number, checked against the switch's
// count later, or "all".
bool port_word_taken(const char* text)
{
    if (is_word(text, "all"))
        return true;
    int port = 0;
    return text != nullptr && text[0] >= '0' && text[0] <= '9' && read_port_number(text, &port);
}

// The target words at args[0] and after it: false after the refusal. Moves
// `next` past them.
bool read_target(const command_entry* entry, char** args, int* next, command_words* words)
{
    char* keyword = args[*next];
    char* number = args[*next + 1];
    if (words->target.kind != port_words::none)
        return refuse_words(entry, keyword, number, "a port or PHY address is named already");
    if (is_word(keyword, "phy")) {
        int address = 0;
        if (number == nullptr || !read_phy_address(number, &address))
            return refuse_words(entry, keyword, number, "an address from 0 to 31 must follow");
    } else if (!port_word_taken(number)) {
        return refuse_words(entry, keyword, number, "a port number or all must follow");
    }
    words->target = read_port_place(&args[*next]);
    *next += 2;
    return true;
}

// "page P" or "page-register R": a number after its word, each named once.
bool read_page_words(const command_entry* entry, char** args, int* next, command_words* words)
{
    char* keyword = args[*next];
    char* number = args[*next + 1];
    bool register_word = is_word(keyword, "page-register");
    int* value = register_word ? &words->page_register : &words->page;
    if (*value >= 0)
        return refuse_words(entry, keyword, number, register_word ? "page-register is named already" : "page is named already");
    bool taken = number != nullptr &&
                 (register_word ? read_register_number(number, value) && number[0] >= '0' && number[0] <= '9'
                                : read_page_number(number, value));
    if (!taken) {
        *value = -1;
        return refuse_words(entry, keyword, number,
                            register_word ? "a register from 0 to 31 must follow" : "a page from 0 to 0xffff must follow");
    }
    *next += 2;
    return true;
}

bool read_wait(const command_entry* entry, char** args, int* next, command_words* words)
{
    char* keyword = args[*next];
    char* seconds = args[*next + 1];
    if (words->wait_seconds >= 0)
        return refuse_words(entry, keyword, seconds, "wait is named already");
    if (!read_seconds(seconds, &words->wait_seconds))
        return refuse_words(entry, keyword, seconds, "whole seconds, from 0 to 2147483647");
    *next += 2;
    return true;
}

} // namespace

bool refuse_words(const command_entry* entry, const char* first, const char* second, const char* why)
{
    if (second != nullptr)
        tell("%s: %s %s: %s\n", entry->name, first, second, why);
    else
        tell("%s: %s: %s\n", entry->name, first, why);
    command_help(entry);
    return false;
}

bool refuse_word(const command_entry* entry, const char* word, const char* why)
{
    return refuse_words(entry, word, nullptr, why);
}

bool read_command_words(const command_entry* entry, char** args, const word_rules* rules, command_words* words)
{
    *words = {};
    words->wait_seconds = -1;
    words->page = -1;
    words->page_register = -1;
    for (int next = 0; args[next] != nullptr;) {
        char* word = args[next];
        bool taken = true;
        if (is_port_keyword(word) || is_word(word, "phy")) {
            taken = read_target(entry, args, &next, words);
        } else if (rules->wait && is_word(word, "wait")) {
            taken = read_wait(entry, args, &next, words);
        } else if (rules->page && (is_word(word, "page") || is_word(word, "page-register"))) {
            taken = read_page_words(entry, args, &next, words);
        } else if (words->value_count < rules->most_values) {
            words->values[words->value_count++] = word;
            ++next;
        } else {
            taken = refuse_word(entry, word, "unexpected word");
        }
        if (!taken)
            return false;
    }
    if (words->page_register >= 0 && words->page < 0) {
        tell("%s: page-register %d: a page must be named with it\n", entry->name, words->page_register);
        command_help(entry);
        return false;
    }
    if (words->value_count < rules->least_values) {
        tell("%s: %s must be named\n", entry->name, rules->needs);
        command_help(entry);
        return false;
    }
    return true;
}
