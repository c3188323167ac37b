# The direction of the two libraries (see CMakeLists.txt): mirelo_ui builds on mirelo_core,
# never the other way round.

# The header names of Qt Widgets, read from its include folder.
get_target_property(_mirelo_widgets_dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
set(MIRELO_WIDGETS_HEADERS "")
foreach(_dir IN LISTS _mirelo_widgets_dirs)
    if(_dir MATCHES "/QtWidgets$")
        file(GLOB MIRELO_WIDGETS_HEADERS RELATIVE "${_dir}" "${_dir}/Q*")
    endif()
endforeach()
if(NOT MIRELO_WIDGETS_HEADERS)
    message(FATAL_ERROR "The headers of Qt Widgets were not found")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/layers/Includes.cmake)

# Whether a test or a benchmark uses the interface: it includes a header of mirelo_ui or of
# Qt Widgets. Such a program links mirelo_ui (and gets a QApplication); every other one links
# mirelo_core only.
function(mirelo_uses_interface source out)
    mirelo_interface_include("${source}" name)
    if(name)
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

# Core sources that include an interface or Widgets header fail the build, before they compile.
set(_mirelo_layers_dir ${CMAKE_CURRENT_BINARY_DIR}/layers)
set(_mirelo_layers_input ${_mirelo_layers_dir}/core-sources.cmake)
file(CONFIGURE OUTPUT ${_mirelo_layers_input} CONTENT [[
set(MIRELO_CORE_SOURCES [==[@MIRELO_CORE_SOURCES@]==])
set(MIRELO_UI_PATH_REGEX [==[@MIRELO_UI_PATH_REGEX@]==])
set(MIRELO_WIDGETS_HEADERS [==[@MIRELO_WIDGETS_HEADERS@]==])
]] @ONLY)
add_custom_command(
    OUTPUT ${_mirelo_layers_dir}/core-includes.stamp
    COMMAND ${CMAKE_COMMAND} -DINPUT=${_mirelo_layers_input}
            -DSTAMP=${_mirelo_layers_dir}/core-includes.stamp
            -P ${CMAKE_CURRENT_LIST_DIR}/layers/CheckCoreIncludes.cmake
    DEPENDS ${MIRELO_CORE_SOURCES} ${_mirelo_layers_input}
            ${CMAKE_CURRENT_LIST_DIR}/layers/CheckCoreIncludes.cmake
            ${CMAKE_CURRENT_LIST_DIR}/layers/Includes.cmake
    COMMENT "Checking that mirelo_core includes nothing of the interface"
    VERBATIM)
add_custom_target(mirelo_core_layer_check DEPENDS ${_mirelo_layers_dir}/core-includes.stamp)
add_dependencies(mirelo_core mirelo_core_layer_check)

# And mirelo_core links alone: every one of its objects, without Qt Widgets.
add_executable(mirelo_core_only ${CMAKE_CURRENT_LIST_DIR}/layers/core_only.cpp ${MIRELO_SANITIZER_SOURCES})
target_link_libraries(mirelo_core_only PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,mirelo_core>")
