; The KARVO installer: Program Files, a Start-menu entry, .ast and .ans opened with karvo.exe,
; karvo-export on the user's PATH, and an uninstaller that takes away what this added. The
; Start-menu entry and the file types start the program in the user's Documents folder
; (--in-documents), where autosave.ast is kept: Program Files is not writable.
; makensis -DVERSION=... -DSTAGE=<the zip's folder> -DCLI=<karvo-export's folder> -DOUTFILE=...
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
!include "LogicLib.nsh"
!include "StrFunc.nsh"
!include "WinMessages.nsh"
!include "x64.nsh"
${StrStr}
${UnStrRep}

Name "KARVO ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\KARVO"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KARVO"
!define PROGID "KARVO.Picture"
!define ENVIRONMENT "Environment"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The file type's earlier owner, kept to be given back at the uninstall.
!macro Associate EXT
  ReadRegStr $0 HKLM "Software\Classes\${EXT}" ""
  ${If} $0 != "${PROGID}"
    WriteRegStr HKLM "Software\KARVO\Previous" "${EXT}" $0
  ${EndIf}
  WriteRegStr HKLM "Software\Classes\${EXT}" "" "${PROGID}"
  WriteRegStr HKLM "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}" ""
!macroend

!macro Dissociate EXT
  DeleteRegValue HKLM "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKLM "Software\Classes\${EXT}\OpenWithProgids"
  ReadRegStr $0 HKLM "Software\Classes\${EXT}" ""
  ${If} $0 == "${PROGID}"
    ReadRegStr $1 HKLM "Software\KARVO\Previous" "${EXT}"
    ${If} $1 == ""
      DeleteRegValue HKLM "Software\Classes\${EXT}" ""
    ${Else}
      WriteRegStr HKLM "Software\Classes\${EXT}" "" $1
    ${EndIf}
  ${EndIf}
  DeleteRegKey /ifempty HKLM "Software\Classes\${EXT}"
!macroend

Section "KARVO"
  SetRegView 64
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${STAGE}/*.*"
  SetOutPath "$INSTDIR\bin"
  File /r "${CLI}/*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetOutPath "$DOCUMENTS"
  CreateShortCut "$SMPROGRAMS\KARVO.lnk" "$INSTDIR\karvo.exe" "--in-documents" \
    "$INSTDIR\karvo.exe" 0 SW_SHOWNORMAL "" "KARVO: shaded text-mode pictures"

  WriteRegStr HKLM "Software\Classes\${PROGID}" "" "KARVO picture"
  WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" '"$INSTDIR\karvo.exe",0'
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" \
    '"$INSTDIR\karvo.exe" --in-documents "%1"'
  !insertmacro Associate ".ast"
  !insertmacro Associate ".ans"

  ; karvo-export on the user's PATH, once.
  ReadRegStr $0 HKCU "${ENVIRONMENT}" "Path"
  ${StrStr} $1 ";$0;" ";$INSTDIR\bin;"
  ${If} $1 == ""
    ${If} $0 == ""
      WriteRegExpandStr HKCU "${ENVIRONMENT}" "Path" "$INSTDIR\bin"
    ${Else}
      WriteRegExpandStr HKCU "${ENVIRONMENT}" "Path" "$0;$INSTDIR\bin"
    ${EndIf}
    WriteRegDWORD HKLM "Software\KARVO" "AddedToPath" 1
  ${EndIf}
  SendMessage ${HWND_BROADCAST} ${WM_WININICHANGE} 0 "STR:Environment" /TIMEOUT=2000
  DetailPrint "karvo-export is on PATH in a new command prompt ($INSTDIR\bin)."

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "KARVO"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "the KARVO developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\karvo.exe",0'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "KARVO needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  Delete "$SMPROGRAMS\KARVO.lnk"
  !insertmacro Dissociate ".ast"
  !insertmacro Dissociate ".ans"
  DeleteRegKey HKLM "Software\Classes\${PROGID}"

  ReadRegDWORD $2 HKLM "Software\KARVO" "AddedToPath"
  ${If} $2 == 1
    ReadRegStr $0 HKCU "${ENVIRONMENT}" "Path"
    ${UnStrRep} $0 ";$0;" ";$INSTDIR\bin;" ";"
    ; The separators put round it for the search come off again.
    StrCpy $0 $0 "" 1
    StrCpy $0 $0 -1
    ${If} $0 == ""
      DeleteRegValue HKCU "${ENVIRONMENT}" "Path"
    ${Else}
      WriteRegExpandStr HKCU "${ENVIRONMENT}" "Path" $0
    ${EndIf}
    SendMessage ${HWND_BROADCAST} ${WM_WININICHANGE} 0 "STR:Environment" /TIMEOUT=2000
  ${EndIf}
  DeleteRegKey HKLM "Software\KARVO"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ; The files this installed, by name: a picture saved into the folder by hand stays.
  RMDir /r "$INSTDIR\platforms"
  RMDir /r "$INSTDIR\styles"
  RMDir /r "$INSTDIR\imageformats"
  RMDir /r "$INSTDIR\bin"
  Delete "$INSTDIR\*.exe"
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\LICENSE"
  Delete "$INSTDIR\README.txt"
  RMDir "$INSTDIR"
SectionEnd
