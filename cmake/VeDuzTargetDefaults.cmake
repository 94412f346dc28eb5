# Per-target settings of the project's own code. Nothing here is global, so a
# project that consumes VeDuz inherits none of it.

# Warnings, determinism and hardening for a target of the project.
function(veduz_target_defaults target)
  target_compile_options(${target} PRIVATE
    # No fused multiply-add: x86-64 and arm64 must compute the same bits.
    -ffp-contract=off
    -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wcast-align
    -fstack-protector-strong)
  get_target_property(_type ${target} TYPE)
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    set_target_properties(${target} PROPERTIES
      C_VISIBILITY_PRESET hidden
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON
      POSITION_INDEPENDENT_CODE ON)
  endif()
  if(VEDUZ_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(VEDUZ_BUILD_FUZZ)
    # Coverage feedback for the fuzz targets from every layer they reach.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  if(VEDUZ_SANITIZERS)
    target_compile_options(${target} PRIVATE
      -fsanitize=${VEDUZ_SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(${target} PRIVATE -fsanitize=${VEDUZ_SANITIZERS})
    # GCC's flow analysis reports false positives inside the standard library
    # once sanitizer instrumentation is added.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
    endif()
  endif()
endfunction()

# Hardened linking for shared libraries and executables.
function(veduz_link_hardening target)
  target_link_options(${target} PRIVATE
    LINKER:-z,relro LINKER:-z,now LINKER:-z,noexecstack)
endfunction()

# A shared library must resolve every symbol at link time, except under
# clang's sanitizers, whose runtime only the final executable carries.
function(veduz_no_undefined target)
  if(VEDUZ_SANITIZERS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  target_link_options(${target} PRIVATE LINKER:--no-undefined)
endfunction()
