# The Debian package (cpack -G DEB in the build folder): everything that
# installs, under /usr, with the dependencies dpkg-shlibdeps finds for the
# programs and libraries, so that `apt-get install ./voxkiln_*.deb` pulls
# them in.
install(FILES LICENSE THIRD-PARTY-NOTICES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README's longer parts, which it links to (docs/; the pictures stay in the
# source tree).
install(FILES docs/usage.md docs/figures.md docs/development.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES examples/encode_sine.c DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_PACKAGE_NAME voxkiln)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the voxkiln developers")
set(CPACK_PACKAGE_CONTACT "the voxkiln developers <voxkiln@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sound to the 4-bit ADPCM of the OKI MSM6258 (Sharp X68000)")
set(CPACK_PACKAGE_DESCRIPTION "voxkiln turns sound files into the ADPCM the X68000's MSM6258 plays, and back.
It holds the voxkiln program (encode, decode, info, PDX banks, reports), the
compatible converter voxkilnwin with its engine libvoxkiln, and
libvoxkiln-codec, a C library with pkg-config and CMake files for other
programs.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# voxkilnwin loads libvoxkiln at run time, by path: dpkg-shlibdeps cannot
# see that, and the library is in this package anyway.
# What Debian's policy asks and lintian checks: stripped programs and
# libraries, an ldconfig trigger for the libraries in /usr/lib, and the
# compressed manual pages, copyright, changelog and lintian overrides that
# VoxkilnDebianFiles.cmake writes into the staging folder.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_VOXKILN_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/cmake/debian)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/VoxkilnDebianFiles.cmake)
include(CPack)
