# The version every file shows, from CHANGELOG.md's newest entry: "## X - YYYY-MM-DD" is release X
# of that date; "## X - unreleased" is X in development, shown as X-dev+COMMIT and dated by the
# commit. Included before project(), or run as `cmake -P cmake/version.cmake` to print it.
set(version_top ${CMAKE_CURRENT_LIST_DIR}/..)
file(STRINGS ${version_top}/CHANGELOG.md changelog_top REGEX "^## " LIMIT_COUNT 1)
if(changelog_top MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
  set(KLASDUMP_VERSION_NUMBER ${CMAKE_MATCH_1})
  set(KLASDUMP_VERSION ${CMAKE_MATCH_1})
  set(RELEASE_DATE ${CMAKE_MATCH_2})
elseif(changelog_top MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+) - unreleased$")
  set(KLASDUMP_VERSION_NUMBER ${CMAKE_MATCH_1})
  # The commit: git's where this is a checkout, else the one git archive wrote into the source.
  find_program(version_git git)
  set(commit "")
  if(version_git AND EXISTS ${version_top}/.git)
    execute_process(COMMAND ${version_git} -C ${version_top} rev-parse HEAD OUTPUT_VARIABLE commit
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${version_git} -C ${version_top} log -1 --format=%ct OUTPUT_VARIABLE stamp
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${version_git} -C ${version_top} rev-parse --path-format=absolute
                            --git-path logs/HEAD
                    OUTPUT_VARIABLE head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(CMAKE_PROJECT_NAME AND EXISTS "${head_log}")  # a new commit configures the build again
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${head_log})
    endif()
  endif()
  if(NOT commit MATCHES "^[0-9a-f]+$")
    file(STRINGS ${version_top}/packaging/source-commit commit LIMIT_COUNT 1)
    file(STRINGS ${version_top}/packaging/source-date stamp LIMIT_COUNT 1)
  endif()
  if(NOT commit MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "klasdump ${KLASDUMP_VERSION_NUMBER} in development: no commit to name it by")
  endif()
  string(SUBSTRING ${commit} 0 12 commit)
  set(KLASDUMP_VERSION ${KLASDUMP_VERSION_NUMBER}-dev+${commit})
  set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${stamp})  # string(TIMESTAMP) reads it
  string(TIMESTAMP RELEASE_DATE "%Y-%m-%d" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
else()
  message(FATAL_ERROR "CHANGELOG.md: its newest entry is \"${changelog_top}\", not \"## X.Y.Z - YYYY-MM-DD\" or \"## X.Y.Z - unreleased\"")
endif()
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${KLASDUMP_VERSION})
endif()
