# Cross build for VARNELO_DEBIAN_ARCH (arm64, say) with Debian's cross compiler for its triple in
# cmake/processors.txt, whose libraries live in /usr/<triple>. Its programs run under qemu-user,
# given that folder as the target's root; a processor this machine runs itself (i686) needs no
# emulator. Without the emulator the build configures no tests, saying why.
set(VARNELO_DEBIAN_ARCH "" CACHE STRING "The Debian architecture to build for")
if(NOT VARNELO_DEBIAN_ARCH)
    message(FATAL_ERROR "cmake/cross.cmake needs VARNELO_DEBIAN_ARCH, such as arm64")
endif()
# The file is read again for each compiler check, which needs the architecture too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VARNELO_DEBIAN_ARCH)
include(${CMAKE_CURRENT_LIST_DIR}/processors.cmake)
read_processor(${VARNELO_DEBIAN_ARCH} target)
string(REGEX MATCH "^[^-]+" cpu ${target_triple})

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${cpu})
set(CMAKE_C_COMPILER ${target_triple}-gcc)
set(CMAKE_CXX_COMPILER ${target_triple}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${target_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(target_emulator STREQUAL "-")
    # This machine runs the programs itself, so the tests can run.
    set(VARNELO_RUNS_HERE TRUE)
else()
    find_program(qemu NAMES qemu-${target_emulator}-static)
endif()
if(qemu)
    # The target's root for the emulator, made of the cross libraries in /usr/<triple>/lib: the
    # loader in /lib (and /lib64), the libraries where the loader looks first, /lib/<triple>, and
    # an /etc/ld.so.cache of its own, empty. Without them the emulator falls back to the host's
    # files, which name the multiarch libraries of another build of glibc where they are
    # installed.
    set(root ${CMAKE_BINARY_DIR}/target-root)
    set(libraries /usr/${target_triple}/lib)
    file(MAKE_DIRECTORY ${root}/etc ${root}/lib)
    file(TOUCH ${root}/etc/ld.so.cache)
    file(GLOB loaders RELATIVE ${libraries} ${libraries}/ld*.so*)
    foreach(link IN ITEMS ${loaders} ${target_triple} ../lib64)
        set(target ${libraries}/${link})
        if(link STREQUAL target_triple)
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
elseif(NOT target_emulator STREQUAL "-")
    set(VARNELO_NO_EMULATOR "qemu-${target_emulator}-static (Debian's qemu-user-static) is not installed")
endif()
