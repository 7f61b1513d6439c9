// Preloaded into the program under test: makes read, write and writev on its standard input and
// output fail with EINTR, or move fewer bytes than asked (down to one), at random from a fixed
// seed.
// Counts of what it did go to the file named by FAULT_REPORT when the process exits.
// With FAULT_MODE=write-zero it does nothing of that: every write and writev on standard output
// returns 0, as a descriptor that accepts nothing would. FAULT_MODE=writev-zero does so for writev
// alone, so that a program whose short writes succeed meets it only where it sends a long line.
// This library defines read and write itself, which the C library's fortified inline wrappers of
// the same names would clash with. Undefined here, before any header, whatever form the build's
// flags give the level in (a -D, or a -Wp, that the compiler applies after its own -U).
#undef _FORTIFY_SOURCE

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

using ReadCall = ssize_t (*)(int, void*, size_t);
using WriteCall = ssize_t (*)(int, const void*, size_t);
using WritevCall = ssize_t (*)(int, const iovec*, int);

std::uint64_t state = 0;
long interrupted = 0;
long shortened = 0;

std::uint64_t next_random() {
    if (state == 0) {
        const char* seed = std::getenv("FAULT_SEED");
        state = seed != nullptr ? std::strtoull(seed, nullptr, 10) | 1 : 1;
    }
    // xorshift64*
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1DULL;
}

enum class Fault { none, interrupt, shorten };

Fault choose() {
    const std::uint64_t roll = next_random() % 100;
    return roll < 25 ? Fault::interrupt : roll < 60 ? Fault::shorten : Fault::none;
}

// Somewhere from one byte to all of them, most often few.
size_t shorter(size_t size) {
    const size_t limit = next_random() % 2 == 0 ? 8 : size;
    return 1 + next_random() % (limit < size ? limit : size);
}

__attribute__((destructor)) void report() {
    const char* path = std::getenv("FAULT_REPORT");
    if (path == nullptr) {
        return;
    }
    // A new file only: a name that exists already, or a link planted under it, is not written.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    if (FILE* file = ::fdopen(fd, "w")) {
        std::fprintf(file, "%ld %ld\n", interrupted, shortened);
        std::fclose(file);
    } else {
        ::close(fd);
    }
}

// Makes one call of `real` on the program's standard stream, or fails it, or shortens it.
template <typename Call, typename Buffer>
ssize_t disturb(Call real, int fd, Buffer buffer, size_t size) {
    switch (choose()) {
    case Fault::interrupt:
        ++interrupted;
        errno = EINTR;
        return -1;
    case Fault::shorten:
        ++shortened;
        return real(fd, buffer, shorter(size));
    case Fault::none:
        break;
    }
    return real(fd, buffer, size);
}

enum class Mode { disturb, write_zero, writev_zero };

Mode mode() {
    static const Mode chosen = [] {
        const char* name = std::getenv("FAULT_MODE");
        if (name != nullptr && std::strcmp(name, "write-zero") == 0) {
            return Mode::write_zero;
        }
        if (name != nullptr && std::strcmp(name, "writev-zero") == 0) {
            return Mode::writev_zero;
        }
        return Mode::disturb;
    }();
    return chosen;
}

} // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    static const auto real = reinterpret_cast<ReadCall>(dlsym(RTLD_NEXT, "read"));
    if (fd != STDIN_FILENO || size == 0) {
        return real(fd, buffer, size);
    }
    return disturb(real, fd, buffer, size);
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = reinterpret_cast<WriteCall>(dlsym(RTLD_NEXT, "write"));
    if (fd != STDOUT_FILENO || size == 0 || mode() == Mode::writev_zero) {
        return real(fd, data, size);
    }
    if (mode() == Mode::write_zero) {
        return 0;
    }
    return disturb(real, fd, data, size);
}

extern "C" ssize_t writev(int fd, const iovec* parts, int count) {
    static const auto real = reinterpret_cast<WritevCall>(dlsym(RTLD_NEXT, "writev"));
    size_t size = 0;
    for (int i = 0; i < count; ++i) {
        size += parts[i].iov_len;
    }
    if (fd != STDOUT_FILENO || size == 0 || count > 16) {
        return real(fd, parts, count);
    }
    if (mode() != Mode::disturb) {
        return 0;
    }
    // A shortened writev is the same call over the parts cut to fewer bytes.
    const auto cut_short = [parts, count](int to, const iovec*, size_t wanted) {
        iovec shorter_parts[16];
        int kept = 0;
        for (; kept < count && wanted > 0; ++kept) {
            shorter_parts[kept] = parts[kept];
            if (shorter_parts[kept].iov_len > wanted) {
                shorter_parts[kept].iov_len = wanted;
            }
            wanted -= shorter_parts[kept].iov_len;
        }
        return real(to, shorter_parts, kept);
    };
    return disturb(cut_short, fd, parts, size);
}
