# Makes every file of a release in one folder, build/release-files, as a release page holds them:
# the release tarball, the static program's tarball for each processor of cmake/processors.txt
# (each by the README's command), the Debian source package in debian/ and each processor's
# Debian packages, with their -dbgsym, in debian-12/ and debian-13/ (as the table's column
# debian says), each run in a root of its release before any is released, and one SHA256SUMS
# over all of them. Run from the top folder of a clone, or of the unpacked release tarball,
# where the release tarball is the one it came from and neither it nor the Debian packages are
# made again. The options come before -P, where CMake reads them, and a list is quoted:
#   cmake [-DPROCESSORS='amd64;s390x'] [-DRELEASES=13] [-DDEBIAN_PACKAGES=OFF] -P cmake/release_files.cmake
# It needs CMake, Ninja, tar and gzip, Debian's compiler g++-<triple> for each processor (g++
# itself for amd64), and git in a clone; neither GoogleTest nor an emulator to build. The Debian
# packages need root, what packaging/debian-chroot names, and qemu-user-static to run them; it
# names whatever is missing before it builds anything.
# PROCESSORS, when given, makes the files of those processors alone; RELEASES the Debian packages
# of those Debian releases alone.
cmake_policy(VERSION 3.25)
set(folder ${CMAKE_CURRENT_LIST_DIR}/..)
get_filename_component(folder ${folder} ABSOLUTE)
set(output ${folder}/build/release-files)
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/processors.cmake)

if(release_distribution STREQUAL "UNRELEASED")
    message(FATAL_ERROR "packaging/debian/changelog: the newest entry, ${release_version}, is "
                        "UNRELEASED; name its distribution (unstable) before making a release")
endif()
if(NOT PROCESSORS)
    list_processors(PROCESSORS)
endif()
if(NOT DEFINED RELEASES)
    set(RELEASES 12 13)
endif()
set(in_clone FALSE)
if(EXISTS ${folder}/.git)
    set(in_clone TRUE)
endif()
if(NOT DEFINED DEBIAN_PACKAGES)
    set(DEBIAN_PACKAGES ${in_clone})
endif()

# Everything it needs, named at once before anything is built: the tools of every step, and for
# the Debian packages root and each emulator that `try` runs their programs under.
set(needed ninja tar gzip sha256sum)
if(in_clone)
    list(APPEND needed git)
endif()
if(DEBIAN_PACKAGES)
    execute_process(COMMAND id -u OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT user EQUAL 0)
        message(FATAL_ERROR "The Debian packages are built as root (packaging/debian-chroot); "
                            "run it as root, or with -DDEBIAN_PACKAGES=OFF.")
    endif()
    list(APPEND needed sbuild mmdebstrap lintian newuidmap unshare setsid flock pgrep chroot
         dpkg-source dpkg-deb)
endif()
foreach(architecture IN LISTS PROCESSORS)
    read_processor(${architecture} row)
    list(APPEND needed ${row_triple}-g++)
    set(packaged FALSE)
    foreach(debian IN LISTS RELEASES)
        if(debian IN_LIST row_debian)
            set(packaged TRUE)
        endif()
    endforeach()
    if(DEBIAN_PACKAGES AND packaged AND NOT row_emulator STREQUAL "-")
        list(APPEND needed qemu-${row_emulator}-static)
    endif()
endforeach()
set(missing)
foreach(program IN LISTS needed)
    find_program(found_${program} ${program})
    if(NOT found_${program})
        list(APPEND missing ${program})
    endif()
endforeach()
if(missing)
    list(REMOVE_DUPLICATES missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "The release files need ${missing}: PACKAGING.md names their packages.")
endif()

# Runs a command in the top folder, showing what it wrote only when it fails.
function(run)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${folder} OUTPUT_VARIABLE log
                    ERROR_VARIABLE log RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed:\n${log}")
    endif()
endfunction()

file(REMOVE_RECURSE ${output})
file(MAKE_DIRECTORY ${output})
set(sources)
if(in_clone)
    run(${CMAKE_COMMAND} --preset release)
    run(${CMAKE_COMMAND} --build --preset release --target dist)
    list(APPEND sources ${folder}/build/release/varnelo-${release_version}.tar.gz)
endif()

foreach(architecture IN LISTS PROCESSORS)
    read_processor(${architecture} row)
    presets_of(${architecture} preset static)
    message(STATUS "${static}")
    run(${CMAKE_COMMAND} --preset ${static})
    run(${CMAKE_COMMAND} --build --preset ${static} --target binary-tarball)
    list(APPEND sources
         ${folder}/build/${static}/varnelo-${release_version}-${row_tarball}-linux.tar.gz)
endforeach()

set(names)
foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME)
    file(COPY_FILE ${source} ${output}/${name})
    list(APPEND names ${name})
endforeach()

# The Debian packages, each built in a clean chroot of its release, with a version of that
# release's own; a folder for each release holds them. Every package of a release must answer
# in a root of its release and architecture as this machine's program does before any is
# released.
if(DEBIAN_PACKAGES)
    set(chroot_script ${folder}/packaging/debian-chroot)
    run(${CMAKE_COMMAND} --build --preset release)
    execute_process(COMMAND ${chroot_script} source
                            ${folder}/build/release/varnelo-${release_version}.tar.gz
                            ${output}/debian
                    OUTPUT_VARIABLE dsc OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    foreach(debian IN LISTS RELEASES)
        set(programs)
        foreach(architecture IN LISTS PROCESSORS)
            read_processor(${architecture} row)
            if(NOT debian IN_LIST row_debian)
                continue()
            endif()
            message(STATUS "Debian ${debian} ${architecture}")
            set(work ${folder}/build/debian-${debian}-${architecture})
            file(REMOVE_RECURSE ${work})
            execute_process(COMMAND ${chroot_script} build ${debian} ${architecture} ${dsc} ${work}
                            OUTPUT_VARIABLE debs OUTPUT_STRIP_TRAILING_WHITESPACE
                            COMMAND_ERROR_IS_FATAL ANY)
            string(REPLACE "\n" ";" debs "${debs}")
            list(GET debs 0 program)
            list(APPEND programs ${program})
            file(MAKE_DIRECTORY ${output}/debian-${debian})
            foreach(deb IN LISTS debs)
                get_filename_component(name ${deb} NAME)
                file(COPY_FILE ${deb} ${output}/debian-${debian}/${name})
                list(APPEND names debian-${debian}/${name})
            endforeach()
        endforeach()
        if(programs)
            message(STATUS "Debian ${debian}: every package's program, in a root of its own")
            execute_process(COMMAND ${chroot_script} try ${debian}
                                    ${folder}/build/release/varnelo ${programs}
                            COMMAND_ERROR_IS_FATAL ANY)
        endif()
    endforeach()
    file(GLOB source_package RELATIVE ${output} ${output}/debian/*)
    list(APPEND names ${source_package})
endif()
list(SORT names)
execute_process(COMMAND sha256sum ${names} WORKING_DIRECTORY ${output}
                OUTPUT_FILE ${output}/SHA256SUMS COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Made ${output}: ${names} and SHA256SUMS")
