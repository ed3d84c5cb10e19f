# Moc re-scans only files it already knows: when a folder gains or loses a file, drop the
# moc timestamps of the targets it feeds so that the next build scans again.
function(quillmar_rescan_moc_on_change name files)
    list(JOIN files "\n" _listing)
    set(_list_file ${CMAKE_BINARY_DIR}/source-lists/${name}.txt)
    set(_old_listing "")
    if(EXISTS ${_list_file})
        file(READ ${_list_file} _old_listing)
    endif()
    if(NOT _old_listing STREQUAL "${_listing}\n")
        file(WRITE ${_list_file} "${_listing}\n")
        foreach(_target IN LISTS ARGN)
            get_target_property(_dir ${_target} BINARY_DIR)
            file(REMOVE ${_dir}/${_target}_autogen/timestamp)
        endforeach()
    endif()
endfunction()

# Each src folder feeds the three libraries from its own files: platform code goes to
# quillmar_platform, widgets (named ...View, ...Card, ...Sheet, ...Row, ...Section, ...Tab,
# ...Window, and everything in src/ui) to quillmar_ui, the rest to quillmar_core.
function(quillmar_collect_sources)
    file(GLOB _files CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    quillmar_rescan_moc_on_change(${_folder} "${_files}" quillmar_platform quillmar_core quillmar_ui)
    foreach(_file IN LISTS _files)
        get_filename_component(_name ${_file} NAME_WE)
        if(_folder STREQUAL "platform")
            target_sources(quillmar_platform PRIVATE ${_file})
        elseif(_folder STREQUAL "ui" OR _name MATCHES "(View|Card|Sheet|Row|Section|Tab|Window)$")
            target_sources(quillmar_ui PRIVATE ${_file})
        else()
            target_sources(quillmar_core PRIVATE ${_file})
        endif()
    endforeach()
endfunction()

# quillmar_add_test(name SOURCES a.cpp ... [LIBS ...] [LABELS ...] [ENV_NEEDS x11 pulse dbus])
# Tests needing the environment of scripts/test-env carry a label per service.
function(quillmar_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV_NEEDS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    if(NOT T_LIBS)
        set(T_LIBS quillmar_core)
    endif()
    target_link_libraries(${name} PRIVATE ${T_LIBS} quillmar_test_support Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS};${T_ENV_NEEDS}"
        ENVIRONMENT "QUILLMAR_TEST_NEEDS=${T_ENV_NEEDS};QUILLMAR_BUILD_DIR=${CMAKE_BINARY_DIR};QUILLMAR_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
