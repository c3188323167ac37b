# Build-time check: no source of mirelo_core includes an interface or Qt Widgets header.
# Run with -DINPUT=<file that sets the lists> -DSTAMP=<file written when the check passes>.
cmake_minimum_required(VERSION 3.25)
include("${INPUT}")
include("${CMAKE_CURRENT_LIST_DIR}/Includes.cmake")

set(violations "")
foreach(source IN LISTS MIRELO_CORE_SOURCES)
    mirelo_interface_include("${source}" name)
    if(name)
        string(APPEND violations "\n  ${source} includes ${name}")
    endif()
endforeach()
if(violations)
    message(FATAL_ERROR "mirelo_core must not depend on the interface (Views, the top-bar item, "
        "MireloApp) or on Qt Widgets; move the code to mirelo_ui or ask through a signal:"
        "${violations}")
endif()
file(TOUCH "${STAMP}")
