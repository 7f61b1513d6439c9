# Writes the presets of every processor of the table but amd64, whose presets (test, static)
# CMakePresets.json holds itself, into cmake/processor-presets.json, which CMakePresets.json
# includes. The file is generated, never edited: after a change to the table, run
#   cmake -P cmake/processor_presets.cmake
# and commit what it wrote; the check runs it and fails where the committed file differs.
# Each processor has a configure, build, test and workflow preset named after it, built by
# Debian's cross compiler, and a configure and build preset of its static program,
# static-ARCH; where the table's column ci says static-tests, static-ARCH has a test and a
# workflow preset too, that run the tests of the program from outside alone.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/processors.cmake)
set(output ${CMAKE_CURRENT_LIST_DIR}/processor-presets.json)

# Appends one line to the list `variable`.
macro(add_line variable)
    string(CONCAT line ${ARGN})
    list(APPEND ${variable} "    ${line}")
endmacro()

# A workflow of the three presets of one name.
function(workflow_line name variable)
    set(step "{\"type\": \"@type@\", \"name\": \"${name}\"}")
    set(steps)
    foreach(type IN ITEMS configure build test)
        string(REPLACE "@type@" ${type} one "${step}")
        list(APPEND steps "${one}")
    endforeach()
    list(JOIN steps ", " steps)
    set(${variable} "{\"name\": \"${name}\", \"steps\": [${steps}]}" PARENT_SCOPE)
endfunction()

list_processors(architectures)
set(configure)
set(build)
set(test)
set(workflow)
set(static_configure)
set(static_build)
set(static_test)
set(static_workflow)
foreach(architecture IN LISTS architectures)
    if(architecture STREQUAL "amd64")
        continue()
    endif()
    read_processor(${architecture} row)
    presets_of(${architecture} preset static)
    add_line(configure "{\"name\": \"${preset}\", \"inherits\": \"cross\", "
             "\"cacheVariables\": {\"VARNELO_DEBIAN_ARCH\": \"${architecture}\"}}")
    add_line(build "{\"name\": \"${preset}\", \"configurePreset\": \"${preset}\"}")
    add_line(test "{\"name\": \"${preset}\", \"inherits\": \"suite\", "
             "\"configurePreset\": \"${preset}\"}")
    workflow_line(${preset} line)
    add_line(workflow "${line}")
    add_line(static_configure "{\"name\": \"${static}\", \"inherits\": [\"${preset}\", \"static-link\"]}")
    if("static-tests" IN_LIST row_ci)
        add_line(static_build "{\"name\": \"${static}\", \"configurePreset\": \"${static}\", "
                 "\"inherits\": \"program-only\"}")
        add_line(static_test "{\"name\": \"${static}\", \"inherits\": \"program-tests\", "
                 "\"configurePreset\": \"${static}\"}")
        workflow_line(${static} line)
        add_line(static_workflow "${line}")
    else()
        add_line(static_build "{\"name\": \"${static}\", \"configurePreset\": \"${static}\"}")
    endif()
endforeach()

# One JSON array of the lines, each but the last ended by a comma.
function(json_array variable)
    list(JOIN ARGN ",\n" joined)
    set(${variable} "[\n${joined}\n  ]" PARENT_SCOPE)
endfunction()
json_array(configure ${configure} ${static_configure})
json_array(build ${build} ${static_build})
json_array(test ${test} ${static_test})
json_array(workflow ${workflow} ${static_workflow})
file(WRITE ${output}
     "{\n"
     "  \"version\": 6,\n"
     "  \"include\": [\"base-presets.json\"],\n"
     "  \"configurePresets\": ${configure},\n"
     "  \"buildPresets\": ${build},\n"
     "  \"testPresets\": ${test},\n"
     "  \"workflowPresets\": ${workflow}\n"
     "}\n")
