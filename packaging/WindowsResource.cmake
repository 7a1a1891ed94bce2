# Writes the program's Windows resource script: its icon, for the file manager and
# the shortcuts, and the version resource that Windows shows in the file's Properties >
# Details (product name, version, publisher). Packaging.cmake includes it on
# Windows; scripts/check_windows_install.py runs it with `cmake -P` and
# compiles the result with MinGW-w64's resource compiler. Takes:
#   FVM_RC_FILE          the .rc to write
#   FVM_RC_ICON          the .ico
#   FVM_RC_VERSION       the numeric version, "1.9.0"
#   FVM_RC_PUBLISHER     the publisher line of the build's configured values
# The version as the program shows it ("1.9.0 RC4b") comes from its one
# place, APP_VERSION in src/core/constants.h.

file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../src/core/constants.h" fvm_rc_version_line
  REGEX "APP_VERSION = QStringLiteral\\(\"[^\"]+\"\\)")
if(NOT fvm_rc_version_line MATCHES "QStringLiteral\\(\"([^\"]+)\"\\)")
  message(FATAL_ERROR "WindowsResource.cmake: APP_VERSION not found in src/core/constants.h.")
endif()
set(FVM_RC_SHOWN_VERSION "${CMAKE_MATCH_1}")

foreach(needed FVM_RC_FILE FVM_RC_ICON FVM_RC_VERSION FVM_RC_PUBLISHER)
  if(NOT DEFINED ${needed} OR "${${needed}}" STREQUAL "")
    message(FATAL_ERROR "WindowsResource.cmake: ${needed} is not set.")
  endif()
endforeach()

# Four numbers, as the resource takes them: 1.9.0 -> 1,9,0,0.
string(REGEX MATCHALL "[0-9]+" fvm_rc_numbers "${FVM_RC_VERSION}")
list(LENGTH fvm_rc_numbers fvm_rc_count)
while(fvm_rc_count LESS 4)
  list(APPEND fvm_rc_numbers 0)
  math(EXPR fvm_rc_count "${fvm_rc_count} + 1")
endwhile()
list(SUBLIST fvm_rc_numbers 0 4 fvm_rc_numbers)
list(JOIN fvm_rc_numbers "," fvm_rc_numeric)

# A quote inside a resource string is written twice.
set(fvm_rc_texts "")
foreach(pair "CompanyName=${FVM_RC_PUBLISHER}" "FileDescription=Flonkerveld Manager"
    "FileVersion=${FVM_RC_SHOWN_VERSION}" "InternalName=flonkerveld-manager"
    "OriginalFilename=flonkerveld-manager.exe" "ProductName=Flonkerveld Manager"
    "ProductVersion=${FVM_RC_SHOWN_VERSION}")
  string(FIND "${pair}" "=" fvm_rc_at)
  string(SUBSTRING "${pair}" 0 ${fvm_rc_at} fvm_rc_key)
  math(EXPR fvm_rc_at "${fvm_rc_at} + 1")
  string(SUBSTRING "${pair}" ${fvm_rc_at} -1 fvm_rc_value)
  string(REPLACE "\"" "\"\"" fvm_rc_value "${fvm_rc_value}")
  string(APPEND fvm_rc_texts "      VALUE \"${fvm_rc_key}\", \"${fvm_rc_value}\"\n")
endforeach()

# rc.exe reads a file without a byte-order mark in the system's ANSI code
# page; the code-page line makes it read the file as the UTF-8 it is written
# in, so a source folder or publisher with letters outside ASCII works. The
# constants are written as numbers, so no SDK header is needed: a Windows
# application (VOS_NT_WINDOWS32, VFT_APP) whose texts are Dutch (0x0413) in
# Unicode (1200).
file(WRITE "${FVM_RC_FILE}" "#pragma code_page(65001)
IDI_ICON1 ICON \"${FVM_RC_ICON}\"

1 VERSIONINFO
FILEVERSION ${fvm_rc_numeric}
PRODUCTVERSION ${fvm_rc_numeric}
FILEFLAGSMASK 0x3F
FILEFLAGS 0x0
FILEOS 0x40004
FILETYPE 0x1
FILESUBTYPE 0x0
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"041304B0\"
    BEGIN
${fvm_rc_texts}    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x0413, 1200
  END
END
")
