# The Windows folder and its two packages: vellumar-<version>-win64.zip, a folder that runs where
# it is unpacked (a USB stick too), and vellumar-<version>-setup.exe, an NSIS installer with a
# Start menu entry and an uninstaller, for one user or for the machine.
install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
install(TARGETS vellumar RUNTIME DESTINATION .)
if(VELLUMAR_BUILD_SDL)
  install(TARGETS vellumar_console RUNTIME DESTINATION .)
  install(FILES ${PROJECT_BINARY_DIR}/sdl2/prefix/bin/SDL2.dll DESTINATION .)
endif()
foreach(asset vgarus.fnt readme.txt)
  if(EXISTS ${PROJECT_SOURCE_DIR}/assets/${asset})
    install(FILES ${PROJECT_SOURCE_DIR}/assets/${asset} DESTINATION .)
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
# The guides as pages with their pictures in doc\ beside the executable, where `vellumar
# --guide` looks first (as in the build tree); the headless run's description, which they link
# to, beside them.
include(cmake/guide_pages.cmake)
install(FILES ${guide_pages} ${PROJECT_SOURCE_DIR}/docs/HEADLESS.md DESTINATION doc)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/guide DESTINATION doc FILES_MATCHING PATTERN "*.png")

set(CPACK_PACKAGE_NAME vellumar)
set(CPACK_PACKAGE_VENDOR "Vellumar")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "The graphs of trigonometric functions, a teaching program")
set(CPACK_PACKAGE_FILE_NAME vellumar-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Vellumar)
set(CPACK_PACKAGE_EXECUTABLES "")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
# The zip holds one folder named like itself.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_FILE_NAME vellumar-${PROJECT_VERSION}-win64)

# The installer: named -setup, its icon the program's, per user without administrator rights or
# for the whole machine (the page that asks, and /AllUsers or /CurrentUser when silent).
set(CPACK_NSIS_PACKAGE_NAME Vellumar)
set(CPACK_NSIS_DISPLAY_NAME "Vellumar ${PROJECT_VERSION}")
set(CPACK_NSIS_MUI_ICON ${VELLUMAR_GENERATED_DIR}/vellumar.ico)
set(CPACK_NSIS_MUI_UNIICON ${VELLUMAR_GENERATED_DIR}/vellumar.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME vellumar.exe)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
# The Start menu entry starts the program in the documents folder: its F12 screenshots go there,
# where the user finds them and may write (Program Files is not the user's to write in). Beside
# it the guide: `vellumar --guide` has the browser open it in the user's language (Russian on a
# Russian Windows), with the help icon of Windows' own.
set(CPACK_NSIS_CREATE_ICONS_EXTRA "
  SetOutPath '$DOCUMENTS'
  CreateShortCut '$SMPROGRAMS\\$STARTMENU_FOLDER\\Vellumar.lnk' '$INSTDIR\\vellumar.exe' '' '$INSTDIR\\vellumar.exe' 0
  SetOutPath '$INSTDIR'
  CreateShortCut '$SMPROGRAMS\\$STARTMENU_FOLDER\\Руководство.lnk' '$INSTDIR\\vellumar.exe' '--guide' '$SYSDIR\\shell32.dll' 23")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "
  Delete '$SMPROGRAMS\\$MUI_TEMP\\Vellumar.lnk'
  Delete '$SMPROGRAMS\\$MUI_TEMP\\Руководство.lnk'")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_UNINSTALL_NAME uninstall)
set(CPACK_NSIS_MODIFY_PATH OFF)
# Started without administrator rights it installs for the user (in the user's documents);
# started as administrator, for the whole machine (Program Files and every user's Start menu).
# Unicode, so that the guide's Start menu entry keeps its Russian name on every Windows.
set(CPACK_NSIS_DEFINES "Unicode true
  RequestExecutionLevel user")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/windows/cpack_names.cmake)
set(CPACK_GENERATOR ZIP NSIS64)
include(CPack)
