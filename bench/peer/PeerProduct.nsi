; The peer benchmark's product (bench/bench_peer.py): an installer and the NSIS uninstaller it
; writes, for a client shaped like ours. The installer lays out what scripts/qvstage.py stages
; for Quorvex VPN, under a name of its own so both can be staged in one prefix: program files,
; a per-user data folder, a desktop shortcut, a start-menu folder with two shortcuts, the
; Uninstall key with UninstallString and QuietUninstallString, keys of its own in HKLM, HKCU and
; HKCR, an autostart value, and the client's loopback proxy.
; The uninstaller asks for confirmation in a box, then shows its progress page and closes when
; done, as ours does; /S answers the box with OK and shows nothing.
;
;   makensis -DPAYLOAD=<folder> -DOUTFILE=<installer.exe> PeerProduct.nsi
; PAYLOAD holds Peer.exe, PeerCore.exe, transport.exe and resources\geoip.dat.

Unicode true
Target amd64-unicode
; NSIS's default compressor (zlib), as a script that names none gets.

RequestExecutionLevel admin
ManifestSupportedOS all

!define NAME "Peer VPN"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"
!define INET_KEY "Software\Microsoft\Windows\CurrentVersion\Internet Settings"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define CLIENT_PROXY "127.0.0.1:7890"

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${NAME}"
ShowInstDetails nevershow
ShowUninstDetails show
UninstallCaption "${NAME} Uninstall"

Page instfiles
UninstPage instfiles

Section "Install"
  SetRegView 64
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${PAYLOAD}\Peer.exe"
  File "${PAYLOAD}\PeerCore.exe"
  File "${PAYLOAD}\transport.exe"
  SetOutPath "$INSTDIR\resources"
  File "${PAYLOAD}\resources\geoip.dat"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$APPDATA\PeerVPN\logs"
  FileOpen $0 "$APPDATA\PeerVPN\config.yaml" w
  FileWrite $0 "mode: rule$\n"
  FileClose $0
  FileOpen $0 "$APPDATA\PeerVPN\logs\core.log" w
  FileWrite $0 "log$\n"
  FileClose $0

  CreateShortCut "$DESKTOP\${NAME}.lnk" "$INSTDIR\Peer.exe"
  CreateDirectory "$SMPROGRAMS\Peer"
  CreateShortCut "$SMPROGRAMS\Peer\Peer.lnk" "$INSTDIR\Peer.exe"
  CreateShortCut "$SMPROGRAMS\Peer\Remove Peer.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayShortcut" "$DESKTOP\${NAME}.lnk"
  WriteRegStr HKLM "${UNINSTALL_KEY}\Components" "Core" "1"
  WriteRegStr HKCU "Software\${NAME}\Profiles" "Current" "default"
  WriteRegStr HKCR "Software\${NAME}" "Handler" "peer"
  WriteRegStr HKCU "${RUN_KEY}" "${NAME}" '"$INSTDIR\Peer.exe" --autostart'
  WriteRegDWORD HKCU "${INET_KEY}" "ProxyEnable" 1
  WriteRegStr HKCU "${INET_KEY}" "ProxyServer" "${CLIENT_PROXY}"
  WriteRegStr HKCU "${INET_KEY}" "ProxyOverride" "localhost;127.*;<local>"
SectionEnd

Function un.onInit
  MessageBox MB_OKCANCEL|MB_ICONQUESTION "Remove ${NAME} and all of its components?" /SD IDOK IDOK +2
  Abort
FunctionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext current
  SetAutoClose true
  DetailPrint "Removing the proxy settings"
  ; Only the client's own loopback proxy: a company proxy the user set stays.
  ReadRegStr $0 HKCU "${INET_KEY}" "ProxyServer"
  StrCmp $0 "${CLIENT_PROXY}" 0 proxy_done
    WriteRegDWORD HKCU "${INET_KEY}" "ProxyEnable" 0
    DeleteRegValue HKCU "${INET_KEY}" "ProxyServer"
    DeleteRegValue HKCU "${INET_KEY}" "ProxyOverride"
  proxy_done:
  DetailPrint "Removing the autostart value"
  DeleteRegValue HKCU "${RUN_KEY}" "${NAME}"
  DetailPrint "Removing the shortcuts"
  Delete "$DESKTOP\${NAME}.lnk"
  Delete "$SMPROGRAMS\Peer\Peer.lnk"
  Delete "$SMPROGRAMS\Peer\Remove Peer.lnk"
  RMDir "$SMPROGRAMS\Peer"
  DetailPrint "Removing the user's data"
  RMDir /r "$APPDATA\PeerVPN"
  DetailPrint "Removing the program files"
  Delete "$INSTDIR\Peer.exe"
  Delete "$INSTDIR\PeerCore.exe"
  Delete "$INSTDIR\transport.exe"
  Delete "$INSTDIR\resources\geoip.dat"
  RMDir "$INSTDIR\resources"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DetailPrint "Removing the registry keys"
  DeleteRegKey HKCR "Software\${NAME}"
  DeleteRegKey HKCU "Software\${NAME}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
