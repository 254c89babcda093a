# pendalo_add_unit_test(<name> SOURCES <files...> LIBS <targets...> [QT | OWN_MAIN])
# One test executable per unit. With QT the test main creates a QApplication
# (offscreen unless QT_QPA_PLATFORM is set); OWN_MAIN brings its own main;
# otherwise plain gtest_main runs.
function(pendalo_add_unit_test name)
  cmake_parse_arguments(ARG "QT;OWN_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE pendalo_test_qtmain)
  elseif(ARG_OWN_MAIN)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS unit TIMEOUT 120)
endfunction()
