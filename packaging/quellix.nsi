; The Quellix Free installer and uninstaller (NSIS 3).
; makensis -DBIN_DIR=<win32 build>/bin -DICON_FILE=<program.ico> -DOUT_FILE=<setup.exe> -DVERSION=2.0.1530.0 packaging/quellix.nsi
;
; Installs the program folder into "C:\Program Files\Quellix Free": the
; program and its libraries, the tools, the threat database, the help file,
; the animation, and the empty folders the program writes into (it never
; creates them itself). /SERVER=URL sets the maker's server for the machine.
; The uninstaller keeps the user's data (ignore list, logs, quarantined
; items, an updated database) unless the user agrees to remove it; silent
; (/S) it always keeps it. Both refuse to run while the program runs.

Unicode true
!include LogicLib.nsh
!include FileFunc.nsh

!ifndef BIN_DIR
  !error "BIN_DIR must name the folder with the built program"
!endif
!ifndef OUT_FILE
  !define OUT_FILE "QuellixFreeSetup.exe"
!endif
!ifndef VERSION
  !define VERSION "2.0.1530.0"
!endif
!ifndef ICON_FILE
  !error "ICON_FILE must name the program's icon"
!endif

!define PRODUCT "Quellix Free"
!define COMPANY "Vandrel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quellix Free"
!define SETTINGS_KEY "Software\Vandrel\Quellix Free"
!define RUNNING_MUTEX "Vandrel.QuellixFree.Running"
!define SYNCHRONIZE 0x00100000

Name "${PRODUCT}"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES\${PRODUCT}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show
Icon "${ICON_FILE}"
UninstallIcon "${ICON_FILE}"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 ${COMPANY}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Sets $0 to 1 when the program runs, else 0.
!macro ProgramRuns
  System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE}, i 0, w "${RUNNING_MUTEX}") p .r1'
  ${If} $1 P<> 0
    System::Call 'kernel32::CloseHandle(p r1)'
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
!macroend

; Sets $R0 to the value of /SERVER= on the command line, or "". Read by
; hand: GetOptions would end the value at the first "/" of the address.
Function ServerOption
  ${GetParameters} $R1
  StrCpy $R0 ""
  StrLen $R3 $R1
  StrCpy $R2 0
  find:
    IntCmp $R2 $R3 done 0 done
    StrCpy $R4 $R1 8 $R2
    StrCmp $R4 "/SERVER=" found
    IntOp $R2 $R2 + 1
    Goto find
  found:
    IntOp $R2 $R2 + 8
    StrCpy $R4 $R1 "" $R2
    StrCpy $R5 0
  scan:
    ; The value ends at a blank or a closing quote.
    StrCpy $R6 $R4 1 $R5
    StrCmp $R6 "" take
    StrCmp $R6 " " take
    StrCmp $R6 '"' take
    IntOp $R5 $R5 + 1
    Goto scan
  take:
    StrCpy $R0 $R4 $R5
  done:
FunctionEnd

Function .onInit
  !insertmacro ProgramRuns
  ${If} $0 == 1
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} is running. Close it, then run the setup again." /SD IDOK
    SetErrorLevel 3
    Abort
  ${EndIf}
FunctionEnd

Section "Program"
  SetOutPath "$INSTDIR"
  File "${BIN_DIR}\quellix.exe"
  File "${BIN_DIR}\About.DLL"
  File "${BIN_DIR}\Gallimo.DLL"
  File "${BIN_DIR}\Tips.DLL"
  File "${BIN_DIR}\compress.dll"
  File "${BIN_DIR}\enc_dec.dll"
  File "${BIN_DIR}\quellix-db.exe"
  File "${BIN_DIR}\quellix-scan.exe"
  File "${BIN_DIR}\Quellix Help.chm"
  ; An updated database is the user's: an installation over one keeps it.
  ${IfNot} ${FileExists} "$INSTDIR\dbinfo.dat"
    File "${BIN_DIR}\vizuz.dat"
  ${EndIf}
  !if /FileExists "${BIN_DIR}\GIF\quarantine.gif"
    SetOutPath "$INSTDIR\GIF"
    File "${BIN_DIR}\GIF\quarantine.gif"
    SetOutPath "$INSTDIR"
  !endif
  CreateDirectory "$INSTDIR\Log\Found"
  CreateDirectory "$INSTDIR\Log\Remove"
  CreateDirectory "$INSTDIR\Quarantine"

  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\quellix.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT} Help.lnk" "$INSTDIR\Quellix Help.chm"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quellix.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; The maker's server is set only when the command line names one; an
  ; organisation's own setting survives a reinstallation.
  Call ServerOption
  ${If} $R0 != ""
    WriteRegStr HKLM "${SETTINGS_KEY}" "Server" "$R0"
  ${EndIf}
SectionEnd

Function un.onInit
  !insertmacro ProgramRuns
  ${If} $0 == 1
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} is running. Close it, then run the uninstaller again." /SD IDOK
    SetErrorLevel 3
    Abort
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\quellix.exe"
  Delete "$INSTDIR\About.DLL"
  Delete "$INSTDIR\Gallimo.DLL"
  Delete "$INSTDIR\Tips.DLL"
  Delete "$INSTDIR\compress.dll"
  Delete "$INSTDIR\enc_dec.dll"
  Delete "$INSTDIR\quellix-db.exe"
  Delete "$INSTDIR\quellix-scan.exe"
  Delete "$INSTDIR\Quellix Help.chm"
  Delete "$INSTDIR\GIF\quarantine.gif"
  ; The installed database goes; one that an update brought (dbinfo.dat says
  ; so) is the user's data.
  ${IfNot} ${FileExists} "$INSTDIR\dbinfo.dat"
    Delete "$INSTDIR\vizuz.dat"
  ${EndIf}
  ; What an interrupted update left (its download, the database it kept
  ; aside) is nobody's data.
  Delete "$INSTDIR\~vizuz.*"

  ; The user's data stays unless the user says otherwise (never when silent).
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
    "Remove your ignore list, the scan and removal logs, the quarantined items and the updated threat database too?$\r$\n$\r$\nQuarantined items cannot be restored after that." \
    /SD IDNO IDNO keep_data
    Delete "$INSTDIR\ignorelist.dat"
    Delete "$INSTDIR\dbinfo.dat"
    Delete "$INSTDIR\vizuz.dat"
    Delete "$INSTDIR\~vizuz.dat"
    RMDir /r "$INSTDIR\Log"
    RMDir /r "$INSTDIR\Quarantine"
  keep_data:

  ; Folders go only when nothing of the user's is left in them.
  RMDir "$INSTDIR\Log\Found"
  RMDir "$INSTDIR\Log\Remove"
  RMDir "$INSTDIR\Log"
  RMDir "$INSTDIR\Quarantine"
  RMDir "$INSTDIR\GIF"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT} Help.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
