# Fails when product code includes a header its folder may not use; see ARCHITECTURE.md.
#   cmake -DROOT=<source tree> -P check_layering.cmake
# Product code is every .cpp and .h under pc/, run/, copydrill/, grouptrainer/, senddrill/ and
# history/ except tests
# (*_test.cpp), fuzz targets (*_fuzzer.cpp, fuzz_replay_main.cpp) and testing/ folders.

# The project's own headers, whichever way they are included: a path in angle brackets that
# begins with one of these folders is the project's, like a quoted one.
set(project_folders "pc|run|copydrill|grouptrainer|senddrill|history|tests|bench")

# For each product folder, what it may include: folders (every header directly in them) and
# single headers. "pc" is the machine: the headers directly in pc/.
set(rule_pc "pc")
set(rule_pc/audio "pc;pc/audio")
set(rule_pc/audio/files "pc;pc/audio;pc/audio/files")
set(rule_pc/sim "pc;pc/sim")
set(rule_pc/pixels "pc;pc/pixels")
set(rule_pc/host "pc;pc/host")
set(rule_pc/host/sound "pc;pc/audio;pc/host;pc/host/sound")
set(rule_pc/host/signals "pc;pc/host/signals")
set(rule_pc/host/terminal "pc;pc/pixels;pc/host/signals;pc/host/loaded_library.h;pc/host/terminal")
set(rule_pc/host/window "pc;pc/pixels;pc/host/signals;pc/host/stderr_muted.h;pc/host/window")
set(rule_pc/host/sdl "pc;pc/host;pc/host/sound;pc/host/window;pc/host/sdl")
set(rule_pc/page "pc;pc/audio;pc/pixels;pc/page")
set(rule_run "pc;pc/audio;pc/audio/files;pc/sim;pc/pixels;pc/host;pc/host/sound;pc/host/signals;pc/host/terminal;pc/host/window;pc/host/sdl;pc/page;run;history;history/report")
set(rule_copydrill/console/base "copydrill/console/base")
set(rule_copydrill/console/numbers "copydrill/console/numbers;copydrill/console/base")
set(rule_copydrill/console/screen
    "copydrill/console/screen;copydrill/console/numbers;copydrill/console/base;pc")
set(rule_copydrill/console/input
    "copydrill/console/input;copydrill/console/screen;copydrill/console/numbers;copydrill/console/base;pc")
set(rule_copydrill/console/program
    "copydrill/console/program;copydrill/console/screen;copydrill/console/numbers;copydrill/console/base;pc")
set(rule_copydrill/console
    "copydrill/console;copydrill/console/program;copydrill/console/input;copydrill/console/screen;copydrill/console/numbers;copydrill/console/base;pc")
set(rule_copydrill/sound "copydrill/sound;copydrill/console;copydrill/console/base;pc")
set(rule_copydrill/title "copydrill/title;pc/machine_time.h")
set(rule_copydrill/drill
    "copydrill/drill;copydrill/console;copydrill/console/base;copydrill/console/numbers;copydrill/sound;copydrill/title;pc/machine_fwd.h;pc/machine_time.h;history/drill_log.h;history/course_source.h;history/course")
set(rule_copydrill "copydrill/drill;run/launcher.h")
set(rule_grouptrainer/console "grouptrainer/console;pc")
set(rule_grouptrainer/trainer
    "grouptrainer/trainer;grouptrainer/console;pc/machine_fwd.h;pc/machine_time.h;history/trainer_log.h")
set(rule_grouptrainer "grouptrainer/trainer;run/launcher.h")
set(rule_history "history;history/course")
set(rule_history/course "history/course")
set(rule_history/report "history;history/course;history/report")
set(rule_senddrill/keying "senddrill/keying;pc/machine_time.h")
set(rule_senddrill/console "senddrill/console;pc")
set(rule_senddrill/drill
    "senddrill/drill;senddrill/console;senddrill/keying;pc/keyboard.h;pc/machine_fwd.h;pc/machine_time.h;history/recorder.h;history/events.h;history/send_figures.h")
set(rule_senddrill "senddrill/drill;run/launcher.h")

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P check_layering.cmake")
endif()

file(GLOB_RECURSE sources RELATIVE "${ROOT}" LIST_DIRECTORIES false
     "${ROOT}/pc/*.cpp" "${ROOT}/pc/*.h" "${ROOT}/copydrill/*.cpp" "${ROOT}/copydrill/*.h"
     "${ROOT}/grouptrainer/*.cpp" "${ROOT}/grouptrainer/*.h" "${ROOT}/senddrill/*.cpp"
     "${ROOT}/senddrill/*.h" "${ROOT}/history/*.cpp"
     "${ROOT}/history/*.h" "${ROOT}/run/*.cpp" "${ROOT}/run/*.h")
list(SORT sources)

set(broken 0)
set(checked 0)
foreach(source IN LISTS sources)
  if(source MATCHES "(_test|_fuzzer)\\.cpp$|/fuzz_replay_main\\.cpp$|(^|/)testing/")
    continue()
  endif()
  # Installed packages' sources (SQLite's, for the pages) are not the project's.
  if(source MATCHES "(^|/)node_modules/")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  get_filename_component(folder "${source}" DIRECTORY)
  if(NOT DEFINED rule_${folder})
    message("${source}: no layering rule for folder ${folder}/")
    math(EXPR broken "${broken} + 1")
    continue()
  endif()
  set(allowed "${rule_${folder}}")
  file(STRINGS "${ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "<(gtest|gmock)/")
      message("${source} includes <${CMAKE_MATCH_1}/...>, which is test code")
      math(EXPR broken "${broken} + 1")
      continue()
    endif()
    set(header "")
    if(line MATCHES "\"([^\"]+)\"")
      set(header "${CMAKE_MATCH_1}")
    elseif(line MATCHES "#[ \t]*include[ \t]*<((${project_folders})/[^>]+)>")
      set(header "${CMAKE_MATCH_1}")
    endif()
    if(header STREQUAL "")
      continue()  # the system's or a library's
    endif()
    get_filename_component(header_folder "${header}" DIRECTORY)
    if(NOT header_folder IN_LIST allowed AND NOT header IN_LIST allowed)
      message("${source} includes ${header}, which ${folder}/ may not use")
      math(EXPR broken "${broken} + 1")
    endif()
  endforeach()
endforeach()

if(broken GREATER 0)
  message(FATAL_ERROR "${broken} layering faults (${checked} files checked)")
endif()
message("layering holds: ${checked} product files checked")
