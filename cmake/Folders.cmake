# schematic_folder_library(name dir DEPS ...): a static library of every .cpp
# below dir (re-globbed at build time), with the repository root on the
# include path so that headers are named "folder/File.h".
function(schematic_folder_library name dir)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c ${dir}/*.S)
    if(srcs)
        add_library(${name} STATIC ${srcs})
        set(scope PUBLIC)
    else()
        add_library(${name} INTERFACE)      # headers only, so far
        set(scope INTERFACE)
    endif()
    target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${name} ${scope} ${ARG_DEPS})
endfunction()

# schematic_test_build(target): how a test program is built. Its own
# sources without optimisation and with line tables only (-g1: a failure's
# backtrace still names files and lines) unless SCHEMATIC_OPTIMISE_TESTS
# (GoogleTest's templates at -O2 take twice as long to compile, full debug
# information another fifth, and the tests' own code is not what they
# measure; the libraries under test keep the build type's flags);
# SCHEMATIC_TEST_FULL_DEBUG gives them -g for a debugger's locals. A program
# of several sources compiles GoogleTest and the standard headers once, as
# a precompiled header (a third of each source's compile time at -O0; one
# source alone would pay more for the header than it saves). Not <cstring>:
# the interpreter's header renames memcpy, and std::memcpy after it only
# resolves when <cstring> comes later. Linked by LLVM's linker when it is
# installed (a quarter of GNU ld's processor time on these executables,
# whose libraries carry their debug information).
# None of these changes what a test runs.
function(schematic_test_build target)
    if(NOT SCHEMATIC_OPTIMISE_TESTS)
        target_compile_options(${target} PRIVATE -O0)
        if(NOT SCHEMATIC_TEST_FULL_DEBUG)
            target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:-g1>)
        endif()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(SCHEMATIC_TEST_PCH AND count GREATER_EQUAL 4)
        set(headers)
        foreach(header gtest/gtest.h algorithm chrono cmath filesystem fstream functional map memory sstream string
                thread vector)
            list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:<${header}$<ANGLE-R>>")
        endforeach()
        target_precompile_headers(${target} PRIVATE ${headers})
    endif()
    if(SCHEMATIC_TEST_LINKER)
        target_link_options(${target} PRIVATE -fuse-ld=lld)
    endif()
endfunction()

# schematic_test(name dir DEPS ... [LABELS ...] [DISPLAY_TESTS ...]
#                [OWN_PROCESS ...] [SHARDS n]): one GoogleTest executable of
# every .cpp below dir. CTest runs its cases in SHARDS processes (default 1),
# named name, or name_shard0 .. when there are several: starting a process
# per case costs more than most cases (the libraries' loading), and on an
# 8-core machine the shards of the big executables still run side by side.
# Some cases still run one to a process, each a CTest test of its own
# name (Suite.Case): the real-time JACK tests ("Jack" in the name; test.sh
# runs them alone after the rest), DISPLAY_TESTS (tests of a headless
# executable that still show real windows: they take the display's lock
# like the xvfb executables' tests) and OWN_PROCESS (gtest filter patterns
# of cases that leave process-wide state behind them). Configured with
# -DSCHEMATIC_TEST_PER_CASE=ON, every case is a CTest test of its own. In the
# ThreadSanitizer build, TSAN_CASES (gtest filter patterns) names the only
# cases the shards run, when a program's other cases start no thread of ours.
function(schematic_test name dir)
    cmake_parse_arguments(ARG "" "SHARDS" "DEPS;LABELS;DISPLAY_TESTS;OWN_PROCESS;TSAN_CASES" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(NOT srcs)
        return()
    endif()
    add_executable(${name} ${srcs})
    schematic_test_build(${name})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    if(NOT ARG_LABELS)
        set(ARG_LABELS headless)
    endif()
    # The ThreadSanitizer run (SANITIZE=thread ./test.sh) selects its tests
    # by this label (tests/CMakeLists.txt, threadSanitizerTests). Alone: the
    # cases that run one to a process take a single label through their
    # discovery, which spreads a list into separate words.
    if(SCHEMATIC_TSAN AND name IN_LIST threadSanitizerTests)
        set(ARG_LABELS threads)
    endif()
    # Tests on the display share its one pointer and keyboard: one at a time.
    set(props LABELS "${ARG_LABELS}")
    if("xvfb" IN_LIST ARG_LABELS)
        list(APPEND props RESOURCE_LOCK display)
    endif()
    set(ownProcess "*Jack*" ${ARG_DISPLAY_TESTS} ${ARG_OWN_PROCESS})
    list(JOIN ownProcess ":" ownFilter)
    if(SCHEMATIC_TEST_PER_CASE)
        set(ownFilter "*")
    endif()
    gtest_discover_tests(${name}
        TEST_FILTER "${ownFilter}"
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES ${props}
        DISCOVERY_TIMEOUT 60)
    if(ARG_DISPLAY_TESTS)
        # Read after the discovered tests' own file, so the tests exist.
        set(lockFile ${CMAKE_CURRENT_BINARY_DIR}/${name}_display_lock.cmake)
        file(WRITE ${lockFile} "set_tests_properties(${ARG_DISPLAY_TESTS} PROPERTIES RESOURCE_LOCK display)\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${lockFile})
    endif()
    if(NOT SCHEMATIC_TEST_PER_CASE)
        set(shardFilter "-${ownFilter}")
        if(SCHEMATIC_TSAN AND ARG_TSAN_CASES)
            list(JOIN ARG_TSAN_CASES ":" tsanCases)
            set(shardFilter "${tsanCases}${shardFilter}")
        endif()
        schematic_test_shards(${name} "${shardFilter}" "${ARG_SHARDS}" ${props})
    endif()
endfunction()

# The CTest tests that run the cases of executable name that the gtest
# filter selects, in shards processes (GoogleTest's own sharding: case i of
# the list goes to shard i mod shards).
function(schematic_test_shards name filter shards)
    if(NOT shards)
        set(shards 1)
    endif()
    math(EXPR last "${shards} - 1")
    foreach(index RANGE ${last})
        set(test ${name})
        if(shards GREATER 1)
            set(test ${name}_shard${index})
        endif()
        add_test(NAME ${test} COMMAND ${name} --gtest_filter=${filter}
            WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(${test} PROPERTIES ${ARGN})
        if(shards GREATER 1)
            set_tests_properties(${test} PROPERTIES
                ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
        endif()
    endforeach()
endfunction()

# The schematic core, the catalogue and the engine call each other through
# their public classes (a component reaches its kind descriptor and its
# engine; both walk components). Static libraries may form such a cycle.
function(schematic_link_cycle)
    foreach(t core catalogue audio)
        get_target_property(type ${t} TYPE)
        if(type STREQUAL "STATIC_LIBRARY")
            set(others core catalogue audio)
            list(REMOVE_ITEM others ${t})
            target_link_libraries(${t} PUBLIC ${others})
            # Twice round is not always enough: an engine object that a
            # lower folder pulls in late needs the core once more.
            set_property(TARGET ${t} PROPERTY LINK_INTERFACE_MULTIPLICITY 3)
        endif()
    endforeach()
endfunction()
