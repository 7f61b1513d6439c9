/* The same conversation written the plain C way, kept only to measure varnelo against:
 * getline(3) for input, stdio for output with a flush before each read, and no UTF-8 check. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

int main(void) {
    signal(SIGPIPE, SIG_IGN);
    char* line = NULL;
    size_t capacity = 0;
    for (long turn = 1;; ++turn) {
        fputs("Guess the number!\n", stdout);
        printf("%ld: Please input you guess.\n", turn);
        if (fflush(stdout) != 0) {
            perror("stdout");
            return 101;
        }
        const ssize_t length = getline(&line, &capacity, stdin);
        if (length <= 0) {
            free(line);
            return 0;
        }
        fputs("You guessed: ", stdout);
        fwrite(line, 1, (size_t)length, stdout);
        fputs("\n", stdout);
    }
}
