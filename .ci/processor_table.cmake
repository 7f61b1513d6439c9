# Holds the README against the table of processors: its table of binary tarballs (a row for each
# processor, and for no other) and its lists of the architectures each Debian release builds.
# Every difference is named. The presets drawn from the table are written by
# cmake/processor_presets.cmake, which the check runs and compares with the committed ones.
#   cmake -P .ci/processor_table.cmake
cmake_policy(VERSION 3.25)
set(SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/..)
include(${SOURCE_DIR}/cmake/processors.cmake)
list_processors(architectures)
set(faults)
# Adds one difference, its words joined.
macro(fault)
    string(CONCAT text ${ARGN})
    list(APPEND faults "${text}")
endmacro()

# The README's table: a row "| `uname -m` ... | `varnelo-VERSION-NAME-linux.tar.gz` | ..." for each
# tarball, and no other.
set(tarballs)
set(builds_12)
set(builds_13)
foreach(architecture IN LISTS architectures)
    read_processor(${architecture} row)
    list(APPEND tarballs ${row_tarball})
    foreach(debian IN LISTS row_debian)
        list(APPEND builds_${debian} ${architecture})
    endforeach()
endforeach()
file(STRINGS ${SOURCE_DIR}/README.md rows REGEX "^\\| `[^|]*` \\| `varnelo-VERSION-[^`]+` \\|")
set(listed)
foreach(row IN LISTS rows)
    string(REGEX REPLACE "^\\| [^|]* \\| `varnelo-VERSION-([^`]+)-linux[.]tar[.]gz` \\|.*" "\\1" name
           "${row}")
    list(APPEND listed ${name})
    if(NOT name IN_LIST tarballs)
        fault("README.md: its table of tarballs names '${name}', which cmake/processors.txt lacks")
    endif()
endforeach()
foreach(name IN LISTS tarballs)
    if(NOT name IN_LIST listed)
        fault("README.md: its table of tarballs has no row for '${name}'")
    endif()
endforeach()

# The README's "Debian RELEASE (CODENAME): a, b and c" for each release, in the table's order.
file(READ ${SOURCE_DIR}/README.md readme)
string(REGEX REPLACE "[ \n]+" " " readme "${readme}")
foreach(debian IN ITEMS 12 13)
    set(builds ${builds_${debian}})
    list(POP_BACK builds last)
    list(JOIN builds ", " wanted)
    string(APPEND wanted " and ${last}")
    string(REGEX MATCH "Debian ${debian} \\([a-z]+\\): ([a-z0-9, ]+)" found "${readme}")
    string(REGEX REPLACE "^.*: " "" found "${found}")
    if(NOT found STREQUAL wanted)
        fault("README.md: Debian ${debian}'s architectures are '${found}', where the table says "
              "'${wanted}'")
    endif()
endforeach()

if(faults)
    list(JOIN faults "\n" faults)
    message(FATAL_ERROR "${faults}")
endif()
list(LENGTH architectures count)
message(STATUS "${count} processors, and the README's table and lists as the table says")
