# schematic_link_startup_order(target orderFile): links the program with the
# linker's own default script, each of its .text, .rodata and .data.rel.ro
# output sections beginning with the input sections that the order file
# names (lines "<output section> <input section>", '#' comments; written by
# bench/startup-order.sh). A start then faults in a few hundred KB at the
# front of the image: the kernel maps 64 KB of the file around each page
# fault, and the code and tables a start uses, spread over the whole image,
# kept most of it resident. The sections keep their names, so debuggers and
# valgrind still find every function. With a linker whose default script
# has no such sections to splice into, the program links as before.
function(schematic_link_startup_order target orderFile)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${orderFile})
    # The default script as the compiler driver runs the linker for a
    # program at a fixed address.
    set(probe ${CMAKE_CURRENT_BINARY_DIR}/startup-order-probe.c)
    file(WRITE ${probe} "int main(void) { return 0; }\n")
    execute_process(COMMAND ${CMAKE_C_COMPILER} -no-pie -Wl,--verbose ${probe} -o ${probe}.out
        OUTPUT_VARIABLE verbose ERROR_QUIET RESULT_VARIABLE failed)
    string(FIND "${verbose}" "==================================================" first)
    string(FIND "${verbose}" "==================================================" last REVERSE)
    if(failed OR first EQUAL -1 OR last LESS_EQUAL first)
        message(STATUS "${target}: the linker shows no default script; linked without the start-up order")
        return()
    endif()
    math(EXPR first "${first} + 50")
    math(EXPR length "${last} - ${first}")
    string(SUBSTRING "${verbose}" ${first} ${length} script)

    file(STRINGS ${orderFile} lines REGEX "^[^#]")
    foreach(output .text .rodata .data.rel.ro)
        set(patterns "")
        foreach(line ${lines})
            if(line MATCHES "^${output} (.+)$")
                string(APPEND patterns "    *(${CMAKE_MATCH_1})\n")
            endif()
        endforeach()
        string(REPLACE "." "\\." name "${output}")
        string(REGEX REPLACE "(\n[ \t]*${name}[ \t]*:[ \t\n]*{)" "\\1\n${patterns}" spliced "${script}")
        if(spliced STREQUAL script)
            message(STATUS "${target}: no ${output} in the linker's default script; linked without the start-up order")
            return()
        endif()
        set(script "${spliced}")
    endforeach()
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}-startup-order.ld)
    file(WRITE ${out} "${script}")
    target_link_options(${target} PRIVATE -Wl,-T,${out})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${out})
endfunction()
