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
# packages need what packaging/debian-chroot names, and qemu-user-static to run them; it names
# whatever is missing before it builds anything.
# PROCESSORS, when given, makes the files of those processors alone; RELEASES the Debian packages
# of those Debian releases alone. Before anything is built it refuses a release that the table
# does not name, a choice that would make no Debian package, and, in a clone, a work tree that
# differs from the last commit. What earlier runs of this version made stays in the folder, and
# SHA256SUMS covers it all.
# Each refusal stops before anything is built; its leading blank keeps CMake from wrapping it,
# so that it stands on one line under CMake's own heading.
cmake_policy(VERSION 3.25)
set(folder ${CMAKE_CURRENT_LIST_DIR}/..)
get_filename_component(folder ${folder} ABSOLUTE)
set(output ${folder}/build/release-files)
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/processors.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/work_tree.cmake)

if(release_distribution STREQUAL "UNRELEASED")
    message(FATAL_ERROR " packaging/debian/changelog: the newest entry, ${release_version}, is "
                        "UNRELEASED; name its distribution (unstable) before making a release")
endif()
list_processors(architectures)
if(NOT PROCESSORS)
    set(PROCESSORS ${architectures})
endif()
# The releases the table names, and the packages that what was asked for makes.
set(known_releases)
set(packages 0)
foreach(architecture IN LISTS architectures)
    read_processor(${architecture} row)
    list(APPEND known_releases ${row_debian})
    foreach(debian IN LISTS row_debian)
        if(architecture IN_LIST PROCESSORS AND (NOT DEFINED RELEASES OR debian IN_LIST RELEASES))
            math(EXPR packages "${packages} + 1")
        endif()
    endforeach()
endforeach()
list(REMOVE_DUPLICATES known_releases)
if(NOT DEFINED RELEASES)
    set(RELEASES ${known_releases})
endif()
foreach(debian IN LISTS RELEASES)
    if(NOT debian IN_LIST known_releases)
        list(JOIN known_releases " and " known)
        message(FATAL_ERROR " No processor of cmake/processors.txt is built for Debian "
                            "${debian}; the table names Debian ${known}.")
    endif()
endforeach()
set(in_clone FALSE)
if(EXISTS ${folder}/.git)
    set(in_clone TRUE)
endif()
if(NOT DEFINED DEBIAN_PACKAGES)
    set(DEBIAN_PACKAGES ${in_clone})
endif()
if(DEBIAN_PACKAGES AND packages EQUAL 0)
    list(JOIN RELEASES " and " releases)
    list(JOIN PROCESSORS ", " processors)
    message(FATAL_ERROR " Debian ${releases} builds none of ${processors} "
                        "(cmake/processors.txt, its column debian), so no package would be made.")
endif()

# Everything it needs, named at once before anything is built: the tools of every step, and for
# the Debian packages each emulator that `try` runs their programs under.
set(needed ninja tar gzip sha256sum)
if(in_clone)
    list(APPEND needed git)
endif()
if(DEBIAN_PACKAGES)
    list(APPEND needed sbuild mmdebstrap lintian newuidmap unshare dpkg-source dpkg-deb)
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
    message(FATAL_ERROR " The release files need ${missing}: PACKAGING.md names their packages.")
endif()

# Runs a command in the top folder, showing what it wrote only when it fails.
function(run)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${folder} OUTPUT_VARIABLE log
                    ERROR_VARIABLE log RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed:\n${log}")
    endif()
endfunction()

# A release is made of one commit: what the work tree changes would be in its files, under the
# commit's name.
if(in_clone)
    list_changed_files(git ${folder} changed)
    if(changed)
        message(FATAL_ERROR " The release files are made of the last commit, and the work tree "
                            "differs from it; commit or stash these first: ${changed}")
    endif()
endif()

# What an earlier run made for other processors or releases stays, and is summed again below;
# only what another version made goes, and that is said first.
file(GLOB_RECURSE earlier RELATIVE ${output} ${output}/*)
string(REPLACE "." "[.]" version_pattern ${release_version})
set(stale)
foreach(name IN LISTS earlier)
    if(NOT name STREQUAL "SHA256SUMS" AND NOT name MATCHES "[-_]${version_pattern}[-_.~]")
        list(APPEND stale ${name})
    endif()
endforeach()
if(stale)
    list(JOIN stale ", " removed)
    message(STATUS "Removing from ${output} the files of other versions: ${removed}")
    list(TRANSFORM stale PREPEND ${output}/)
    file(REMOVE ${stale})
endif()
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

foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME)
    file(COPY_FILE ${source} ${output}/${name})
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
            endforeach()
        endforeach()
        if(programs)
            message(STATUS "Debian ${debian}: every package's program, in a root of its own")
            execute_process(COMMAND ${chroot_script} try ${debian}
                                    ${folder}/build/release/varnelo ${programs}
                            COMMAND_ERROR_IS_FATAL ANY)
        endif()
    endforeach()
endif()
file(GLOB_RECURSE names RELATIVE ${output} ${output}/*)
list(REMOVE_ITEM names SHA256SUMS)
list(SORT names)
execute_process(COMMAND sha256sum ${names} WORKING_DIRECTORY ${output}
                OUTPUT_FILE ${output}/SHA256SUMS COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Made ${output}: ${names} and SHA256SUMS")
