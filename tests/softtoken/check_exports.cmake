# Compares the token library's export list, softtoken/tokenapi.def, with
# another list of the same functions; fails, naming every name that is
# missing or unexpected, on any difference.
#
#   cmake -DDEF=tokenapi.def -DMAP=tokenapi.map -P check_exports.cmake
#       the Linux version script names the same functions;
#   cmake -DDEF=tokenapi.def -DHEADER=tokenapi.h -P check_exports.cmake
#       the header declares the same functions (TOKENAPI(type) name(...));
#   cmake -DDEF=tokenapi.def -DLIBRARY=TOKENAPI.DLL -DOBJDUMP=... -P check_exports.cmake
#       the DLL's export table holds exactly the plain names (no _name@N);
#   cmake -DDEF=tokenapi.def -DLIBRARY=libtokenapi.so -DNM=nm -P check_exports.cmake
#       the shared library's dynamic symbols are exactly the plain names;
#   cmake -DDEF=tokenapi.def -DIMPLIB=libTOKENAPI.dll.a -DNM=... -DDECORATED=ON -P ...
#       the import library defines __imp_ for each function under the name
#       a caller compiled against tokenapi.h refers to: __imp__rtLock@4 on
#       32-bit x86 (DECORATED), __imp_rtLock on 64-bit Windows;
#   cmake -DDEF=tokenapi.def -DIMPORTER=boardtool.exe -DDLL_NAME=TOKENAPI.DLL -DOBJDUMP=... -P ...
#       a program linked against the import library imports plain names.
cmake_minimum_required(VERSION 3.20)

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

# Runs a tool and returns its standard output; fails when it fails.
function(tool_output out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE errors
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("${ARGN} failed (${status}): ${errors}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Fails unless the two lists hold the same names; `what` names the second.
function(compare_names expected actual what)
  set(missing ${expected})
  set(unexpected ${actual})
  if(actual)
    list(REMOVE_ITEM missing ${actual})
  endif()
  if(expected)
    list(REMOVE_ITEM unexpected ${expected})
  endif()
  list(LENGTH expected expected_count)
  list(LENGTH actual actual_count)
  if(missing OR unexpected OR NOT expected_count EQUAL actual_count)
    string(JOIN " " missing_text ${missing})
    string(JOIN " " unexpected_text ${unexpected})
    fail("${what} differs from ${DEF}:\n"
         "  missing: ${missing_text}\n"
         "  unexpected: ${unexpected_text}\n"
         "  (${expected_count} names expected, ${actual_count} found)")
  endif()
  message(STATUS "${what}: the ${actual_count} names of ${DEF}")
endfunction()

# The .def file: the names after EXPORTS, each with its @N, comments (;)
# removed.
if(NOT DEF)
  fail("DEF is not set")
endif()
file(STRINGS "${DEF}" def_lines)
set(decorated_names)
set(in_exports FALSE)
foreach(line IN LISTS def_lines)
  string(REGEX REPLACE ";.*" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  elseif(line STREQUAL "EXPORTS")
    set(in_exports TRUE)
  elseif(in_exports)
    if(NOT line MATCHES "^[A-Za-z_][A-Za-z0-9_]*@[0-9]+$")
      fail("${DEF}: not a name@N entry: '${line}'")
    endif()
    list(APPEND decorated_names "${line}")
  endif()
endforeach()
list(TRANSFORM decorated_names REPLACE "@[0-9]+$" "" OUTPUT_VARIABLE plain_names)
list(REMOVE_DUPLICATES plain_names)
list(LENGTH decorated_names decorated_count)
list(LENGTH plain_names plain_count)
if(plain_count EQUAL 0 OR NOT plain_count EQUAL decorated_count)
  fail("${DEF}: ${decorated_count} entries, ${plain_count} distinct names")
endif()

if(MAP)
  # The version script: the names between "global:" and "local:".
  file(READ "${MAP}" map)
  if(NOT map MATCHES "global:(.*)local:")
    fail("${MAP}: no global: ... local: section")
  endif()
  # "name; name; ..." is a CMake list once the blanks are gone.
  string(REGEX REPLACE "[ \t\r\n]+" "" map_names "${CMAKE_MATCH_1}")
  list(FILTER map_names INCLUDE REGEX ".")
  compare_names("${plain_names}" "${map_names}" "${MAP}")
endif()

if(HEADER)
  # The declarations: "TOKENAPI(type) name(", one per function.
  file(READ "${HEADER}" header)
  string(REGEX MATCHALL "TOKENAPI\\([A-Za-z_][A-Za-z0-9_ ]*\\)[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*\\("
         declarations "${header}")
  set(declared_names)
  foreach(declaration IN LISTS declarations)
    string(REGEX REPLACE "^TOKENAPI\\([^)]*\\)[ \t]+([A-Za-z_][A-Za-z0-9_]*).*$" "\\1" name "${declaration}")
    list(APPEND declared_names "${name}")
  endforeach()
  compare_names("${plain_names}" "${declared_names}" "the declarations of ${HEADER}")
endif()

if(LIBRARY AND OBJDUMP)
  # objdump -p prints the PE export directory; its name pointer table lists
  # the exported names, one "[  n] name" line each.
  tool_output(dump "${OBJDUMP}" -p "${LIBRARY}")
  string(REPLACE "\n" ";" dump_lines "${dump}")
  set(exports)
  set(in_table FALSE)
  foreach(line IN LISTS dump_lines)
    if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
      set(in_table TRUE)
    elseif(in_table AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
      list(APPEND exports "${CMAKE_MATCH_1}")
    elseif(in_table)
      set(in_table FALSE)
    endif()
  endforeach()
  compare_names("${plain_names}" "${exports}" "the export table of ${LIBRARY}")
elseif(LIBRARY AND NM)
  # An ELF library: its defined dynamic symbols, "address type name".
  tool_output(dump "${NM}" -D --defined-only "${LIBRARY}")
  string(REPLACE "\n" ";" dump_lines "${dump}")
  set(exports)
  foreach(line IN LISTS dump_lines)
    if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] ([^ ]+)$")
      list(APPEND exports "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  compare_names("${plain_names}" "${exports}" "the dynamic symbols of ${LIBRARY}")
elseif(LIBRARY)
  fail("LIBRARY needs OBJDUMP (a DLL) or NM (an ELF library)")
endif()

if(IMPORTER)
  if(NOT OBJDUMP)
    fail("IMPORTER needs OBJDUMP")
  endif()
  # A program linked against the import library: what it imports from the
  # DLL (objdump's "DLL Name:" block of it, "vma hint name" lines) must be
  # plain names of the list, which a vendor's DLL exports as well.
  get_filename_component(dll_name "${DLL_NAME}" NAME)
  tool_output(dump "${OBJDUMP}" -p "${IMPORTER}")
  string(REPLACE "\n" ";" dump_lines "${dump}")
  set(imports)
  set(in_block FALSE)
  foreach(line IN LISTS dump_lines)
    if(line MATCHES "DLL Name: (.+)$")
      string(TOUPPER "${CMAKE_MATCH_1}" name)
      string(TOUPPER "${dll_name}" wanted)
      set(in_block FALSE)
      if(name STREQUAL wanted)
        set(in_block TRUE)
      endif()
    elseif(in_block AND line MATCHES "^[ \t]+[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+([^ \t]+)$")
      list(APPEND imports "${CMAKE_MATCH_1}")
    elseif(in_block AND line MATCHES "^[ \t]*$")
      set(in_block FALSE)
    endif()
  endforeach()
  if(NOT imports)
    fail("${IMPORTER} imports nothing from ${dll_name}")
  endif()
  set(foreign ${imports})
  list(REMOVE_ITEM foreign ${plain_names})
  if(foreign)
    string(JOIN " " foreign_text ${foreign})
    fail("${IMPORTER} imports names from ${dll_name} that ${DEF} does not export plainly:\n"
         "  unexpected: ${foreign_text}")
  endif()
  list(LENGTH imports import_count)
  message(STATUS "${IMPORTER}: ${import_count} plain names from ${dll_name}")
endif()

if(IMPLIB)
  if(NOT NM)
    fail("IMPLIB needs NM")
  endif()
  # The __imp_ pointers the import library defines, one per function.
  tool_output(dump "${NM}" --defined-only "${IMPLIB}")
  string(REPLACE "\n" ";" dump_lines "${dump}")
  set(pointers)
  foreach(line IN LISTS dump_lines)
    if(line MATCHES " (__imp_[^ ]+)$")
      list(APPEND pointers "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(DECORATED)
    list(TRANSFORM decorated_names PREPEND "__imp__" OUTPUT_VARIABLE expected)
  else()
    list(TRANSFORM plain_names PREPEND "__imp_" OUTPUT_VARIABLE expected)
  endif()
  compare_names("${expected}" "${pointers}" "the import pointers of ${IMPLIB}")
endif()
