# BUILD_TESTING is the one switch for the tests. Left unset on the first configure, it follows
# whether they can and may run here: GoogleTest is there, DEB_BUILD_OPTIONS does not say nocheck,
# and a cross build names an emulator to run its programs with (a cross build without one, as
# debhelper's, builds no tests). Once cached, it is obeyed, but for a cross build without an
# emulator, which could not run a test it built. The `test` preset sets it on; the static and
# cross presets leave it to what is installed, so that a binary tarball needs no GoogleTest.
#
# GoogleTest is the installed one, or, where VARNELO_GTEST_SOURCE names its sources (Debian's
# googletest package has them in /usr/src/googletest), built here with the project's compiler:
# the cross builds take it so, as Debian's multiarch packages exist for few processors.
set(VARNELO_GTEST_SOURCE "" CACHE PATH "GoogleTest's sources, to build instead of an installed one")
if(NOT DEFINED CACHE{BUILD_TESTING})
    if(VARNELO_GTEST_SOURCE)
        if(EXISTS ${VARNELO_GTEST_SOURCE}/CMakeLists.txt)
            set(GTest_FOUND TRUE)
        endif()
    else()
        find_package(GTest QUIET)
    endif()
    if(NOT GTest_FOUND)
        set(testing_default OFF)
        set(testing_reason "GoogleTest was not found")
    elseif("$ENV{DEB_BUILD_OPTIONS}" MATCHES "(^| )nocheck( |$)")
        set(testing_default OFF)
        set(testing_reason "DEB_BUILD_OPTIONS says nocheck")
    elseif(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR AND VARNELO_NO_EMULATOR)
        set(testing_default OFF)
        set(testing_reason "${VARNELO_NO_EMULATOR}")
    elseif(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR AND NOT VARNELO_RUNS_HERE)
        set(testing_default OFF)
        set(testing_reason "a cross build without an emulator cannot run them")
    else()
        set(testing_default ON)
        set(testing_reason "GoogleTest was found")
    endif()
    set(BUILD_TESTING ${testing_default} CACHE BOOL "Build the tests (needs GoogleTest)")
    message(STATUS "BUILD_TESTING is ${testing_default}: ${testing_reason}")
elseif(BUILD_TESTING AND VARNELO_NO_EMULATOR)
    message(WARNING "No tests are built, though BUILD_TESTING is ON: ${VARNELO_NO_EMULATOR}, "
                    "so the tests of this cross build could not run.")
    set(BUILD_TESTING OFF)
endif()
# The one default bound of every test, which ctest reads from the build folder whoever runs it
# (ninja test, dh_auto_test, %ctest), so that any runner stops a test that hangs. Only the soak
# and the large-memory tests, which may wait for one another, set a longer one of their own.
set(DART_TESTING_TIMEOUT 180)
include(CTest)
# Always, so that `ctest` and `ninja test` succeed in any build folder, with no tests where
# there are none.
enable_testing()
if(BUILD_TESTING)
    add_subdirectory(tests)
    add_subdirectory(fuzz)
endif()

option(VARNELO_BENCHMARKS "Build the benchmarks (needs Google Benchmark)" OFF)
if(VARNELO_BENCHMARKS)
    enable_language(C)
    add_subdirectory(bench)
endif()
