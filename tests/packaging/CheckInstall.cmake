# Installs the build into a scratch prefix, then uses it as an outside
# project would: find_package(VeDuz) and target VeDuz::VeDuz, pkg-config
# veduz, the installed replay tool loading the installed library, and the
# installed Python package finding both and its helper and knowing the
# project's version
# (the wheel has its own test, python_wheel). A cross build's consumers are
# built with its toolchain file and run by its emulator.
# Inputs: BUILD_DIR, SOURCE_DIR, WORK_DIR, C_COMPILER, TOOLCHAIN_FILE and
# EMULATOR (empty unless cross-compiling), OBJDUMP, PKG_CONFIG, WITH_TOOLS,
# PYTHON (may be empty), PYTHON_SITE (the package's directory under the
# prefix), VERSION (the project's).

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(expected
  include/MotAlgoInterface.h
  include/VeDuzPlatformHost.h
  lib/libVeDuz.so
  lib/libVeDuzPlatformHost.so
  lib/cmake/VeDuz/VeDuzConfig.cmake
  lib/cmake/VeDuz/VeDuzConfigVersion.cmake
  lib/cmake/VeDuz/VeDuzTargets.cmake
  lib/pkgconfig/veduz.pc)
if(WITH_TOOLS)
  list(APPEND expected bin/veduz-replay bin/veduz-dump bin/veduz-version)
endif()
if(PYTHON)
  list(APPEND expected lib/libVeDuzBinding.so)
endif()
foreach(file IN LISTS expected)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The host loads the library by this name, so it is also its soname.
run("objdump" ${OBJDUMP} -p ${prefix}/lib/libVeDuz.so)
if(NOT run_output MATCHES "SONAME +libVeDuz\\.so\n")
  message(FATAL_ERROR "libVeDuz.so has another soname:\n${run_output}")
endif()

separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")

# find_package from another project. A cross toolchain looks for packages
# only under the target's root, so there the package is named by its folder.
set(find_package_args -DCMAKE_PREFIX_PATH=${prefix})
if(TOOLCHAIN_FILE)
  set(find_package_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}
    -DVeDuz_DIR=${prefix}/lib/cmake/VeDuz)
endif()
run("configuring the example against the package" ${CMAKE_COMMAND}
  -S ${SOURCE_DIR}/examples -B ${WORK_DIR}/example
  ${find_package_args} -DCMAKE_C_COMPILER=${C_COMPILER})
run("building the example" ${CMAKE_COMMAND} --build ${WORK_DIR}/example)
run("the example built with find_package" ${emulator} ${WORK_DIR}/example/veduz-example-host)

# pkg-config, from a C99 host with warnings as errors.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run("pkg-config" ${PKG_CONFIG} --cflags --libs veduz)
separate_arguments(flags UNIX_COMMAND "${run_output}")
run("compiling the example with pkg-config's flags" ${C_COMPILER} -std=c99 -Wall -Wextra
  -Wpedantic -Werror ${SOURCE_DIR}/examples/ExampleHost.c ${flags} -Wl,-rpath,${prefix}/lib
  -o ${WORK_DIR}/example-pc)
run("the example built with pkg-config" ${emulator} ${WORK_DIR}/example-pc)

# The same pkg-config file for a library directory two levels deep, as a
# build for prefix /usr has on Debian (lib/x86_64-linux-gnu): its paths must
# still reach the prefix's headers and libraries.
set(deep ${WORK_DIR}/deep)
set(deep_libdir lib/x86_64-linux-gnu)
file(COPY ${prefix}/include DESTINATION ${deep})
file(COPY ${prefix}/lib/libVeDuz.so ${prefix}/lib/libVeDuzPlatformHost.so
  DESTINATION ${deep}/${deep_libdir})
include(${SOURCE_DIR}/cmake/VeDuzPkgConfig.cmake)
veduz_write_pkg_config(${deep}/${deep_libdir}/pkgconfig/veduz.pc ${deep_libdir} include
  ${VERSION} "VeDuz")
set(ENV{PKG_CONFIG_PATH} ${deep}/${deep_libdir}/pkgconfig)
run("pkg-config, library two levels deep" ${PKG_CONFIG} --cflags --libs veduz)
separate_arguments(flags UNIX_COMMAND "${run_output}")
run("compiling the example with pkg-config's flags, library two levels deep" ${C_COMPILER}
  -std=c11 ${SOURCE_DIR}/examples/ExampleHost.c ${flags} -Wl,-rpath,${deep}/${deep_libdir}
  -o ${WORK_DIR}/example-pc-deep)
run("the example built with pkg-config, library two levels deep" ${emulator}
  ${WORK_DIR}/example-pc-deep)

# The installed tools find the installed library beside them.
if(WITH_TOOLS)
  run("the installed veduz-replay" ${prefix}/bin/veduz-replay --no-progress -o ${WORK_DIR}/replay)
  if(NOT run_output MATCHES "library   ${prefix}/lib/libVeDuz\\.so")
    message(FATAL_ERROR "the installed tool did not load the installed library:\n${run_output}")
  endif()
  run("the installed veduz-version" ${prefix}/bin/veduz-version)
  string(REPLACE "." "\\." version_pattern "${VERSION}")
  if(NOT run_output MATCHES "^${prefix}/lib/libVeDuz\\.so: MotAlgo Project V${version_pattern}\n")
    message(FATAL_ERROR "the installed veduz-version did not find the installed library:\n${run_output}")
  endif()
endif()

# The installed Python package finds the installed library, its helper and
# the tool beside it.
if(PYTHON)
  if(NOT EXISTS ${prefix}/${PYTHON_SITE}/veduz/__init__.py)
    message(FATAL_ERROR "not installed: ${PYTHON_SITE}/veduz")
  endif()
  # (No semicolons: CMake would split the program into arguments.)
  # The tool is looked for only where it was built and installed.
  set(probe "import veduz, veduz._library as l\nprint(veduz.__version__)\nt = veduz.Tracker()\nprint(t.library_path)\nprint(t._helper.path)\nt.close()")
  file(REAL_PATH ${prefix}/lib/libVeDuz.so library)
  file(REAL_PATH ${prefix}/lib/libVeDuzBinding.so helper)
  set(expected "${VERSION}\n${library}\n${helper}\n")
  if(WITH_TOOLS)
    string(APPEND probe "\nprint(l.find_replay_tool())")
    file(REAL_PATH ${prefix}/bin/veduz-replay replay)
    string(APPEND expected "${replay}\n")
  endif()
  unset(ENV{VEDUZ_LIBRARY})
  unset(ENV{VEDUZ_BINDING})
  unset(ENV{VEDUZ_REPLAY})
  set(ENV{PYTHONPATH} ${prefix}/${PYTHON_SITE})
  run("the installed Python package" ${PYTHON} -c "${probe}")
  if(NOT run_output STREQUAL expected)
    message(FATAL_ERROR "the installed package did not find the installed library, helper and tool:\n${run_output}")
  endif()

endif()
file(REMOVE_RECURSE ${WORK_DIR})
