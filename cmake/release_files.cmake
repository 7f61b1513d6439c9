# Makes every file of a release in one folder, build/release-files, as a release page holds them:
# the release tarball, the static program's tarball for each processor of cmake/processors.txt
# (each by the README's command), the Debian source package in debian/ and each processor's
# Debian packages, with their -dbgsym, in debian-12/ and debian-13/ (as the table's column
# debian says), each run in a root of its release before any is released, and SHA256SUMS over all
# of them, written last. A release is its commit: in a clone, every file is built from the release
# tarball (git archive of the last commit), unpacked beside the folder, which this script runs in
# again; in the unpacked release tarball, from its own files, where it makes the static tarballs
# alone. The options come before -P, where CMake reads them, and a list is quoted:
#   cmake [-DPROCESSORS='amd64;s390x'] [-DRELEASES=13] [-DDEBIAN_PACKAGES=OFF] -P cmake/release_files.cmake
# It needs CMake, Ninja, tar and gzip, Debian's compiler g++-<triple> for each processor (g++
# itself for amd64), and git in a clone; neither GoogleTest nor an emulator to build. The Debian
# packages need an ordinary user and what packaging/debian-chroot names, and qemu-user-static to
# run them. PROCESSORS, when given, makes the files of those processors alone; RELEASES the
# Debian packages of those Debian releases alone. Before anything is built it refuses an option
# after -P, an UNRELEASED changelog entry, names the table lacks, an empty choice, a choice that
# would make no Debian package, a missing tool, a user who cannot build the packages and, in a
# clone, a work tree whose tracked files differ from the commit. What earlier runs made of the
# same commit (in the unpacked tarball, of the same version) stays and is summed again; anything
# else in the folder goes, named first.
# Each refusal's leading blank keeps CMake from wrapping it, so that it stands on one line under
# CMake's own heading.
cmake_policy(VERSION 3.25)
set(folder ${CMAKE_CURRENT_LIST_DIR}/..)
get_filename_component(folder ${folder} ABSOLUTE)
# CMake trims a value's blanks, which a name of the table never holds.
foreach(index RANGE 1 ${CMAKE_ARGC})
    if(CMAKE_ARGV${index} MATCHES "^-D" AND seen_script)
        message(FATAL_ERROR " CMake reads no option after -P: put ${CMAKE_ARGV${index}} before -P")
    elseif(CMAKE_ARGV${index} MATCHES "^-D(PROCESSORS|RELEASES)=(.*[ \t\n].*)$")
        message(FATAL_ERROR " ${CMAKE_MATCH_1} '${CMAKE_MATCH_2}' holds a blank, which no name of "
                            "the table does")
    elseif(CMAKE_ARGV${index} STREQUAL "-P")
        set(seen_script TRUE)
    endif()
endforeach()
set(in_clone FALSE)
if(EXISTS ${folder}/.git)
    set(in_clone TRUE)
    find_program(git git)
    if(NOT git)
        message(FATAL_ERROR " The release files of a clone need git: install Debian's git")
    endif()
    # The commit's own changelog names the release, whatever the work tree holds.
    file(MAKE_DIRECTORY ${folder}/build)
    execute_process(COMMAND ${git} -C ${folder} show HEAD:packaging/debian/changelog
                    OUTPUT_FILE ${folder}/build/release-changelog COMMAND_ERROR_IS_FATAL ANY)
    set(release_changelog ${folder}/build/release-changelog)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/release.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/processors.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/work_tree.cmake)
if(NOT OUTPUT)
    set(OUTPUT ${folder}/build/release-files)
endif()

if(release_distribution STREQUAL "UNRELEASED")
    message(FATAL_ERROR " packaging/debian/changelog: the newest entry, ${release_version}, is "
                        "UNRELEASED; name its distribution (unstable) before making a release")
endif()
list_processors(architectures)
list(JOIN architectures " " known)
if(NOT DEFINED PROCESSORS)
    set(PROCESSORS ${architectures})
endif()
foreach(architecture IN LISTS PROCESSORS)
    if(NOT architecture IN_LIST architectures)
        message(FATAL_ERROR " PROCESSORS names '${architecture}', which cmake/processors.txt "
                            "lacks; it names ${known}")
    endif()
endforeach()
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
                            "'${debian}'; the table names Debian ${known}.")
    endif()
endforeach()
foreach(choice IN ITEMS PROCESSORS RELEASES)
    if(NOT ${choice})
        message(FATAL_ERROR " ${choice} is empty, which would make nothing; leave it out for all")
    endif()
endforeach()
if(NOT DEFINED DEBIAN_PACKAGES)
    set(DEBIAN_PACKAGES ${in_clone})
endif()
string(TOUPPER "${DEBIAN_PACKAGES}" choice)
set(booleans 1 0 ON OFF YES NO TRUE FALSE Y N)
if(NOT choice IN_LIST booleans)
    message(FATAL_ERROR " DEBIAN_PACKAGES is '${DEBIAN_PACKAGES}', which is neither ON nor OFF")
endif()
if(DEBIAN_PACKAGES AND packages EQUAL 0)
    list(JOIN RELEASES " and " releases)
    list(JOIN PROCESSORS ", " processors)
    message(FATAL_ERROR " Debian ${releases} builds none of ${processors} "
                        "(cmake/processors.txt, its column debian), so no package would be made.")
endif()
if(DEBIAN_PACKAGES AND NOT in_clone AND NOT RELEASE_TARBALL)
    message(FATAL_ERROR " In the unpacked release tarball the release files are the static "
                        "tarballs alone: add -DDEBIAN_PACKAGES=OFF, or run this in a clone")
endif()

# Everything it needs, named at once before anything is built: the tools of every step, and for
# the Debian packages each emulator that `try` runs their programs under, and a user who can
# build them.
set(needed ninja tar gzip sha256sum)
if(in_clone)
    list(APPEND needed git)
endif()
if(DEBIAN_PACKAGES)
    list(APPEND needed sbuild mmdebstrap lintian newuidmap unshare setpriv dpkg-source dpkg-deb)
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
set(chroot_script ${folder}/packaging/debian-chroot)
if(DEBIAN_PACKAGES)
    execute_process(COMMAND ${chroot_script} can-build ERROR_VARIABLE refusal
                    ERROR_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR " ${refusal}")
    endif()
endif()

# Runs a command in `folder`, showing what it wrote only when it fails.
function(run)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${folder} OUTPUT_VARIABLE log
                    ERROR_VARIABLE log RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed:\n${log}")
    endif()
endfunction()

# In a clone: the release tarball of the last commit, unpacked, where this script makes every
# file from it alone.
if(in_clone)
    list_changed_files(${git} ${folder} changed)
    if(changed)
        message(FATAL_ERROR " The release files are made of the last commit, and the work tree "
                            "differs from it; commit or stash these first: ${changed}")
    endif()
    set(name varnelo-${release_version})
    set(sources ${folder}/build/release-sources)
    file(REMOVE_RECURSE ${sources})
    file(MAKE_DIRECTORY ${sources})
    run(${CMAKE_COMMAND} -DGIT=${git} -DSOURCE_DIR=${folder} -DNAME=${name}
        -DOUTPUT=${sources}/${name}.tar.gz -P ${folder}/cmake/release_tarball.cmake)
    run(tar -xzf ${sources}/${name}.tar.gz -C ${sources})
    execute_process(COMMAND ${CMAKE_COMMAND} "-DPROCESSORS=${PROCESSORS}" "-DRELEASES=${RELEASES}"
                            -DDEBIAN_PACKAGES=${DEBIAN_PACKAGES} -DOUTPUT=${OUTPUT}
                            -DRELEASE_TARBALL=${sources}/${name}.tar.gz
                            -P ${sources}/${name}/cmake/release_files.cmake
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR " The release files of ${name} failed; ${OUTPUT} has no SHA256SUMS")
    endif()
    return()
endif()

# What an earlier run made of the same commit (the release tarball in the folder carries its id)
# stays, and is summed again below; where no tarball says so, of the same version. Anything else
# goes, and that is said first, as is a folder that an earlier run left without its SHA256SUMS.
# A release's files are its tarballs and its Debian folders' files; what else lies in the folder
# (a tarball a reader unpacked there) is no file of the release.
set(release_globs ${OUTPUT}/*.tar.gz ${OUTPUT}/debian*/*)
file(GLOB earlier RELATIVE ${OUTPUT} ${release_globs})
set(tarball_name varnelo-${release_version}.tar.gz)
set(kept_commit "")
if(RELEASE_TARBALL AND EXISTS ${OUTPUT}/${tarball_name})
    execute_process(COMMAND gzip -dc ${OUTPUT}/${tarball_name} COMMAND git get-tar-commit-id
                    OUTPUT_VARIABLE kept_commit OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND gzip -dc ${RELEASE_TARBALL} COMMAND git get-tar-commit-id
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
string(REPLACE "." "[.]" version_pattern ${release_version})
set(stale)
foreach(name IN LISTS earlier)
    if(RELEASE_TARBALL)
        if(NOT kept_commit OR NOT kept_commit STREQUAL commit)
            list(APPEND stale ${name})
        endif()
    elseif(NOT name MATCHES "[-_]${version_pattern}[-_.~]")
        list(APPEND stale ${name})
    endif()
endforeach()
if(stale)
    list(JOIN stale ", " removed)
    message(STATUS "Removing from ${OUTPUT} what another commit or version made: ${removed}")
    list(REMOVE_ITEM earlier ${stale})
    list(TRANSFORM stale PREPEND ${OUTPUT}/)
    file(REMOVE ${stale})
endif()
if(earlier AND NOT EXISTS ${OUTPUT}/SHA256SUMS)
    list(JOIN earlier ", " found)
    message(STATUS "Found ${OUTPUT} half made, with no SHA256SUMS: ${found}")
endif()
# Until every file is made, the folder holds no SHA256SUMS, so that it cannot pass for a release.
file(REMOVE ${OUTPUT}/SHA256SUMS)
file(MAKE_DIRECTORY ${OUTPUT})
if(RELEASE_TARBALL)
    file(COPY_FILE ${RELEASE_TARBALL} ${OUTPUT}/${tarball_name})
endif()

foreach(architecture IN LISTS PROCESSORS)
    read_processor(${architecture} row)
    presets_of(${architecture} preset static)
    message(STATUS "${static}")
    run(${CMAKE_COMMAND} --preset ${static})
    run(${CMAKE_COMMAND} --build --preset ${static} --target binary-tarball)
    set(name varnelo-${release_version}-${row_tarball}-linux.tar.gz)
    file(COPY_FILE ${folder}/build/${static}/${name} ${OUTPUT}/${name})
endforeach()

# The Debian packages, each built in a clean chroot of its release, with a version of that
# release's own; a folder for each release holds them. Every package of a release must answer
# in a root of its release and architecture as the release's own program does before any is
# released.
if(DEBIAN_PACKAGES)
    run(${CMAKE_COMMAND} --preset release)
    run(${CMAKE_COMMAND} --build --preset release)
    execute_process(COMMAND ${chroot_script} source ${RELEASE_TARBALL} ${OUTPUT}/debian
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
            file(MAKE_DIRECTORY ${OUTPUT}/debian-${debian})
            foreach(deb IN LISTS debs)
                get_filename_component(name ${deb} NAME)
                file(COPY_FILE ${deb} ${OUTPUT}/debian-${debian}/${name})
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
file(GLOB names RELATIVE ${OUTPUT} ${release_globs})
list(SORT names)
execute_process(COMMAND sha256sum ${names} WORKING_DIRECTORY ${OUTPUT}
                OUTPUT_FILE ${OUTPUT}/SHA256SUMS.partial COMMAND_ERROR_IS_FATAL ANY)
file(RENAME ${OUTPUT}/SHA256SUMS.partial ${OUTPUT}/SHA256SUMS)
list(JOIN names "\n  " listed)
message(STATUS "Made ${OUTPUT}, SHA256SUMS over:\n  ${listed}")
