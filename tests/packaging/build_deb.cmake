# Builds the Debian package of the build tree into OUT/package.deb:
#   cmake -DBUILD_DIR=... -DOUT=... -P build_deb.cmake
# CPack stages its files below OUT as well, so this never meets a `make package` in the build.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND cpack -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${OUT}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${result}")
endif()
file(GLOB debs "${OUT}/*.deb")
list(LENGTH debs n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "cpack made ${n} packages in ${OUT}: ${debs}")
endif()
file(RENAME "${debs}" "${OUT}/package.deb")
