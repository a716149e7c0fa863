# schematic_delayload_library(name LIBRARIES lib...): an object library of
# stubs for every C function the named shared libraries export (names as the
# linker knows them: cairo, jack, ...), each loading its library on its first
# call (platform/delayload). A program that links it in place of the
# libraries, with --as-needed, maps none of them at start.
function(schematic_delayload_library name)
    cmake_parse_arguments(ARG "" "" "LIBRARIES" ${ARGN})
    set(files)
    foreach(lib ${ARG_LIBRARIES})
        find_library(SCHEMATIC_DELAYLOAD_${lib} NAMES ${lib} REQUIRED)
        list(APPEND files ${SCHEMATIC_DELAYLOAD_${lib}})
    endforeach()
    set(script ${PROJECT_SOURCE_DIR}/cmake/delayload-stubs.sh)
    set(stubs ${CMAKE_CURRENT_BINARY_DIR}/${name}-stubs.S)
    add_custom_command(OUTPUT ${stubs}
        COMMAND ${script} ${stubs} ${files}
        DEPENDS ${script} ${files}
        COMMENT "Generating delay-load stubs for ${ARG_LIBRARIES}"
        VERBATIM)
    set(dir ${PROJECT_SOURCE_DIR}/platform/delayload)
    add_library(${name} OBJECT ${stubs} ${dir}/DelayLoad.cpp ${dir}/DelayLoadEntry.S)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${CMAKE_DL_LIBS})
endfunction()
