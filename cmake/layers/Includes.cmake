# What a source includes of the interface layer. Shared by the configure step (which tests and
# benchmarks link mirelo_ui) and the build-time check of the core sources.
#
# Expects MIRELO_UI_PATH_REGEX (paths below src/ that belong to mirelo_ui) and
# MIRELO_WIDGETS_HEADERS (the header names of Qt Widgets).

# Sets out to the first include of source that names an interface or Qt Widgets header, or to
# an empty text.
function(mirelo_interface_include source out)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" name "${line}")
        if(name MATCHES "^${MIRELO_UI_PATH_REGEX}" OR name MATCHES "^QtWidgets(/|$)"
                OR name IN_LIST MIRELO_WIDGETS_HEADERS)
            set(${out} "${name}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} "" PARENT_SCOPE)
endfunction()
