// Microbenchmarks of the per-turn work: the UTF-8 check, reading a short line and writing a turn.
#include "input.hpp"
#include "line_buffer.hpp"
#include "output.hpp"
#include "utf8.hpp"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Small enough to stay in the second-level cache, so the check itself is what is measured.
constexpr std::size_t kTextSize = std::size_t{64} * 1024;

std::string ascii_text() {
    std::string text;
    while (text.size() < kTextSize) {
        text += "Guess the number! 1: Please input you guess. You guessed: 42 ";
    }
    text.resize(kTextSize);
    return text;
}

std::string mixed_text() {
    // Two-, three- and four-byte characters in turn, with a little ASCII between them.
    std::string text;
    while (text.size() < kTextSize - 16) {
        text += "\xC3\xA9\xD0\x96\xE2\x82\xAC\xE6\x97\xA5\xF0\x9F\x98\x80\xF0\x90\x8D\x88 ";
    }
    return text;
}

void check_text(benchmark::State& state, Utf8Check checker, const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): the loop's variable is never read.
    for (auto _ : state) {
        benchmark::DoNotOptimize(checker(bytes, text.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void register_checker(const char* name, Utf8Check check) {
    static const std::string ascii = ascii_text();
    static const std::string mixed = mixed_text();
    benchmark::RegisterBenchmark((std::string("Utf8Ascii/") + name).c_str(), check_text, check,
                                 ascii);
    benchmark::RegisterBenchmark((std::string("Utf8Mixed/") + name).c_str(), check_text, check,
                                 mixed);
}

void register_checkers() {
    for (const Utf8Checker& checker : utf8_checkers()) {
        if (checker.is_available()) {
            register_checker(checker.name, checker.check);
        }
    }
    register_checker("chosen", is_valid_utf8);
}

// The descriptor a call returned; a benchmark without it stops the run, naming the call.
int opened(int fd, const char* call) {
    if (fd < 0) {
        std::perror(call);
        std::abort();
    }
    return fd;
}

// Reads "42" lines from a file in memory, starting over at its end.
void ReaderShortLine(benchmark::State& state) {
    const int fd = opened(::memfd_create("lines", MFD_CLOEXEC), "memfd_create");
    std::string lines;
    for (int i = 0; i < 100000; ++i) {
        lines += "42\n";
    }
    benchmark::DoNotOptimize(::write(fd, lines.data(), lines.size()));
    ::lseek(fd, 0, SEEK_SET);
    Input input(fd);
    LineBuffer line;
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): the loop's variable is never read.
    for (auto _ : state) {
        if (input.read_line(line).status == ReadStatus::end_of_input) {
            ::lseek(fd, 0, SEEK_SET);
        }
        line.end_turn();
    }
    ::close(fd);
}
BENCHMARK(ReaderShortLine);

// One turn's three writes, to /dev/null: four system calls and the copying around them.
void WriterTurn(benchmark::State& state) {
    const int fd = opened(::open("/dev/null", O_WRONLY | O_CLOEXEC), "/dev/null");
    Output output(fd);
    const std::string_view number = "12345";
    const std::string_view line = "42\n";
    // NOLINTNEXTLINE(clang-analyzer-deadcode.DeadStores): the loop's variable is never read.
    for (auto _ : state) {
        benchmark::DoNotOptimize(output.write("Guess the number!\n"));
        benchmark::DoNotOptimize(output.write(number, ": Please input you guess.\n"));
        benchmark::DoNotOptimize(output.write("You guessed: ", line, "\n"));
    }
    ::close(fd);
}
BENCHMARK(WriterTurn);

} // namespace

int main(int argc, char** argv) {
    register_checkers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
