# Installs the build tree into a fresh prefix and checks what a user of the
# installed product gets: tavro runs from there, the definition files and the
# samples are in share/kestrix-tavro/, and a small host program builds against
# the package both with find_package(KestrixTavro) and with pkg-config, and
# runs.
#
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DCXX=... -DGENERATOR=...
#       -DBUILD_TYPE=... -DSANITIZE_FLAGS=... -DLSAN_SUPPRESSIONS=... -P PackageTest.cmake
foreach(var BUILD_DIR SOURCE_DIR WORK_DIR CXX GENERATOR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "PackageTest.cmake needs -D${var}=...")
  endif()
endforeach()

set(prefix ${WORK_DIR}/prefix)
set(share ${prefix}/share/kestrix-tavro)
set(host_source ${SOURCE_DIR}/tests/package/host)
set(data_root ${WORK_DIR}/data-root)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR} ${data_root} ${WORK_DIR}/config)

include(${CMAKE_CURRENT_LIST_DIR}/PackageTestSteps.cmake)

# Nothing of the host's surroundings may leak in: the installed tree alone.
set(ENV{LD_LIBRARY_PATH} "")
set(ENV{KESTRIX50_HOME} "")
set(ENV{TAVRO_DEFAULT_DEFS} "")

# ---- Install ------------------------------------------------------------------
run("cmake --install" COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# Every file of the source's definition folder and samples, in place.
file(GLOB defs RELATIVE ${SOURCE_DIR}/defs/TermDef ${SOURCE_DIR}/defs/TermDef/*)
file(GLOB_RECURSE samples RELATIVE ${SOURCE_DIR}/samples ${SOURCE_DIR}/samples/scripts/* ${SOURCE_DIR}/samples/hostlogs/*.html)
list(LENGTH defs def_count)
if(def_count LESS 6)
  message(FATAL_ERROR "source definition folder ${SOURCE_DIR}/defs/TermDef looks empty")
endif()
set(missing)
foreach(f ${defs})
  if(NOT EXISTS ${share}/TermDef/${f})
    list(APPEND missing TermDef/${f})
  endif()
endforeach()
foreach(f ${samples})
  if(NOT EXISTS ${share}/samples/${f})
    list(APPEND missing samples/${f})
  endif()
endforeach()
foreach(f bin/tavro include/kestrix-tavro/server/KestrixTavroServer.h include/kestrix-tavro/hostlog/TrafficSplitter.h
          include/kestrix-tavro/core/Settings.h include/kestrix-tavro/cardlib/CWinScard.h
          lib/cmake/KestrixTavro/KestrixTavroConfig.cmake lib/pkgconfig/KestrixTavroServer.pc
          lib/pkgconfig/TrafficSplitter.pc)
  if(NOT EXISTS ${prefix}/${f})
    list(APPEND missing ${f})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not installed under ${prefix}: ${missing}")
endif()

# Every header the installed headers include by quoted name is installed too:
# a host that includes the server's header must find all it pulls in.
set(include_root ${prefix}/include/kestrix-tavro)
file(GLOB_RECURSE headers RELATIVE ${include_root} ${include_root}/*.h)
set(unresolved)
foreach(h ${headers})
  get_filename_component(h_dir ${include_root}/${h} DIRECTORY)
  file(STRINGS ${include_root}/${h} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" name "${line}")
    if(NOT EXISTS ${include_root}/${name} AND NOT EXISTS ${h_dir}/${name})
      list(APPEND unresolved "${h}: ${name}")
    endif()
  endforeach()
endforeach()
if(unresolved)
  list(JOIN unresolved "\n  " unresolved)
  message(FATAL_ERROR "installed headers include files that are not installed:\n  ${unresolved}")
endif()

# An installed package that names the source or build tree works only on
# this machine, and only until the tree goes.
file(GLOB_RECURSE package_files ${prefix}/lib/cmake/*.cmake ${prefix}/lib/pkgconfig/*.pc)
foreach(f ${package_files})
  file(READ ${f} text)
  foreach(tree ${SOURCE_DIR} ${BUILD_DIR})
    string(FIND "${text}" "${tree}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${f} names ${tree}")
    endif()
  endforeach()
endforeach()

# ---- The installed tavro ------------------------------------------------------
run("installed tavro --help" COMMAND ${prefix}/bin/tavro --help OUTPUT help)
expect_contains("tavro --help" "${help}" "Usage: tavro")

# ---- Widget libraries only with a window ----------------------------------------
# The Qt views and the settings store over QSettings are modules in
# lib/kestrix-tavro/, loaded when a window is shown or a setting is read;
# nothing installed needs Qt at start-up.
find_program(READELF NAMES readelf REQUIRED)
file(GLOB installed_libraries ${prefix}/lib/libKestrixTavroServer.so ${prefix}/lib/libTrafficSplitter.so)
foreach(binary ${prefix}/bin/tavro ${installed_libraries})
  run("readelf ${binary}" COMMAND ${READELF} -d ${binary} OUTPUT dynamic)
  if(dynamic MATCHES "libQt6[A-Za-z]*")
    message(FATAL_ERROR "${binary} needs ${CMAKE_MATCH_0} at start-up:\n${dynamic}")
  endif()
endforeach()
foreach(module libKestrixTavroServerQt.so libTrafficSplitterQt.so libKestrixTavroSettings.so libTavroCampaign.so)
  if(NOT EXISTS ${prefix}/lib/kestrix-tavro/${module})
    message(FATAL_ERROR "the Qt module ${module} is not installed in ${prefix}/lib/kestrix-tavro")
  endif()
endforeach()

# What the dynamic loader loads (LD_DEBUG=libs, on standard error).
function(loaded_libraries what out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=libs ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE ignored ERROR_VARIABLE loaded)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${ARGN}\n${loaded}")
  endif()
  set(${out} "${loaded}" PARENT_SCOPE)
endfunction()
loaded_libraries("installed tavro tlv" loaded ${prefix}/bin/tavro tlv --defs-dir ${share}/TermDef 9F3602001A)
# tlv with its definition folder given reads no setting either: no Qt at all.
if(loaded MATCHES "libQt6[A-Za-z]*")
  message(FATAL_ERROR "tavro tlv loads ${CMAKE_MATCH_0}")
endif()
# Nor any of the libraries loaded when first used: the token, pcsc-lite,
# nettle and GMP.
foreach(library libzergotoken libpcsclite libnettle libgmp)
  if(loaded MATCHES "${library}")
    message(FATAL_ERROR "tavro tlv loads ${library} at start-up:\n${loaded}")
  endif()
endforeach()

# ---- The token, loaded where a key is used ----------------------------------------
# The enciphered PIN of the VERIFY is deciphered through the token, which the
# installed server library finds beside itself; with the token gone the log
# says so in one line, naming it, and the rest of the log is still made.
set(pin_script ${share}/samples/scripts/sample2-t0-enciphered-pin.txt)
file(STRINGS ${pin_script} expected_commands REGEX "^\\* > EXPECT TERMINAL COMMAND DATA > ")
set(pin_record "")
foreach(line IN LISTS expected_commands)
  string(REGEX REPLACE "^\\* > EXPECT TERMINAL COMMAND DATA > ([0-9A-Fa-f]+).*$" "\\1" command "${line}")
  if(NOT command MATCHES "^00C0")  # a card records no GET RESPONSE
    string(APPEND pin_record "${command}\n")
  endif()
endforeach()
file(WRITE ${WORK_DIR}/pin-record.txt "${pin_record}")
set(interpret_pin ${CMAKE_COMMAND} -E env KESTRIX50_HOME=${WORK_DIR}/pin-root XDG_CONFIG_HOME=${WORK_DIR}/config
    ${prefix}/bin/tavro interpret --defs-dir ${share}/TermDef --script ${pin_script} --record ${WORK_DIR}/pin-record.txt)
loaded_libraries("installed tavro interpret of the enciphered PIN" loaded ${interpret_pin})
string(REGEX MATCH "calling init: [^\n]*libzergotoken\\.so\\.0" token_loaded "${loaded}")
expect_contains("tavro interpret loads the installed token" "${token_loaded}" "${prefix}/")
run("installed tavro interpret of the enciphered PIN" COMMAND ${interpret_pin} OUTPUT pin_log)
expect_contains("tavro interpret of the enciphered PIN" "${pin_log}" "* Deciphered Verify Command Data")
file(RENAME ${prefix}/lib/libzergotoken.so.0 ${WORK_DIR}/libzergotoken.so.0.hidden)
execute_process(COMMAND ${interpret_pin} RESULT_VARIABLE rc OUTPUT_VARIABLE pin_log ERROR_VARIABLE pin_errors)
file(RENAME ${WORK_DIR}/libzergotoken.so.0.hidden ${prefix}/lib/libzergotoken.so.0)
expect_contains("tavro interpret without the token" "${pin_log}"
  "* RSA FAIL - cannot load the token library libzergotoken.so.0: libzergotoken.so.0: cannot open shared object file")
if(pin_log MATCHES "Deciphered Verify Command Data")
  message(FATAL_ERROR "tavro interpret without the token still deciphers:\n${pin_log}")
endif()

# With --gui the window's module is found beside the installed library, and
# it brings the widgets.
loaded_libraries("installed tavro hostlog --gui" loaded ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
  ${prefix}/bin/tavro hostlog --gui --index 0 ${share}/samples/hostlogs/acquirer-session.html)
expect_contains("tavro hostlog --gui" "${loaded}" "${prefix}/lib/kestrix-tavro/libTrafficSplitterQt.so")
expect_contains("tavro hostlog --gui" "${loaded}" "libQt6Widgets")

# ---- Host program -------------------------------------------------------------
set(ENV{KESTRIX50_HOME} ${data_root})
set(ENV{XDG_CONFIG_HOME} ${WORK_DIR}/config)
set(ENV{TAVRO_READER_BACKEND} virtual)
set(ENV{QT_QPA_PLATFORM} offscreen)
# The data root's TermDef is seeded from the installed definition files.
set(ENV{TAVRO_DEFAULT_DEFS} ${share}/TermDef)
if(LSAN_SUPPRESSIONS)
  set(ENV{LSAN_OPTIONS} "suppressions=${LSAN_SUPPRESSIONS}:print_suppressions=0")
endif()
set(host_log ${share}/samples/hostlogs/acquirer-session.html)

function(check_host what exe)
  file(REMOVE_RECURSE ${data_root})
  file(MAKE_DIRECTORY ${data_root})
  run("${what}" COMMAND ${exe} ${host_log} OUTPUT out)
  # A host that shows no window loads no widget library.
  loaded_libraries("${what}" loaded ${exe} ${host_log})
  if(loaded MATCHES "libQt6Widgets")
    message(FATAL_ERROR "${what} shows no window but loads the widget library")
  endif()
  message(STATUS "${what}:\n${out}")
  expect_contains("${what}" "${out}" "definition files: 0")
  expect_contains("${what}" "${out}" "reader: Kestrix Virtual Reader")
  expect_contains("${what}" "${out}" "found again: yes")
  expect_contains("${what}" "${out}" "host OK")
  if(NOT EXISTS ${data_root}/TermDef/Tags.def)
    message(FATAL_ERROR "${what}: the data root's TermDef was not seeded from ${share}/TermDef")
  endif()
endfunction()

# With find_package.
set(host_build ${WORK_DIR}/host-cmake)
run("configure the host program" COMMAND ${CMAKE_COMMAND} -S ${host_source} -B ${host_build} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_PREFIX_PATH=${prefix}
    "-DCMAKE_CXX_FLAGS=${SANITIZE_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${SANITIZE_FLAGS}")
run("build the host program" COMMAND ${CMAKE_COMMAND} --build ${host_build})
file(STRINGS ${host_build}/package-dirs.txt package_dirs)
foreach(dir ${package_dirs})
  string(FIND "${dir}" "${prefix}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "find_package gives ${dir}, outside ${prefix}")
  endif()
endforeach()
check_host("host program (find_package)" ${host_build}/tavro_host)

# With pkg-config.
find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run("pkg-config" COMMAND ${PKG_CONFIG} --cflags --libs KestrixTavroServer TrafficSplitter OUTPUT pc_flags)
run("pkg-config libdir" COMMAND ${PKG_CONFIG} --variable=libdir KestrixTavroServer OUTPUT pc_libdir)
string(STRIP "${pc_flags}" pc_flags)
string(STRIP "${pc_libdir}" pc_libdir)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(san UNIX_COMMAND "${SANITIZE_FLAGS}")
run("build the host program with pkg-config"
    COMMAND ${CXX} -std=c++20 -fPIC -Wall -Wextra -Wpedantic -Werror ${san} ${host_source}/main.cpp ${pc_flags}
            -Wl,-rpath,${pc_libdir} -o ${WORK_DIR}/tavro_host_pkgconfig)
check_host("host program (pkg-config)" ${WORK_DIR}/tavro_host_pkgconfig)
