# Holds what cannot read the table of processors against it: each processor has its presets in
# CMakePresets.json (configure, build, test and workflow, and a static configure preset) and its
# row in the README's table of binary tarballs, and neither names a processor the table lacks.
# Every difference is named, with the file and the processor.
#   cmake -DSOURCE_DIR=<top folder> -P tests/processor_table.cmake
cmake_policy(VERSION 3.25)
include(${SOURCE_DIR}/cmake/processors.cmake)
list_processors(architectures)
file(READ ${SOURCE_DIR}/CMakePresets.json presets)
set(faults)
# Adds one difference, its words joined.
macro(fault)
    string(CONCAT text ${ARGN})
    list(APPEND faults "${text}")
endmacro()

# Sets `variable` to the preset of that kind and name, as JSON, or to "" where there is none.
function(find_preset kind name variable)
    string(JSON count LENGTH "${presets}" ${kind}Presets)
    math(EXPR last "${count} - 1")
    set(found "")
    foreach(at RANGE ${last})
        string(JSON preset GET "${presets}" ${kind}Presets ${at})
        string(JSON preset_name GET "${preset}" name)
        if(preset_name STREQUAL name)
            set(found "${preset}")
        endif()
    endforeach()
    set(${variable} "${found}" PARENT_SCOPE)
endfunction()

# The presets of each processor, as .ci/common.sh names them.
set(tarballs)
foreach(architecture IN LISTS architectures)
    read_processor(${architecture} row)
    list(APPEND tarballs ${row_tarball})
    set(preset ${architecture})
    set(static static-${architecture})
    if(architecture STREQUAL "amd64")
        set(preset test)
        set(static static)
    endif()
    foreach(kind IN ITEMS configure build test workflow)
        find_preset(${kind} ${preset} found)
        if(NOT found)
            fault("CMakePresets.json: ${architecture} has no ${kind} preset '${preset}'")
        endif()
    endforeach()
    find_preset(configure ${preset} found)
    if(found AND NOT architecture STREQUAL "amd64")
        string(JSON named ERROR_VARIABLE none GET "${found}" cacheVariables VARNELO_DEBIAN_ARCH)
        if(NOT named STREQUAL architecture)
            fault("CMakePresets.json: the configure preset '${preset}' builds for "
                               "'${named}', not ${architecture}")
        endif()
    endif()
    find_preset(configure ${static} found)
    if(NOT found)
        fault("CMakePresets.json: ${architecture} has no configure preset '${static}'")
    elseif(NOT architecture STREQUAL "amd64")
        string(JSON inherits ERROR_VARIABLE none GET "${found}" inherits)
        if(NOT inherits MATCHES "\"${architecture}\"" OR NOT inherits MATCHES "\"static\"")
            fault("CMakePresets.json: '${static}' does not inherit "
                               "'${architecture}' and 'static'")
        endif()
    endif()
endforeach()

# No preset builds for a processor the table lacks.
string(JSON count LENGTH "${presets}" configurePresets)
math(EXPR last "${count} - 1")
foreach(at RANGE ${last})
    string(JSON name GET "${presets}" configurePresets ${at} name)
    string(JSON named ERROR_VARIABLE none GET "${presets}" configurePresets ${at} cacheVariables
           VARNELO_DEBIAN_ARCH)
    if(named AND NOT named IN_LIST architectures)
        fault("CMakePresets.json: the configure preset '${name}' builds for '${named}', which "
              "cmake/processors.txt lacks")
    endif()
    string(REGEX REPLACE "^static-" "" unprefixed ${name})
    if(NOT unprefixed STREQUAL name AND NOT unprefixed IN_LIST architectures)
        fault("CMakePresets.json: the configure preset '${name}' is for '${unprefixed}', which "
              "cmake/processors.txt lacks")
    endif()
endforeach()

# The README's table: a row "| `uname -m` ... | `NAME` | ..." for each tarball, and no other.
file(STRINGS ${SOURCE_DIR}/README.md rows REGEX "^\\| `[^|]*` \\| `[^`]+` \\|")
set(listed)
foreach(row IN LISTS rows)
    string(REGEX REPLACE "^\\| [^|]* \\| `([^`]+)` \\|.*" "\\1" name "${row}")
    list(APPEND listed ${name})
    if(NOT name IN_LIST tarballs)
        fault("README.md: its table of tarballs names '${name}', which "
                           "cmake/processors.txt lacks")
    endif()
endforeach()
foreach(name IN LISTS tarballs)
    if(NOT name IN_LIST listed)
        fault("README.md: its table of tarballs has no row for '${name}'")
    endif()
endforeach()

if(faults)
    list(JOIN faults "\n" faults)
    message(FATAL_ERROR "${faults}")
endif()
list(LENGTH architectures count)
message(STATUS "${count} processors, each with its presets and its README row")
