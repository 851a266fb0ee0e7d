<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutBox</name>
    <message>
        <location filename="../ui/AboutBox.ui" line="+27"/>
        <source>Program Icon</source>
        <translation>Programmsymbol</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>&amp;Manual</source>
        <translation>&amp;Handbuch</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Open the Manual</source>
        <translation>Handbuch öffnen</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Manual &amp;Page</source>
        <translation>&amp;Manpage</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Open the Manual Page</source>
        <translation>Manpage öffnen</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <location filename="../app/Ostrel.cpp" line="+40"/>
        <source>Usage: ostrel [option]...
A desktop client for a dial server: it logs in, lists the connections the gateway can
dial, shows the link state, and dials and hangs up.

Options (matched in any letter case):
  /debug            show the Debug page at start
  /f, /file PATH    keep the settings in the profile (INI) file PATH instead of
                    $XDG_CONFIG_HOME/ostrel/machine.reg and user.reg
  /s, /server HOST  connect to HOST this time; the stored server stays as it is
  /p, /port PORT    connect to PORT this time; the stored port stays as it is
  /nolog            write no activity log
  --help            show this text and exit
  --version         show the version and exit

Commands to the running Ostrel (none of them opens a window):
  --status [--json] print the link state: server, link, connection, speed, online,
                    locks (as one JSON object with --json)
  --watch [--json]  print it now and at every change until Ostrel ends
  --connect         connect to the dial server, as the Connect button does
  --disconnect      close the connection to the dial server
  --dial [NAME]     dial NAME (or --dial=NAME), or the default connection
  --hang-up         hang up the link
  --show            bring the window forward
Each exits 0 when done and 1 with the error text otherwise; with no Ostrel running
it says &quot;Ostrel is not running.&quot; and exits 1.

The activity log is $XDG_STATE_HOME/ostrel/ostrel.log. One instance runs per user:
started again, Ostrel brings its running window forward (with /debug, its Debug
page) and ends.
</source>
        <translation>Aufruf: ostrel [Option]...
Ein Desktop-Client für einen Einwahlserver: Er meldet sich an, listet die
Verbindungen, die das Gateway wählen kann, zeigt den Leitungszustand, wählt und
legt auf.

Optionen (in beliebiger Groß- und Kleinschreibung):
  /debug            beim Start die Seite „Fehlersuche“ zeigen
  /f, /file PFAD    die Einstellungen in der Profildatei (INI) PFAD statt in
                    $XDG_CONFIG_HOME/ostrel/machine.reg und user.reg halten
  /s, /server HOST  diesmal mit HOST verbinden; der gespeicherte Server bleibt
  /p, /port PORT    diesmal mit PORT verbinden; der gespeicherte Port bleibt
  /nolog            kein Aktivitätsprotokoll schreiben
  --help            diesen Text zeigen und beenden
  --version         die Version zeigen und beenden

Befehle an das laufende Ostrel (keiner davon öffnet ein Fenster):
  --status [--json] den Leitungszustand ausgeben: server, link, connection,
                    speed, online, locks (mit --json als ein JSON-Objekt)
  --watch [--json]  ihn jetzt und bei jeder Änderung ausgeben, bis Ostrel endet
  --connect         mit dem Einwahlserver verbinden, wie der Knopf „Verbinden“
  --disconnect      die Verbindung zum Einwahlserver schließen
  --dial [NAME]     NAME wählen (oder --dial=NAME), sonst die Standardverbindung
  --hang-up         die Leitung auflegen
  --show            das Fenster nach vorn holen
Jeder endet mit 0, wenn er erledigt ist, sonst mit 1 und dem Fehlertext; läuft
kein Ostrel, meldet er „Ostrel läuft nicht.“ und endet mit 1.

Das Aktivitätsprotokoll ist $XDG_STATE_HOME/ostrel/ostrel.log. Je Benutzer läuft
eine Instanz: Erneut gestartet, holt Ostrel sein laufendes Fenster nach vorn
(mit /debug seine Seite „Fehlersuche“) und endet.
</translation>
    </message>
    <message>
        <location line="+84"/>
        <source>Ostrel is already running; its window is brought forward.
</source>
        <translation>Ostrel läuft bereits; sein Fenster wird nach vorn geholt.
</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 does not apply to the running Ostrel.
</source>
        <translation>%1 gilt nicht für das laufende Ostrel.
</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Ostrel is already running.
</source>
        <translation>Ostrel läuft bereits.
</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Ostrel cannot make sure that it runs only once: other users hold every place where its instances meet.
</source>
        <translation>Ostrel kann nicht sicherstellen, dass es nur einmal läuft: Andere Benutzer belegen jeden Ort, an dem sich seine Instanzen treffen.
</translation>
    </message>
    <message>
        <location filename="../settings/InstanceClient.cpp" line="+97"/>
        <source>Ostrel is not running.
</source>
        <translation>Ostrel läuft nicht.
</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>Ostrel ended before it answered.
</source>
        <translation>Ostrel wurde beendet, bevor es antwortete.
</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <location filename="../ui/Dialogs.cpp" line="+78"/>
        <source>Nothing on this desktop opens </source>
        <translation>Kein Programm auf diesem Desktop öffnet </translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../app/MainWindow.ui" line="+7"/>
        <source>Pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Main</source>
        <translation>Übersicht</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>Co&amp;nnections:</source>
        <translation>&amp;Verbindungen:</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>Current Status</source>
        <translation>Aktueller Status</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Status:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Time Online:</source>
        <translation>Online-Zeit:</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Time Online</source>
        <translation>Online-Zeit</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Connect Speed:</source>
        <translation>Geschwindigkeit:</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Connect Speed</source>
        <translation>Geschwindigkeit</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Link State</source>
        <translation>Leitungszustand</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Server: </source>
        <translation>Server: </translation>
    </message>
    <message>
        <location line="+13"/>
        <source>&lt;DISCONNECTED&gt;</source>
        <translation>&lt;GETRENNT&gt;</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>C&amp;onnect</source>
        <translation>Ver&amp;binden</translation>
    </message>
    <message>
        <location line="+22"/>
        <location line="+593"/>
        <location line="+80"/>
        <source>&amp;Dial</source>
        <translation>&amp;Wählen</translation>
    </message>
    <message>
        <location line="-651"/>
        <source>&amp;Hangup</source>
        <translation>Au&amp;flegen</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>&amp;Lock Dials</source>
        <translation>Wah&amp;lsperre</translation>
    </message>
    <message>
        <location line="+144"/>
        <source>&amp;Server:</source>
        <translation>Se&amp;rver:</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>&amp;Port:</source>
        <translation>&amp;Port:</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>Use &amp;Authentication</source>
        <translation>A&amp;nmeldung verwenden</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Save Pass&amp;word</source>
        <translation>Passwort spei&amp;chern</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>&amp;User:</source>
        <translation>&amp;Benutzer:</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Passw&amp;d:</source>
        <translation>Pass&amp;wort:</translation>
    </message>
    <message>
        <location line="+40"/>
        <source>Start &amp;Minimized</source>
        <translation>&amp;Minimiert starten</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Disconnect on &amp;Kills</source>
        <translation>Beim Auflegen &amp;trennen</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Auto Co&amp;nnect to the server</source>
        <translation>Automatisch mit dem Server &amp;verbinden</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Auto D&amp;ial the Default Connection</source>
        <translation>Stan&amp;dardverbindung automatisch wählen</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&amp;Restore Window for Dials</source>
        <translation>&amp;Fenster beim Wählen wiederherstellen</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>R&amp;edial Attempts:</source>
        <translation>Wa&amp;hlwiederholungen:</translation>
    </message>
    <message>
        <location line="+55"/>
        <source>Save Se&amp;ttings</source>
        <translation>&amp;Einstellungen speichern</translation>
    </message>
    <message>
        <location line="+68"/>
        <source>S&amp;end</source>
        <translation>Se&amp;nden</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>&amp;Open</source>
        <translation>Ö&amp;ffnen</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>C&amp;lose</source>
        <translation>Schl&amp;ießen</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>&amp;Control</source>
        <translation>&amp;Steuerung</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <location line="+16"/>
        <location line="+80"/>
        <source>&amp;Connect</source>
        <translation>&amp;Verbinden</translation>
    </message>
    <message>
        <location line="-75"/>
        <source>D&amp;is-Connect</source>
        <translation>&amp;Trennen</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+80"/>
        <source>&amp;Hangup / Kill</source>
        <translation>&amp;Auflegen</translation>
    </message>
    <message>
        <location line="-75"/>
        <source>Show Co&amp;nn. Info</source>
        <translation>Verbindungs&amp;info anzeigen</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Show &amp;Version Info</source>
        <translation>Versi&amp;onsinfo anzeigen</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Show &amp;License</source>
        <translation>&amp;Lizenz anzeigen</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Show Hi&amp;story Info</source>
        <translation>Verlau&amp;f anzeigen</translation>
    </message>
    <message>
        <location line="+5"/>
        <location line="+60"/>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <location line="-55"/>
        <source>&amp;Normal</source>
        <translation>Ü&amp;bersicht</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;Configure ...</source>
        <translation>&amp;Einstellungen ...</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;Debug</source>
        <translation>&amp;Fehlersuche</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Current Cl&amp;ients</source>
        <translation>Aktuelle &amp;Clients</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Current &amp;Log File</source>
        <translation>Aktuelle &amp;Protokolldatei</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;About Ostrel</source>
        <translation>Über &amp;Ostrel</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;Restore</source>
        <translation>Wie&amp;derherstellen</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>D&amp;isconnect</source>
        <translation>&amp;Trennen</translation>
    </message>
    <message>
        <location line="-687"/>
        <source>Connect to Server</source>
        <translation>Mit dem Server verbinden</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Dial this Connection</source>
        <translation>Diese Verbindung wählen</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Kill (Hangup) this connection</source>
        <translation>Diese Verbindung beenden (auflegen)</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Lock for Dials</source>
        <translation>Wählen sperren</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Lock &amp;Kills</source>
        <translation>A&amp;uflegesperre</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Lock Kills</source>
        <translation>Auflegesperre</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>Server:</source>
        <translation>Server:</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Server Message</source>
        <translation>Servermeldung</translation>
    </message>
    <message>
        <location line="+11"/>
        <location line="+15"/>
        <source>Refresh Stats</source>
        <translation>Status aktualisieren</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Config</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <location line="+100"/>
        <source>Authentication Info</source>
        <translation>Anmeldedaten</translation>
    </message>
    <message>
        <location line="+187"/>
        <source>Debug</source>
        <translation>Fehlersuche</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>Command</source>
        <translation>Befehl</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Traffic</source>
        <translation>Datenverkehr</translation>
    </message>
    <message>
        <location filename="../app/MainWindowUi.cpp" line="+116"/>
        <source>Connections</source>
        <translation>Verbindungen</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Refresh Stats (%1)</source>
        <extracomment>The refresh button&apos;s tool tip; %1 is its key.</extracomment>
        <translation>Status aktualisieren (%1)</translation>
    </message>
</context>
<context>
    <name>OutputViewer</name>
    <message>
        <location filename="../ui/OutputViewer.ui" line="+32"/>
        <source>Server Output</source>
        <translation>Serverausgabe</translation>
    </message>
    <message>
        <location line="+49"/>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>PasswordPrompt</name>
    <message>
        <location filename="../ui/PasswordPrompt.ui" line="+6"/>
        <source>Password Dialog</source>
        <translation>Passwortabfrage</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>&amp;Enter password:</source>
        <translation>Passwort &amp;eingeben:</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
</context>
<context>
    <name>TBusyIndicator</name>
    <message>
        <location filename="../ui/StatusPanel.cpp" line="+156"/>
        <source>Busy</source>
        <translation>Beschäftigt</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Dial Progress</source>
        <translation>Wählfortschritt</translation>
    </message>
</context>
<context>
    <name>TTrayIcon</name>
    <message>
        <location filename="../ui/TrayIcon.cpp" line="+25"/>
        <source>Cannot create shell notification icon</source>
        <translation>Das Symbol im Benachrichtigungsbereich kann nicht angelegt werden</translation>
    </message>
</context>
<context>
    <name>TfrmAbout</name>
    <message>
        <location filename="../ui/SecondaryWindows.cpp" line="+94"/>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message>
        <location line="+128"/>
        <source>Written by the Ostrel developers</source>
        <translation>Geschrieben von den Ostrel-Entwicklern</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <location filename="../app/Dialer1.cpp" line="+171"/>
        <source>Version: </source>
        <translation>Version: </translation>
    </message>
    <message>
        <location line="+113"/>
        <source>Link down</source>
        <translation>Verbindung getrennt</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Dial failed</source>
        <translation>Wählen fehlgeschlagen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Link up via %1</source>
        <translation>Verbindung steht über %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Dial failed: %1</source>
        <translation>Wählen fehlgeschlagen: %1</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Attempt %1 of %2 failed</source>
        <translation>Versuch %1 von %2 fehlgeschlagen</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Dialing%1, attempt %2 of %3</source>
        <extracomment>The busy line while a dial waits. %1 is empty or a blank and the connection&apos;s name; a line too narrow for it all keeps what follows the last &quot;, &quot;.</extracomment>
        <translation>Wähle%1, Versuch %2 von %3</translation>
    </message>
    <message>
        <location filename="../app/Dialer1Connection.cpp" line="+115"/>
        <source> &lt;DISCONNECTED&gt; </source>
        <translation> &lt;GETRENNT&gt; </translation>
    </message>
    <message>
        <location filename="../app/Dialer1LinkStatus.cpp" line="+22"/>
        <source>NOT CONNECTED!</source>
        <translation>NICHT VERBUNDEN!</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>%1 %2<byte value="xd"/>Server: </source>
        <extracomment>The version box: the program&apos;s title and version, then the server&apos;s version line.</extracomment>
        <translation>%1 %2<byte value="xd"/>Server: </translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Link State: %1</source>
        <extracomment>The link lamp&apos;s name for screen readers; %1 is the state it shows.</extracomment>
        <translation>Leitungszustand: %1</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>up</source>
        <translation>Verbindung steht</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>down</source>
        <translation>keine Verbindung</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+1"/>
        <source>not connected</source>
        <translation>nicht mit dem Server verbunden</translation>
    </message>
    <message>
        <location line="+77"/>
        <source>%1 Output</source>
        <extracomment>The server output viewer&apos;s title; %1 is the command whose answer it shows.</extracomment>
        <translation>Ausgabe von %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>(The server sent nothing.)</source>
        <translation>(Der Server hat nichts gesendet.)</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Ostrel: not connected</source>
        <translation>Ostrel: nicht verbunden</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Ostrel: connecting to %1</source>
        <translation>Ostrel: verbinde mit %1</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Ostrel: attempt %1 of %2 failed</source>
        <translation>Ostrel: Versuch %1 von %2 fehlgeschlagen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ostrel: dialing, attempt %1 of %2</source>
        <translation>Ostrel: wähle, Versuch %1 von %2</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Ostrel: link up</source>
        <translation>Ostrel: Verbindung steht</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ostrel: link up via %1</source>
        <translation>Ostrel: Verbindung steht über %1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>less than 1 min</source>
        <translation>weniger als 1 min</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 min</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 h %2 min</source>
        <translation>%1 h %2 min</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ostrel: link up for %1</source>
        <translation>Ostrel: Verbindung steht seit %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ostrel: link up for %1 via %2</source>
        <translation>Ostrel: Verbindung steht seit %1 über %2</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Ostrel: link down</source>
        <translation>Ostrel: keine Verbindung</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Ostrel: connected to %1</source>
        <translation>Ostrel: verbunden mit %1</translation>
    </message>
</context>
<context>
    <name>TfrmMemo</name>
    <message>
        <location filename="../ui/SecondaryWindows.cpp" line="-26"/>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
</context>
<context>
    <name>TfrmPasswd</name>
    <message>
        <location line="+40"/>
        <source>&amp;Enter the password for %1:</source>
        <translation>Passwort für %1 &amp;eingeben:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Enter the password of %1 on %2:</source>
        <translation>Passwort von %1 auf %2 &amp;eingeben:</translation>
    </message>
</context>
</TS>
