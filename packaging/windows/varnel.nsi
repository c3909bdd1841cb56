; The Windows installer: shows the licence, installs the files of one architecture's staged
; install into Program Files, Start-menu entries for the window program, an example station and
; the guide to setting one up, and an uninstaller registered with Windows.
; Silent with /S (the folder with /D=...), uninstall silently with uninstall.exe /S.
;
; makensis -DARCH=x86_64|i686 -DVERSION=x.y.z -DPUBLISHER=<name> -DICON=<varnel.ico>
;          -DSTAGE=<staged install> -DOUTFILE=<setup.exe>
Unicode true
!if "${ARCH}" == "x86_64"
  Target amd64-unicode
  InstallDir "$PROGRAMFILES64\Varnel"
!else if "${ARCH}" == "i686"
  Target x86-unicode
  InstallDir "$PROGRAMFILES\Varnel"
!else
  !error "ARCH must be x86_64 or i686"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnel"
!define STATION_EXAMPLE "Varnel station (example).lnk"
!define STATION_GUIDE "Varnel - Setting up a station.lnk"

Name "Varnel ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show

LicenseData "${STAGE}\LICENSE.txt"
LicenseForceSelection checkbox

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}\varnel-cli.exe"
  File "${STAGE}\Quorlink.dll"
  File "${STAGE}\README.txt"
  File "${STAGE}\LICENSE.txt"
!if /FileExists "${STAGE}\varnel.exe"
  File "${STAGE}\varnel.exe"
  CreateShortcut "$SMPROGRAMS\Varnel.lnk" "$INSTDIR\varnel.exe" "" "$INSTDIR\varnel.exe" 0
  ; A station for the engineer to copy and edit into a bench's own shortcut. Its log lies in the
  ; computer's shared Documents, which every operator may write to; the folder is named now, as
  ; this computer spells it, so that the shortcut and every copy of it hold a plain path.
  CreateShortcut "$SMPROGRAMS\${STATION_EXAMPLE}" "$INSTDIR\varnel.exe" \
    '--gang --log "$DOCUMENTS\varnel-station.log"' "$INSTDIR\varnel.exe" 0 SW_SHOWNORMAL "" \
    "A production station: one row per adapter, one key programs a chip on each"
  CreateShortcut "$SMPROGRAMS\${STATION_GUIDE}" "$INSTDIR\README.txt" "" "" 0 SW_SHOWNORMAL "" \
    "How to make a station shortcut: image, adapters, serial store, log"
  !define PROGRAM_WITH_ICON "varnel.exe"
!else
  !define PROGRAM_WITH_ICON "varnel-cli.exe"
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Varnel"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM_WITH_ICON},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Varnel.lnk"
  Delete "$SMPROGRAMS\${STATION_EXAMPLE}"
  Delete "$SMPROGRAMS\${STATION_GUIDE}"
  Delete "$INSTDIR\varnel.exe"
  Delete "$INSTDIR\varnel-cli.exe"
  Delete "$INSTDIR\Quorlink.dll"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only an empty folder goes: whatever the user put there stays.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
