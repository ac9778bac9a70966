; The Windows installer: dunmarrow-VERSION-windows-x86_64-setup.exe, made on Linux by
; Debian's makensis (scripts/build-windows.sh):
;
;   makensis -DVERSION=X.Y.Z -DCONTENTS=contents.nsh -DICON=dunmarrow.ico -DOUTFILE=setup.exe dunmarrow.nsi
;
; CONTENTS defines the macros DunmarrowFiles (a File line for each file of the zip's
; folder) and DunmarrowRemove (a Delete line for each), so that the installer installs
; what the zip holds and its uninstaller removes exactly that.
;
; It installs for the user who runs it, without administrator rights, into the user's
; programs folder (%LOCALAPPDATA%\Programs\Dunmarrow), with a Start menu entry, a
; desktop shortcut if chosen, and an entry in Installed apps whose uninstaller removes
; every file, shortcut and registry value the installer made, and the folders and keys
; it made when nothing else is in them. /S installs silently (the Start menu entry, no desktop
; shortcut), and so does uninstall.exe /S. Installing over an earlier install first
; removes that one the same way.
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"

!define NAME "Dunmarrow"
!define PUBLISHER "The Dunmarrow developers"
!define APPS_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall"
!define UNINSTALL_KEY "${APPS_KEY}\Dunmarrow"
!include "${CONTENTS}"

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${NAME} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${NAME} ${VERSION} setup"
VIAddVersionKey "LegalCopyright" "MIT licence"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\dunmarrow.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Fly now"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext current
  ; The user's programs folder where Windows names one, unless an earlier install lies elsewhere.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  StrCmp $0 "" 0 done
  GetKnownFolderPath $0 {5CD7AEE2-2219-4A67-B85D-6C9CE15660CB} ; FOLDERID_UserProgramFiles
  StrCmp $0 "" done
  StrCpy $INSTDIR "$0\${NAME}"
  done:
FunctionEnd

Section "Dunmarrow" SectionProgram
  SectionIn RO
  ; An earlier install goes first, by its own uninstaller, so that nothing of it stays;
  ; whether it made the folder above it is kept.
  ReadRegDWORD $3 HKCU "${UNINSTALL_KEY}" "MadeParentFolder"
  IfFileExists "$INSTDIR\uninstall.exe" 0 fresh
  ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  Delete "$INSTDIR\uninstall.exe"
  fresh:
  ; The folder above the install (the user's programs folder) and the list of installed
  ; apps go with the last of it when an install made them; the uninstaller reads
  ; whether one did.
  StrCpy $1 $3
  StrCmp $1 1 +4
  StrCpy $1 0
  IfFileExists "$INSTDIR\..\*.*" +2
  StrCpy $1 1
  StrCpy $2 0
  ClearErrors
  EnumRegKey $0 HKCU "${APPS_KEY}" 0
  IfErrors 0 +2
  StrCpy $2 1
  SetOutPath "$INSTDIR"
  !insertmacro DunmarrowFiles
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\dunmarrow.exe" "" "$INSTDIR\dunmarrow.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\dunmarrow.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "MadeParentFolder" $1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "MadeAppsList" $2
  SectionGetSize ${SectionProgram} $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Desktop shortcut" SectionDesktop
  CreateShortcut "$DESKTOP\${NAME}.lnk" "$INSTDIR\dunmarrow.exe" "" "$INSTDIR\dunmarrow.exe" 0
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionProgram} "The viewer, the world generator, the default world and a Start menu entry."
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionDesktop} "Dunmarrow on the desktop as well."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Uninstall"
  ReadRegDWORD $1 HKCU "${UNINSTALL_KEY}" "MadeParentFolder"
  ReadRegDWORD $2 HKCU "${UNINSTALL_KEY}" "MadeAppsList"
  !insertmacro DunmarrowRemove
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"  ; each RMDir only when nothing else is in the folder
  StrCmp $1 1 0 +2
  RMDir "$INSTDIR\.."
  Delete "$SMPROGRAMS\${NAME}.lnk"
  Delete "$DESKTOP\${NAME}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  StrCmp $2 1 0 +2
  DeleteRegKey /ifempty HKCU "${APPS_KEY}"
  ; Run from the installed apps, this is a copy of the uninstaller in a temporary folder,
  ; which the original asked Windows to delete at the next restart, the folder (still
  ; holding the copy then) before the copy: asked again now, it goes after the copy.
  StrCmp $EXEDIR $INSTDIR +2
  RMDir /REBOOTOK "$EXEDIR"
SectionEnd
