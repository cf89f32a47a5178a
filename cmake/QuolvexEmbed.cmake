# quolvex_embed_text(<header-var> <input> <symbol>): generates, in the current
# binary dir's generated/ folder, a header holding the bytes of <input> as
# `quolvex::embedded::<symbol>` and sets <header-var> to its path.
set(QUOLVEX_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/EmbedText.cmake")
function(quolvex_embed_text header_var input symbol)
    set(header "${CMAKE_CURRENT_BINARY_DIR}/generated/${symbol}.h")
    get_filename_component(input_path "${input}" ABSOLUTE)
    add_custom_command(
        OUTPUT "${header}"
        COMMAND ${CMAKE_COMMAND} -DINPUT=${input_path} -DOUTPUT=${header} -DSYMBOL=${symbol}
                -P "${QUOLVEX_EMBED_SCRIPT}"
        DEPENDS "${input_path}" "${QUOLVEX_EMBED_SCRIPT}"
        VERBATIM)
    set(${header_var} "${header}" PARENT_SCOPE)
endfunction()
