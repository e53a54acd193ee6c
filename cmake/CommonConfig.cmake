# Settings shared by every target of the project: language level, warnings, and the Qt
# switches that keep string conversions and connections explicit.
#
# Warnings are errors only where we ask for it: the presets and CI set TWINSIFT_WERROR. A plain
# build by a packager or on a newer compiler reports new warnings without failing.
add_library(twinsift_common INTERFACE)
target_compile_features(twinsift_common INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
option(TWINSIFT_WERROR "Treat compiler warnings as errors" OFF)
target_compile_options(twinsift_common INTERFACE -Wall -Wextra -Wpedantic
                                                 $<$<BOOL:${TWINSIFT_WERROR}>:-Werror>)
target_compile_definitions(twinsift_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    _FILE_OFFSET_BITS=64)
target_include_directories(twinsift_common INTERFACE ${PROJECT_SOURCE_DIR})
# Windows paths: "\\" and "/" both separate folders, and names reach the system as UTF-16
# (platform/PathSeparator.h reads the switch; the *_win32.cpp sources do the rest).
if(WIN32)
    target_compile_definitions(twinsift_common INTERFACE TWINSIFT_WINDOWS_PATHS=1
                               _WIN32_WINNT=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
else()
    target_compile_definitions(twinsift_common INTERFACE TWINSIFT_WINDOWS_PATHS=0)
endif()

# Sanitizer builds: TWINSIFT_SANITIZE is "address" (AddressSanitizer with
# UndefinedBehaviorSanitizer) or "thread".
set(TWINSIFT_SANITIZE "" CACHE STRING "Sanitizer build: empty, address or thread")
if(TWINSIFT_SANITIZE STREQUAL "address")
    set(_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
elseif(TWINSIFT_SANITIZE STREQUAL "thread")
    set(_san -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(_san)
    add_compile_options(${_san})
    add_link_options(${_san})
endif()
