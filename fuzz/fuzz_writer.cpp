// The writer over a real pipe: the bytes that arrive must be exactly the pieces in order, and
// after each write everything up to the last line end handed so far must have arrived.
//
// Input: a sequence of pieces, each two header bytes and then its bytes. The header's low bits
// give the piece's length (0 to 2999); its top bit starts a new write call, so that one call
// may hand up to three pieces, as a turn's echo does.
#include "error.hpp"
#include "output.hpp"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Three pieces of this size stay well below a pipe's capacity, so a write never waits.
constexpr std::size_t kLongestPiece = 3000;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void drain(int fd, std::string& received) {
    char chunk[65536];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count <= 0) {
            return;
        }
        received.append(chunk, static_cast<std::size_t>(count));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int ends[2];
    require(::pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0);
    Output output(ends[1]);
    std::string handed;
    std::string received;

    std::size_t at = 0;
    while (at + 2 <= size) {
        // Gather one write call's pieces.
        std::vector<std::string_view> call;
        do {
            const std::size_t length =
                ((std::size_t{data[at]} & 0x7F) << 8 | data[at + 1]) % kLongestPiece;
            at += 2;
            const std::size_t taken = std::min(length, size - at);
            call.emplace_back(reinterpret_cast<const char*>(data) + at, taken);
            at += taken;
        } while (at + 2 <= size && (data[at] & 0x80) == 0 && call.size() < 3);

        for (const std::string_view piece : call) {
            handed += piece;
        }
        int error = kNoError;
        switch (call.size()) {
        case 1:
            error = output.write(call[0]);
            break;
        case 2:
            error = output.write(call[0], call[1]);
            break;
        default:
            error = output.write(call[0], call[1], call[2]);
            break;
        }
        require(error == kNoError);
        drain(ends[0], received);
        require(handed.compare(0, received.size(), received) == 0);
        const std::size_t last_end = handed.rfind('\n');
        require(last_end == std::string::npos || received.size() > last_end);
        require(handed.size() - received.size() <= Output::kBufferSize);
    }
    require(output.write("\n") == kNoError);
    drain(ends[0], received);
    require(received == handed + "\n");
    ::close(ends[0]);
    ::close(ends[1]);
    return 0;
}
