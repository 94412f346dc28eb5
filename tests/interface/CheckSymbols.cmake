# Checks the dynamic symbol table of libVeDuz.so: exactly the exported
# functions are defined, and the platform functions are left undefined so
# that they are bound at load time.
# Inputs: NM, LIBRARY, VERSION_SCRIPT.

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE defined RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
execute_process(COMMAND ${NM} -D --undefined-only ${LIBRARY}
  OUTPUT_VARIABLE undefined RESULT_VARIABLE rc)

set(expected GetVersion MotAlgoDeinit MotAlgoInit MotAlgoProcess MotAlgoReset)

set(exported "")
string(REPLACE "\n" ";" lines "${defined}")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) ([^@ ]+)")
    set(kind ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    # The version node itself shows as an absolute symbol.
    if(kind STREQUAL "A" AND name MATCHES "^VEDUZ_")
      continue()
    endif()
    list(APPEND exported ${name})
  endif()
endforeach()
list(SORT exported)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "libVeDuz.so exports [${exported}], expected exactly [${expected}]")
endif()

set(platform __system_property_get __android_log_vprint atrace_setup atrace_begin_body
             atrace_end_body atrace_is_ready atrace_enabled_tags)
foreach(name IN LISTS platform)
  if(NOT undefined MATCHES "(^|\n)[ ]+U ${name}(@|\n|$)")
    message(FATAL_ERROR "${name} must be undefined in libVeDuz.so (bound at load time)")
  endif()
endforeach()
message(STATUS "exports: ${exported}; platform functions undefined")
