/* The floor for short turns: plain C that makes exactly the system calls varnelo makes and does
 * little else. One read of at most 8192 bytes whenever its buffer is empty, and per turn the
 * same four writes: the banner, the prompt, the echo up to the line's own end, and the final
 * line end. No lock and no UTF-8 check; lines longer than the read buffer grow a heap buffer. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kReadSize = 8192 };

static char input[kReadSize];
static size_t begin = 0;
static size_t end = 0;

static void put(const char* text, size_t size) {
    while (size > 0) {
        const ssize_t count = write(1, text, size);
        if (count <= 0) {
            exit(101);
        }
        text += count;
        size -= (size_t)count;
    }
}

int main(void) {
    signal(SIGPIPE, SIG_IGN);
    static const char banner[] = "Guess the number!\n";
    static const char guessed[] = "You guessed: ";
    size_t capacity = sizeof guessed - 1 + kReadSize;
    char* echo = malloc(capacity);
    if (echo == NULL) {
        exit(101);
    }
    memcpy(echo, guessed, sizeof guessed - 1);
    for (long turn = 1;; ++turn) {
        char prompt[64];
        put(banner, sizeof banner - 1);
        put(prompt,
            (size_t)snprintf(prompt, sizeof prompt, "%ld: Please input you guess.\n", turn));
        size_t used = sizeof guessed - 1;
        for (;;) {
            if (begin == end) {
                const ssize_t got = read(0, input, kReadSize);
                if (got <= 0) {
                    break;
                }
                begin = 0;
                end = (size_t)got;
            }
            const char* found = memchr(input + begin, '\n', end - begin);
            const size_t take = found != NULL ? (size_t)(found - input) + 1 - begin : end - begin;
            if (used + take > capacity) {
                capacity = 2 * (used + take);
                char* grown = realloc(echo, capacity);
                if (grown == NULL) {
                    exit(101);
                }
                echo = grown;
            }
            memcpy(echo + used, input + begin, take);
            used += take;
            begin += take;
            if (found != NULL) {
                break;
            }
        }
        if (used == sizeof guessed - 1) {
            free(echo);
            return 0;
        }
        put(echo, used);
        put("\n", 1);
    }
}
