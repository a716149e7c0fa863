# schematic_embed_resources(target dir): every file dir/<TYPE>/<id>[-note].<ext>
# becomes bytes in the binary (assembled with .incbin, so large files cost no
# compile time) and a row {type, id, data, size} of the table that
# platform/resources/Resources.cpp searches.
function(schematic_embed_resources target dir)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/*)
    set(asm "    .section .rodata\n")
    set(decls "")
    set(rows "")
    set(n 0)
    foreach(rel IN LISTS files)
        if(rel MATCHES "^([A-Za-z0-9_]+)/([0-9]+)[^/]*$")
            set(type ${CMAKE_MATCH_1})
            # Decimal whatever the zero padding: "010" written as 010u would be octal.
            math(EXPR id "${CMAKE_MATCH_2}")
            set(sym "schematic_res_${n}")
            string(APPEND asm "    .balign 16\n    .globl ${sym}\n${sym}:\n    .incbin \"${dir}/${rel}\"\n    .globl ${sym}_end\n${sym}_end:\n    .byte 0\n")
            string(APPEND decls "extern \"C\" const unsigned char ${sym}[];\nextern \"C\" const unsigned char ${sym}_end[];\n")
            string(APPEND rows "    { \"${type}\", ${id}u, ${sym}, ${sym}_end },\n")
            math(EXPR n "${n} + 1")
        endif()
    endforeach()
    string(APPEND asm "    .section .note.GNU-stack,\"\",@progbits\n")
    set(gen ${PROJECT_BINARY_DIR}/generated)
    file(CONFIGURE OUTPUT ${gen}/EmbeddedResources.S CONTENT "${asm}")
    file(CONFIGURE OUTPUT ${gen}/EmbeddedResources.cpp CONTENT
"// Generated from resources/: do not edit.
#include \"platform/resources/ResourceTable.h\"
${decls}
const CEmbeddedResourceRow g_embeddedResources[] =
{
${rows}    { nullptr, 0u, nullptr, nullptr },
};
")
    add_library(${target} STATIC ${gen}/EmbeddedResources.S ${gen}/EmbeddedResources.cpp)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    foreach(rel IN LISTS files)
        set_property(SOURCE ${gen}/EmbeddedResources.S APPEND PROPERTY OBJECT_DEPENDS ${dir}/${rel})
    endforeach()
endfunction()
