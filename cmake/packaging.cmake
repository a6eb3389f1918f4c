# Packages: one archive per install component, each unpacking into a folder
# of its own (TGZ on Linux, ZIP for Windows; `cpack` in the build folder;
# cmake/install.cmake puts each component's files into that folder):
#   boardtool-VERSION-SYSTEM-ARCH          the tool alone, to be placed
#                                          beside the vendor's library;
#   boardtool-kit-VERSION-SYSTEM-ARCH      the tool with the emulator's
#                                          library and softtoken.
# The tool's package never holds a token library: the vendor's goes beside
# it. The kit is for emulated tokens only, never to be unpacked beside a
# vendor's library (its README-kit.txt, in the doc folder, says so).

string(TOLOWER "${CMAKE_SYSTEM_NAME}" boardtool_system)
set(boardtool_arch ${CMAKE_SYSTEM_PROCESSOR})
if(boardtool_arch MATCHES "^(AMD64|amd64)$")
  set(boardtool_arch x86_64)
elseif(boardtool_arch MATCHES "^(i.86|x86)$")
  set(boardtool_arch x86)
endif()
set(boardtool_package_suffix ${PROJECT_VERSION}-${boardtool_system}-${boardtool_arch})

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${boardtool_package_suffix})
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(boardtool_package_tool ${PROJECT_NAME}-${boardtool_package_suffix})
set(boardtool_package_kit ${PROJECT_NAME}-kit-${boardtool_package_suffix})
set(CPACK_ARCHIVE_TOOL_FILE_NAME ${boardtool_package_tool})
set(CPACK_ARCHIVE_KIT_FILE_NAME ${boardtool_package_kit})
if(boardtool_emulator)
  set(CPACK_COMPONENTS_ALL tool kit)
else()
  set(CPACK_COMPONENTS_ALL tool)
endif()
set(CPACK_COMPONENT_TOOL_DISPLAY_NAME "boardtool")
set(CPACK_COMPONENT_TOOL_DESCRIPTION "The tool alone, to be placed beside the token vendor's library")
set(CPACK_COMPONENT_KIT_DISPLAY_NAME "boardtool with the token emulator")
set(CPACK_COMPONENT_KIT_DESCRIPTION
    "The tool, the emulator's token library and softtoken, for emulated tokens only")

include(CPack)
