# The Debian package of the product: `cpack -G DEB` in a build folder (or
# `cmake --build <build> --target package`) makes kestrix-tavro_<version>_<arch>.deb
# of what `cmake --install` lays out, under /usr. Its dependencies are found
# by dpkg-shlibdeps from what the programs and libraries link; the libraries'
# own shlibs and ldconfig trigger are generated. Included after TavroInstall.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrix-tavro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Norvane Limited.")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "test tool back end for EMV chip-card payment terminals")
# One text with line ends, no list: CPack writes each line as a line of the
# control file's Description, after the summary.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Downloads terminal test scripts onto a programmable simulator card through a
PC/SC reader, uploads the card's record of what the terminal sent and turns it
into an interpreted EMV log, and splits an acquirer host's HTML log of ISO 8583
messages into request and response pairs.
.
The package holds the tavro command with its manual pages and bash
completion, the KestrixTavroServer, TrafficSplitter and zergotoken libraries
with their headers, CMake package and pkg-config files, the default
definition files and the samples.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(TAVRO_PACKAGE_MAINTAINER "Kestrix Tavro maintainers <tavro@norvane.example>" CACHE STRING
    "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TAVRO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# pcscd serves the PC/SC readers that pcsc-lite's library talks to.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pcscd")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "vsmartcard-vpcd, pcsc-tools, libqt6sql6-psql")
# tavro campaign keeps its results through Qt SQL's SQLite driver, a plugin
# that no library links, so shlibdeps cannot find it; PostgreSQL's is for labs.
# The server library loads pcsc-lite, nettle and GMP at run time, the first
# time it needs them (core/RuntimeLibrary.h), so they are named here too.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libpcsclite1, libnettle8, libgmp10")
# ldconfig runs through dpkg's trigger, once for all packages installed together.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
include(CPack)
