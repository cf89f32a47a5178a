# The committed icon set (config/icons/*.png) sorted into the sizes of the hicolor
# icon theme. The size is read from each file's PNG header, so the set's file names
# do not matter; of two files with the same size the first by name wins, and a
# name with "@" (a scaled variant) only counts when no plain file has that size.

set(QUOLVEX_HICOLOR_SIZES 16 22 24 32 36 48 64 72 96 128 192 256 512)

# quolvex_png_size(<file> <out>): the width of a square PNG, or "" when the file is
# not a PNG or not square.
function(quolvex_png_size file out)
    file(READ "${file}" header LIMIT 24 HEX)
    # Signature (8 bytes), IHDR length and type (8), then width and height (4 each).
    string(LENGTH "${header}" length)
    if(NOT length EQUAL 48 OR NOT header MATCHES "^89504e470d0a1a0a0000000d49484452")
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    string(SUBSTRING "${header}" 32 8 width_hex)
    string(SUBSTRING "${header}" 40 8 height_hex)
    math(EXPR width "0x${width_hex}")
    math(EXPR height "0x${height_hex}")
    if(width EQUAL height)
        set(${out} "${width}" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

# quolvex_icon_set(<folder> <out_sizes> <out_prefix>): sets <out_sizes> to the list of
# hicolor sizes found in <folder> and <out_prefix>_<size> to each one's file.
function(quolvex_icon_set folder out_sizes out_prefix)
    file(GLOB pngs LIST_DIRECTORIES false "${folder}/*.png")
    list(SORT pngs)
    set(plain)
    set(scaled)
    foreach(png IN LISTS pngs)
        get_filename_component(name "${png}" NAME)
        if(name MATCHES "@")
            list(APPEND scaled "${png}")
        else()
            list(APPEND plain "${png}")
        endif()
    endforeach()
    set(sizes)
    foreach(png IN LISTS plain scaled)
        quolvex_png_size("${png}" size)
        if(size STREQUAL "" OR NOT size IN_LIST QUOLVEX_HICOLOR_SIZES OR size IN_LIST sizes)
            continue()
        endif()
        list(APPEND sizes "${size}")
        set(${out_prefix}_${size} "${png}" PARENT_SCOPE)
    endforeach()
    list(SORT sizes COMPARE NATURAL)
    set(${out_sizes} "${sizes}" PARENT_SCOPE)
    # A new or removed file changes the set: configure again when the folder changes.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${folder}")
endfunction()

# quolvex_icon_resource(<target> <folder> <icon_name> <resource_path>): a static
# library holding the icon set as a GResource laid out like the hicolor theme
# (<resource_path>/<size>x<size>/apps/<icon_name>.png), for
# gtk_icon_theme_add_resource_path. The library has no constructor: the user
# calls quolvex_icons_register_resource() from the generated header.
function(quolvex_icon_resource target folder icon_name resource_path)
    find_program(QUOLVEX_GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)
    quolvex_icon_set("${folder}" sizes icon)
    set(files "")
    set(depends "")
    foreach(size IN LISTS sizes)
        file(RELATIVE_PATH relative "${folder}" "${icon_${size}}")
        string(APPEND files
               "    <file alias=\"${size}x${size}/apps/${icon_name}.png\">${relative}</file>\n")
        list(APPEND depends "${icon_${size}}")
    endforeach()
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}")
    file(CONFIGURE OUTPUT "${out}/icons.gresource.xml" CONTENT
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<gresources>
  <gresource prefix=\"${resource_path}\">
${files}  </gresource>
</gresources>
")
    set(compile "${QUOLVEX_GLIB_COMPILE_RESOURCES}" "--sourcedir=${folder}" --c-name quolvex_icons
                --manual-register)
    add_custom_command(
        OUTPUT "${out}/quolvex_icons.c" "${out}/quolvex_icons.h"
        COMMAND ${compile} --generate-source "--target=${out}/quolvex_icons.c"
                "${out}/icons.gresource.xml"
        COMMAND ${compile} --generate-header "--target=${out}/quolvex_icons.h"
                "${out}/icons.gresource.xml"
        DEPENDS "${out}/icons.gresource.xml" ${depends}
        VERBATIM)
    pkg_check_modules(QUOLVEX_GIO REQUIRED IMPORTED_TARGET gio-2.0)
    add_library(${target} STATIC "${out}/quolvex_icons.c" "${out}/quolvex_icons.h")
    target_include_directories(${target} PUBLIC "${out}")
    target_link_libraries(${target} PUBLIC PkgConfig::QUOLVEX_GIO)
    target_compile_definitions(${target} PUBLIC
                               "QUOLVEX_ICON_RESOURCE_PATH=\"${resource_path}\"")
endfunction()
