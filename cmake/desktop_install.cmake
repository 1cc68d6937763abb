# What the x86-64 build installs for a 64-bit desktop beside the plug-in
# stack: pict, libpict (header, pkg-config module), the gdk-pixbuf loader,
# the pillow_pict module, the MIME package, the manual page and the
# thumbnailer entry. Into the live system (no DESTDIR), the caches that
# programs read are brought up to date: the linker's, gdk-pixbuf's loaders
# and the MIME database.
install(TARGETS pict RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS pict_library LIBRARY DESTINATION ${PICT_INSTALL_LIBDIR} NAMELINK_SKIP)
install(TARGETS pict_library LIBRARY DESTINATION ${PICT_INSTALL_LIBDIR} NAMELINK_ONLY)
install(FILES libpict/pict.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pict)
configure_file(share/pict.pc.in ${CMAKE_BINARY_DIR}/pict.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/pict.pc DESTINATION ${PICT_INSTALL_LIBDIR}/pkgconfig)
install(FILES share/pict.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES share/pict.thumbnailer DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)
install(FILES share/mime/packages/pict.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

set(PICT_PIXBUF_LOADER_DIR ${PICT_INSTALL_LIBDIR}/gdk-pixbuf-2.0/2.10.0/loaders CACHE INTERNAL "")
if(TARGET pixbufloader_pict)
  set_target_properties(pixbufloader_pict PROPERTIES INSTALL_RPATH "$ORIGIN/../../..")
  install(TARGETS pixbufloader_pict LIBRARY DESTINATION ${PICT_PIXBUF_LOADER_DIR})
endif()

# The Python module goes where Debian's python3 looks for a prefix's
# modules: /usr/lib/python3/dist-packages for /usr, PREFIX/lib/python3.X/
# dist-packages for any other prefix (/usr/local's is on sys.path).
find_program(PICT_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(PICT_PYTHON_VERSION "3")
if(PICT_PYTHON3)
  execute_process(COMMAND ${PICT_PYTHON3} -c "import sys; print('%d.%d' % sys.version_info[:2])"
                  OUTPUT_VARIABLE PICT_PYTHON_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(python_dir \"lib/python3/dist-packages\")
  else()
    set(python_dir \"lib/python${PICT_PYTHON_VERSION}/dist-packages\")
  endif()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${python_dir}/pillow_pict\" TYPE FILE
       FILES \"${CMAKE_CURRENT_SOURCE_DIR}/python/pillow_pict/__init__.py\")
")

install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    find_program(ldconfig NAMES ldconfig PATHS /sbin /usr/sbin)
    if(ldconfig)
      execute_process(COMMAND \${ldconfig})
    endif()
    find_program(update_mime NAMES update-mime-database)
    if(update_mime)
      message(STATUS \"Updating the MIME database in \${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/mime\")
      execute_process(COMMAND \${update_mime} \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/mime\")
    endif()
    if(${GDK_PIXBUF_FOUND})
      execute_process(COMMAND bash \"${CMAKE_CURRENT_SOURCE_DIR}/scripts/register-pixbuf-loader.sh\"
                              \"\${CMAKE_INSTALL_PREFIX}/${PICT_PIXBUF_LOADER_DIR}\")
    endif()
  endif()
")
