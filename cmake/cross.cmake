# Cross build with Debian's cross compiler for VARNELO_TRIPLE (aarch64-linux-gnu, say), whose
# libraries live in /usr/<triple>. Its programs run under qemu-user, given that folder as the
# target's root; a processor this machine runs itself (i686) needs no emulator.
set(VARNELO_TRIPLE "" CACHE STRING "The GNU triple of Debian's cross compiler to build with")
if(NOT VARNELO_TRIPLE)
    message(FATAL_ERROR "cmake/cross.cmake needs VARNELO_TRIPLE, such as aarch64-linux-gnu")
endif()
# The file is read again for each compiler check, which needs the triple too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VARNELO_TRIPLE)

string(REGEX MATCH "^[^-]+" cpu ${VARNELO_TRIPLE})
# The processor as CMake and the emulator name it.
set(processors aarch64 aarch64 arm arm i686 i686 mips64el mips64el mipsel mipsel
               powerpc64le ppc64le riscv64 riscv64 s390x s390x)
list(FIND processors ${cpu} at)
if(at EQUAL -1)
    message(FATAL_ERROR "cmake/cross.cmake knows no emulator for ${VARNELO_TRIPLE}")
endif()
math(EXPR at "${at} + 1")
list(GET processors ${at} emulated)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${cpu})
set(CMAKE_C_COMPILER ${VARNELO_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VARNELO_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${VARNELO_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(NOT cpu STREQUAL "i686")
    find_program(qemu NAMES qemu-${emulated}-static REQUIRED)
    # The target's root for the emulator, made of the cross libraries in /usr/<triple>/lib: the
    # loader in /lib (and /lib64), the libraries where the loader looks first, /lib/<triple>, and
    # an /etc/ld.so.cache of its own, empty. Without them the emulator falls back to the host's
    # files, which name the multiarch libraries of another build of glibc where they are
    # installed.
    set(root ${CMAKE_BINARY_DIR}/target-root)
    set(libraries /usr/${VARNELO_TRIPLE}/lib)
    file(MAKE_DIRECTORY ${root}/etc ${root}/lib)
    file(TOUCH ${root}/etc/ld.so.cache)
    file(GLOB loaders RELATIVE ${libraries} ${libraries}/ld*.so*)
    foreach(link IN ITEMS ${loaders} ${VARNELO_TRIPLE} ../lib64)
        set(target ${libraries}/${link})
        if(link STREQUAL VARNELO_TRIPLE)
            set(target ${libraries})
        endif()
        if(EXISTS ${target} AND NOT EXISTS ${root}/lib/${link})
            file(CREATE_LINK ${target} ${root}/lib/${link} SYMBOLIC)
        endif()
    endforeach()
    # qemu itself, not a script around it: a script would take LD_PRELOAD for itself.
    set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu} -L ${root})
    # For CI, which copies the emulator beside a static program to run it alone.
    set(VARNELO_EMULATOR_PROGRAM ${qemu} CACHE INTERNAL "The emulator that runs the programs")
endif()
