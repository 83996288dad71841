# The Debian package as a user gets it: cpack makes it from the current build,
# its control fields name the libraries it needs, lintian finds no error in
# it, and unpacked into a temporary root, outside the build tree, its tavro
# runs and seeds a data root from the packaged definition files, its manual
# pages and completion are there, and a host program builds against its
# files (find_package and pkg-config) and runs with the documented
# LD_LIBRARY_PATH.
#
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DCXX=... -DGENERATOR=... -DBUILD_TYPE=...
#       -P DebPackageTest.cmake
foreach(var BUILD_DIR SOURCE_DIR WORK_DIR CXX GENERATOR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "DebPackageTest.cmake needs -D${var}=...")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/PackageTestSteps.cmake)

set(ENV{LD_LIBRARY_PATH} "")
set(ENV{TAVRO_DEFAULT_DEFS} "")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# ---- The package ---------------------------------------------------------------
run("cpack" COMMAND cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/cpack)
file(GLOB debs ${WORK_DIR}/cpack/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} .deb files: ${debs}")
endif()
run("dpkg-deb -f" COMMAND dpkg-deb -f ${debs} Package Depends OUTPUT control)
expect_contains("the package's name" "${control}" "Package: kestrix-tavro")
# dpkg-shlibdeps names the Debian packages of what the programs link.
foreach(dependency libpcsclite1 libqt6core6 libnettle8 libgmp10 libstdc++6)
  expect_contains("Depends" "${control}" "${dependency}")
endforeach()

find_program(LINTIAN lintian)
if(LINTIAN)
  # lintian refuses nothing for running as root here, and says so on stderr.
  execute_process(COMMAND ${LINTIAN} ${debs} OUTPUT_VARIABLE findings ERROR_VARIABLE lintian_err)
  string(REGEX MATCHALL "(^|\n)E: [^\n]*" errors "${findings}")
  if(errors)
    message(FATAL_ERROR "lintian finds errors in ${debs}:${errors}\n${findings}")
  endif()
else()
  message(WARNING "lintian is not installed: the package is not checked by it")
endif()

# ---- Unpacked ------------------------------------------------------------------
# Outside the build tree: a tavro loaded from inside it would take the source
# tree's definition files as an uninstalled build does.
string(RANDOM LENGTH 8 tag)
set(root /tmp/tavro-deb-${tag})
file(REMOVE_RECURSE ${root})
file(MAKE_DIRECTORY ${root})
run("dpkg-deb -x" COMMAND dpkg-deb -x ${debs} ${root})
set(usr ${root}/usr)
file(GLOB_RECURSE pcs ${usr}/lib/*/KestrixTavroServer.pc ${usr}/lib/KestrixTavroServer.pc)
list(GET pcs 0 pc)
get_filename_component(pc_dir ${pc} DIRECTORY)
get_filename_component(libdir ${pc_dir} DIRECTORY)

foreach(f bin/tavro share/man/man1/tavro.1.gz share/man/man1/tavro-cycle.1.gz
          share/bash-completion/completions/tavro share/doc/kestrix-tavro/copyright
          share/kestrix-tavro/TermDef/Tags.def share/kestrix-tavro/samples/scripts/sample1-pse-dda-online.txt
          include/kestrix-tavro/server/KestrixTavroServer.h)
  if(NOT EXISTS ${usr}/${f})
    list(APPEND missing ${f})
  endif()
endforeach()
# The Qt views that --gui and a host's window load at run time.
foreach(module KestrixTavroServerQt TrafficSplitterQt)
  if(NOT EXISTS ${libdir}/kestrix-tavro/lib${module}.so)
    list(APPEND missing ${libdir}/kestrix-tavro/lib${module}.so)
  endif()
endforeach()
if(missing)
  file(REMOVE_RECURSE ${root})
  message(FATAL_ERROR "not in the package: ${missing}")
endif()

set(ENV{KESTRIX50_HOME} ${WORK_DIR}/data-root)
set(ENV{XDG_CONFIG_HOME} ${WORK_DIR}/config)
set(ENV{TAVRO_READER_BACKEND} virtual)
set(ENV{QT_QPA_PLATFORM} offscreen)
file(MAKE_DIRECTORY $ENV{KESTRIX50_HOME} $ENV{XDG_CONFIG_HOME})
# The packaged tavro needs nothing of the build tree: it finds its libraries
# by its RUNPATH and the definition files beside its prefix.
run("packaged tavro --version" COMMAND ${usr}/bin/tavro --version OUTPUT version)
expect_contains("tavro --version" "${version}" "KestrixTavroServer")
run("packaged tavro lookup" COMMAND ${usr}/bin/tavro lookup tag 9F26 OUTPUT lookup)
expect_contains("tavro lookup tag 9F26" "${lookup}" "Application Cryptogram")
if(NOT EXISTS $ENV{KESTRIX50_HOME}/TermDef/Tags.def)
  file(REMOVE_RECURSE ${root})
  message(FATAL_ERROR "the packaged tavro did not seed the data root from ${usr}/share/kestrix-tavro/TermDef")
endif()

# ---- A host program against the packaged files ---------------------------------
set(host_source ${SOURCE_DIR}/tests/package/host)
set(host_log ${usr}/share/kestrix-tavro/samples/hostlogs/acquirer-session.html)
set(ENV{TAVRO_DEFAULT_DEFS} ${usr}/share/kestrix-tavro/TermDef)
function(check_host what exe)
  file(REMOVE_RECURSE $ENV{KESTRIX50_HOME})
  file(MAKE_DIRECTORY $ENV{KESTRIX50_HOME})
  # The package's libraries are outside the loader's path: LD_LIBRARY_PATH,
  # as docs/packaging.md tells a host of an unpacked or moved tree.
  run("${what}" COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} ${exe} ${host_log} OUTPUT out)
  expect_contains("${what}" "${out}" "reader: Kestrix Virtual Reader")
  expect_contains("${what}" "${out}" "host OK")
endfunction()

run("configure the host program" COMMAND ${CMAKE_COMMAND} -S ${host_source} -B ${WORK_DIR}/host -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_PREFIX_PATH=${usr})
run("build the host program" COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/host)
check_host("host program (find_package)" ${WORK_DIR}/host/tavro_host)

find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
run("pkg-config" COMMAND ${PKG_CONFIG} --cflags --libs KestrixTavroServer TrafficSplitter OUTPUT pc_flags)
string(STRIP "${pc_flags}" pc_flags)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
run("build the host program with pkg-config"
    COMMAND ${CXX} -std=c++20 -Wall -Wextra -Wpedantic -Werror ${host_source}/main.cpp ${pc_flags}
            -o ${WORK_DIR}/tavro_host_pkgconfig)
check_host("host program (pkg-config)" ${WORK_DIR}/tavro_host_pkgconfig)
file(REMOVE_RECURSE ${root})
message(STATUS "package ${debs}: control, lintian, tavro and a host program all right")
