# Run by CPack after the staging install: works out the shared-library packages the programs need with
# dpkg-shlibdeps and adds them to the package's Depends. CPack's own pass cannot be used: it loses file names
# that are not ASCII (果树栽培技术.exe).
set(stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(GLOB programs "${stage}${CPACK_PACKAGING_INSTALL_PREFIX}/lib/zemvar-orchard/*")
set(work "${stage}/../shlibdeps")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/debian")
file(WRITE "${work}/debian/control" "")
execute_process(COMMAND dpkg-shlibdeps -O ${programs}
                WORKING_DIRECTORY "${work}"
                OUTPUT_VARIABLE found ERROR_VARIABLE problems RESULT_VARIABLE failed)
file(REMOVE_RECURSE "${work}")
if(failed OR NOT found MATCHES "shlibs:Depends=([^\n]*)")
  message(FATAL_ERROR "dpkg-shlibdeps failed: ${problems}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
message(STATUS "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
