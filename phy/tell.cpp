// SPDX-License-Identifier: MIT
#include "phy/tell.h"

#include <stdarg.h>
#include <stdio.h>

// One function for all of them: the calls need not each name the stream.
void tell(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vfprintf(stderr, format, arguments);
    va_end(arguments);
}

void tell_text(const char* text)
{
    fputs(text, stderr);
}
