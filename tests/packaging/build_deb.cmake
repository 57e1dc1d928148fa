# Builds the Debian package from a copy of the source tree with dpkg-buildpackage (the
# package's own rules in debian/, the window-free tests run during the build) into OUT, and
# copies it to OUT/package.deb:
#   cmake -DSOURCE_DIR=... -DOUT=... [-DJOBS=n] -P build_deb.cmake
if(NOT JOBS)
  set(JOBS 4)
endif()
execute_process(COMMAND "${SOURCE_DIR}/tools/build-deb.sh" "${OUT}" ${JOBS}
                RESULT_VARIABLE result OUTPUT_VARIABLE deb OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "tools/build-deb.sh failed: ${result}")
endif()
if(NOT EXISTS "${deb}")
  message(FATAL_ERROR "tools/build-deb.sh named no package: \"${deb}\"")
endif()
file(COPY_FILE "${deb}" "${OUT}/package.deb")
message(STATUS "built ${deb}")
