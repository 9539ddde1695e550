# Shared compile options for every target of the project.
add_library(kov_options INTERFACE)
target_compile_features(kov_options INTERFACE cxx_std_20)
target_compile_options(kov_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_compile_definitions(kov_options INTERFACE
    QT_DISABLE_DEPRECATED_BEFORE=0x060000
    QT_USE_QSTRINGBUILDER)

# Set by ./test.sh --sanitize, which builds with the address and undefined-behaviour
# sanitizers: the tests it runs carry the label "sanitize".
option(KOV_SANITIZED "The build carries the sanitizers" OFF)

# kov_add_test(NAME SOURCES a.cpp b.cpp LIBS kov_data ...)
# One QtTest program per subject, run headless by CTest.
function(kov_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE kov_test_support ${T_LIBS} Qt6::Test kov_options)
    kov_add_test_run(${name} ${name})
endfunction()

# kov_add_test_run(NAME PROGRAM ARGS...)
# A run of a test program, headless, under a name of its own (the whole program or some of
# its test functions and rows).
function(kov_add_test_run name program)
    add_test(NAME ${name} COMMAND ${program} ${ARGN})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;TZ=UTC"
        TIMEOUT 300)
endfunction()
