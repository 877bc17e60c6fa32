# Helpers shared by every folder. Two kinds of library: logic libraries link
# Qt Core, Gui, Sql and Network only; window libraries (sources in ui/) also
# Widgets and PrintSupport. Each kind has its own precompiled header, so a
# widget header does not compile in a logic library, and the build refuses a
# logic library that links a window library.

set(QUIO_ROOT ${PROJECT_SOURCE_DIR})

add_library(quio_flags INTERFACE)
target_include_directories(quio_flags INTERFACE ${QUIO_ROOT})
target_compile_definitions(quio_flags INTERFACE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
# Unity batches include the sources, so GCC takes their anonymous types for
# a header's: a false alarm.
target_compile_options(quio_flags INTERFACE -Wall -Wextra -Wno-unused-parameter
  $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>
  # Clang's default allows a thirty-second of GCC's steps; the tables' checks
  # at compile time need more.
  $<$<CXX_COMPILER_ID:Clang>:-fconstexpr-steps=33554432>
  # Our tables' rows leave trailing members to their default initializers on
  # purpose; Clang 14 warns for each.
  $<$<CXX_COMPILER_ID:Clang>:-Wno-missing-field-initializers>
  # Without it ccache does not cache what uses Clang's precompiled headers.
  "$<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>")

add_library(quio_qt_logic INTERFACE)
target_link_libraries(quio_qt_logic INTERFACE quio_flags Qt6::Core Qt6::Gui Qt6::Sql Qt6::Network)

add_library(quio_qt_ui INTERFACE)
target_link_libraries(quio_qt_ui INTERFACE quio_qt_logic Qt6::Widgets Qt6::PrintSupport)

# The tests' own code, mostly assertion macros, is not optimised: the code
# under test is, in its libraries. Their headers are precompiled apart, with
# GoogleTest's.
foreach(kind logic ui)
  add_library(quio_pch_${kind} OBJECT ${QUIO_ROOT}/cmake/pch.cpp)
  target_link_libraries(quio_pch_${kind} PUBLIC quio_qt_${kind})
  target_precompile_headers(quio_pch_${kind} PRIVATE ${QUIO_ROOT}/cmake/pch_${kind}.h)
  add_library(quio_pch_test_${kind} OBJECT ${QUIO_ROOT}/cmake/pch.cpp)
  target_link_libraries(quio_pch_test_${kind} PUBLIC quio_qt_${kind} GTest::gtest)
  target_compile_options(quio_pch_test_${kind} PRIVATE -O0)
  target_precompile_headers(quio_pch_test_${kind} PRIVATE ${QUIO_ROOT}/cmake/pch_${kind}.h <gtest/gtest.h>)
  set_target_properties(quio_pch_${kind} quio_pch_test_${kind} PROPERTIES UNITY_BUILD OFF AUTOMOC OFF)
endforeach()

# A logic target may link only logic targets; a window target anything below it.
function(quio_check_deps target kind)
  if(kind STREQUAL "ui")
    return()
  endif()
  foreach(dep IN LISTS ARGN)
    if(TARGET ${dep})
      get_target_property(dep_kind ${dep} QUIO_KIND)
      if(dep_kind STREQUAL "ui")
        message(FATAL_ERROR "${target} (logic) cannot link the window library ${dep}")
      endif()
    endif()
  endforeach()
endfunction()

# Runs moc for a target only when one of its files declares a QObject: an
# empty moc step per target costs a process and a compilation.
function(quio_moc_if_needed target)
  set(needed OFF)
  foreach(f IN LISTS ARGN)
    if(f MATCHES "\\.(h|cpp)$" AND EXISTS ${f})
      file(STRINGS ${f} hits REGEX "Q_OBJECT|Q_GADGET" LIMIT_COUNT 1)
      if(hits)
        set(needed ON)
        break()
      endif()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC ${needed})
endfunction()

# A unity batch is one compiler process: a large one is the build's longest
# step and holds back everything linked after it. Batches are cut so each
# holds at most about this many bytes of source.
set(QUIO_UNITY_BATCH_BYTES 500000 CACHE STRING "Largest source size of one unity batch")
function(quio_unity_batches target)
  set(bytes 0)
  set(count 0)
  foreach(f IN LISTS ARGN)
    if(f MATCHES "\\.cpp$" AND EXISTS ${f})
      file(SIZE ${f} size)
      math(EXPR bytes "${bytes} + ${size}")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  if(count EQUAL 0)
    return()
  endif()
  math(EXPR batches "(${bytes} + ${QUIO_UNITY_BATCH_BYTES} - 1) / ${QUIO_UNITY_BATCH_BYTES}")
  if(batches GREATER 1)
    math(EXPR size "(${count} + ${batches} - 1) / ${batches}")
    if(size LESS CMAKE_UNITY_BUILD_BATCH_SIZE)
      set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${size})
    endif()
  endif()
endfunction()

# quio_set_kind(<target> <logic|ui> [TEST])
function(quio_set_kind target kind)
  set_target_properties(${target} PROPERTIES QUIO_KIND ${kind} AUTOMOC OFF)
  if(ARGV2 STREQUAL "TEST")
    # GoogleTest's assertions expand to an if/else that an unbraced if around
    # them makes GCC flag, wrongly.
    target_compile_options(${target} PRIVATE -O0 -Wno-dangling-else)
    target_precompile_headers(${target} REUSE_FROM quio_pch_test_${kind})
  else()
    target_precompile_headers(${target} REUSE_FROM quio_pch_${kind})
  endif()
endfunction()

# The library of the calling folder, of the given kind, from its .cpp files.
function(quio_add_library target kind)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  quio_check_deps(${target} ${kind} ${ARG_DEPS})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${target} STATIC ${srcs} ${hdrs})
  target_link_libraries(${target} PUBLIC quio_qt_${kind} ${ARG_DEPS})
  quio_set_kind(${target} ${kind})
  quio_moc_if_needed(${target} ${srcs} ${hdrs})
  quio_unity_batches(${target} ${srcs})
  foreach(sub tests bench)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/CMakeLists.txt)
      add_subdirectory(${sub})
    endif()
  endforeach()
endfunction()

# quio_library(<target> DEPS <libs...>): the logic library of the calling folder.
function(quio_library target)
  quio_add_library(${target} logic ${ARGN})
endfunction()

# quio_ui_library(<target> DEPS <libs...>): the window library of the calling ui/ folder.
function(quio_ui_library target)
  quio_add_library(${target} ui ${ARGN})
endfunction()

# quio_executable(<target> [UI] [TEST] SOURCES <files...> DEPS <libs...>): the
# sources are compiled as position-independent objects so that they share the
# precompiled header of their kind.
function(quio_executable target)
  cmake_parse_arguments(ARG "UI;TEST" "" "SOURCES;DEPS" ${ARGN})
  set(kind logic)
  if(ARG_UI)
    set(kind ui)
  endif()
  quio_check_deps(${target} ${kind} ${ARG_DEPS})
  add_library(${target}_obj OBJECT ${ARG_SOURCES})
  target_link_libraries(${target}_obj PUBLIC quio_qt_${kind} ${ARG_DEPS})
  if(ARG_TEST)
    quio_set_kind(${target}_obj ${kind} TEST)
  else()
    quio_set_kind(${target}_obj ${kind})
  endif()
  set(files)
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(abs ${src} ABSOLUTE)
    list(APPEND files ${abs})
  endforeach()
  quio_moc_if_needed(${target}_obj ${files})
  quio_unity_batches(${target}_obj ${files})
  add_executable(${target} $<TARGET_OBJECTS:${target}_obj>)
  target_link_libraries(${target} PRIVATE ${target}_obj)
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

set(QUIO_TESTS_PER_SHARD 30 CACHE STRING "Tests of one ctest entry of a long test executable")

# quio_test(<target> [UI] DEPS <libs...>): the .cpp files of the calling tests/ folder.
function(quio_test target)
  cmake_parse_arguments(ARG "UI" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(ARG_UI)
    quio_executable(${target} UI TEST SOURCES ${srcs} DEPS ${ARG_DEPS} quio_testmain_ui)
  else()
    quio_executable(${target} TEST SOURCES ${srcs} DEPS ${ARG_DEPS} quio_testmain)
  endif()
  # Tests that build the fixture school get copies of its first build.
  if(quio_demo IN_LIST ARG_DEPS)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,quio_testschool>")
  endif()
  # A long executable is one ctest entry per shard of its tests (GoogleTest's
  # own sharding), so that a parallel run spreads it over the cores instead
  # of waiting on it at the end: one shard per QUIO_TESTS_PER_SHARD tests.
  set(count 0)
  foreach(src IN LISTS srcs)
    file(STRINGS ${src} hits REGEX "^TEST(_F|_P)?\\(")
    list(LENGTH hits n)
    math(EXPR count "${count} + ${n}")
  endforeach()
  math(EXPR shards "(${count} + ${QUIO_TESTS_PER_SHARD} - 1) / ${QUIO_TESTS_PER_SHARD}")
  # The longest entries start first (a fresh build has no timings yet).
  if(shards LESS 2)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 900 COST ${count})
    return()
  endif()
  math(EXPR cost "${count} / ${shards}")
  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    math(EXPR n "${i} + 1")
    add_test(NAME ${target}_${n}of${shards} COMMAND ${target})
    set_tests_properties(${target}_${n}of${shards} PROPERTIES TIMEOUT 900 COST ${cost} ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()

# Benchmarks cost a sixth of a clean build, most of it linking: by default
# only the smoke list is built and run, so the shared benchmark main and the
# database path stay exercised; QUIO_BENCHMARKS=ON builds and smoke-runs all.
option(QUIO_BENCHMARKS "Build every benchmark and run each one briefly in the suite" OFF)
# fees_bench checks a sample of balances against their per-fee sums: its smoke
# run keeps that check in the suite.
set(quio_smoke_defaults collection_bench fees_bench)
set(QUIO_SMOKE_BENCHMARKS ${quio_smoke_defaults} CACHE STRING
    "Benchmarks built and smoke-run when QUIO_BENCHMARKS is OFF")
# A build directory configured before a name joined the defaults keeps its
# cached list: the defaults are always in it.
list(APPEND QUIO_SMOKE_BENCHMARKS ${quio_smoke_defaults})
list(REMOVE_DUPLICATES QUIO_SMOKE_BENCHMARKS)
# `cmake --build build --target benchmarks` builds them all, whatever the option.
add_custom_target(benchmarks)

# quio_benchmark(<target> [UI] SOURCES <files...> DEPS <libs...> SMOKE <args...>):
# a Google Benchmark executable (of the window kind with UI), and a short run
# of it in the suite so that it keeps building and working.
function(quio_benchmark target)
  cmake_parse_arguments(ARG "UI" "" "SOURCES;DEPS;SMOKE" ${ARGN})
  if(ARG_UI)
    quio_executable(${target} UI SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS} benchmark::benchmark)
  else()
    quio_executable(${target} SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS} benchmark::benchmark)
  endif()
  add_dependencies(benchmarks ${target})
  if(NOT QUIO_BENCHMARKS AND NOT target IN_LIST QUIO_SMOKE_BENCHMARKS)
    # Still defined, so that the folder's own lines about it hold.
    set_target_properties(${target} ${target}_obj PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  add_test(NAME ${target}_smoke COMMAND ${target} --benchmark_min_time=0.01 ${ARG_SMOKE})
  set_tests_properties(${target}_smoke PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
