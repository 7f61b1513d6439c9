# Makes the Debian package with dpkg-buildpackage, from packaging/debian and a copy of the
# sources, and leaves the .deb in the build folder. Run by the deb target as a script, with
#   -DGIT= -DSOURCE_DIR= -DBINARY_DIR= -DNAME=
cmake_policy(VERSION 3.25)
find_program(dpkg_buildpackage dpkg-buildpackage)
if(NOT dpkg_buildpackage)
    message(FATAL_ERROR "The Debian package needs dpkg-buildpackage and debhelper: install "
                        "Debian's dpkg-dev, debhelper and build-essential.")
endif()

set(work ${BINARY_DIR}/debian-package)
set(tree ${work}/${NAME})
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
if(GIT AND EXISTS ${SOURCE_DIR}/.git)
    # The package is the last commit's: a change not committed would stay out of it in silence.
    include(${CMAKE_CURRENT_LIST_DIR}/work_tree.cmake)
    list_changed_files(${GIT} ${SOURCE_DIR} changed)
    if(changed)
        message(FATAL_ERROR " The Debian package is built from the last commit, and the work "
                            "tree differs from it; commit or stash these first: ${changed}")
    endif()
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} archive --format=tar --prefix=${NAME}/ HEAD
                    COMMAND tar -x -C ${work}
                    COMMAND_ERROR_IS_FATAL ANY)
else()
    # An unpacked release tarball: its files, without the build folders made in it since.
    file(COPY ${SOURCE_DIR}/ DESTINATION ${tree}
         PATTERN build EXCLUDE PATTERN obj-* EXCLUDE)
endif()
file(COPY ${tree}/packaging/debian DESTINATION ${tree})

execute_process(COMMAND ${dpkg_buildpackage} -us -uc -b
                WORKING_DIRECTORY ${tree}
                OUTPUT_FILE ${work}/build.log ERROR_FILE ${work}/build.log
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(STRINGS ${work}/build.log log)
    list(LENGTH log lines)
    set(first 0)
    if(lines GREATER 40)
        math(EXPR first "${lines} - 40")
    endif()
    list(SUBLIST log ${first} -1 tail)
    list(JOIN tail "\n" tail)
    message(FATAL_ERROR "dpkg-buildpackage failed; the end of ${work}/build.log:\n${tail}")
endif()
# The program's package; the one of its debugging symbols stays in the work folder.
file(GLOB packages ${work}/varnelo_*.deb)
foreach(package IN LISTS packages)
    get_filename_component(package_name ${package} NAME)
    file(RENAME ${package} ${BINARY_DIR}/${package_name})
    message(STATUS "Made ${BINARY_DIR}/${package_name}")
endforeach()
