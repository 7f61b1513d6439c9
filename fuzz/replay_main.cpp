// Runs a fuzz target once over every file of the corpus folders named on the command line.
// A target reports a failure by aborting, so the file it was given is named from the handler.
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The line that names the file being replayed, made before the file is run.
char replaying[4096];
std::size_t replaying_size = 0;

void name_the_failing_file(int signal) {
    // Nothing is left to report a failed write to.
    if (::write(STDERR_FILENO, replaying, replaying_size) < 0) {
        replaying_size = 0;
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void note_replaying(const std::filesystem::path& path) {
    const std::string line = "failed on " + path.string() + "\n";
    replaying_size = std::min(line.size(), sizeof replaying);
    std::memcpy(replaying, line.data(), replaying_size);
}

} // namespace

int main(int argc, char** argv) {
    for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        std::signal(signal, name_the_failing_file);
    }
    std::size_t inputs = 0;
    for (int i = 1; i < argc; ++i) {
        for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
            note_replaying(entry.path());
            std::ifstream file(entry.path(), std::ios::binary);
            const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   bytes.size());
            ++inputs;
        }
    }
    std::printf("replayed %zu inputs\n", inputs);
    return inputs > 0 ? 0 : 1;
}
