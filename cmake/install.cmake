# Installation in the GNU layout (bin/, lib/, share/doc/boardtool/), in two
# components:
#   tool  boardtool alone, to be placed beside the token vendor's library;
#   kit   boardtool with the emulator's token library and softtoken: a ready
#         set for emulated tokens.
# `cmake --install BUILD --prefix P` installs both. The binaries find the
# token library through a search path relative to themselves (see
# CMAKE_INSTALL_RPATH), so an installed tree may be moved; on Windows the
# DLL goes to bin/, beside the .exe, where the loader looks first.
#
# CPack installs each component into a staging folder of its own, ending in
# /_CPack_Packages/SYSTEM/GENERATOR/NAME/COMPONENT, and archives that
# folder's content. There every destination starts with the folder named
# like the component's archive (BOARDTOOL_PACKAGE_FOLDER, set when the
# component's install begins), so that the two packages never unpack into
# one folder, where the kit's library would end up beside the tool meant
# for the vendor's. A plain install leaves it empty.
set(boardtool_components tool)
if(boardtool_emulator)
  list(APPEND boardtool_components kit)
endif()
foreach(component IN LISTS boardtool_components)
  install(CODE "
    set(BOARDTOOL_PACKAGE_FOLDER \"\")
    if(CMAKE_INSTALL_PREFIX MATCHES \"/_CPack_Packages/[^/]+/[^/]+/[^/]+/${component}$\")
      set(BOARDTOOL_PACKAGE_FOLDER \"${boardtool_package_${component}}/\")
    endif()" COMPONENT ${component})
endforeach()
set(bin "\${BOARDTOOL_PACKAGE_FOLDER}${CMAKE_INSTALL_BINDIR}")
set(lib "\${BOARDTOOL_PACKAGE_FOLDER}${CMAKE_INSTALL_LIBDIR}")
set(doc "\${BOARDTOOL_PACKAGE_FOLDER}${CMAKE_INSTALL_DOCDIR}")

install(TARGETS boardtool RUNTIME DESTINATION ${bin} COMPONENT tool)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${doc} COMPONENT tool)

if(boardtool_emulator)
  install(TARGETS boardtool softtoken RUNTIME DESTINATION ${bin} COMPONENT kit)
  # The import library is only for linking against the DLL: not installed.
  install(TARGETS tokenapi
          RUNTIME DESTINATION ${bin} COMPONENT kit
          LIBRARY DESTINATION ${lib} COMPONENT kit
          ARCHIVE DESTINATION ${lib} COMPONENT kit_import EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/README-kit.txt
          DESTINATION ${doc} COMPONENT kit)
  install(FILES ${PROJECT_SOURCE_DIR}/softtoken/README.md DESTINATION ${doc}/softtoken COMPONENT kit)
endif()
