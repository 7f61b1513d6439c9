# Reads the table of processors, cmake/processors.txt: the one place each processor is written.
set(processors_table ${CMAKE_CURRENT_LIST_DIR}/processors.txt)

# Sets `variable` to every architecture of the table, in its order.
function(list_processors variable)
    file(STRINGS ${processors_table} rows REGEX "^[a-z]")
    set(names)
    foreach(row IN LISTS rows)
        string(REGEX MATCH "^[^ ]+" name "${row}")
        list(APPEND names ${name})
    endforeach()
    set(${variable} ${names} PARENT_SCOPE)
endfunction()

# Sets <prefix>_triple, _emulator, _tarball, _static, _multiarch and _debian (a list) from the row of
# `architecture`; an architecture the table lacks stops the configure, naming it.
function(read_processor architecture prefix)
    file(STRINGS ${processors_table} rows REGEX "^${architecture} ")
    if(NOT rows)
        message(FATAL_ERROR "${processors_table} has no row for '${architecture}'")
    endif()
    string(REGEX REPLACE " +" ";" fields "${rows}")
    list(LENGTH fields count)
    if(NOT count EQUAL 7)
        message(FATAL_ERROR "${processors_table}: the row of ${architecture} has not 7 columns")
    endif()
    set(column 1)
    foreach(name IN ITEMS triple emulator tarball static multiarch debian)
        list(GET fields ${column} value)
        string(REPLACE "," ";" value "${value}")
        set(${prefix}_${name} "${value}" PARENT_SCOPE)
        math(EXPR column "${column} + 1")
    endforeach()
endfunction()

# Sets `variable` to the architecture whose triple begins with `cpu` (CMake's
# CMAKE_SYSTEM_PROCESSOR of a build for this machine), or to "" where the table has none.
function(find_processor cpu variable)
    file(STRINGS ${processors_table} rows REGEX "^[a-z0-9]+ +${cpu}-")
    set(name "")
    if(rows)
        list(GET rows 0 row)
        string(REGEX MATCH "^[^ ]+" name "${row}")
    endif()
    set(${variable} ${name} PARENT_SCOPE)
endfunction()

# Sets <prefix>_architecture, _tarball and _static for what this build makes: the cross build's
# architecture, or the row of this machine's processor. A processor the table lacks is named by
# CMake's name for it and linked plain static, which every C library can.
function(read_build_processor prefix)
    if(VARNELO_DEBIAN_ARCH)
        set(architecture ${VARNELO_DEBIAN_ARCH})
    else()
        find_processor(${CMAKE_SYSTEM_PROCESSOR} architecture)
    endif()
    if(architecture)
        read_processor(${architecture} row)
    else()
        set(row_tarball ${CMAKE_SYSTEM_PROCESSOR})
        set(row_static static)
    endif()
    set(${prefix}_architecture "${architecture}" PARENT_SCOPE)
    set(${prefix}_tarball ${row_tarball} PARENT_SCOPE)
    set(${prefix}_static ${row_static} PARENT_SCOPE)
endfunction()
