# Run at every build (cmake -P): writes the program's version where the program and the package
# read it, touching a file only when its text changes, so that an unchanged version rebuilds
# nothing.
#
# The version is the project's own (project(... VERSION) in the root CMakeLists.txt). In a git
# checkout that is not exactly at the tag v<version>, the commit's date and hash follow it, so
# that every build says which sources it came from and later builds sort later as Debian
# versions: 1.0.0+git20250114.1a2b3c4, with ".dirty" when the tree has changes not committed.
#
# Inputs: SOURCE_DIR, PROJECT_VERSION, VERSION_SOURCE (the C++ file), VERSION_TEXT (one line),
# CHANGELOG (the package's changelog, whose one entry names this version), PACKAGE_NAME and
# MAINTAINER.

set(version "${PROJECT_VERSION}")
# Dated by the commit where there is one, so that the same sources give the same package.
string(TIMESTAMP changelog_date "%a, %d %b %Y 00:00:00 +0000" UTC)
set(built_from "the project's sources")
find_program(git_program git)
if(git_program AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(
    COMMAND "${git_program}" -C "${SOURCE_DIR}" describe --tags --match "v${PROJECT_VERSION}"
            --always --abbrev=7 --dirty=.dirty
    OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE described_result ERROR_QUIET)
  execute_process(
    COMMAND "${git_program}" -C "${SOURCE_DIR}" log -1 --format=%cd --date=format:%Y%m%d
    OUTPUT_VARIABLE commit_date OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE date_result ERROR_QUIET)
  execute_process(
    COMMAND "${git_program}" -C "${SOURCE_DIR}" log -1 --format=%cD
    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE time_result ERROR_QUIET)
  if(time_result EQUAL 0 AND commit_time)
    set(changelog_date "${commit_time}")
  endif()
  if(described_result EQUAL 0 AND date_result EQUAL 0 AND NOT described STREQUAL "v${PROJECT_VERSION}")
    # After the tag, describe says v1.0.0-3-g1a2b3c4[.dirty]; without it, 1a2b3c4[.dirty].
    string(REGEX REPLACE "^.*-g" "" commit "${described}")
    set(version "${PROJECT_VERSION}+git${commit_date}.${commit}")
    string(REPLACE ".dirty" " (with changes not committed)" commit_text "${commit}")
    set(built_from "commit ${commit_text}")
  endif()
endif()

function(write_if_changed path text)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${text}")
endfunction()

write_if_changed("${VERSION_TEXT}" "${version}\n")
write_if_changed("${VERSION_SOURCE}" "// Written by packaging/WriteProgramVersion.cmake at build time.
#include \"app/ProgramIdentity.h\"

QString ProgramVersion() {
    return QStringLiteral(\"${version}\");
}
")
write_if_changed("${CHANGELOG}" "${PACKAGE_NAME} (${version}) unstable; urgency=medium

  * Built from ${built_from}.

 -- ${MAINTAINER}  ${changelog_date}
")
