# Helpers that keep every folder's CMakeLists short and alike.

# Unity batches: a folder's sources compile a few at a time in one unit, so the headers they
# share (the standard library, nlohmann/json, gtest, SDL) are parsed and their templates
# instantiated and optimised once per batch instead of once per file. File-local names must
# therefore be unique within a folder.
option(TARVIK_UNITY "Compile each folder's sources in batches" ON)
set(TARVIK_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
# Test files are short and share heavy fixtures, so more of them go into one unit.
set(TARVIK_UNITY_TEST_BATCH 16 CACHE STRING "Test sources per unity batch")

# Precompiled headers: the standard library and nlohmann/json for every unit, gtest and gmock
# besides for the tests, parsed once into a few carriers that every target reuses. Parsing them
# was most of a unit's compile time.
option(TARVIK_PCH "Precompile the headers every unit shares" ON)
set(TARVIK_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstdint> <cstdio>
  <cstdlib> <cstring> <deque> <filesystem> <fstream> <functional> <map> <memory> <mutex>
  <optional> <set> <sstream> <string> <string_view> <thread> <unordered_map> <utility> <vector>
  "<nlohmann/json.hpp>")

# Test code (the test programs and the fuzz targets' replays) compiles at -Og in the optimised
# builds: its own speed never mattered, and optimising gtest's expansions at -O3 was most of the
# build's time. The code under test keeps the build type's optimisation.
set(TARVIK_TEST_COMPILE_OPTIONS $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Og>)

# tarvik_precompiled_headers(): makes the carriers; called after the global compile options,
# which a reused header must share with its users.
function(tarvik_precompiled_headers)
  if(NOT TARVIK_PCH)
    return()
  endif()
  set(empty ${CMAKE_BINARY_DIR}/pch/empty.cpp)
  file(CONFIGURE OUTPUT ${empty} CONTENT "// Carrier of the shared precompiled headers.\n")
  add_library(tarvik_pch_base STATIC ${empty})
  target_precompile_headers(tarvik_pch_base PRIVATE ${TARVIK_PCH_HEADERS})
  # The same headers at the test code's optimisation, for the fuzz targets' replays.
  add_library(tarvik_pch_replay STATIC ${empty})
  target_compile_options(tarvik_pch_replay PRIVATE ${TARVIK_TEST_COMPILE_OPTIONS})
  target_precompile_headers(tarvik_pch_replay PRIVATE ${TARVIK_PCH_HEADERS})
  if(TARGET GTest::gtest)
    add_library(tarvik_pch_tests STATIC ${empty})
    target_link_libraries(tarvik_pch_tests PRIVATE GTest::gtest GTest::gmock)
    target_compile_options(tarvik_pch_tests PRIVATE ${TARVIK_TEST_COMPILE_OPTIONS})
    target_precompile_headers(tarvik_pch_tests PRIVATE ${TARVIK_PCH_HEADERS}
                              "<gtest/gtest.h>" "<gmock/gmock.h>")
  endif()
endfunction()

# tarvik_use_pch(<target> base|replay|tests): the target's C++ units start from that carrier's
# headers (replay and tests: only targets compiled with TARVIK_TEST_COMPILE_OPTIONS; tests: only
# targets that link gtest, whose definitions the header was made with).
function(tarvik_use_pch target carrier)
  if(TARVIK_PCH AND TARGET tarvik_pch_${carrier})
    target_precompile_headers(${target} REUSE_FROM tarvik_pch_${carrier})
  endif()
endfunction()

# tarvik_unity_sources(<out-var> <name> <sources...>): the sources to compile for <name>. With
# TARVIK_UNITY, generated files that include the sources in batches (of the caller's batch_size,
# else TARVIK_UNITY_BATCH); they name each source by
# its path relative to the generated file, so their text is the same in every clone of the tree
# and a compiler cache serves one clone's results to the next. X11's headers define macros
# (None, Status, DisplayWidth, ...) that break any header parsed after them, so a source that
# includes them, directly or through the clipboard tests' peers, comes last in its batch.
set(TARVIK_UNITY_LAST_REGEX "^#include (<X11/|\"clipboard_peers.h\")")
function(tarvik_unity_sources out name)
  set(sources ${ARGN})
  if(NOT DEFINED batch_size)
    set(batch_size ${TARVIK_UNITY_BATCH})
  endif()
  list(LENGTH sources count)
  if(NOT TARVIK_UNITY OR count LESS 2)
    set(${out} ${sources} PARENT_SCOPE)
    return()
  endif()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity)
  set(plain "")
  set(last "")
  foreach(src IN LISTS sources)
    file(STRINGS ${src} x11 REGEX "${TARVIK_UNITY_LAST_REGEX}" LIMIT_COUNT 1)
    if(x11)
      list(APPEND last ${src})
    else()
      list(APPEND plain ${src})
    endif()
  endforeach()
  set(index 0)
  set(batches 0)
  foreach(src IN LISTS plain)
    math(EXPR batch "${index} / ${batch_size}")
    file(RELATIVE_PATH rel ${dir} ${src})
    string(APPEND text_${batch} "#include \"${rel}\"\n")
    math(EXPR index "${index} + 1")
    math(EXPR batches "${batch} + 1")
  endforeach()
  # One X11 source closes each batch; more of them than batches get batches of their own.
  set(batch 0)
  foreach(src IN LISTS last)
    file(RELATIVE_PATH rel ${dir} ${src})
    string(APPEND text_${batch} "#include \"${rel}\"\n")
    math(EXPR batch "${batch} + 1")
    if(batch GREATER batches)
      set(batches ${batch})
    endif()
  endforeach()
  set(result "")
  math(EXPR top "${batches} - 1")
  foreach(batch RANGE ${top})
    set(file ${dir}/${name}_${batch}.cpp)
    # Rewritten only when the text changes, so a new configure rebuilds nothing by itself.
    file(CONFIGURE OUTPUT ${file} CONTENT "${text_${batch}}")
    list(APPEND result ${file})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# tarvik_library(NAME <target> [LIBS ...]): one library per src/ folder, built from every .cpp
# beside the CMakeLists. Headers are included as "<folder>/<file>.h" from src/. Static, but
# shared in a sanitized build: there each program linking its own instrumented copy of every
# library made the test programs alone tens of gigabytes.
function(tarvik_library)
  cmake_parse_arguments(ARG "" "NAME" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  tarvik_unity_sources(sources ${ARG_NAME} ${sources})
  if(TARVIK_SANITIZE)
    add_library(${ARG_NAME} SHARED ${sources})
  else()
    add_library(${ARG_NAME} STATIC ${sources})
  endif()
  tarvik_use_pch(${ARG_NAME} base)
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LIBS})
endfunction()

# tarvik_tests(AREA <area> [LIBS ...] [INCLUDES ...] [DEFINITIONS ...] [DEPENDS ...]
#              [APART <file> ...]): the folder's <name>_test.cpp files become one test program
# per kind, so a folder links a handful of programs instead of one per file. The kinds follow
# the file names: *_gl_test.cpp carry the label gl (headless EGL), *_x11_test.cpp the label x11
# (a display), *_audio_test.cpp the label audio (a private PipeWire session),
# *_gl_audio_test.cpp both gl and audio; the rest no label of their own. A program is named
# test_<folder>[_<kind>] after its folder below tests/ and registers its gtest cases as
# "<area>.<Suite>.<Case>". A file named in APART is a program of its own
# (test_<folder>_<name>): one whose suites share names, but not fixtures, with another file's.
# DEPENDS names the programs the tests start (built before them).
function(tarvik_tests)
  cmake_parse_arguments(ARG "" "AREA" "LIBS;INCLUDES;DEFINITIONS;DEPENDS;APART" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" folder "test_${folder}")
  set(groups plain gl audio gl_audio x11)
  foreach(src IN LISTS tests)
    get_filename_component(name ${src} NAME_WE)
    if(name MATCHES "_gl_audio_test$")
      set(kind gl_audio)
    elseif(name MATCHES "_audio_test$")
      set(kind audio)
    elseif(name MATCHES "_gl_test$")
      set(kind gl)
    elseif(name MATCHES "_x11_test$")
      set(kind x11)
    else()
      set(kind plain)
    endif()
    if("${name}.cpp" IN_LIST ARG_APART)
      list(APPEND groups ${name})
      set(kind_${name} ${kind})
      set(files_${name} ${src})
    else()
      set(kind_${kind} ${kind})
      list(APPEND files_${kind} ${src})
    endif()
  endforeach()
  set(labels_plain ${ARG_AREA})
  set(labels_gl ${ARG_AREA} gl)
  set(labels_audio ${ARG_AREA} audio)
  set(labels_gl_audio ${ARG_AREA} gl audio)
  set(labels_x11 ${ARG_AREA} x11)
  # Tests that play sound or drive the desktop on a display keep real time; each holds two of
  # ctest's slots, so on a small machine, where ctest runs more tests than there are cores,
  # they share the processors with no more than before.
  set(slots_plain 1)
  set(slots_gl 1)
  set(slots_audio 2)
  set(slots_gl_audio 2)
  set(slots_x11 2)
  foreach(group IN LISTS groups)
    if(NOT files_${group})
      continue()
    endif()
    if(group STREQUAL "plain")
      set(target ${folder})
    else()
      set(target ${folder}_${group})
    endif()
    tarvik_check_suites(${target} ${files_${group}})
    set(batch_size ${TARVIK_UNITY_TEST_BATCH})
    tarvik_unity_sources(sources ${target} ${files_${group}})
    add_executable(${target} ${sources})
    tarvik_use_pch(${target} tests)
    target_compile_options(${target} PRIVATE ${TARVIK_TEST_COMPILE_OPTIONS})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} tarvik_test_support)
    if(ARG_INCLUDES)
      target_include_directories(${target} PRIVATE ${ARG_INCLUDES})
    endif()
    if(ARG_DEFINITIONS)
      target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
    endif()
    if(ARG_DEPENDS)
      add_dependencies(${target} ${ARG_DEPENDS})
    endif()
    gtest_discover_tests(${target}
      TEST_PREFIX "${ARG_AREA}."
      TEST_LIST ${target}_TESTS
      DISCOVERY_MODE PRE_TEST
      # Listing a sanitized program on a loaded machine can take longer than the default 5 s.
      DISCOVERY_TIMEOUT 120
      PROPERTIES TIMEOUT 300)
    # gtest_discover_tests splits a list-valued property, so the labels are set by a script
    # that ctest includes right after the discovered tests.
    set(label_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
    file(WRITE ${label_script}
      "foreach(t IN LISTS ${target}_TESTS)\n"
      "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${labels_${kind_${group}}}\"\n"
      "                      PROCESSORS ${slots_${kind_${group}}})\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_script})
  endforeach()
endfunction()

# gtest runs a suite's cases on the fixture class of its first case: two files of one program
# whose TEST_F suites share a name run half their cases on the wrong fixture. Stops the
# configure on that, naming the files.
function(tarvik_check_suites target)
  foreach(src IN LISTS ARGN)
    file(STRINGS ${src} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST)\\([ \t]*[A-Za-z_0-9]+[ \t]*,")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "(TEST|TEST_F|TEST_P|TYPED_TEST)\\([ \t]*([A-Za-z_0-9]+)" match "${line}")
      set(macro ${CMAKE_MATCH_1})
      set(suite ${CMAKE_MATCH_2})
      if(DEFINED suite_file_${suite} AND NOT suite_file_${suite} STREQUAL src)
        if(NOT (macro STREQUAL "TEST" AND suite_macro_${suite} STREQUAL "TEST"))
          message(FATAL_ERROR "${target}: suite \"${suite}\" has cases in ${suite_file_${suite}} and "
                              "${src} with fixtures of their own; name one file in APART")
        endif()
      endif()
      set(suite_file_${suite} ${src})
      set(suite_macro_${suite} ${macro})
    endforeach()
  endforeach()
endfunction()
