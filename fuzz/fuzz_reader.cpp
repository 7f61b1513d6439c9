// The reader over a real pipe, fed in chunks of sizes the fuzzer chooses, against a model that
// splits the stream at every 0x0A.
//
// Input: one byte giving the number of chunk sizes (1 to 32), two bytes for each size (1 to
// 4096, the largest write a packet pipe keeps whole), then the stream. The pipe is in packet
// mode, so each refill takes exactly one chunk and every split point is reached.
#include "error.hpp"
#include "input.hpp"
#include "utf8.hpp"
#include "utf8_checkers.hpp"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kLargestPacket = 4096;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void feed(int fd, std::string_view stream, const std::vector<std::size_t>& schedule) {
    for (std::size_t turn = 0; !stream.empty(); ++turn) {
        const std::size_t size = std::min(schedule[turn % schedule.size()], stream.size());
        if (::write(fd, stream.data(), size) != static_cast<ssize_t>(size)) {
            break; // the reader stopped at an invalid line and closed its end
        }
        stream.remove_prefix(size);
    }
    ::close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::signal(SIGPIPE, SIG_IGN);
    if (size < 1) {
        return 0;
    }
    const std::size_t sizes = data[0] % 32 + 1;
    if (size < 1 + 2 * sizes) {
        return 0;
    }
    std::vector<std::size_t> schedule;
    for (std::size_t i = 0; i < sizes; ++i) {
        const std::size_t value = (std::size_t{data[1 + 2 * i]} << 8) | data[2 + 2 * i];
        schedule.push_back(value % kLargestPacket + 1);
    }
    const std::string_view stream(reinterpret_cast<const char*>(data) + 1 + 2 * sizes,
                                  size - 1 - 2 * sizes);

    int ends[2];
    require(::pipe2(ends, O_DIRECT | O_CLOEXEC) == 0);
    std::thread writer(feed, ends[1], stream, schedule);

    Input input(ends[0]);
    LineBuffer line;
    std::string_view rest = stream;
    bool failed = false;
    while (!rest.empty() && !failed) {
        const std::size_t end = rest.find('\n');
        const std::string_view expected = rest.substr(0, end == rest.npos ? rest.size() : end + 1);
        rest.remove_prefix(expected.size());
        const ReadResult result = input.read_line(line);
        if (is_valid_utf8_scalar(reinterpret_cast<const unsigned char*>(expected.data()),
                                 expected.size())) {
            require(result.status == ReadStatus::line && line.text() == expected);
        } else {
            require(result.status == ReadStatus::failed && result.error == kInvalidUtf8 &&
                    line.size() == 0);
            failed = true;
        }
        line.end_turn();
    }
    if (!failed) {
        require(input.read_line(line).status == ReadStatus::end_of_input && line.size() == 0);
    }
    ::close(ends[0]);
    writer.join();
    return 0;
}
