# Helpers shared by the four programs' build files.
#
# dx_program(NAME DIRS dir... [LIBS lib...])
#   Builds the sources of the listed subsystem folders into the library NAME_core,
#   and main.cpp (beside this call) into the executable, placed in build/NAME/ so
#   that the program runs from the folder where its data set is written.
function(dx_program name)
  cmake_parse_arguments(P "" "" "DIRS;LIBS" ${ARGN})
  set(srcs)
  foreach(d ${P_DIRS})
    file(GLOB dsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${dsrcs})
  endforeach()
  list(FILTER srcs EXCLUDE REGEX "/(main|Resources)\\.cpp$")
  add_library(${name}_core STATIC ${srcs} ${CMAKE_CURRENT_SOURCE_DIR}/Resources.cpp)
  target_include_directories(${name}_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name}_core PUBLIC host ${P_LIBS})
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  # The resource tables register themselves from a static initialiser: keep them linked.
  target_link_libraries(${name} PRIVATE -Wl,--whole-archive ${name}_core -Wl,--no-whole-archive host_main)
  target_link_libraries(${name} PRIVATE host ${P_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${name})
  if(TARGET ${name}_data)
    add_dependencies(${name} ${name}_data)
  endif()
endfunction()

# dx_program_tests(NAME)
#   The GoogleTest executable NAME_tests from tests/*.cpp, linked with NAME_core.
#   Tests learn where the built program and its data folder are from DX_PROGRAM_DIR
#   and DX_PROGRAM_EXE.
function(dx_program_tests name)
  if(NOT DX_TESTS)
    return()
  endif()
  file(GLOB tsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT tsrcs)
    return()
  endif()
  add_executable(${name}_tests ${tsrcs})
  target_link_libraries(${name}_tests PRIVATE -Wl,--whole-archive ${name}_core -Wl,--no-whole-archive host_testing GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name}_tests PRIVATE
    DX_PROGRAM_DIR="${CMAKE_BINARY_DIR}/${name}"
    DX_PROGRAM_EXE="${CMAKE_BINARY_DIR}/${name}/${name}"
    DX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(${name}_tests ${name})
  if(TARGET ${name}_data)
    add_dependencies(${name}_tests ${name}_data)
  endif()
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "HOST_BACKEND=headless")
endfunction()

# dx_sample_data(NAME BUILDER [DEPENDS file...])
#   Runs the sample-data builder BUILDER (a target in tools/) to write the data set
#   into build/NAME/ whenever the builder or one of its source files changes.
function(dx_sample_data name builder)
  cmake_parse_arguments(D "" "" "DEPENDS" ${ARGN})
  set(stamp ${CMAKE_BINARY_DIR}/${name}/.data-stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${builder} ${CMAKE_BINARY_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${builder} ${D_DEPENDS}
    COMMENT "Writing the ${name} sample data set")
  add_custom_target(${name}_data ALL DEPENDS ${stamp})
endfunction()
