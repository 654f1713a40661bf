; Windows installer of Corvane-nlp, built by scripts/windows/package.sh.
;
; Defines (all required):
;   VERSION     the program's version, such as 0.1.0
;   BUILD_DIR   folder holding corvane-nlp.exe and corvane-cli.exe
;   SOURCE_DIR  the repository's root (Assets, README.md, LICENSE)
;   OUTFILE     path of the setup program to write
;   ASSETS_NSH  file listing the pictures: !insertmacro ${ASSET_OP} "name.png"
;               a line, so the uninstaller removes those and nothing else
; Optional:
;   SIDE_BITMAP the finish page's picture, a 164x314 BMP
;
; Installs for the current user, without administrator rights, unless started
; with /AllUsers. /S installs silently, /D=folder picks the folder (last).
; Exit codes: 0 done, 1 cancelled or failed, 2 aborted, 740 /AllUsers without
; administrator rights.

!ifndef VERSION | BUILD_DIR | SOURCE_DIR | OUTFILE | ASSETS_NSH
  !error "define VERSION, BUILD_DIR, SOURCE_DIR, OUTFILE and ASSETS_NSH (scripts/windows/package.sh does)"
!endif

; The programs are 64-bit only; a 64-bit installer also sees the real
; Program Files and the 64-bit registry without redirection.
Target amd64-unicode
Unicode true
ManifestDPIAware true
ManifestSupportedOS all
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define PRODUCT "Corvane-nlp"
!define GUI_EXE "corvane-nlp.exe"
!define CLI_EXE "corvane-cli.exe"
!define UNINSTALLER "Uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define PROGID "CorvaneNlp.Memory"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
; What Windows answers when a program needs rights it was not given.
!define ERROR_ELEVATION_REQUIRED 740

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 Corvane-nlp maintainers, MIT License"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "Integration.nsh"

!define MUI_ICON "${SOURCE_DIR}\Assets\corvaneico.ico"
!define MUI_UNICON "${SOURCE_DIR}\Assets\corvaneico.ico"
!define MUI_ABORTWARNING
!ifdef SIDE_BITMAP
  !define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDE_BITMAP}"
!endif

!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "The license asks nothing of you for using the program."
!insertmacro MUI_PAGE_LICENSE "${SOURCE_DIR}\LICENSE"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${GUI_EXE}"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Var AllUsers

!macro InstallAsset NAME
  File "${SOURCE_DIR}\Assets\${NAME}"
!macroend

!macro RemoveAsset NAME
  Delete "$INSTDIR\Assets\${NAME}"
!macroend

; Stops with ERROR_ELEVATION_REQUIRED unless the process holds administrator
; rights: writing to HKLM and Program Files would fail half-way otherwise.
!macro RequireAdmin
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_ICONSTOP|MB_OK "Installing for all users needs administrator rights. Start this program from an administrator's command prompt." /SD IDOK
    SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
    Quit
  ${EndIf}
!macroend

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AllUsers" $1
  ${If} ${Errors}
  ${OrIf} $1 != ""
    StrCpy $AllUsers 0
  ${Else}
    StrCpy $AllUsers 1
  ${EndIf}

  ${If} $AllUsers = 1
    !insertmacro RequireAdmin
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}

  ; /D= has filled $INSTDIR already; otherwise update where it was before.
  ${If} $INSTDIR == ""
    ReadRegStr $INSTDIR SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $INSTDIR == ""
    ${If} $AllUsers = 1
      StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
    ${Else}
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT}"
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  File "${BUILD_DIR}\${GUI_EXE}"
  File "${BUILD_DIR}\${CLI_EXE}"
  File "${SOURCE_DIR}\README.md"
  File "${SOURCE_DIR}\LICENSE"

  SetOutPath "$INSTDIR\Assets"
  File "${SOURCE_DIR}\Assets\corvaneico.ico"
  !define ASSET_OP InstallAsset
  !include "${ASSETS_NSH}"
  !undef ASSET_OP

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateShortcut "${SHORTCUT}" "$INSTDIR\${GUI_EXE}" "" "$INSTDIR\Assets\corvaneico.ico" 0 \
    SW_SHOWNORMAL "" "Train and explore a self-growing language memory"

  ; SHCTX is HKLM after SetShellVarContext all, HKCU otherwise.
  WriteRegStr SHCTX "Software\Classes\.mem" "" "${PROGID}"
  WriteRegStr SHCTX "Software\Classes\.mem\OpenWithProgids" "${PROGID}" ""
  WriteRegStr SHCTX "Software\Classes\${PROGID}" "" "${PRODUCT} memory"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\Assets\corvaneico.ico,0"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\${GUI_EXE}" "%1"'
  ${NotifyShell_AssocChanged}

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Assets\corvaneico.ico"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Corvane-nlp maintainers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Installed for all users exactly when HKLM names this folder; short forms
; are compared so that 8.3 and long spellings of one folder agree.
Function un.onInit
  SetShellVarContext current
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    GetFullPathName /SHORT $1 "$0"
    GetFullPathName /SHORT $2 "$INSTDIR"
    ${If} $1 != ""
    ${AndIf} $1 == $2
      UserInfo::GetAccountType
      Pop $3
      ${If} $3 != "Admin"
        MessageBox MB_ICONSTOP|MB_OK "${PRODUCT} was installed for all users: removing it needs administrator rights." /SD IDOK
        SetErrorLevel ${ERROR_ELEVATION_REQUIRED}
        Quit
      ${EndIf}
      SetShellVarContext all
    ${EndIf}
  ${EndIf}
FunctionEnd

; Removes what the installer wrote and nothing else: memories, documents and
; the program's settings (HKCU\Software\corvane-nlp, AppData) stay.
Section "Uninstall"
  Delete "$INSTDIR\${GUI_EXE}"
  Delete "$INSTDIR\${CLI_EXE}"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\LICENSE"
  Delete "$INSTDIR\Assets\corvaneico.ico"
  !define ASSET_OP RemoveAsset
  !include "${ASSETS_NSH}"
  !undef ASSET_OP
  RMDir "$INSTDIR\Assets"

  ${UnpinShortcut} "${SHORTCUT}"
  Delete "${SHORTCUT}"

  ; .mem may have been claimed by another program since: keep its claim.
  ReadRegStr $0 SHCTX "Software\Classes\.mem" ""
  ${If} $0 == "${PROGID}"
    DeleteRegValue SHCTX "Software\Classes\.mem" ""
  ${EndIf}
  DeleteRegValue SHCTX "Software\Classes\.mem\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.mem\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.mem"
  DeleteRegKey SHCTX "Software\Classes\${PROGID}"
  ${NotifyShell_AssocChanged}

  DeleteRegKey SHCTX "${UNINSTALL_KEY}"

  Delete "$INSTDIR\${UNINSTALLER}"
  ; Without /r: a file the user left in the folder keeps it.
  RMDir "$INSTDIR"
SectionEnd
