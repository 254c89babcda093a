include(GoogleTest)

# pendalo_add_unit_test(<name> SOURCES <files...> LIBS <targets...> [QT | OWN_MAIN]
#                       [LOCK <resource>])
# One test executable per unit. With QT the test main creates a QApplication
# (offscreen unless QT_QPA_PLATFORM is set); OWN_MAIN brings its own main;
# otherwise plain gtest_main runs. LOCK names a resource of the machine that
# the cases use (system_clock: they set the wall clock, or need it left
# alone), so CTest never runs two tests holding it at once.
#
# Each test case is a CTest test of its own, named <name>.<Suite>.<Case>, so
# that a failure names the case and `ctest -R <name>` still runs the whole
# executable. The cases are listed when CTest runs (PRE_TEST), not at build
# time, so a build never runs test code, and the sanitizer build lists them
# under the sanitizers too. Every Qt test main picks the offscreen platform
# itself, so listing needs no display.
function(pendalo_add_unit_test name)
  cmake_parse_arguments(ARG "QT;OWN_MAIN" "LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE pendalo_test_qtmain)
  elseif(ARG_OWN_MAIN)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set(_lock)
  if(ARG_LOCK)
    set(_lock RESOURCE_LOCK ${ARG_LOCK})
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS unit TIMEOUT 120 ${_lock})
  set_property(GLOBAL APPEND PROPERTY PENDALO_UNIT_TEST_TARGETS ${name})
endfunction()
