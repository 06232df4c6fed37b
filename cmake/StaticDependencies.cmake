# SPDX-License-Identifier: MIT
#
# How the daemon links FreeType and the C and C++ runtimes.
#
# By default it links them dynamically, as a Buildroot or Yocto image links
# every package: against the image's own libfreetype.so.6, libstdc++.so.6
# and libc.so.6, which the image updates on its own. The daemon stays small
# (about 0.1 MB) and carries no third-party code.
#
# With STAMPEL_STATIC_LIBS=ON it is linked statically, C library included:
# it needs no shared library at all and its start is little more than an
# exec, which helps where the first picture must follow the boot loader's at
# once (most of a dynamic start is the loader finding and relocating
# FreeType, libpng, zlib, brotli and the C++ runtime). It costs about 2 MB
# of binary, and the binary then carries glibc (LGPL-2.1-or-later, whose
# users must be able to relink) and FreeType (whose licence asks for a
# credit): the build installs THIRD-PARTY-NOTICES with both, and the LGPL's
# text, under share/doc/stampel. When a static archive is missing the build
# falls back to shared libraries and says so. Sanitizer, leak-check and
# fuzz builds always link dynamically.
#
# Defines the interface target stampel_freetype: what FreeType's users link,
# and STAMPEL_LINKED_STATICALLY.

option(STAMPEL_STATIC_LIBS "Link FreeType, the C library and the C++ runtime into the daemon" OFF)

set(_stampel_static OFF)
if(STAMPEL_STATIC_LIBS AND NOT STAMPEL_SANITIZE AND NOT STAMPEL_FUZZ AND NOT STAMPEL_LEAK_CHECK)
  set(_stampel_archives "")
  set(_stampel_static ON)
  # What `pkg-config --static freetype2` names, the maths library aside.
  foreach(name ${FREETYPE_STATIC_LIBRARIES})
    if(name STREQUAL "m")
      continue()
    endif()
    find_library(STAMPEL_ARCHIVE_${name} NAMES lib${name}.a HINTS ${FREETYPE_STATIC_LIBRARY_DIRS})
    if(STAMPEL_ARCHIVE_${name})
      list(APPEND _stampel_archives ${STAMPEL_ARCHIVE_${name}})
    else()
      message(STATUS "No static lib${name}.a: the daemon links FreeType as a shared library")
      set(_stampel_static OFF)
    endif()
  endforeach()
endif()

add_library(stampel_freetype INTERFACE)
if(_stampel_static)
  list(REMOVE_DUPLICATES _stampel_archives)
  target_include_directories(stampel_freetype INTERFACE ${FREETYPE_STATIC_INCLUDE_DIRS})
  # The archives depend on one another (FreeType on libpng, libpng on zlib):
  # a group lets the linker go round until every symbol is found.
  target_link_libraries(stampel_freetype INTERFACE
    "-Wl,--start-group" ${_stampel_archives} "-Wl,--end-group" m)
  message(STATUS "The daemon links FreeType statically")
else()
  target_link_libraries(stampel_freetype INTERFACE PkgConfig::FREETYPE)
endif()

set(STAMPEL_LINKED_STATICALLY ${_stampel_static})
if(_stampel_static)
  # What the static daemon carries of others, and what its users may ask.
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/notices/THIRD-PARTY-NOTICES.static
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/stampel RENAME THIRD-PARTY-NOTICES)
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSES/LGPL-2.1 DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/stampel)
endif()

# Linked dynamically, the daemon still carries the C++ runtime (libstdc++
# and libgcc, under the GCC Runtime Library Exception, which lets a program
# of any licence include them): most of a dynamic start is the loader
# relocating libstdc++.so.6, and the daemon uses little of it. FreeType and
# the C library stay the image's own. Linked as needed, with the loader's
# GNU hash table and an optimised symbol table, the loader does no more
# than the daemon needs.
set(_stampel_static_cxx OFF)
if(STAMPEL_STATIC_CXX_RUNTIME AND NOT _stampel_static AND NOT STAMPEL_SANITIZE AND NOT STAMPEL_FUZZ
   AND NOT STAMPEL_LEAK_CHECK AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(_stampel_static_cxx ON)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/notices/THIRD-PARTY-NOTICES.cxx-runtime
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/stampel RENAME THIRD-PARTY-NOTICES)
endif()

# Links program `target` statically when static linking is on; otherwise
# with the C++ runtime inside it when that is on.
function(stampel_static_runtime target)
  if(_stampel_static)
    target_link_options(${target} PRIVATE -static)
  elseif(_stampel_static_cxx)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc
                        -Wl,--as-needed -Wl,-O1 -Wl,--hash-style=gnu)
  endif()
endfunction()
