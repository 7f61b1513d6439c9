# Prints the names of the presets of one kind in CMakePresets.json, one a line, in its order and
# without the hidden ones, read as JSON:
#   cmake -DKIND=workflow -P cmake/list_presets.cmake
# KIND is configure, build, test or workflow.
file(READ ${CMAKE_CURRENT_LIST_DIR}/../CMakePresets.json presets)
string(JSON count LENGTH "${presets}" ${KIND}Presets)
math(EXPR last "${count} - 1")
foreach(at RANGE ${last})
    string(JSON name GET "${presets}" ${KIND}Presets ${at} name)
    string(JSON hidden ERROR_VARIABLE no_hidden GET "${presets}" ${KIND}Presets ${at} hidden)
    if(NOT hidden)
        execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${name})
    endif()
endforeach()
