# Qt's and the standard library's headers take most of a file's compile time here (a file with
# one QObject takes ~4 s of CPU): each library and the tests parse them once, as a
# precompiled header. Off under a compiler launcher (ccache caches whole compiles, and does not
# cache ones that use a precompiled header).
if(CMAKE_CXX_COMPILER_LAUNCHER)
    set(_pch_default OFF)
else()
    set(_pch_default ON)
endif()
option(QUILLMAR_PCH "Precompile the Qt and standard headers" ${_pch_default})
# A first build compiles the libraries' files a batch at a time (one compiler run parses the
# headers once for several files). ccache caches single files instead.
option(QUILLMAR_UNITY "Compile the libraries in batches of files" ${_pch_default})
set(QUILLMAR_UNITY_BATCH 8 CACHE STRING "Files per batch when QUILLMAR_UNITY is on")
set(QUILLMAR_PCH_HEADERS
    <algorithm> <chrono> <functional> <memory> <optional> <vector>
    <QByteArray> <QDateTime> <QDir> <QFile> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject>
    <QList> <QObject> <QPointer> <QString> <QStringList> <QTimer> <QUrl> <QVariant>
    <QCoroTask>)
set(QUILLMAR_PCH_WIDGET_HEADERS ${QUILLMAR_PCH_HEADERS}
    <QApplication> <QHBoxLayout> <QLabel> <QPainter> <QPushButton> <QVBoxLayout> <QWidget>)

# quillmar_add_test(name SOURCES a.cpp ... [LIBS ...] [LABELS ...] [ENV_NEEDS x11 pulse dbus])
# Tests needing the environment of scripts/test-env carry a label per service, and hold that
# service's lock while they run, so the suite is correct with `ctest -j`:
#   x11    x11_display     one focus, one pointer, the global key grabs and the clipboard
#   pulse  test_microphone the sound server's default source and the one pipe microphone
#   dbus   session_bus     the well-known names tests own (notifications, secrets, files)
function(quillmar_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV_NEEDS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    if(NOT T_LIBS)
        set(T_LIBS quillmar_core)
    endif()
    target_link_libraries(${name} PRIVATE ${T_LIBS} quillmar_test_support Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
    if(QUILLMAR_PCH AND TARGET quillmar_test_support)
        target_precompile_headers(${name} REUSE_FROM quillmar_test_support)
        # A test's moc output is included by its own source: the generated file is empty, and
        # loading the 150 MB header for it cost ~8 s of CPU per test.
        set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp"
            PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    # The sanitizers make a test several times slower; its limit is for a hang, not for speed.
    if(QUILLMAR_SANITIZE)
        math(EXPR T_TIMEOUT "${T_TIMEOUT} * 4")
    endif()
    # The test reads its needs from QUILLMAR_TEST_NEEDS, comma-separated (tests/support).
    string(REPLACE ";" "," _needs "${T_ENV_NEEDS}")
    set(_environment "QUILLMAR_TEST_NEEDS=${_needs};QUILLMAR_BUILD_DIR=${CMAKE_BINARY_DIR};QUILLMAR_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    # QtTest ends any one function after 300 s by itself: a longer limit must reach it too, a
    # little below the test's, so that its report (which function, where) still comes.
    if(T_TIMEOUT GREATER 300)
        math(EXPR _function_ms "(${T_TIMEOUT} - 10) * 1000")
        list(APPEND _environment "QTEST_FUNCTION_TIMEOUT=${_function_ms}")
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS};${T_ENV_NEEDS}"
        ENVIRONMENT "${_environment}")
    set(_locks)
    foreach(_need IN LISTS T_ENV_NEEDS)
        if(_need STREQUAL "x11")
            list(APPEND _locks x11_display)
        elseif(_need STREQUAL "pulse")
            list(APPEND _locks test_microphone)
        elseif(_need STREQUAL "dbus")
            list(APPEND _locks session_bus)
        else()
            message(FATAL_ERROR "${name}: unknown ENV_NEEDS ${_need}")
        endif()
    endforeach()
    if(_locks)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${_locks}")
    endif()
    # A test that uses the X server or the sound server without naming it would run without
    # the lock: it gets none to reach, and fails the same way every time instead of by chance.
    set(_unreachable)
    if(NOT "x11" IN_LIST T_ENV_NEEDS)
        list(APPEND _unreachable "DISPLAY=unset:")
    endif()
    if(NOT "pulse" IN_LIST T_ENV_NEEDS)
        # Set, not unset: a client without a server address would start a sound server itself.
        list(APPEND _unreachable "PULSE_SERVER=set:unix:/nonexistent/quillmar-undeclared-sound-server")
    endif()
    if(_unreachable)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION "${_unreachable}")
    endif()
endfunction()

# Our own targets build without a warning, and keep it so; whisper.cpp's never get here.
function(quillmar_strict_warnings dir)
    get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target IN LISTS _targets)
        get_target_property(_type ${_target} TYPE)
        get_target_property(_foreign ${_target} QUILLMAR_FOREIGN_SOURCES)
        if(_type MATCHES "EXECUTABLE|LIBRARY" AND NOT _type STREQUAL "INTERFACE_LIBRARY"
           AND NOT _foreign)
            target_compile_options(${_target} PRIVATE -Wall -Wextra -Werror)
        endif()
    endforeach()
    get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(_subdir IN LISTS _subdirs)
        quillmar_strict_warnings(${_subdir})
    endforeach()
endfunction()
