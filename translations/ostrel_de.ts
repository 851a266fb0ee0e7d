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
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+21"/>
        <location line="+29"/>
        <source>Go</source>
        <translation>Los</translation>
    </message>
    <message>
        <location line="-23"/>
        <source>Open the Manual</source>
        <translation>Handbuch öffnen</translation>
    </message>
    <message>
        <location line="+29"/>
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
        <location line="+43"/>
        <source>Ostrel ended before it answered.
</source>
        <translation>Ostrel wurde beendet, bevor es antwortete.
</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <location filename="../ui/Dialogs.cpp" line="+77"/>
        <source>Nothing on this desktop opens </source>
        <translation>Kein Programm auf diesem Desktop öffnet </translation>
    </message>
</context>
<context>
    <name>Keyring</name>
    <message>
        <location filename="../desktop/Keyring.cpp" line="+154"/>
        <source>The desktop&apos;s keyring holds no password for %1.</source>
        <translation>Der Schlüsselbund der Arbeitsumgebung enthält kein Passwort für %1.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>No keyring answers on this desktop.</source>
        <translation>Auf dieser Arbeitsumgebung antwortet kein Schlüsselbund.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The desktop&apos;s keyring refused the password for %1.</source>
        <translation>Der Schlüsselbund der Arbeitsumgebung hat das Passwort für %1 verweigert.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The desktop&apos;s keyring was not unlocked.</source>
        <translation>Der Schlüsselbund der Arbeitsumgebung wurde nicht entsperrt.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The desktop&apos;s keyring is locked and was not unlocked.</source>
        <translation>Der Schlüsselbund der Arbeitsumgebung ist gesperrt und wurde nicht entsperrt.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The desktop&apos;s keyring failed.</source>
        <translation>Der Schlüsselbund der Arbeitsumgebung hat einen Fehler gemeldet.</translation>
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
        <source>Connections:</source>
        <translation>Verbindungen:</translation>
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
        <location line="+628"/>
        <location line="+80"/>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <location line="-705"/>
        <source>Connect to Server</source>
        <translation>Mit dem Server verbinden</translation>
    </message>
    <message>
        <location line="+19"/>
        <location line="+616"/>
        <location line="+80"/>
        <source>Dial</source>
        <translation>Wählen</translation>
    </message>
    <message>
        <location line="-693"/>
        <source>Dial this Connection</source>
        <translation>Diese Verbindung wählen</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Hangup</source>
        <translation>Auflegen</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Kill (Hangup) this connection</source>
        <translation>Diese Verbindung beenden (auflegen)</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Lock Dials</source>
        <translation>Wahlsperre</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Lock for Dials</source>
        <translation>Wählen sperren</translation>
    </message>
    <message>
        <location line="+19"/>
        <location line="+3"/>
        <source>Lock Kills</source>
        <translation>Auflegesperre</translation>
    </message>
    <message>
        <location line="+34"/>
        <location line="+85"/>
        <source>Server:</source>
        <translation>Server:</translation>
    </message>
    <message>
        <location line="-74"/>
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
        <location line="+56"/>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>Use Authentication</source>
        <translation>Anmeldung verwenden</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Save Password</source>
        <translation>Passwort speichern</translation>
    </message>
    <message>
        <location line="+7"/>
        <location line="+3"/>
        <source>Keep the password in the desktop&apos;s keyring</source>
        <translation>Passwort im Schlüsselbund der Arbeitsumgebung aufbewahren</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The saved password goes to the desktop&apos;s keyring, and the settings file holds none.</source>
        <translation>Das gespeicherte Passwort kommt in den Schlüsselbund der Arbeitsumgebung; die Einstellungsdatei enthält keines.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Authentication Info</source>
        <translation>Anmeldedaten</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>User:</source>
        <translation>Benutzer:</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Passwd:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <location line="+40"/>
        <source>Start Minimized</source>
        <translation>Minimiert starten</translation>
    </message>
    <message>
        <location line="+7"/>
        <location line="+3"/>
        <source>Start Ostrel when I log in</source>
        <translation>Ostrel bei der Anmeldung starten</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Disconnect on Kills</source>
        <translation>Beim Auflegen trennen</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Auto Connect to the server</source>
        <translation>Automatisch mit dem Server verbinden</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Auto Dial the Default Connection</source>
        <translation>Standardverbindung automatisch wählen</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Restore Window for Dials</source>
        <translation>Fenster beim Wählen wiederherstellen</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Redial Attempts:</source>
        <translation>Wahlwiederholungen:</translation>
    </message>
    <message>
        <location line="+55"/>
        <source>Save Settings</source>
        <translation>Einstellungen speichern</translation>
    </message>
    <message>
        <location line="+27"/>
        <location line="+199"/>
        <source>Debug</source>
        <translation>Fehlersuche</translation>
    </message>
    <message>
        <location line="-165"/>
        <source>Command</source>
        <translation>Befehl</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Traffic</source>
        <translation>Datenverkehr</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>Control</source>
        <translation>Steuerung</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Dis-Connect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+80"/>
        <source>Hangup / Kill</source>
        <translation>Auflegen</translation>
    </message>
    <message>
        <location line="-75"/>
        <source>Show Conn. Info</source>
        <translation>Verbindungsinfo anzeigen</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Show Version Info</source>
        <translation>Versionsinfo anzeigen</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Show License</source>
        <translation>Lizenz anzeigen</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Show History Info</source>
        <translation>Verlauf anzeigen</translation>
    </message>
    <message>
        <location line="+5"/>
        <location line="+60"/>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <location line="-55"/>
        <source>Normal</source>
        <translation>Übersicht</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Configure ...</source>
        <translation>Einstellungen ...</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Current Clients</source>
        <translation>Aktuelle Clients</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Current Log File</source>
        <translation>Aktuelle Protokolldatei</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>About Ostrel</source>
        <translation>Über Ostrel</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Disconnect</source>
        <translation>Trennen</translation>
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
        <source>Enter password:</source>
        <translation>Passwort eingeben:</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TBusyIndicator</name>
    <message>
        <location filename="../ui/StatusPanel.cpp" line="+136"/>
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
        <location filename="../ui/SecondaryWindows.cpp" line="+80"/>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message>
        <location line="+111"/>
        <source>Written by the Ostrel developers</source>
        <translation>Geschrieben von den Ostrel-Entwicklern</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <location filename="../app/Dialer1.cpp" line="+165"/>
        <source>Version: </source>
        <translation>Version: </translation>
    </message>
    <message>
        <location line="+82"/>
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
        <location filename="../app/Dialer1Connection.cpp" line="+114"/>
        <source> &lt;DISCONNECTED&gt; </source>
        <translation> &lt;GETRENNT&gt; </translation>
    </message>
    <message>
        <location filename="../app/Dialer1LinkStatus.cpp" line="+109"/>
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
        <location filename="../ui/SecondaryWindows.cpp" line="-25"/>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
</TS>
