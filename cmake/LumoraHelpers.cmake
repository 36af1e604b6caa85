# lm_add_library(<target> [QT] DEPS <targets...>)
# One static library per source folder, made of every .cpp/.h/.ui/.qrc in that folder.
function(lm_add_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(NOT _srcs)
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${_srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# lm_add_tests(<name> [GUI] DEPS <targets...>)
# One test program per test folder, made of every *_test.cpp in it; each test case
# runs as its own ctest entry (parallel) with its own temporary HOME and XDG folders.
function(lm_add_tests name)
  cmake_parse_arguments(ARG "GUI;NOQT" "" "DEPS" ${ARGN})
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
  gtest_discover_tests(${_exe} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${name} TIMEOUT 120)
endfunction()
