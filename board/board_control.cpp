// SPDX-License-Identifier: MIT
#include "board/board_control.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Sends numbered requests to the board driver, with one open, ioctl and close for each, so no
// descriptor outlives a call. The short wrappers fix a request number and fill in what they don't
// take. They pass through request, which forms the ioctl code, to boardIoctl, which fills the
// parameter block and returns the driver's result. boardWriteIfChanged calls boardIoctl directly,
// to read and then perhaps to write.
const char board_device[] = "/dev/quixboard";

// What an operation without an item or a buffer passes: an empty string,
// writable, as the driver may write into a buffer.
const char no_item[] = "";
char no_buffer[1];

int request(unsigned int n, int32_t selector, const void* item, int32_t item_length, int32_t argument,
            void* buffer)
{
    // The number lands in the low byte of the code: 0x19 gives 0xC0204219 with 64-bit pointers and
    // 0xC0184219 with 32-bit ones.
    return boardIoctl(BOARD_REQUEST_CODE(n), selector, item, item_length, argument, buffer);
}

} // namespace

extern "C" {

int boardIoctl(uint32_t code, int32_t selector, const void* item, int32_t item_length, int32_t argument,
               void* buffer)
{
    int device = open(board_device, O_RDWR);
    if (device < 0) {
        puts("Unable to open device /dev/quixboard.");
        return -1;
    }
    // The result is preset, so that a request the driver never answered is
    // not taken for success.
    board_request block = {item, buffer, item_length, argument, selector, -1};
    int sent = ioctl(device, code, &block);
    close(device);
    // The ioctl's own value shows failure only; the driver's answer is in the block, a local that
    // outlasts the close. A driver's result of -1 looks the same to the caller as a failed call.
    return sent < 0 ? -1 : block.result;
}

int boardWriteIfChanged(const void* item, const void* data, int32_t length)
{
    // Without a scratch buffer there is nothing to compare with: write.
    void* scratch = length >= 0 ? calloc(static_cast<size_t>(length), 1) : nullptr;
    if (scratch != nullptr) {
        int read = boardIoctl(BOARD_REQUEST_CODE(0x01), 6, item, length, length, scratch);
        // The read's result is tested first: after a failed read the scratch may still hold
        // calloc's zeros, and four zero bytes of data would match and never be written.
        bool same = read >= 0 && memcmp(scratch, data, static_cast<size_t>(length)) == 0;
        free(scratch);
        if (same)
            return 0;
    }
    // The block has one buffer pointer for reads and writes alike, so the const has to be cast
    // away.
    return boardIoctl(BOARD_REQUEST_CODE(0x00), 6, item, length, length, const_cast<void*>(data));
}

int boardReq00(const void* item, int32_t length, int32_t argument) { return request(0x00, 0, item, length, argument, no_buffer); }
int boardReq00Sel6(void) { return request(0x00, 6, no_item, -1, -1, no_buffer); }
int boardReq00Sel9(const void* item, int32_t length, int32_t argument) { return request(0x00, 9, item, length, argument, no_buffer); }
// Takes the selector last, though request wants it third from the front as a row of fixed values:
// boardReq00Any(item, 4, 0, 9) sends what boardReq00Sel9(item, 4, 0) does.
int boardReq00Any(const void* item, int32_t length, int32_t argument, int32_t selector) { return request(0x00, selector, item, length, argument, no_buffer); }
int boardReq01(const void* item, int32_t length, int32_t argument) { return request(0x01, 0, item, length, argument, no_buffer); }
// The one length goes out as both item_length and argument, as in the read that
// boardWriteIfChanged makes.
int boardReq01Sel6(const void* item, void* buffer, int32_t length) { return request(0x01, 6, item, length, length, buffer); }
int boardReq01Sel7(void) { return request(0x01, 7, no_item, 0, 0, no_buffer); }
int boardReq01Sel9(const void* item, int32_t length) { return request(0x01, 9, item, length, 0, no_buffer); }
int boardReq02(const void* item, int32_t length) { return request(0x02, 0, item, length, 0, no_buffer); }
int boardReq03(const void* item, int32_t length, int32_t argument) { return request(0x03, 0, item, length, argument, no_buffer); }
int boardReq04(void) { return request(0x04, 0, no_item, 0, 0, no_buffer); }
// The length is sent beside an empty item, so it does not measure the item here.
int boardReq05(int32_t length, int32_t argument) { return request(0x05, 0, no_item, length, argument, no_buffer); }
int boardReq06(void) { return request(0x06, 0, no_item, 0, 0, no_buffer); }
int boardReq07(void) { return request(0x07, 0, no_item, 0, 0, no_buffer); }
int boardReq08(const void* item, int32_t length) { return request(0x08, 0, item, length, 0, no_buffer); }
int boardReq09(void) { return request(0x09, 0, no_item, 0, 0, no_buffer); }
int boardReq0A(void) { return request(0x0A, 0, no_item, 0, 0, no_buffer); }
int boardReq0B(const void* item, int32_t length) { return request(0x0B, 0, item, length, 0, no_buffer); }
// The item of 0x0C to 0x0E is six bytes long, whatever it is.
int boardReq0C(const void* item) { return request(0x0C, 0, item, 6, 0, no_buffer); }
int boardReq0D(const void* item, int32_t argument) { return request(0x0D, 0, item, 6, argument, no_buffer); }
int boardReq0E(const void* item) { return request(0x0E, 0, item, 6, 0, no_buffer); }
int boardReq0F(void) { return request(0x0F, 0, no_item, 0, 0, no_buffer); }
int boardReq10(void) { return request(0x10, 0, no_item, 0, 0, no_buffer); }
int boardReq11(int32_t argument) { return request(0x11, 0, no_item, 0, argument, no_buffer); }
int boardReq12(void) { return request(0x12, 0, no_item, 0, 0, no_buffer); }
int boardReq18(int32_t argument) { return request(0x18, 0, no_item, 0, argument, no_buffer); }
// The caller's buffer goes out with item_length 0; the argument is the one number the caller sets.
int boardReq19(int32_t argument, void* buffer) { return request(0x19, 0, no_item, 0, argument, buffer); }
int boardReq1A(int32_t length, int32_t argument) { return request(0x1A, 0, no_item, length, argument, no_buffer); }

} // extern "C"
