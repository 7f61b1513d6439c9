# The hardening that Debian gives its own packages, and a little more, for every way of building.
# A packager's own flags come first and win.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
if(VARNELO_STATIC)
    # For a machine without a package: no program interpreter and no library to load, and still
    # loaded at a random address. CMake links every position-independent program with these
    # flags, after any given elsewhere, so a -static-pie anywhere else would be undone by its -pie.
    set(CMAKE_CXX_LINK_OPTIONS_PIE -fPIE -static-pie)
    set(CMAKE_C_LINK_OPTIONS_PIE -fPIE -static-pie)
endif()

foreach(flag IN ITEMS -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "have${flag}" have_flag)
    check_cxx_compiler_flag(${flag} ${have_flag})
    if(${have_flag})
        add_compile_options(${flag})
    endif()
endforeach()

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
add_link_options(-Wl,-z,relro,-z,now)
