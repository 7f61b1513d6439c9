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

# One template a line of each section, for the preset @name@ of @architecture@.
set(cross_configure [[{"name": "@name@", "inherits": "cross", "cacheVariables": {"VARNELO_DEBIAN_ARCH": "@architecture@"}}]])
set(static_configure [[{"name": "@name@", "inherits": ["@architecture@", "static-link"]}]])
set(build [[{"name": "@name@", "configurePreset": "@name@"}]])
set(program_build [[{"name": "@name@", "configurePreset": "@name@", "inherits": "program-only"}]])
set(suite_test [[{"name": "@name@", "inherits": "suite", "configurePreset": "@name@"}]])
set(program_test [[{"name": "@name@", "inherits": "program-tests", "configurePreset": "@name@"}]])
set(workflow [[{"name": "@name@", "steps": [{"type": "configure", "name": "@name@"}, {"type": "build", "name": "@name@"}, {"type": "test", "name": "@name@"}]}]])

# Appends to each section's list, in the order of the arguments' pairs, the line of `template`
# filled in for `name`: `add(name section template [section template...])`.
function(add name)
    while(ARGN)
        list(POP_FRONT ARGN section template)
        string(CONFIGURE "    ${${template}}" line @ONLY)
        set(${section} ${${section}} "${line}" PARENT_SCOPE)
    endwhile()
endfunction()

list_processors(architectures)
list(REMOVE_ITEM architectures amd64)
foreach(architecture IN LISTS architectures)
    read_processor(${architecture} row)
    add(${architecture} configures cross_configure builds build tests suite_test workflows workflow)
endforeach()
foreach(architecture IN LISTS architectures)
    read_processor(${architecture} row)
    if("static-tests" IN_LIST row_ci)
        add(static-${architecture} configures static_configure builds program_build
            tests program_test workflows workflow)
    else()
        add(static-${architecture} configures static_configure builds build)
    endif()
endforeach()
foreach(section IN ITEMS configures builds tests workflows)
    list(JOIN ${section} ",\n" ${section})
endforeach()
file(WRITE ${CMAKE_CURRENT_LIST_DIR}/processor-presets.json "{
  \"version\": 6,
  \"include\": [\"base-presets.json\"],
  \"configurePresets\": [\n${configures}\n  ],
  \"buildPresets\": [\n${builds}\n  ],
  \"testPresets\": [\n${tests}\n  ],
  \"workflowPresets\": [\n${workflows}\n  ]
}\n")
