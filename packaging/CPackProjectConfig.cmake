# Read by CPack when it runs: the version the build wrote (packaging/WriteProgramVersion.cmake).
if(NOT EXISTS "${CPACK_SENSOR_MONITOR_VERSION_FILE}")
  message(FATAL_ERROR "No program version at ${CPACK_SENSOR_MONITOR_VERSION_FILE}: build the target package_contents first")
endif()
file(STRINGS "${CPACK_SENSOR_MONITOR_VERSION_FILE}" CPACK_PACKAGE_VERSION LIMIT_COUNT 1)
set(CPACK_DEBIAN_PACKAGE_VERSION "${CPACK_PACKAGE_VERSION}")
