# Helpers shared by every folder's CMakeLists.txt.

# Warnings of our own code; third-party headers come in as SYSTEM includes.
function(tavro_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wcast-align -Wformat=2 -Wimplicit-fallthrough)
  if(TAVRO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # g++ 12 at -O3 warns -Wrestrict inside std::string's own inlined code (GCC
  # bug 105329), which -Werror would turn into a failed Release build.
  target_compile_options(${target} PRIVATE $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
endfunction()

# tavro_bind_functions_locally(TARGET ...)
# Calls from a shared library to its own functions go straight to them
# (-Bsymbolic-functions) instead of through symbols that the dynamic loader
# looks up at start-up or at the first call: every tavro command loads these
# libraries, and their relocations were a quarter of a short command's time.
# Hosts see the same exported functions; only interposing one of them from
# outside (LD_PRELOAD) no longer reaches the library's own calls. Data
# symbols are still bound as before.
function(tavro_bind_functions_locally)
  foreach(target ${ARGN})
    target_link_options(${target} PRIVATE "LINKER:-Bsymbolic-functions")
  endforeach()
endfunction()

# tavro_add_component(NAME SOURCES ... [LIBS ...])
# A static, position-independent piece of KestrixTavroServer named tavro_<NAME>.
# Tests link the pieces they need directly; the shared library takes them all.
function(tavro_add_component name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(target tavro_${name})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/kestrix-tavro>)
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  tavro_warnings(${target})
  set_property(GLOBAL APPEND PROPERTY TAVRO_SERVER_COMPONENTS ${target})
endfunction()

function(tavro_make_server_library)
  get_property(components GLOBAL PROPERTY TAVRO_SERVER_COMPONENTS)
  add_library(KestrixTavroServer SHARED ${PROJECT_SOURCE_DIR}/cmake/library_anchor.cpp)
  set_target_properties(KestrixTavroServer PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  if(components)
    # Every component goes in whole, each archive once. Components also link
    # each other (cardlib needs core), and CMake refuses one library with two
    # link features, so the whole-archive part is given as link options; the
    # plain links that follow add nothing already taken and carry the
    # components' usage requirements to the users of the shared library.
    set(whole)
    foreach(component ${components})
      list(APPEND whole "$<TARGET_FILE:${component}>")
    endforeach()
    target_link_options(KestrixTavroServer PRIVATE "LINKER:--whole-archive" ${whole} "LINKER:--no-whole-archive")
    # In the build tree the components stay in the library's interface; an
    # installed library is used alone, so what its users get there is the
    # outside libraries the components pass on (their private links come as
    # $<LINK_ONLY:...> and stay inside), collected so a new component's needs
    # are carried without listing them here.
    set(built)
    set(outside)
    foreach(component ${components})
      list(APPEND built "$<BUILD_INTERFACE:${component}>")
      get_target_property(deps ${component} INTERFACE_LINK_LIBRARIES)
      foreach(dep IN LISTS deps)
        if(NOT dep OR dep MATCHES "^\\$<" OR dep IN_LIST components)
          continue()
        endif()
        if(TARGET ${dep})
          get_target_property(type ${dep} TYPE)
          get_target_property(imported ${dep} IMPORTED)
          if(NOT imported AND type STREQUAL "STATIC_LIBRARY")
            continue()
          endif()
        endif()
        list(APPEND outside ${dep})
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES outside)
    target_link_libraries(KestrixTavroServer PUBLIC ${built} ${outside})
  endif()
  target_include_directories(KestrixTavroServer INTERFACE
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/kestrix-tavro>)
  tavro_warnings(KestrixTavroServer)
endfunction()

# tavro_add_test(NAME SOURCES ... [LIBS ...] [ENV ...] [SERIAL])
# A GoogleTest binary whose cases CTest discovers. Qt tests default to the
# offscreen platform; each test process gets temporary folders of its own
# (tests/support/IsolatedTestEnvironment.cpp).
function(tavro_add_test name)
  cmake_parse_arguments(ARG "SERIAL" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/IsolatedTestEnvironment.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    TAVRO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TAVRO_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    TAVRO_DEFAULT_DEFS_DIR="${TAVRO_DEFAULT_DEFS_DIR}")
  tavro_warnings(${name})
  set(env
    QT_QPA_PLATFORM=offscreen
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
    LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ${ARG_ENV})
  # No test needs more than seconds; a hang must not hold CI up for long.
  set(props ENVIRONMENT "${env}" TIMEOUT 120)
  if(ARG_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()
