// Fails a check of the C++ library: built with the library's assertions on, the access one past
// the end of the array below is refused, and the program's own handler reports it.
#include <array>
#include <cstddef>

int main(int argc, char**) {
    std::array<int, 1> numbers = {0};
    // argc is 1 when run without arguments, and the compiler cannot know it.
    return numbers[static_cast<std::size_t>(argc)];
}
