# Makes the release tarball from the last commit. Run by the dist target as a script, with
#   -DGIT= -DSOURCE_DIR= -DNAME= -DOUTPUT=
execute_process(
    COMMAND ${GIT} -C ${SOURCE_DIR} archive --format=tar --prefix=${NAME}/ HEAD
    COMMAND gzip -9 -n
    OUTPUT_FILE ${OUTPUT}
    COMMAND_ERROR_IS_FATAL ANY)
