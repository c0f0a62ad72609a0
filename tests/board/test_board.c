/* SPDX-License-Identifier: MIT */
/* The board layer against a simulated board device. The library's open,
 * ioctl, close and calloc are linked to the fakes below (ld --wrap), so the
 * device can be missing, or present with a descriptor that records each
 * request and answers as a case says. Written in C: the layer must link into
 * a C program without a C++ runtime. */
#include "board/board_control.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Runs the board operations against a fake device and checks the request blocks they send and the
   results they return. Each case calls reset, sets the answers and failures it wants in `fake`,
   and makes its call; the wrapped functions record what arrives, and the checks read `fake` and
   `captured` afterwards. A table drives the single-request operations, while boardWriteIfChanged
   and boardIoctl have cases of their own. Failures are counted rather than stopping the run, and
   the exit status tells whether there were any. */
enum { fake_fd = 1000, max_requests = 4 };

/* The block as a board driver written in C against the documented layout
 * reads it: two pointers, then item_length, argument, selector and result as
 * 32-bit words, with no padding. Read at those offsets, not through the
 * library's struct, so that a change of order or size shows. */
struct seen {
    const void *item;
    void *buffer;
    int32_t item_length, argument, selector, result;
};

/* With eight-byte pointers the words stand at 16, 20, 24 and 28, and the block is 32 bytes long;
   with four-byte pointers they stand at 8, 12, 16 and 20, and it is 24. */
enum {
    at_item = 0,
    at_buffer = sizeof(void *),
    at_item_length = 2 * sizeof(void *),
    at_argument = at_item_length + 4,
    at_selector = at_item_length + 8,
    at_result = at_item_length + 12,
};

/* Copying with memcpy asks nothing of the alignment of `raw` and does not depend on the type the
   library gave the block. */
static struct seen read_block(const unsigned char *raw)
{
    struct seen block;
    memcpy(&block.item, raw + at_item, sizeof block.item);
    memcpy(&block.buffer, raw + at_buffer, sizeof block.buffer);
    memcpy(&block.item_length, raw + at_item_length, 4);
    memcpy(&block.argument, raw + at_argument, 4);
    memcpy(&block.selector, raw + at_selector, 4);
    memcpy(&block.result, raw + at_result, 4);
    return block;
}

struct recorded {
    unsigned long code;
    struct seen block; /* as it arrived */
};

/* The first members are set by a case before its call; the counters and the requests are filled in
   by the wrappers. */
static struct {
    int present;             /* the device exists */
    int answer;              /* the result the driver writes */
    int leave_result;        /* the driver writes no result */
    int fail_request;        /* ioctl itself fails */
    int fail_calloc;
    const char *fill;        /* bytes the driver puts in a read buffer */
    int opens, closes, bad_opens;
    /* Also the index of the next free entry in `requests`. */
    int count;
    struct recorded requests[max_requests];
} fake;

/* The request code as the driver knows it: read and write, type 'B', and
 * the block's size, stated rather than taken from the library's macro. */
static unsigned long code_of(unsigned n)
{
    /* The size stands in the upper half, 0x18 for 24 bytes or 0x20 for 32, and the number is added
       at the bottom: with eight-byte pointers request 0x0C is 0xC020420C. */
    return (sizeof(void *) == 4 ? 0xC0184200UL : 0xC0204200UL) + n;
}

/* Under ld --wrap the __real_ names reach the library's own functions, which the fakes need for
   the calls they pass on. */
int __real_close(int fd);
void *__real_calloc(size_t n, size_t size);

int __wrap_open(const char *path, int flags, ...)
{
    /* A wrong path or mode is only counted, so the call runs to its end and the row's check can
       name the operation. */
    if (strcmp(path, "/dev/quixboard") != 0 || flags != O_RDWR)
        ++fake.bad_opens;
    ++fake.opens;
    if (!fake.present) {
        errno = ENOENT;
        return -1;
    }
    return fake_fd;
}

int __wrap_close(int fd)
{
    if (fd == fake_fd) {
        ++fake.closes;
        return 0;
    }
    return __real_close(fd);
}

int __wrap_ioctl(int fd, unsigned long code, ...)
{
    va_list args;
    va_start(args, code);
    unsigned char *raw = va_arg(args, unsigned char *);
    va_end(args);
    /* A fifth request would be written past the end of the array, and a wrong descriptor means the
       layer did not use the one it opened; either ends the run at once. */
    if (fd != fake_fd || fake.count == max_requests)
        abort();
    /* Copied before the answer is written, so the record still shows the result that the layer
       preset. */
    struct seen block = read_block(raw);
    fake.requests[fake.count].code = code;
    fake.requests[fake.count].block = block;
    ++fake.count;
    /* Only the read request fills the buffer, with as many bytes as the block's item_length;
       `fill` must hold at least that many. */
    if (fake.fill != NULL && code == code_of(0x01) && block.item_length > 0)
        memcpy(block.buffer, fake.fill, (size_t)block.item_length);
    /* The result is written before the failure below is decided, so a case can have the request
       fail although the block already holds an answer. */
    if (!fake.leave_result)
        memcpy(raw + at_result, &fake.answer, 4);
    if (fake.fail_request) {
        errno = ENOTTY;
        return -1;
    }
    return 0;
}

void *__wrap_calloc(size_t n, size_t size)
{
    return fake.fail_calloc ? NULL : __real_calloc(n, size);
}

/* The board layer's standard output, captured around one call. */
static char captured[256];
static int stdout_copy;
static FILE *capture_file;

static void capture_begin(void)
{
    /* Text already buffered belongs to the real output; without this flush it would end up in the
       capture. */
    fflush(stdout);
    capture_file = tmpfile();
    stdout_copy = dup(1);
    dup2(fileno(capture_file), 1);
}

static void capture_end(void)
{
    /* The layer's text may still be in the buffer, so it is flushed while descriptor 1 is the
       file, and only then is the real output put back. */
    fflush(stdout);
    dup2(stdout_copy, 1);
    __real_close(stdout_copy);
    /* Descriptor 1 shared the file's position, which now stands after the captured text. */
    rewind(capture_file);
    /* One byte is held back for the terminator, so at most 255 bytes are kept. */
    size_t size = fread(captured, 1, sizeof captured - 1, capture_file);
    captured[size] = '\0';
    fclose(capture_file);
}

static int passed, failed;

/* Failures are printed on standard output, so this must be called after capture_end, or the
   message would land in the capture. */
static void expect(int ok, const char *what, const char *name)
{
    if (ok) {
        ++passed;
    } else {
        ++failed;
        printf("FAIL %s: %s\n", name, what);
    }
}

static void reset(int present)
{
    /* Zero is the plain case for each member: no failures, an answer of 0, no fill and empty
       counters. */
    memset(&fake, 0, sizeof fake);
    fake.present = present;
}

/* Every operation, called with these, and what it must send. */
static const char caller_item[] = "ITEM";
/* Neither this nor the item is an empty string, so a caller's pointer passed on where an empty
   string is due is noticed. */
static char caller_buffer[8] = "BUFFER";
#define ITEM caller_item
#define BUF caller_buffer
#define EMPTY NULL /* in the table: an empty string, not the caller's bytes */
/* The length and the argument differ, so that a swap of the two shows in the block. */
#define LEN 11
#define ARG 22

struct row {
    const char *name;
    int (*call)(void);
    unsigned number;
    int selector;
    const void *item;
    int item_length;
    int argument;
    const void *buffer;
};

/* Each row gives the operation and its call arguments, then what must arrive: number, selector,
   item, item_length, argument and buffer. boardReq0D is called with ITEM and ARG, and must send
   number 0x0D, selector 0, length 6 and argument 22. The length 6 is not passed in; the operation
   has to supply it. */
#define BOARD_ROWS(X)                                                   \
    X(boardReq00, (ITEM, LEN, ARG), 0x00, 0, ITEM, LEN, ARG, EMPTY)     \
    X(boardReq00Sel6, (), 0x00, 6, EMPTY, -1, -1, EMPTY)                \
    X(boardReq00Sel9, (ITEM, LEN, ARG), 0x00, 9, ITEM, LEN, ARG, EMPTY) \
    X(boardReq00Any, (ITEM, LEN, ARG, 5), 0x00, 5, ITEM, LEN, ARG, EMPTY) \
    X(boardReq01, (ITEM, LEN, ARG), 0x01, 0, ITEM, LEN, ARG, EMPTY)     \
    X(boardReq01Sel6, (ITEM, BUF, LEN), 0x01, 6, ITEM, LEN, LEN, BUF)   \
    X(boardReq01Sel7, (), 0x01, 7, EMPTY, 0, 0, EMPTY)                  \
    X(boardReq01Sel9, (ITEM, LEN), 0x01, 9, ITEM, LEN, 0, EMPTY)        \
    X(boardReq02, (ITEM, LEN), 0x02, 0, ITEM, LEN, 0, EMPTY)            \
    X(boardReq03, (ITEM, LEN, ARG), 0x03, 0, ITEM, LEN, ARG, EMPTY)     \
    X(boardReq04, (), 0x04, 0, EMPTY, 0, 0, EMPTY)                      \
    X(boardReq05, (LEN, ARG), 0x05, 0, EMPTY, LEN, ARG, EMPTY)          \
    X(boardReq06, (), 0x06, 0, EMPTY, 0, 0, EMPTY)                      \
    X(boardReq07, (), 0x07, 0, EMPTY, 0, 0, EMPTY)                      \
    X(boardReq08, (ITEM, LEN), 0x08, 0, ITEM, LEN, 0, EMPTY)            \
    X(boardReq09, (), 0x09, 0, EMPTY, 0, 0, EMPTY)                      \
    X(boardReq0A, (), 0x0A, 0, EMPTY, 0, 0, EMPTY)                      \
    X(boardReq0B, (ITEM, LEN), 0x0B, 0, ITEM, LEN, 0, EMPTY)            \
    X(boardReq0C, (ITEM), 0x0C, 0, ITEM, 6, 0, EMPTY)                   \
    X(boardReq0D, (ITEM, ARG), 0x0D, 0, ITEM, 6, ARG, EMPTY)            \
    X(boardReq0E, (ITEM), 0x0E, 0, ITEM, 6, 0, EMPTY)                   \
    X(boardReq0F, (), 0x0F, 0, EMPTY, 0, 0, EMPTY)                      \
    X(boardReq10, (), 0x10, 0, EMPTY, 0, 0, EMPTY)                      \
    X(boardReq11, (ARG), 0x11, 0, EMPTY, 0, ARG, EMPTY)                 \
    X(boardReq12, (), 0x12, 0, EMPTY, 0, 0, EMPTY)                      \
    X(boardReq18, (ARG), 0x18, 0, EMPTY, 0, ARG, EMPTY)                 \
    X(boardReq19, (ARG, BUF), 0x19, 0, EMPTY, 0, ARG, BUF)              \
    X(boardReq1A, (LEN, ARG), 0x1A, 0, EMPTY, LEN, ARG, EMPTY)

/* Each row becomes a function without arguments, so that operations of different signatures fit
   one pointer type. The table below expands the same rows, which keeps calls and expectations in
   step. */
#define CALLER(op, args, ...) static int call_##op(void) { return op args; }
BOARD_ROWS(CALLER)
#define ROW(op, args, n, sel, item, len, arg, buf) {#op, call_##op, n, sel, item, len, arg, buf},
static const struct row rows[] = {BOARD_ROWS(ROW)};

/* A null pointer does not count as empty: the layer must send a real string even where it has
   nothing to say. */
static int is_empty_string(const void *p, const void *callers)
{
    return p != NULL && p != callers && *(const char *)p == '\0';
}

/* `sent` is `expected`, or an empty string that is not the caller's own. */
static void check_pointer(const void *sent, const void *expected, const void *callers, const char *what,
                          const char *name)
{
    expect(expected == EMPTY ? is_empty_string(sent, callers) : sent == expected, what, name);
}

static void test_rows_on_present_device(void)
{
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const struct row *r = &rows[i];
        reset(1);
        /* The answer changes with the request number, 1018 for request 0x12, so a constant or a
           bare success cannot be taken for the driver's result. */
        fake.answer = 1000 + (int)r->number;
        capture_begin();
        int result = r->call();
        capture_end();
        expect(result == 1000 + (int)r->number, "returns the driver's result", r->name);
        expect(fake.count == 1 && fake.opens == 1 && fake.closes == 1 && fake.bad_opens == 0,
               "opens /dev/quixboard read-write, sends one request, closes", r->name);
        expect(captured[0] == '\0', "prints nothing", r->name);
        /* If nothing was sent, this is the entry that reset cleared, and the checks report a
           failure on zeros. */
        const struct seen *b = &fake.requests[0].block;
        expect(fake.requests[0].code == code_of(r->number), "request code", r->name);
        expect(b->selector == r->selector, "selector", r->name);
        expect(b->item_length == r->item_length, "item_length", r->name);
        expect(b->argument == r->argument, "argument", r->name);
        expect(b->result == -1, "result preset to -1", r->name);
        check_pointer(b->item, r->item, ITEM, "item", r->name);
        check_pointer(b->buffer, r->buffer, BUF, "buffer", r->name);
    }
}

static void test_rows_on_missing_device(void)
{
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        reset(0);
        capture_begin();
        int result = rows[i].call();
        capture_end();
        expect(result == -1, "returns -1", rows[i].name);
        /* The whole text is compared, so a second message or a changed word fails too. */
        expect(strcmp(captured, "Unable to open device /dev/quixboard.\n") == 0, "prints the open failure once",
               rows[i].name);
        expect(fake.count == 0 && fake.closes == 0, "sends nothing", rows[i].name);
    }
    reset(0);
    capture_begin();
    /* The read cannot open the device, which counts as not knowing what is held, so the write is
       tried as well and prints the second message. */
    int result = boardWriteIfChanged(ITEM, "abc", 3);
    capture_end();
    expect(result == -1 && strcmp(captured, "Unable to open device /dev/quixboard.\n"
                                            "Unable to open device /dev/quixboard.\n") == 0,
           "prints the open failure twice, read and write", "boardWriteIfChanged, missing device");
    reset(0);
    /* Without memory for the scratch buffer there is no read, which leaves the write's message
       alone. */
    fake.fail_calloc = 1;
    capture_begin();
    result = boardWriteIfChanged(ITEM, "abc", 3);
    capture_end();
    expect(result == -1 && strcmp(captured, "Unable to open device /dev/quixboard.\n") == 0,
           "prints the open failure once, for the write", "boardWriteIfChanged, missing device, no memory");
}

static void test_write_if_changed(void)
{
    static const char data[] = "abcdef";
    struct {
        const char *name;
        const char *held;   /* what the driver holds */
        int length;
        /* The fake has one answer for both requests, so this is also what the write returns: -5
           makes the read fail, and the write that follows returns -5 as well. */
        int read_result;
        int fail_calloc;
        int requests;       /* 1: the read only, or the write only without memory */
        /* 0 when nothing is written, even after a read that answered 4; otherwise the write's own
           answer. */
        int expected;
    } cases[] = {
        {"same bytes, read succeeds: nothing written", "abcdef", 6, 0, 0, 1, 0},
        {"same bytes, read result positive: nothing written", "abcdef", 6, 4, 0, 1, 0},
        {"same bytes, read fails: written", "abcdef", 6, -5, 0, 2, -5},
        {"different bytes: written", "abcxyz", 6, 3, 0, 2, 3},
        {"only the last byte differs: written", "abcdeX", 6, 3, 0, 2, 3},
        {"only the first byte differs: written", "Xbcdef", 6, 3, 0, 2, 3},
        {"no bytes: nothing to differ, nothing written", "", 0, 0, 0, 1, 0},
        {"no memory for the comparison: written once", "abcdef", 6, 8, 1, 1, 8},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        reset(1);
        fake.fill = cases[i].held;
        fake.answer = cases[i].read_result;
        fake.fail_calloc = cases[i].fail_calloc;
        int length = cases[i].length;
        int result = boardWriteIfChanged(ITEM, data, length);
        const char *name = cases[i].name;
        expect(result == cases[i].expected, "result", name);
        /* Two requests must show two opens and two closes: the read's descriptor is not kept for
           the write. */
        expect(fake.count == cases[i].requests && fake.opens == fake.count && fake.closes == fake.count,
               "number of requests, each with its own open and close", name);
        /* A write is the last request of its case: index 1 after a read, index 0 when there was no
           memory for one. */
        const struct recorded *write = &fake.requests[fake.count - 1];
        if (cases[i].requests == 2 || cases[i].fail_calloc) {
            expect(write->code == code_of(0x00) && write->block.selector == 6 && write->block.item == ITEM &&
                       write->block.item_length == length && write->block.argument == length &&
                       write->block.buffer == data,
                   "the write: request 0x00, selector 6, the data", name);
        }
        /* Without memory the first request is the write, so there is no read to check. The read's
           buffer must differ from `data`, or the comparison would set the caller's bytes against
           themselves. */
        if (!cases[i].fail_calloc) {
            const struct recorded *read = &fake.requests[0];
            expect(read->code == code_of(0x01) && read->block.selector == 6 && read->block.item == ITEM &&
                       read->block.item_length == length && read->block.argument == length &&
                       read->block.buffer != data && read->block.buffer != NULL,
                   "the read: request 0x01, selector 6, a scratch buffer", name);
        }
    }
}

/* A result counts only when the request succeeds and the driver has written one. The block's
   preset -1 covers a silent driver, and a failed request gives -1 even though the block holds 7. */
static void test_unanswered_requests(void)
{
    struct {
        const char *name;
        int leave_result, fail_request, answer, expected;
    } cases[] = {
        {"driver writes no result", 1, 0, 0, -1},
        {"request fails after writing a result", 0, 1, 7, -1},
        {"request fails, no result", 1, 1, 0, -1},
        {"answered", 0, 0, 7, 7},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        reset(1);
        fake.leave_result = cases[i].leave_result;
        fake.fail_request = cases[i].fail_request;
        fake.answer = cases[i].answer;
        int result = boardIoctl(BOARD_REQUEST_CODE(0x04), 0, "", 0, 0, caller_buffer);
        /* The descriptor must be closed once on the failing paths as well. */
        expect(result == cases[i].expected && fake.closes == 1, "result", cases[i].name);
    }
}

int main(void)
{
    test_rows_on_present_device();
    test_rows_on_missing_device();
    test_write_if_changed();
    test_unanswered_requests();
    printf("%d passed, %d failed\n", passed, failed);
    return failed != 0;
}
