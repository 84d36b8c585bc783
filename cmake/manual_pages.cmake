# Manual pages: the version goes in at configure time, and they are installed compressed
# (gzip -n, so that a rebuild gives the same bytes).
find_program(VL3_GZIP gzip REQUIRED)

function(vl3_manual_page name)
  set(page ${CMAKE_BINARY_DIR}/share/man/man1/${name}.1)
  configure_file(${CMAKE_SOURCE_DIR}/data/man/${name}.1.in ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz
                     COMMAND ${VL3_GZIP} -9 -n -k -f ${page}
                     DEPENDS ${page} VERBATIM)
  add_custom_target(vl3_man_${name} ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
