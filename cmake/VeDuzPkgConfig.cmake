# veduz.pc, kept relocatable: its paths start from its own directory,
# <prefix>/<libdir>/pkgconfig, climbing as many levels as libdir has (two for
# Debian's lib/x86_64-linux-gnu). A libdir or includedir given as an absolute
# path is written as it is. Also used by the install test, in script mode.
function(veduz_write_pkg_config output libdir includedir version description)
  set(VEDUZ_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(VEDUZ_PC_LIBDIR "${libdir}")
  if(NOT IS_ABSOLUTE "${libdir}")
    file(RELATIVE_PATH up /prefix/${libdir}/pkgconfig /prefix)
    string(REGEX REPLACE "/$" "" up "${up}")
    set(VEDUZ_PC_PREFIX "\${pcfiledir}/${up}")
    set(VEDUZ_PC_LIBDIR "\${prefix}/${libdir}")
  endif()
  set(VEDUZ_PC_INCLUDEDIR "${includedir}")
  if(NOT IS_ABSOLUTE "${includedir}")
    set(VEDUZ_PC_INCLUDEDIR "\${prefix}/${includedir}")
  endif()
  set(VEDUZ_PC_VERSION "${version}")
  set(VEDUZ_PC_DESCRIPTION "${description}")
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/veduz.pc.in ${output} @ONLY)
endfunction()
