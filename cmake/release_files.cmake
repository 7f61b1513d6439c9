# Makes every file of a release in one folder, build/release-files, as a release page holds them:
# the release tarball, the static program's tarball for each processor (one static preset each),
# and one SHA256SUMS over all of them. Run from the top folder of a clone:
#   cmake -P cmake/release_files.cmake
set(folder ${CMAKE_CURRENT_LIST_DIR}/..)
get_filename_component(folder ${folder} ABSOLUTE)
set(output ${folder}/build/release-files)
file(REMOVE_RECURSE ${output})
file(MAKE_DIRECTORY ${output})

# Runs a command in the top folder, showing what it wrote only when it fails.
function(run)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${folder} OUTPUT_VARIABLE log
                    ERROR_VARIABLE log RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed:\n${log}")
    endif()
endfunction()

run(${CMAKE_COMMAND} --preset release)
run(${CMAKE_COMMAND} --build --preset release --target dist)
file(GLOB sources ${folder}/build/release/varnelo-*.tar.gz)

execute_process(COMMAND ${CMAKE_COMMAND} --list-presets WORKING_DIRECTORY ${folder}
                OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "\"static[^\"]*\"" presets "${listing}")
string(REPLACE "\"" "" presets "${presets}")
foreach(preset IN LISTS presets)
    message(STATUS "${preset}")
    run(${CMAKE_COMMAND} --preset ${preset})
    run(${CMAKE_COMMAND} --build --preset ${preset} --target binary-tarball)
    file(STRINGS ${folder}/build/${preset}/SHA256SUMS sum)
    string(REGEX REPLACE "^[0-9a-f]+  " "" name "${sum}")
    list(APPEND sources ${folder}/build/${preset}/${name})
endforeach()

set(names)
foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME)
    file(COPY_FILE ${source} ${output}/${name})
    list(APPEND names ${name})
endforeach()
list(SORT names)
execute_process(COMMAND sha256sum ${names} WORKING_DIRECTORY ${output}
                OUTPUT_FILE ${output}/SHA256SUMS COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Made ${output}: ${names} and SHA256SUMS")
