# Installation layout and the installable packages: `cmake --install build`
# and `cpack` (or the `package` target) in the build folder.
#
# Linux (Debian package flonkerveld-manager):
#   <prefix>/bin/flonkerveld-manager
#   <prefix>/share/flonkerveld-manager/assets/   logo, publisher logo, icon
#   <prefix>/share/applications/flonkerveld-manager.desktop
#   <prefix>/share/icons/hicolor/256x256/apps/flonkerveld-manager.png
# Windows (NSIS installer):
#   <install folder>\bin\flonkerveld-manager.exe with the Qt, library and MSVC runtime DLLs
#   <install folder>\bin\assets\
#   <install folder>\plugins\, <install folder>\translations\   Qt's plugins and Dutch texts
# The program finds these assets by itself (src/core/platform.cpp).

set(FVM_ASSET_FILES
  ${PROJECT_SOURCE_DIR}/assets/logo_fvm_v2.png
  ${PROJECT_SOURCE_DIR}/assets/OVS_logo.png
  ${PROJECT_SOURCE_DIR}/assets/FVM_icoon.ico)

if(WIN32)
  # The program's icon and version resource inside the .exe.
  set(FVM_RC_FILE ${PROJECT_BINARY_DIR}/generated/flonkerveld-manager.rc)
  set(FVM_RC_ICON ${PROJECT_SOURCE_DIR}/assets/FVM_icoon.ico)
  set(FVM_RC_VERSION ${PROJECT_VERSION})
  set(FVM_RC_PUBLISHER "${FVM_PUBLISHER_LINE}")
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsResource.cmake)
  # The manifest: paths past 260 characters and UTF-8 as the process's code
  # page (merged by the linker with its own part).
  target_sources(flonkerveld-manager PRIVATE ${PROJECT_BINARY_DIR}/generated/flonkerveld-manager.rc
    ${CMAKE_CURRENT_LIST_DIR}/flonkerveld-manager.manifest)
  # Installed on Windows, the resource folder is the executable's own folder.
  install(FILES ${FVM_ASSET_FILES} DESTINATION ${CMAKE_INSTALL_BINDIR}/assets)

  # Qt's DLLs, plugins (platform, SQLite driver, image formats) and its merged
  # translations beside the executable, by windeployqt through Qt's deploy
  # script. Without the tool cpack would stop at the end with "No Qt deploy
  # tool available", so stop here, where the cause is known.
  if(NOT TARGET Qt6::windeployqt OR NOT COMMAND qt_generate_deploy_app_script)
    message(FATAL_ERROR
      "Qt's deploy tool windeployqt is missing, and the installer can't be made without it. "
      "vcpkg builds it only with qtbase's \"windeployqt\" feature, which vcpkg.json asks for: "
      "check that feature in ${PROJECT_SOURCE_DIR}/vcpkg.json and configure again in a fresh build folder.")
  endif()
  # The compiler runtime comes from InstallRequiredSystemLibraries below, as
  # DLLs; windeployqt would add the redistributable's installer instead. Of
  # Qt's translations only the Dutch one, the one the program loads.
  qt_generate_deploy_app_script(TARGET flonkerveld-manager OUTPUT_SCRIPT FVM_DEPLOY_SCRIPT NO_COMPILER_RUNTIME
    DEPLOY_TOOL_OPTIONS --translations nl)
  install(SCRIPT ${FVM_DEPLOY_SCRIPT})

  # After the deploy step: every DLL that the program, Qt's DLLs and the
  # installed plugins load from vcpkg (libsodium, libharu, SQLite; jpeg62.dll
  # for qjpeg, libwebp and libsharpyuv for qwebp), found by following their
  # imports, beside the executable. dumpbin reads the imports; it lies beside
  # the compiler, so no developer prompt is needed.
  cmake_path(GET CMAKE_CXX_COMPILER PARENT_PATH FVM_COMPILER_DIR)
  find_program(FVM_DUMPBIN dumpbin HINTS "${FVM_COMPILER_DIR}" REQUIRED)
  install(CODE "
    set(FVM_LIBRARY_DIR \"${VCPKG_INSTALLED_DIR}/${VCPKG_TARGET_TRIPLET}/$<$<CONFIG:Debug>:debug/>bin\")
    set(FVM_EXECUTABLE \"${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:flonkerveld-manager>\")
    set(FVM_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL dumpbin)
    set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND \"${FVM_DUMPBIN}\")")
  install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallRuntimeDlls.cmake)

  # vcruntime140.dll, vcruntime140_1.dll, msvcp140.dll and the rest of the MSVC
  # runtime, so the program starts on a PC without the redistributable.
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${CMAKE_INSTALL_BINDIR})
  include(InstallRequiredSystemLibraries)
else()
  install(FILES ${FVM_ASSET_FILES}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/flonkerveld-manager/assets)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/flonkerveld-manager.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/flonkerveld-manager.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
endif()

# What every package says about itself.
set(CPACK_PACKAGE_NAME flonkerveld-manager)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${FVM_PUBLISHER_LINE}")
set(CPACK_PACKAGE_CONTACT "${FVM_PUBLISHER_LINE} <${FVM_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://${FVM_WEBSITE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Inventory of a private collection of Christmas-village pieces")
set(CPACK_PACKAGE_DESCRIPTION
  "Flonkerveld Manager keeps the inventory of a private collection of Christmas-village
pieces: identification, storage place, condition, purchase, insurance and sale figures,
photos and repairs, with a dashboard, CSV exports, PDF reports (among them an insurance
report) and backups. The interface is Dutch.

Nederlands: inventarisbeheer voor een privécollectie kerstdorp-stukken, met foto's,
reparaties, een verzekeringsrapport en back-ups.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Flonkerveld Manager")
# The installer's registry key, without the version (the default adds it): an
# upgrade finds the older installation under it and replaces it, instead of a
# second entry under installed programs.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Flonkerveld Manager")
set(CPACK_STRIP_FILES ON)
# Start-menu entry (NSIS); on Linux the desktop entry does this.
set(CPACK_PACKAGE_EXECUTABLES flonkerveld-manager "Flonkerveld Manager")

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "/build[^/]*/")

if(WIN32)
  set(CPACK_GENERATOR NSIS)
  set(CPACK_NSIS_PACKAGE_NAME "Flonkerveld Manager")
  set(CPACK_NSIS_DISPLAY_NAME "Flonkerveld Manager")
  set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/assets/FVM_icoon.ico")
  set(CPACK_NSIS_MUI_UNIICON "${PROJECT_SOURCE_DIR}/assets/FVM_icoon.ico")
  set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\flonkerveld-manager.exe")
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY bin)
  # Desktop icon, made and removed with the start-menu entry. (CPACK_CREATE_DESKTOP_LINKS
  # would only act through the PATH options page, which this program has no use for.)
  set(CPACK_NSIS_CREATE_ICONS_EXTRA
    "CreateShortCut '$DESKTOP\\\\Flonkerveld Manager.lnk' '$INSTDIR\\\\bin\\\\flonkerveld-manager.exe' '' '$INSTDIR\\\\bin\\\\assets\\\\FVM_icoon.ico'")
  set(CPACK_NSIS_DELETE_ICONS_EXTRA "Delete '$DESKTOP\\\\Flonkerveld Manager.lnk'")
  set(CPACK_NSIS_CONTACT "${FVM_SUPPORT_EMAIL}")
  set(CPACK_NSIS_URL_INFO_ABOUT "https://${FVM_WEBSITE}")
  set(CPACK_NSIS_UNINSTALL_NAME "Flonkerveld Manager verwijderen")
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
  set(CPACK_NSIS_MODIFY_PATH OFF)
else()
  set(CPACK_GENERATOR DEB)  # installs under /usr, the DEB default
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FVM_PUBLISHER_LINE} <${FVM_SUPPORT_EMAIL}>")
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${FVM_WEBSITE}")
  # Plugins, translations and fonts that the program loads at run time; no
  # library links against them, so dpkg-shlibdeps can't find them.
  set(FVM_DEBIAN_RUNTIME_PACKAGES
    libqt6sql6-sqlite qt6-qpa-plugins qt6-image-formats-plugins
    qt6-translations-l10n fonts-dejavu-core fonts-noto-color-emoji)
  find_program(FVM_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(FVM_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    # Without dpkg-shlibdeps: the libraries the program links against on Debian 12.
    list(PREPEND FVM_DEBIAN_RUNTIME_PACKAGES
      libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6charts6 libqt6sql6 libqt6concurrent6
      libsodium23 libhpdf-2.3.0 libminizip1 libqrencode4 libxlsxwriter4 libpoppler-qt6-3)
  endif()
  list(JOIN FVM_DEBIAN_RUNTIME_PACKAGES ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
endif()

include(CPack)

# The package test builds and unpacks the package of this build tree, so it
# needs the program built and cpack at hand.
if(TARGET test_package)
  add_dependencies(test_package flonkerveld-manager)
  target_compile_definitions(test_package PRIVATE
    FVM_BINARY_DIR="${PROJECT_BINARY_DIR}"
    FVM_CPACK_COMMAND="${CMAKE_CPACK_COMMAND}")
endif()
