include(GoogleTest)

# pendalo_add_unit_test(<name> SOURCES <files...> LIBS <targets...> [QT | OWN_MAIN]
#                       [LOCK <resource>] [ENVIRONMENT_MODIFICATION <changes...>])
# One test executable per unit. With QT the test main creates a QApplication
# (offscreen unless QT_QPA_PLATFORM is set); OWN_MAIN brings its own main;
# otherwise plain gtest_main runs. LOCK names a resource of the machine that
# the cases use (system_clock: they set the wall clock, or need it left
# alone), so CTest never runs two tests holding it at once.
# ENVIRONMENT_MODIFICATION changes the environment of the cases as the CTest
# property of that name does.
#
# Each test case is a CTest test of its own, named <name>.<Suite>.<Case>, so
# that a failure names the case and `ctest -R <name>` still runs the whole
# executable. The cases are listed when CTest runs (PRE_TEST), not at build
# time, so a build never runs test code, and the sanitizer build lists them
# under the sanitizers too. Every Qt test main picks the offscreen platform
# itself, so listing needs no display.
#
# Every unit test runs in surroundings of its own, whatever the shell that
# started CTest holds, so that no test reaches the developer's desktop and
# every test meets the same language: no session bus (the address names a
# socket that never exists; a test that needs a bus starts a private one),
# no display and no accessibility bus (the Qt suites draw offscreen), and
# LANG pinned to C.UTF-8 with no locale variable that would win over it.
# The same command runs the listing of the cases.
set(PENDALO_UNIT_TEST_ENVIRONMENT
    env -u LC_ALL -u LANGUAGE -u LC_CTYPE -u LC_NUMERIC -u LC_TIME -u LC_COLLATE
        -u LC_MONETARY -u LC_MESSAGES -u LC_PAPER -u LC_NAME -u LC_ADDRESS -u LC_TELEPHONE
        -u LC_MEASUREMENT -u LC_IDENTIFICATION
        -u DISPLAY -u WAYLAND_DISPLAY -u AT_SPI_BUS_ADDRESS -u QT_QPA_PLATFORMTHEME
        LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen
        DBUS_SESSION_BUS_ADDRESS=unix:path=${PROJECT_BINARY_DIR}/tests/no-session-bus)

function(pendalo_add_unit_test name)
  cmake_parse_arguments(ARG "QT;OWN_MAIN" "LOCK" "SOURCES;LIBS;ENVIRONMENT_MODIFICATION" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE pendalo_test_qtmain)
  elseif(ARG_OWN_MAIN)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set(_properties)
  if(ARG_LOCK)
    set(_properties RESOURCE_LOCK ${ARG_LOCK})
  endif()
  if(ARG_ENVIRONMENT_MODIFICATION)
    list(APPEND _properties ENVIRONMENT_MODIFICATION "${ARG_ENVIRONMENT_MODIFICATION}")
  endif()
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "${PENDALO_UNIT_TEST_ENVIRONMENT}")
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS unit TIMEOUT 120 ${_properties})
  set_property(GLOBAL APPEND PROPERTY PENDALO_UNIT_TEST_TARGETS ${name})
endfunction()
