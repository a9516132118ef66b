# The program's version, rewritten at every build from the project's version and the git
# checkout (see WriteProgramVersion.cmake): into the library `programversion` for --version,
# into ${PROGRAM_VERSION_FILE} for the package, and into the package's changelog.
set(PACKAGE_NAME sensor-monitor)
set(PACKAGE_MAINTAINER "Sensor Monitor developers <sensor-monitor@example.org>")
set(PROGRAM_VERSION_FILE ${CMAKE_BINARY_DIR}/program-version.txt)
set(PACKAGE_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
set(program_version_source ${CMAKE_BINARY_DIR}/generated/ProgramVersion.cpp)

add_custom_target(program_version_files
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DPROJECT_VERSION=${PROJECT_VERSION}
          -DVERSION_SOURCE=${program_version_source} -DVERSION_TEXT=${PROGRAM_VERSION_FILE}
          -DCHANGELOG=${PACKAGE_CHANGELOG} -DPACKAGE_NAME=${PACKAGE_NAME}
          -DMAINTAINER=${PACKAGE_MAINTAINER}
          -P ${CMAKE_CURRENT_LIST_DIR}/WriteProgramVersion.cmake
  BYPRODUCTS ${program_version_source} ${PROGRAM_VERSION_FILE} ${PACKAGE_CHANGELOG}
  COMMENT "Checking the program's version"
  VERBATIM)

add_library(programversion STATIC ${program_version_source})
add_dependencies(programversion program_version_files)
target_include_directories(programversion PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(programversion PUBLIC Qt6::Core)
set_target_properties(programversion PROPERTIES AUTOMOC OFF)
