# Warnings are set per target so that generated sources and third-party headers stay untouched.
function(quolvex_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wconversion)
    if(QUOLVEX_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
