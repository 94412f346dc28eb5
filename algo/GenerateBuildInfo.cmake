# Writes BuildInfo.h with the commit and branch of the source tree; the file
# is rewritten only when they change, so unchanged builds stay incremental.
# Inputs: SOURCE_DIR, INPUT, OUTPUT.
set(VEDUZ_GIT_COMMIT "0000000000000000000000000000000000000000")
set(VEDUZ_GIT_BRANCH "unknown")
set(VEDUZ_BUILD_TIME "__TIME__")
set(VEDUZ_BUILD_DATE "__DATE__")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD
    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE commit
    RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(rc EQUAL 0 AND commit MATCHES "^[0-9a-f]+$")
    set(VEDUZ_GIT_COMMIT ${commit})
  endif()
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --abbrev-ref HEAD
    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE branch
    RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  # Only characters that are safe inside a C string literal.
  if(rc EQUAL 0 AND branch MATCHES "^[A-Za-z0-9._/-]+$")
    set(VEDUZ_GIT_BRANCH ${branch})
  endif()
endif()
configure_file(${INPUT} ${OUTPUT} @ONLY)
