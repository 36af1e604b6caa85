# lm_add_library(<target> DEPS <targets...>)
# One static library per source folder, made of every .cpp/.h/.ui/.qrc in that folder.
# Headers are included by their path from deps/ or src/: "corekit/fileutil.h", "db/dbutil.h".
function(lm_add_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "/deps/")
    set(_root ${PROJECT_SOURCE_DIR}/deps)
  else()
    set(_root ${PROJECT_SOURCE_DIR}/src)
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(NOT _srcs)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${_root})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${_srcs})
  target_include_directories(${target} PUBLIC ${_root})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# lm_add_tests(<name> [GUI] DEPS <targets...> [TEST_FILTER <filter>] [PROPERTIES <name value...>])
# One test program per test folder, made of every *_test.cpp in it; each test case
# runs as its own ctest entry (parallel) with its own temporary HOME and XDG folders.
# TEST_FILTER keeps cases out of the ctest entries (GoogleTest's filter syntax); PROPERTIES are
# added to every entry (a fixture, a resource lock, a longer time-out).
function(lm_add_tests name)
  cmake_parse_arguments(ARG "GUI;NOQT" "TEST_FILTER" "DEPS;PROPERTIES" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _srcs)
    return()
  endif()
  set(_exe test_${name})
  add_executable(${_exe} ${_srcs})
  if(ARG_NOQT)
    target_link_libraries(${_exe} PRIVATE lm_testmain ${ARG_DEPS})
  elseif(ARG_GUI)
    target_link_libraries(${_exe} PRIVATE lm_testmain_gui ${ARG_DEPS})
  else()
    target_link_libraries(${_exe} PRIVATE lm_testmain_qt ${ARG_DEPS})
  endif()
  target_compile_definitions(${_exe} PRIVATE LM_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
                                             LM_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(_filter)
  if(ARG_TEST_FILTER)
    set(_filter TEST_FILTER ${ARG_TEST_FILTER})
  endif()
  gtest_discover_tests(${_exe} DISCOVERY_MODE PRE_TEST ${_filter}
                       PROPERTIES LABELS ${name} TIMEOUT 120 ${ARG_PROPERTIES})
endfunction()
