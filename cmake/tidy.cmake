# clang-tidy as the build runs it: with VARNELO_CLANG_TIDY on (the clang and bench presets), each
# unit, C and C++, is checked as it is compiled, and a finding fails its build as an error does. A unit
# is checked again whenever it is compiled again, when it or a header it includes changes. A
# changed .clang-tidy changes no unit, so the hash of every .clang-tidy stands in clang-tidy's
# command: CMake configures anew when one changes, and ninja then compiles, and checks, every
# unit again.
option(VARNELO_CLANG_TIDY "Check every unit with clang-tidy as it is compiled" OFF)
if(VARNELO_CLANG_TIDY)
    find_program(CLANG_TIDY clang-tidy REQUIRED)
    file(GLOB tidy_configs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/.clang-tidy
         ${PROJECT_SOURCE_DIR}/*/.clang-tidy)
    set(tidy_text "")
    foreach(config IN LISTS tidy_configs)
        file(READ ${config} text)
        string(APPEND tidy_text "${config}\n${text}")
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tidy_configs})
    string(SHA256 tidy_hash "${tidy_text}")
    # GCC's optimisation flags that clang does not know are the compiler's, not findings.
    set(CMAKE_CXX_CLANG_TIDY ${CLANG_TIDY} --quiet
        --extra-arg=-Wno-ignored-optimization-argument
        --extra-arg=-DVARNELO_CLANG_TIDY_CONFIGURATION=${tidy_hash})
    set(CMAKE_C_CLANG_TIDY ${CMAKE_CXX_CLANG_TIDY})
endif()
