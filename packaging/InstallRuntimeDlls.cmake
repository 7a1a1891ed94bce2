# Install-time step of the Windows package, run after Qt's deploy step (see
# Packaging.cmake, which sets FVM_LIBRARY_DIR, FVM_EXECUTABLE, FVM_BINDIR and
# the dumpbin tool). scripts/check_windows_install.py runs it on Linux against
# a mock install of PE files, with CMake's own Windows resolver.
#
# windeployqt copies Qt's own DLLs and plugins, but not the other libraries
# those load: without jpeg62.dll the qjpeg plugin doesn't load, without
# libwebp*.dll and libsharpyuv.dll qwebp doesn't, and JPEG and WebP photos stay
# blank on screen and in the PDFs. So follow the imports of the program and of
# every installed plugin, and copy each DLL that comes from vcpkg's folder
# beside the program. System DLLs stay out.

set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
if(NOT QT_DEPLOY_PLUGINS_DIR)
  set(QT_DEPLOY_PLUGINS_DIR plugins)
endif()
file(GLOB_RECURSE plugins "${prefix}/${QT_DEPLOY_PLUGINS_DIR}/*.dll")
if(NOT plugins)
  message(FATAL_ERROR "No Qt plugins under ${prefix}/${QT_DEPLOY_PLUGINS_DIR}: the deploy step did not run.")
endif()

# The install's own bin folder is searched first: the deploy step has put
# Qt's DLLs there, and they are the ones the plugins load (Windows looks in the
# program's folder first). Searched only in vcpkg's folder, each plugin's
# Qt6Core.dll would be vcpkg's copy while the program's is the one beside it,
# and the resolver stops on "Multiple conflicting paths found".
file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES "${prefix}/${FVM_EXECUTABLE}"
  LIBRARIES ${plugins}
  DIRECTORIES "${prefix}/${FVM_BINDIR}" "${FVM_LIBRARY_DIR}"
  PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
  RESOLVED_DEPENDENCIES_VAR resolved
  UNRESOLVED_DEPENDENCIES_VAR unresolved)

# Windows compares paths without case; dumpbin and the folder list need not agree.
string(TOLOWER "${FVM_LIBRARY_DIR}/" from_vcpkg)
set(wanted "")
foreach(dll IN LISTS resolved)
  string(TOLOWER "${dll}" lower)
  string(FIND "${lower}" "${from_vcpkg}" at)
  if(at EQUAL 0)
    list(APPEND wanted "${dll}")
  endif()
endforeach()
if(unresolved)
  message(WARNING "DLLs that neither vcpkg nor the system provides: ${unresolved}")
endif()
message(STATUS "Libraries of the program and its Qt plugins: ${wanted}")
file(INSTALL ${wanted} DESTINATION "${prefix}/${FVM_BINDIR}")
