# SPDX-License-Identifier: MIT
#
# The daemon starts from the boot-time file system and its first picture
# should follow the boot loader's at once: most of a dynamically linked start
# is the loader finding and relocating FreeType, the libraries FreeType needs
# (libpng, zlib, brotli) and the C++ runtime. With STAMPEL_STATIC_LIBS (the
# default) the daemon is linked statically, C library included: it needs no
# shared library at all and starts in about the time the loader alone takes
# for a dynamic /bin/true. It costs about 2.1 MB of binary (2.2 MB stripped
# against 0.11 MB, on x86-64). Images that carry these libraries anyway, or
# are short of flash, set it OFF. When a static archive is missing the build
# falls back to shared libraries and says so. Sanitizer, leak-check and fuzz
# builds always link dynamically.
#
# Defines the interface target stampel_freetype: what FreeType's users link.

option(STAMPEL_STATIC_LIBS "Link FreeType and the C++ runtime into the daemon" ON)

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

# Links program `target` statically when static linking is on.
function(stampel_static_runtime target)
  if(_stampel_static)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()
