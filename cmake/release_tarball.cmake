# Makes the release tarball from the last commit. Run by the dist target as a script, with
#   -DGIT= -DSOURCE_DIR= -DNAME= -DOUTPUT=
# The tarball is named by the work tree's changelog and holds the commit, so the two must agree:
# a work tree whose tracked files differ from the commit is refused.
include(${CMAKE_CURRENT_LIST_DIR}/work_tree.cmake)
list_changed_files(${GIT} ${SOURCE_DIR} changed)
if(changed)
    message(FATAL_ERROR " ${NAME}.tar.gz is made of the last commit, and the work tree differs "
                        "from it; commit or stash these first: ${changed}")
endif()
execute_process(
    COMMAND ${GIT} -C ${SOURCE_DIR} archive --format=tar --prefix=${NAME}/ HEAD
    COMMAND gzip -9 -n
    OUTPUT_FILE ${OUTPUT}
    COMMAND_ERROR_IS_FATAL ANY)
