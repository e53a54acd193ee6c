# The tests of the Windows cross build: GoogleTest built from Debian's sources (there is no
# MinGW package of it), and the test sources that hold on Windows, one program per layer, run
# under Wine by scripts/check-windows.
#
# Left out, because what they test does not exist on Windows or because they make their
# fixtures with POSIX calls: the POSIX permission and ownership cases, FIFOs, symbolic links
# made with symlink(), bind and tmpfs mounts, Btrfs images, signals (SIGBUS, SIGINT, SIGTERM,
# SIGHUP), descriptor limits set with setrlimit, the freedesktop.org trash, the digest cache
# (no MinGW SQLite), every test that runs twinsift-cli as a child process (fork/exec), and the
# tests whose oracle is a POSIX or Linux library (fnmatch, zlib's CRC-32: no MinGW package), and
# the name-comparison table, whose cases fix the POSIX rule that "\\" is a byte of a name.
set(GTEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${GTEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_library(twinsift_testsupport STATIC
    support/TempDir.cpp
    support/RecordingTarget.cpp
    support/WindowsFixtures.cpp
)
target_link_libraries(twinsift_testsupport PUBLIC twinsift_search gtest)

# twinsift_add_windows_test(name sources... LIBS libs...)
function(twinsift_add_windows_test name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE twinsift_testsupport ${ARG_LIBS} gtest_main)
    add_test(NAME ${name} COMMAND ${name})
endfunction()

twinsift_add_windows_test(platform_tests
    platform/WindowsPlatformTest.cpp
    LIBS twinsift_platform
)
twinsift_add_windows_test(engine_tests
    engine/Md5LanesTest.cpp
    LIBS twinsift_engine
)
twinsift_add_windows_test(group_tests
    group/ParallelForTest.cpp
    group/TreeWalkOrderTest.cpp
    LIBS twinsift_group
)
twinsift_add_windows_test(search_tests
    search/GeneratedTreeTest.cpp
    search/MessageTargetTest.cpp
    search/RepresentativeIndexTest.cpp
    LIBS twinsift_search
)
twinsift_add_windows_test(actions_tests
    actions/KeepRuleTest.cpp
    LIBS twinsift_actions
)
twinsift_add_windows_test(cli_tests
    cli/CliOptionsTest.cpp
    cli/JsonReader.cpp
    cli/JsonTextTest.cpp
    cli/ProgressLineTest.cpp
    LIBS twinsift_cli
)
# The source tree as the tests see it under Wine, whose drive Z: is the Unix root.
target_compile_definitions(cli_tests PRIVATE TWINSIFT_SOURCE_DIR="Z:${PROJECT_SOURCE_DIR}")
