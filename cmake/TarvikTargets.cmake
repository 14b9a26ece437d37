# Helpers that keep every folder's CMakeLists short and alike.
#
# tarvik_library(NAME <target> [LIBS ...]): one static library per src/ folder, built from
# every .cpp beside the CMakeLists. Headers are included as "<folder>/<file>.h" from src/.
function(tarvik_library)
  cmake_parse_arguments(ARG "" "NAME" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${ARG_NAME} STATIC ${sources})
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LIBS})
endfunction()

# tarvik_tests(AREA <area> LIBS ...): every <name>_test.cpp in the folder becomes one test
# program; its gtest cases are registered as "<area>.<Suite>.<Case>". Files named
# *_gl_test.cpp carry the label gl (headless EGL), *_x11_test.cpp the label x11 (a display),
# *_audio_test.cpp the label audio (a private PipeWire session), *_gl_audio_test.cpp both.
function(tarvik_tests)
  cmake_parse_arguments(ARG "" "AREA" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(name ${src} NAME_WE)
    set(target ${ARG_AREA}_${name})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} tarvik_test_support)
    set(labels ${ARG_AREA})
    if(name MATCHES "_gl_audio_test$")
      list(APPEND labels gl audio)
    elseif(name MATCHES "_audio_test$")
      list(APPEND labels audio)
    elseif(name MATCHES "_gl_test$")
      list(APPEND labels gl)
    elseif(name MATCHES "_x11_test$")
      list(APPEND labels x11)
    endif()
    gtest_discover_tests(${target}
      TEST_PREFIX "${ARG_AREA}."
      TEST_LIST ${target}_TESTS
      DISCOVERY_MODE PRE_TEST
      PROPERTIES TIMEOUT 300)
    # gtest_discover_tests splits a list-valued property, so the labels are set by a script
    # that ctest includes right after the discovered tests.
    set(label_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
    file(WRITE ${label_script}
      "foreach(t IN LISTS ${target}_TESTS)\n"
      "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${labels}\")\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_script})
  endforeach()
endfunction()
