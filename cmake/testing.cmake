# BUILD_TESTING is the one switch for the tests. Left unset on the first configure, it follows
# whether they can run here: GoogleTest is there, and a cross build names an emulator to run its
# programs with (a cross build without one, as debhelper's, builds no tests). Once cached, it is
# obeyed.
if(NOT DEFINED CACHE{BUILD_TESTING})
    find_package(GTest QUIET)
    if(NOT GTest_FOUND)
        set(testing_default OFF)
        set(testing_reason "GoogleTest was not found")
    elseif(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
        set(testing_default OFF)
        set(testing_reason "a cross build without an emulator cannot run them")
    else()
        set(testing_default ON)
        set(testing_reason "GoogleTest was found")
    endif()
    set(BUILD_TESTING ${testing_default} CACHE BOOL "Build the tests (needs GoogleTest)")
    message(STATUS "BUILD_TESTING is ${testing_default}: ${testing_reason}")
endif()
include(CTest)
# Always, so that `ctest` and `ninja test` succeed in any build folder, with no tests where
# there are none.
enable_testing()
# Every test carries its own bound, so that any runner (ctest, ninja test, a distribution's
# build) stops one that hangs.
set(VARNELO_TEST_TIMEOUT 180)
if(BUILD_TESTING)
    add_subdirectory(tests)
    add_subdirectory(fuzz)
endif()

option(VARNELO_BENCHMARKS "Build the benchmarks (needs Google Benchmark)" OFF)
if(VARNELO_BENCHMARKS)
    enable_language(C)
    add_subdirectory(bench)
endif()
