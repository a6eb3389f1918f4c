# What every target of this project's own shares: the C++ standard and the
# warning flags. They reach only the targets defined in this source tree,
# never GoogleTest or a project that includes this one.

add_library(boardtool_warnings INTERFACE)
if(MSVC)
  target_compile_options(boardtool_warnings INTERFACE /W4 $<$<BOOL:${BOARDTOOL_WERROR}>:/WX>)
else()
  target_compile_options(boardtool_warnings INTERFACE
    -Wall -Wextra $<$<BOOL:${BOARDTOOL_WERROR}>:-Werror>)
endif()

# Gives every library and executable defined in DIRECTORY and the folders
# below it (inside this source tree) the C++ standard and the warnings.
# Called once, after all of them are defined, so that no CMakeLists.txt can
# forget it.
function(boardtool_apply_target_options directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      if(NOT target STREQUAL "boardtool_warnings")
        target_compile_features(${target} INTERFACE cxx_std_20)
      endif()
    elseif(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_compile_features(${target} PUBLIC cxx_std_20)
      target_link_libraries(${target} PRIVATE boardtool_warnings)
    endif()
  endforeach()
  get_property(folders DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${folder}" NORMALIZE inside)
    if(inside)
      boardtool_apply_target_options(${folder})
    endif()
  endforeach()
endfunction()

# The product binaries carry their own copy of the C++ runtime, on Linux as
# the Windows toolchain does: loading and relocating the shared libstdc++
# alone costs more than the rest of a run that does nothing (three
# arguments). Only the 27 C functions cross between boardtool and the token
# library, so each keeps its runtime to itself. Sanitizer builds keep the
# shared runtime their interceptors expect.
function(boardtool_apply_static_runtime)
  if(NOT BOARDTOOL_STATIC_RUNTIME OR WIN32 OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
     OR CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    return()
  endif()
  foreach(target IN ITEMS ${ARGN})
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endforeach()
endfunction()
