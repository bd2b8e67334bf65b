# add_subsystem(NAME <name> [DEPENDS libs...] [QT_MODEL] [GUI_DEPENDS libs...])
#
# Builds, for the subsystem directory that calls it:
#   <name>        static library of model code from <dir>/*.cpp
#   <name>_gui    static library of windows and dialogs from <dir>/gui/*.cpp
#   <name>_tests and <name>_tests_gui: the test programs of <dir>/tests/test_*.cpp
#                 and test_*_gui.cpp (GoogleTest, registered in CTest test by test)
#   one program per <dir>/tests/db_*.cpp (one CTest test each)
#   benchmark sources <dir>/bench/*.cpp, gathered into the one `benchmarks` target
# QT_MODEL lets the model code use QtCore, QtNetwork, QtSql and QtSerialPort
# (allowed from the engine subsystem on).
# A test executable from the given sources with the subsystem's libraries,
# the test main and the folders the tests read and write.
macro(_add_test_executable target sources is_gui)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${S_NAME} ${S_TEST_DEPENDS} private_temp_test_main GTest::gtest GTest::gmock)
  if(${is_gui} AND TARGET ${S_NAME}_gui)
    target_link_libraries(${target} PRIVATE ${S_NAME}_gui Qt6::Test)
  endif()
  target_compile_definitions(${target} PRIVATE
    TEST_DATA_DIR="${dir}/tests/data"
    REFERENCE_DATA_DIR="${PROJECT_SOURCE_DIR}/data"
    PROJECT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    SCREENSHOT_DIR="${PROJECT_BINARY_DIR}/screenshots")
endmacro()

# One test program from the given sources, registered test by test in CTest
# (each test then runs in a process of its own).
macro(_add_test_program target sources is_gui)
  _add_test_executable(${target} "${sources}" ${is_gui})
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endmacro()

function(add_subsystem)
  cmake_parse_arguments(S "QT_MODEL" "NAME" "DEPENDS;GUI_DEPENDS;TEST_DEPENDS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})

  file(GLOB model_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(model_sources)
    add_library(${S_NAME} STATIC ${model_sources})
    set(scope PUBLIC)
  else()
    # A subsystem whose model code is still all in headers.
    add_library(${S_NAME} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${S_NAME} ${scope} ${PROJECT_SOURCE_DIR})
  target_link_libraries(${S_NAME} ${scope} ${S_DEPENDS} Eigen3::Eigen Threads::Threads)
  if(S_QT_MODEL)
    target_link_libraries(${S_NAME} ${scope} Qt6::Core Qt6::Network Qt6::Sql Qt6::SerialPort)
  endif()

  file(GLOB gui_sources CONFIGURE_DEPENDS ${dir}/gui/*.cpp)
  if(BUILD_GUI AND gui_sources)
    add_library(${S_NAME}_gui STATIC ${gui_sources})
    set_target_properties(${S_NAME}_gui PROPERTIES AUTOMOC ON)
    target_link_libraries(${S_NAME}_gui PUBLIC ${S_NAME} ${S_GUI_DEPENDS}
      Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Svg Qt6::PrintSupport)
  endif()

  if(BUILD_TESTING)
    # One test program per subsystem and kind: <name>_tests (model tests) and
    # <name>_tests_gui (tests/test_*_gui.cpp, linked with the windows). Each
    # test still runs in a process of its own; file_environment.h keeps a
    # file's environment to that file's tests.
    file(GLOB test_sources CONFIGURE_DEPENDS ${dir}/tests/test_*.cpp)
    set(gui_test_sources ${test_sources})
    list(FILTER test_sources EXCLUDE REGEX "_gui\\.cpp$")
    list(FILTER gui_test_sources INCLUDE REGEX "_gui\\.cpp$")
    if(test_sources)
      _add_test_program(${S_NAME}_tests "${test_sources}" OFF)
    endif()
    if(gui_test_sources)
      _add_test_program(${S_NAME}_tests_gui "${gui_test_sources}" ON)
    endif()
    # Database test programs (tests/db_*.cpp) start one private database
    # server for all their tests, so each program runs as one CTest test.
    file(GLOB db_test_sources CONFIGURE_DEPENDS ${dir}/tests/db_*.cpp)
    foreach(src IN LISTS db_test_sources)
      get_filename_component(stem ${src} NAME_WE)
      set(target ${S_NAME}_${stem})
      if(stem MATCHES "_gui$")
        set(db_is_gui ON)
      else()
        set(db_is_gui OFF)
      endif()
      _add_test_executable(${target} "${src}" ${db_is_gui})
      add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${target} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 900)
    endforeach()
  endif()

  if(BUILD_FUZZERS)
    file(GLOB fuzz_sources CONFIGURE_DEPENDS ${dir}/fuzz/fuzz_*.cpp)
    foreach(src IN LISTS fuzz_sources)
      get_filename_component(stem ${src} NAME_WE)
      add_executable(${S_NAME}_${stem} ${src})
      target_link_libraries(${S_NAME}_${stem} PRIVATE ${S_NAME})
      target_link_options(${S_NAME}_${stem} PRIVATE -fsanitize=fuzzer)
    endforeach()
  endif()

  # Benchmarks: bench/*_gui.cpp need the windows library and go into
  # `benchmarks_gui`; all others into `benchmarks`.
  if(BUILD_BENCHMARKS)
    file(GLOB bench_sources CONFIGURE_DEPENDS ${dir}/bench/*.cpp)
    set(gui_bench_sources ${bench_sources})
    list(FILTER bench_sources EXCLUDE REGEX "_gui\\.cpp$")
    list(FILTER gui_bench_sources INCLUDE REGEX "_gui\\.cpp$")
    if(bench_sources)
      set_property(GLOBAL APPEND PROPERTY PROJECT_BENCH_SOURCES ${bench_sources})
      set_property(GLOBAL APPEND PROPERTY PROJECT_BENCH_LIBS ${S_NAME})
    endif()
    if(gui_bench_sources AND BUILD_GUI AND TARGET ${S_NAME}_gui)
      set_property(GLOBAL APPEND PROPERTY PROJECT_GUI_BENCH_SOURCES ${gui_bench_sources})
      set_property(GLOBAL APPEND PROPERTY PROJECT_GUI_BENCH_LIBS ${S_NAME}_gui)
    endif()
  endif()
endfunction()
