# SPDX-License-Identifier: MIT
#
# Keeps the daemon's includes running one way. Each folder of src/ is a floor:
#
#   control                      decides (command line, start-up, loop, passes)
#   overlay, status              compose one stream / say what it shows
#   core                         the settings record and small shared helpers
#   platform, text_render        the camera seam and the text library
#
# A file may include files of its own folder and of floors below its own,
# never of a floor above nor of another folder on its own floor.
#
# overlay/ is a house of its own, whose rooms are floors too:
#
#   fastosd, freetype            one composition mode each (neither sees the other)
#   pictures, text               bitmap and box areas / what every text area shares
#   buffer                       the buffer, its records and what each area remembers
#   resources                    the resource files: watched, stamped, refused, read
#
# Every file of overlay/ lies in one of these rooms. A module
# (a header and its source) may not reach itself again through its includes.
# Any breach stops the configure step, and every build (the script runs again
# as a step of the build: cmake -DSTAMPEL_SRC_DIR=<src> -P <this file>), with
# the offending lines.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.20)
endif()

set(STAMPEL_FLOOR_control 3)
set(STAMPEL_FLOOR_overlay 2)
set(STAMPEL_FLOOR_status 2)
set(STAMPEL_FLOOR_core 1)
set(STAMPEL_FLOOR_platform 0)
set(STAMPEL_FLOOR_text_render 0)
set(STAMPEL_FLOOR_overlay_fastosd 3)
set(STAMPEL_FLOOR_overlay_freetype 3)
set(STAMPEL_FLOOR_overlay_pictures 2)
set(STAMPEL_FLOOR_overlay_text 2)
set(STAMPEL_FLOOR_overlay_buffer 1)
set(STAMPEL_FLOOR_overlay_resources 0)
# Folders whose rooms are floors of their own.
set(STAMPEL_HOUSES overlay)

# The room of a source path relative to src/: its first folder, and for a
# folder of STAMPEL_HOUSES the room inside it ("overlay/buffer"); `kind` is
# the variable part of its floor's name ("overlay_buffer").
function(_stampel_room rel out_room out_kind)
  string(REGEX MATCH "^[^/]+" room "${rel}")
  set(kind "${room}")
  if(room IN_LIST STAMPEL_HOUSES)
    if(rel MATCHES "^[^/]+/([^/]+)/")
      set(kind "${room}_${CMAKE_MATCH_1}")
      set(room "${room}/${CMAKE_MATCH_1}")
    else()
      set(kind "${room}_")
      set(room "${room}/")
    endif()
  endif()
  set(${out_room} "${room}" PARENT_SCOPE)
  set(${out_kind} "${kind}" PARENT_SCOPE)
endfunction()

# The module of a source path relative to src/: the path without extension.
function(_stampel_module rel out)
  string(REGEX REPLACE "\\.(h|cpp|c)$" "" module "${rel}")
  set(${out} "${module}" PARENT_SCOPE)
endfunction()

function(stampel_check_include_layers src_dir)
  file(GLOB_RECURSE files RELATIVE ${src_dir}
    ${src_dir}/*.h ${src_dir}/*.cpp ${src_dir}/*.c)
  set(problems "")
  set(modules "")
  foreach(rel ${files})
    string(REGEX MATCH "^[^/]+" folder "${rel}")
    _stampel_room("${rel}" room kind)
    if(NOT DEFINED STAMPEL_FLOOR_${folder} OR NOT DEFINED STAMPEL_FLOOR_${kind})
      string(APPEND problems "\n  src/${rel}: ${room} has no floor")
      continue()
    endif()
    _stampel_module("${rel}" module)
    string(MAKE_C_IDENTIFIER "${module}" id)
    list(APPEND modules "${module}")
    get_filename_component(dir "${rel}" DIRECTORY)
    file(STRINGS ${src_dir}/${rel} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
      # Resolved as the compiler does: next to the file, then from src/ and
      # the text library's public folder.
      if(EXISTS ${src_dir}/${dir}/${included})
        set(target "${dir}/${included}")
      elseif(EXISTS ${src_dir}/${included})
        set(target "${included}")
      elseif(EXISTS ${src_dir}/text_render/${included})
        set(target "text_render/${included}")
      else()
        continue()  # a system or generated header
      endif()
      file(RELATIVE_PATH target "${src_dir}" "${src_dir}/${target}")
      string(REGEX MATCH "^[^/]+" target_folder "${target}")
      _stampel_room("${target}" target_room target_kind)
      if(NOT target_folder STREQUAL folder
         AND NOT STAMPEL_FLOOR_${target_folder} LESS STAMPEL_FLOOR_${folder})
        string(APPEND problems "\n  src/${rel} includes ${included}: ${target_folder} is not below ${folder}")
      elseif(target_folder STREQUAL folder AND NOT target_room STREQUAL room
             AND NOT STAMPEL_FLOOR_${target_kind} LESS STAMPEL_FLOOR_${kind})
        string(APPEND problems "\n  src/${rel} includes ${included}: ${target_room} is not below ${room}")
      endif()
      _stampel_module("${target}" target_module)
      if(NOT target_module STREQUAL module)
        list(APPEND edges_${id} "${target_module}")
      endif()
    endforeach()
  endforeach()

  # Circles: peel off modules whose includes all lead to modules already
  # peeled off; whatever cannot be peeled off lies on or behind a circle.
  list(REMOVE_DUPLICATES modules)
  set(remaining ${modules})
  set(progress TRUE)
  while(progress AND remaining)
    set(progress FALSE)
    set(next "")
    foreach(module ${remaining})
      string(MAKE_C_IDENTIFIER "${module}" id)
      set(blocked FALSE)
      foreach(target ${edges_${id}})
        if(target IN_LIST remaining)
          set(blocked TRUE)
          break()
        endif()
      endforeach()
      if(blocked)
        list(APPEND next "${module}")
      else()
        set(progress TRUE)
      endif()
    endforeach()
    set(remaining ${next})
  endwhile()
  # Then peel off, from the other end, modules that no remaining module
  # includes: what is left is the circles themselves.
  set(progress TRUE)
  while(progress AND remaining)
    set(progress FALSE)
    set(included_by_remaining "")
    foreach(module ${remaining})
      string(MAKE_C_IDENTIFIER "${module}" id)
      list(APPEND included_by_remaining ${edges_${id}})
    endforeach()
    set(next "")
    foreach(module ${remaining})
      if(module IN_LIST included_by_remaining)
        list(APPEND next "${module}")
      else()
        set(progress TRUE)
      endif()
    endforeach()
    set(remaining ${next})
  endwhile()
  if(remaining)
    list(JOIN remaining ", " circle)
    string(APPEND problems "\n  include circle among: ${circle}")
  endif()

  if(problems)
    message(FATAL_ERROR "Includes must run from the top floor down:${problems}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED STAMPEL_SRC_DIR)
  stampel_check_include_layers(${STAMPEL_SRC_DIR})
endif()
