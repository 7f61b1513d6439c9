# The flags of every build: warnings, whole-program optimisation, hardening, path maps,
# sanitizers and the static link. A packager's own flags come first and win; where the project
# adds one after them, the comment says why.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
# With no build type at all the program would be built unoptimised; a packager's None stays None.
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Release)
endif()

# Off unless asked for: a newer compiler's first new warning must not break somebody's build.
option(VARNELO_WERROR "Treat compiler warnings as errors" OFF)
set(VARNELO_SANITIZE "" CACHE STRING
    "Build with sanitizers: address (with undefined behaviour) or thread; empty for none")
set_property(CACHE VARNELO_SANITIZE PROPERTY STRINGS "" address thread)
# A caller who links with -static-pie asks for the same.
if(CMAKE_EXE_LINKER_FLAGS MATCHES "(^| )-static-pie( |$)")
    set(static_default ON)
else()
    set(static_default OFF)
endif()
option(VARNELO_STATIC "Link the program static (static-pie where the C library allows)"
       ${static_default})

# The caller's own compile flags, to learn what they choose before the project adds anything.
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
set(caller_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}")

add_compile_options(-Wall -Wextra -Wpedantic)
if(VARNELO_WERROR)
    add_compile_options(-Werror)
    # GCC warns at the LTO link too, where the optimiser runs again over the whole program: the
    # link takes -Werror as well, so that a warning fails where it is raised. clang raises
    # none there, and would take the compile flags on its link line for unused arguments.
    add_link_options($<$<CXX_COMPILER_ID:GNU>:-Werror>)
endif()

# Whole-program optimisation lets the per-turn path inline across files. A caller who sets it off
# gets it off, and one whose flags choose an LTO form of their own (a distribution's -flto=auto
# with fat objects, say) gets that form alone: CMake's would follow it and overrule it. The
# archiver must then read the compiler's objects, which its own wrapper does.
if(caller_flags MATCHES "(^| )-f(no-)?lto")
    if(CMAKE_CXX_COMPILER_AR AND CMAKE_CXX_COMPILER_RANLIB)
        set(CMAKE_AR ${CMAKE_CXX_COMPILER_AR})
        set(CMAKE_RANLIB ${CMAKE_CXX_COMPILER_RANLIB})
    endif()
elseif(NOT DEFINED CMAKE_INTERPROCEDURAL_OPTIMIZATION)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
endif()

# Failure reports name source files relative to the project, wherever it was built. The debug
# information names them by their absolute path, as a distribution's tools expect to find and
# rewrite them, and the build folder's own name goes out of it, so that two build folders of one
# source folder give the same program: the compilation folder is "." in any. A caller who maps
# paths in the debug information already gets no map of the project's beside it.
# The link gets them as well, for the code that whole-program optimisation compiles there.
set(prefix_maps -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
if(NOT caller_flags MATCHES "-f(file|debug)-prefix-map=")
    list(APPEND prefix_maps -fdebug-prefix-map=${PROJECT_BINARY_DIR}=.)
endif()
add_compile_options(${prefix_maps})
add_link_options(${prefix_maps})

# The hardening that Debian gives its own packages, and a little more. A static program stays
# position-independent, loaded at a random address, where the table of processors says the C
# library has the start file for it; elsewhere it is plain static. The link flag is for programs
# only, as the library that the tests preload is linked shared.
if(VARNELO_STATIC)
    set(static_link -${processor_static})
    if(processor_static STREQUAL "static-pie")
        add_compile_options(-fPIE)
    endif()
    message(STATUS "The static program is linked ${static_link}")
    add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${static_link}>")
else()
    include(CheckPIESupported)
    check_pie_supported()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
include(CheckCXXCompilerFlag)
foreach(flag IN ITEMS -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "have${flag}" have_flag)
    check_cxx_compiler_flag(${flag} ${have_flag})
    if(${have_flag})
        add_compile_options(${flag})
    endif()
endforeach()
add_link_options(-Wl,-z,relro,-z,now)

# Fortified calls need the optimiser's view of object sizes, so a Debug build goes without. The
# level is the project's only where neither the caller's flags nor the compiler's own defaults
# (some distributions' compilers set one, when optimising) define it: the compiler is asked.
separate_arguments(caller_flag_list UNIX_COMMAND "${caller_flags}")
execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${caller_flag_list} -O2 -dM -E -x c++ /dev/null
                OUTPUT_VARIABLE predefined ERROR_QUIET)
if(predefined MATCHES "#define _FORTIFY_SOURCE")
    message(STATUS "Fortify level: the caller's or the compiler's own")
else()
    add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
endif()

if(VARNELO_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(VARNELO_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(VARNELO_SANITIZE)
    message(FATAL_ERROR "VARNELO_SANITIZE is address, thread or empty, not '${VARNELO_SANITIZE}'")
endif()

# The program and its core throw nothing and need no C++ runtime library: without exceptions and
# with --as-needed the program loads the C library alone, which keeps start-up to the dynamic
# linker's minimum. Targets take these by linking program_flags.
add_library(program_flags INTERFACE)
target_compile_options(program_flags INTERFACE -fno-exceptions -fno-plt)
