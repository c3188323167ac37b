# The link detector accepts a host only when its last label is a real top-level domain. The
# labels come from the system's public suffix list, turned into a small C++ table at build time.
find_file(MIRELO_PUBLIC_SUFFIX_LIST public_suffix_list.dat
    PATHS /usr/share/publicsuffix NO_DEFAULT_PATH)
if(NOT MIRELO_PUBLIC_SUFFIX_LIST)
    message(FATAL_ERROR "public_suffix_list.dat not found: install Debian's publicsuffix package (scripts/setup)")
endif()

set(MIRELO_TLD_TABLE ${CMAKE_CURRENT_BINARY_DIR}/generated/TopLevelDomains.cpp)
add_custom_command(
    OUTPUT ${MIRELO_TLD_TABLE}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${MIRELO_PUBLIC_SUFFIX_LIST} -DOUTPUT=${MIRELO_TLD_TABLE}
            -P ${CMAKE_CURRENT_LIST_DIR}/publicsuffix/GenerateTopLevelDomains.cmake
    DEPENDS ${MIRELO_PUBLIC_SUFFIX_LIST} ${CMAKE_CURRENT_LIST_DIR}/publicsuffix/GenerateTopLevelDomains.cmake
    COMMENT "Generating the top-level domain table"
    VERBATIM)
target_sources(mirelo_core PRIVATE ${MIRELO_TLD_TABLE})
