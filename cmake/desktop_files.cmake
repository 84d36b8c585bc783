# What makes vl3view an application of the desktop: its menu entry, the report file type,
# the icons, the AppStream description and the manual page. Included when the viewer is
# built; expects VL3_ICON_DIR to be set.

# The icons are drawn as SVG; the PNG sizes are rendered from them at build time. The
# smallest sizes have pictures of their own, drawn on whole pixels.
find_program(VL3_RSVG_CONVERT rsvg-convert)
if(NOT VL3_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) renders the viewer's icons")
endif()

set(VL3_ICON_PNGS "")
foreach(icon "apps/vl3view" "mimetypes/application-x-velmar3-report")
  get_filename_component(context ${icon} DIRECTORY)
  get_filename_component(name ${icon} NAME)
  foreach(size 16 22 24 32 48 64 128 256)
    set(render -w ${size} -h ${size})
    if(size EQUAL 16 OR size EQUAL 32)
      set(source ${CMAKE_SOURCE_DIR}/data/icons/${name}-small.svg)  # 32 is the 16 px picture doubled
    elseif(size LESS 32)
      set(source ${CMAKE_SOURCE_DIR}/data/icons/${name}-24.svg)
      # 22 px: the 24 px picture without its empty outer pixel, rather than blurred by scaling.
      if(size EQUAL 22)
        set(render -w 24 -h 24 --page-width 22 --page-height 22 --left=-1 --top=-1)
      endif()
    else()
      set(source ${CMAKE_SOURCE_DIR}/data/icons/${name}.svg)
    endif()
    set(png ${VL3_ICON_DIR}/${size}x${size}/${context}/${name}.png)
    add_custom_command(OUTPUT ${png}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${VL3_ICON_DIR}/${size}x${size}/${context}
                       COMMAND ${VL3_RSVG_CONVERT} ${render} -o ${png} ${source}
                       DEPENDS ${source} VERBATIM)
    list(APPEND VL3_ICON_PNGS ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/${context})
  endforeach()
  set(svg ${VL3_ICON_DIR}/scalable/${context}/${name}.svg)
  configure_file(data/icons/${name}.svg ${svg} COPYONLY)
  install(FILES ${svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/${context})
endforeach()
add_custom_target(vl3_icons ALL DEPENDS ${VL3_ICON_PNGS})

install(FILES data/vl3view.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/vl3view.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
configure_file(data/tw.velmar.vl3view.metainfo.xml.in ${CMAKE_BINARY_DIR}/share/metainfo/tw.velmar.vl3view.metainfo.xml
               @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/share/metainfo/tw.velmar.vl3view.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
vl3_manual_page(vl3view)
