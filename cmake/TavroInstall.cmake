# What `cmake --install` lays out, and the package a host application builds
# against: find_package(KestrixTavro) or pkg-config KestrixTavroServer /
# TrafficSplitter. Included last, when every library target exists. The
# headers are those a host includes and what they pull in: a header of the
# server's own insides is not part of the package.
include(CMakePackageConfigHelpers)

set(TAVRO_INCLUDE_ROOT ${CMAKE_INSTALL_INCLUDEDIR}/kestrix-tavro)
set(TAVRO_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/KestrixTavro)
set(TAVRO_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/kestrix-tavro)

set(tavro_libraries KestrixTavroServer zergotoken)
if(TARGET TrafficSplitter)
  list(APPEND tavro_libraries TrafficSplitter)
endif()

# ---- Libraries ----------------------------------------------------------------
# zergotoken and TrafficSplitter are installed by their folders, into the same
# export set.
install(TARGETS KestrixTavroServer EXPORT KestrixTavroTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# An installed tree works from any prefix: tavro finds the libraries beside
# its bin folder, the server library finds zergotoken beside itself.
file(RELATIVE_PATH tavro_bin_to_lib /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
set_target_properties(tavro PROPERTIES INSTALL_RPATH "$ORIGIN/${tavro_bin_to_lib}")
set_target_properties(${tavro_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
# The libraries need nothing of the build tree at load time (what they load
# later they find by path there), so they keep the installed run path in the
# build tree too. Otherwise CMake pads their build run path with empty
# entries, to rewrite it in place at install, and the dynamic loader reads
# an empty entry as the current folder: every program of the build tree
# looked for the C++ runtime and libc in a dozen folders under its working
# folder at every start.
set_target_properties(${tavro_libraries} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
# The headers are C++20 (std::span, std::stop_token): a host compiles them so.
foreach(target ${tavro_libraries})
  target_compile_features(${target} INTERFACE cxx_std_20)
endforeach()

# ---- Public headers -----------------------------------------------------------
# The headers a host includes, and every project header they include in turn,
# under include/kestrix-tavro/ with their folder's name, as the sources include
# them ("server/KestrixTavroServer.h"). The rest of each folder stays private.
# hostlog/ lists its own (hostlog/CMakeLists.txt).
set(tavro_host_headers
  server/KestrixTavroServer.h    # the host's one object
  server/ServerResults.h         # its status codes and query results
  server/frmStatusWindow.h       # the status window it keeps (StatusWindow())
  server/QueuedStatusView.h      # a window without a display
  server/ConsoleStatusView.h     # a window on the terminal
  server/QtWindowModule.h        # the Qt window, loaded at run time
  core/Settings.h                # the services a host may hand the server
  core/MessageBox.h
  core/Sleeper.h
  interp/clsInterpretationDefs.h # the definition tables (Interpretations())
  token/Cryptoki.h)              # the zergotoken library's interface
set(tavro_installed_headers)
set(tavro_pending ${tavro_host_headers})
while(tavro_pending)
  list(POP_FRONT tavro_pending header)
  if(header IN_LIST tavro_installed_headers)
    continue()
  endif()
  list(APPEND tavro_installed_headers ${header})
  file(STRINGS ${PROJECT_SOURCE_DIR}/${header} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
    # hostlog/'s headers are its own to install.
    if(EXISTS ${PROJECT_SOURCE_DIR}/${included} AND NOT included MATCHES "^hostlog/")
      list(APPEND tavro_pending ${included})
    endif()
  endforeach()
endwhile()
foreach(header ${tavro_installed_headers})
  get_filename_component(rel ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${TAVRO_INCLUDE_ROOT}/${rel})
endforeach()

# ---- Samples ------------------------------------------------------------------
# The scripts, host logs and the campaign plan over the scripts; the tools that made them and the host log
# generator's source stay in the source tree.
install(FILES ${PROJECT_SOURCE_DIR}/samples/README.md DESTINATION ${TAVRO_SHARE_DIR}/samples)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/samples/scripts ${PROJECT_SOURCE_DIR}/samples/hostlogs
                  ${PROJECT_SOURCE_DIR}/samples/plans
  DESTINATION ${TAVRO_SHARE_DIR}/samples
  PATTERN generator EXCLUDE)

# ---- Outside libraries the package passes on -----------------------------------
# Read from the exported targets' interfaces, so the package config and the
# pkg-config files name exactly what a user must find: Qt modules, pkg-config
# modules (found here with pkg_check_modules, hence their module names), the
# threads library.
set(tavro_qt_components)
set(tavro_pkg_prefixes)
set(tavro_needs_threads OFF)
foreach(target ${tavro_libraries})
  get_target_property(deps ${target} INTERFACE_LINK_LIBRARIES)
  foreach(dep IN LISTS deps)
    if(dep MATCHES "^Qt6::(.+)$")
      list(APPEND tavro_qt_components ${CMAKE_MATCH_1})
    elseif(dep MATCHES "^PkgConfig::(.+)$")
      list(APPEND tavro_pkg_prefixes ${CMAKE_MATCH_1})
    elseif(dep STREQUAL "Threads::Threads")
      set(tavro_needs_threads ON)
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES tavro_qt_components)
list(REMOVE_DUPLICATES tavro_pkg_prefixes)

set(config_deps "")
set(pc_server_requires "")
if(tavro_qt_components)
  list(JOIN tavro_qt_components " " qt_list)
  string(APPEND config_deps "find_dependency(Qt6 COMPONENTS ${qt_list})\n")
  foreach(component ${tavro_qt_components})
    list(APPEND pc_server_requires Qt6${component})
  endforeach()
endif()
if(tavro_needs_threads)
  string(APPEND config_deps "find_dependency(Threads)\n")
endif()
if(tavro_pkg_prefixes)
  string(APPEND config_deps "find_dependency(PkgConfig)\n")
  foreach(prefix ${tavro_pkg_prefixes})
    if(NOT ${prefix}_MODULE_NAME)
      message(FATAL_ERROR "PkgConfig::${prefix} is passed on by the server library but was not made by pkg_check_modules")
    endif()
    string(APPEND config_deps
      "if(NOT TARGET PkgConfig::${prefix})\n"
      "  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${${prefix}_MODULE_NAME})\n"
      "  if(NOT ${prefix}_FOUND)\n"
      "    set(KestrixTavro_FOUND FALSE)\n"
      "    set(KestrixTavro_NOT_FOUND_MESSAGE \"KestrixTavro needs the pkg-config module ${${prefix}_MODULE_NAME}\")\n"
      "    return()\n"
      "  endif()\n"
      "endif()\n")
    list(APPEND pc_server_requires ${${prefix}_MODULE_NAME})
  endforeach()
endif()
set(TAVRO_CONFIG_DEPENDENCIES "${config_deps}")

# ---- CMake package ------------------------------------------------------------
install(EXPORT KestrixTavroTargets
  NAMESPACE KestrixTavro::
  DESTINATION ${TAVRO_CMAKE_PACKAGE_DIR})
set(TAVRO_PACKAGE_DEFS_DIR ${TAVRO_SHARE_DIR}/TermDef)
set(TAVRO_PACKAGE_SAMPLES_DIR ${TAVRO_SHARE_DIR}/samples)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KestrixTavroConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KestrixTavroConfig.cmake
  INSTALL_DESTINATION ${TAVRO_CMAKE_PACKAGE_DIR}
  PATH_VARS TAVRO_INCLUDE_ROOT TAVRO_PACKAGE_DEFS_DIR TAVRO_PACKAGE_SAMPLES_DIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KestrixTavroConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KestrixTavroConfig.cmake ${PROJECT_BINARY_DIR}/KestrixTavroConfigVersion.cmake
  DESTINATION ${TAVRO_CMAKE_PACKAGE_DIR})

# ---- pkg-config ---------------------------------------------------------------
# The prefix is found from the .pc file's own place, so the files stay right
# for `cmake --install --prefix` and a moved tree alike.
if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR})
  set(TAVRO_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
else()
  file(RELATIVE_PATH pc_to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  set(TAVRO_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
endif()
foreach(kind LIBDIR INCLUDEDIR DATADIR)
  if(IS_ABSOLUTE ${CMAKE_INSTALL_${kind}})
    set(TAVRO_PC_${kind} ${CMAKE_INSTALL_${kind}})
  else()
    set(TAVRO_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
list(JOIN pc_server_requires " " TAVRO_PC_SERVER_REQUIRES)
set(TAVRO_PC_SERVER_LIBS "-lKestrixTavroServer -lzergotoken")
if(tavro_needs_threads AND CMAKE_THREAD_LIBS_INIT)
  string(APPEND TAVRO_PC_SERVER_LIBS " ${CMAKE_THREAD_LIBS_INIT}")
endif()
set(pc_files KestrixTavroServer)
if(TARGET TrafficSplitter)
  list(APPEND pc_files TrafficSplitter)
endif()
foreach(pc ${pc_files})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

# ---- Package documents ----------------------------------------------------------
# What a Debian package carries in its doc folder: the copyright and the
# changelog, compressed as Debian ships it.
find_program(TAVRO_GZIP gzip REQUIRED)
set(TAVRO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kestrix-tavro)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
  COMMAND ${TAVRO_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/cmake/debian/changelog > ${PROJECT_BINARY_DIR}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)
add_custom_target(tavro_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${PROJECT_BINARY_DIR}/changelog.gz
  DESTINATION ${TAVRO_DOC_DIR})
