/* Runs a program and reports what only its parent can see exactly, without the measuring
 * process's own memory or start-up in the figures:
 *   launch usage PROGRAM        wall and CPU seconds and peak resident KiB, as "wall cpu kib"
 *   launch first-byte PROGRAM   microseconds from fork to the first byte on standard output
 * Standard input and output are passed through for "usage". */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* A failed call ends the launcher: it must never wait for or signal a child it did not make. */
static void require(int result, const char* call) {
    if (result < 0) {
        perror(call);
        abort();
    }
}

static int usage(char* program) {
    const double start = now();
    const pid_t child = fork();
    require(child, "fork");
    if (child == 0) {
        execl(program, program, (char*)NULL);
        _exit(127);
    }
    int status = 0;
    struct rusage used;
    require(wait4(child, &status, 0, &used), "wait4");
    const double wall = now() - start;
    const double cpu = (double)used.ru_utime.tv_sec + (double)used.ru_utime.tv_usec / 1e6 +
                       (double)used.ru_stime.tv_sec + (double)used.ru_stime.tv_usec / 1e6;
    fprintf(stderr, "%.6f %.6f %ld\n", wall, cpu, used.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

static int first_byte(char* program) {
    int input[2];
    int output[2];
    require(pipe(input), "pipe");
    require(pipe(output), "pipe");
    const double start = now();
    const pid_t child = fork();
    require(child, "fork");
    if (child == 0) {
        if (dup2(input[0], 0) < 0 || dup2(output[1], 1) < 0) {
            _exit(127);
        }
        close(input[1]);
        close(output[0]);
        execl(program, program, (char*)NULL);
        _exit(127);
    }
    close(output[1]);
    char byte;
    const ssize_t got = read(output[0], &byte, 1);
    const double elapsed = now() - start;
    close(input[1]); /* end of input: the program finishes */
    char rest[4096];
    while (read(output[0], rest, sizeof rest) > 0) {
    }
    require(waitpid(child, NULL, 0), "waitpid");
    if (got != 1) {
        return 1;
    }
    fprintf(stderr, "%.1f\n", elapsed * 1e6);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "usage") == 0) {
        return usage(argv[2]);
    }
    if (argc == 3 && strcmp(argv[1], "first-byte") == 0) {
        return first_byte(argv[2]);
    }
    fprintf(stderr, "usage: launch usage|first-byte PROGRAM\n");
    return 2;
}
