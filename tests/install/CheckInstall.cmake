# Installs the build into a scratch prefix and checks what a desktop needs of it: the binary,
# a menu entry that desktop-file-validate accepts, and the icon in the hicolor theme.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
foreach(file bin/quillmar share/applications/quillmar.desktop
        share/icons/hicolor/scalable/apps/quillmar.svg)
    if(NOT EXISTS "${PREFIX}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
find_program(VALIDATE desktop-file-validate)
if(NOT VALIDATE)
    message(FATAL_ERROR "desktop-file-validate is missing (scripts/setup installs it)")
endif()
execute_process(COMMAND "${VALIDATE}" "${PREFIX}/share/applications/quillmar.desktop"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
    message(FATAL_ERROR "the menu entry is not valid:\n${output}")
endif()
file(STRINGS "${PREFIX}/share/applications/quillmar.desktop" icon REGEX "^Icon=")
if(NOT icon STREQUAL "Icon=quillmar")
    message(FATAL_ERROR "the menu entry names another icon: ${icon}")
endif()
