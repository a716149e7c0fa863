# schematic_separate_debug_info(target): after each link, the target's debug
# information moves into <file>.debug beside it and the file keeps only a
# debug link to it (name and checksum). What an export copies (the run-time,
# the plug-in shell) then carries no debug data, while a debugger or a crash
# report on this build still finds the symbols, lines and types through
# the link. Needs binutils' objcopy, which every toolchain here has.
function(schematic_separate_debug_info target)
    if(NOT CMAKE_OBJCOPY)
        find_program(CMAKE_OBJCOPY objcopy REQUIRED)
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
        COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug
                $<TARGET_FILE:${target}>
        COMMENT "Moving the debug information of ${target} into $<TARGET_FILE_NAME:${target}>.debug"
        VERBATIM)
endfunction()
