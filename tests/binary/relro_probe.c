/* SPDX-License-Identifier: MIT */
/* Linked static with RELRO, as zorvex would be, this writes to its own
 * .data.rel.ro: where the C library's start-up makes that segment read-only
 * the write faults, and where it does not, the program runs on and says so. */
#include <stdio.h>

static int guarded __attribute__((section(".data.rel.ro"), used)) = 1;

int main(void)
{
    volatile int* place = &guarded;
    *place = 2;
    puts("wrote to .data.rel.ro");
    return *place == 2 ? 0 : 1;
}
