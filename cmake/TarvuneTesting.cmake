# tarvune_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [ENV ...])
#
# One GoogleTest executable; its tests are discovered at test time and carry the labels given
# (one label per subsystem). ENV adds environment entries (NAME=value) to every test.
find_package(GTest REQUIRED)
include(GoogleTest)

set(TARVUNE_LSAN_SUPP ${CMAKE_SOURCE_DIR}/tests/lsan.supp)

function(tarvune_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main
                        Threads::Threads tarvune_flags)
  set(env
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1"
    "LSAN_OPTIONS=suppressions=${TARVUNE_LSAN_SUPP}:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "QT_QPA_PLATFORM=minimal"
    # Tests run in parallel processes: no shared on-disk cache of compiled QML between them.
    "QML_DISABLE_DISK_CACHE=1"
    ${T_ENV})
  # The environment reaches every test through `env` as the tests' launcher: GoogleTest's
  # discovery script splits a list-valued ENVIRONMENT property into separate arguments, so only
  # its first entry would survive there. Discovery runs under the same environment.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR /usr/bin/env ${env})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${T_LABELS}")
endfunction()
