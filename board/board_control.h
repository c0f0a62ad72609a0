/* SPDX-License-Identifier: MIT */
/* Board control: fixed requests to the board driver's device, /dev/quixboard.
 * Each call opens the device, sends one request and closes it again.
 * Callable from C and C++. */
#ifndef ZORVEX_BOARD_CONTROL_H
#define ZORVEX_BOARD_CONTROL_H

#include <linux/ioctl.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The parameter block of every request, in its natural layout: 24 bytes
 * where pointers are 32-bit, 32 bytes where they are 64-bit. */
struct board_request {
    const void *item;    /* the caller's bytes for the request, or "" */
    void *buffer;        /* a data buffer, or "" */
    int32_t item_length;
    int32_t argument;
    int32_t selector;
    int32_t result;      /* written by the driver */
};

/* The request code of request number n: read and write, type 'B', and the
 * block's size. */
#define BOARD_REQUEST_CODE(n) _IOWR('B', (n), struct board_request)

/* What the board driver reads: two pointers, then four 32-bit words, with no
 * padding; and the size in the request code to match. A caller built for
 * another layout fails to compile rather than send a block the driver
 * misreads. */
#ifdef __cplusplus
static_assert(sizeof(struct board_request) == 2 * sizeof(void *) + 16 &&
                  BOARD_REQUEST_CODE(0) == (sizeof(void *) == 4 ? 0xC0184200U : 0xC0204200U),
              "the board request block's layout");
#else
_Static_assert(sizeof(struct board_request) == 2 * sizeof(void *) + 16 &&
                   BOARD_REQUEST_CODE(0) == (sizeof(void *) == 4 ? 0xC0184200U : 0xC0204200U),
               "the board request block's layout");
#endif

/* Sends one request. Returns the driver's result, or -1 when the device
 * cannot be opened (after a line on standard output), the request fails, or
 * the driver leaves no result. */
int boardIoctl(uint32_t code, int32_t selector, const void *item, int32_t item_length, int32_t argument,
               void *buffer);

/* Writes `length` bytes of `data` for `item` (request 0x00, selector 6)
 * unless a read of it (request 0x01, selector 6) gives the same bytes.
 * Returns 0 when nothing needed writing, else the write's result. */
int boardWriteIfChanged(const void *item, const void *data, int32_t length);

/* The convenience operations: each sends one request with its number and
 * selector fixed, and returns boardIoctl's result. */
int boardReq00(const void *item, int32_t length, int32_t argument);
int boardReq00Sel6(void);
int boardReq00Sel9(const void *item, int32_t length, int32_t argument);
int boardReq00Any(const void *item, int32_t length, int32_t argument, int32_t selector);
int boardReq01(const void *item, int32_t length, int32_t argument);
int boardReq01Sel6(const void *item, void *buffer, int32_t length);
int boardReq01Sel7(void);
int boardReq01Sel9(const void *item, int32_t length);
int boardReq02(const void *item, int32_t length);
int boardReq03(const void *item, int32_t length, int32_t argument);
int boardReq04(void);
int boardReq05(int32_t length, int32_t argument);
int boardReq06(void);
int boardReq07(void);
int boardReq08(const void *item, int32_t length);
int boardReq09(void);
int boardReq0A(void);
int boardReq0B(const void *item, int32_t length);
int boardReq0C(const void *item);
int boardReq0D(const void *item, int32_t argument);
int boardReq0E(const void *item);
int boardReq0F(void);
int boardReq10(void);
int boardReq11(int32_t argument);
int boardReq12(void);
int boardReq18(int32_t argument);
int boardReq19(int32_t argument, void *buffer);
int boardReq1A(int32_t length, int32_t argument);

#ifdef __cplusplus
}
#endif

#endif
