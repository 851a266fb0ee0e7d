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
        <location filename="../app/Ostrel.cpp" line="+43"/>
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

The usage history (read from its database, whether Ostrel runs or not):
  --usage           print this month&apos;s time online by connection
    --month YYYY-MM     that month instead
    --since YYYY-MM-DD  every session since that day instead
    --json, --csv       as JSON or CSV; times in UTC, durations in seconds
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

Der Nutzungsverlauf (aus seiner Datenbank gelesen, ob Ostrel läuft oder nicht):
  --usage           die Online-Zeit dieses Monats je Verbindung ausgeben
    --month JJJJ-MM     stattdessen jenen Monat
    --since JJJJ-MM-TT  stattdessen jede Sitzung seit jenem Tag
    --json, --csv       als JSON oder CSV; Zeiten in UTC, Dauern in Sekunden
Jeder endet mit 0, wenn er erledigt ist, sonst mit 1 und dem Fehlertext; läuft
kein Ostrel, meldet er „Ostrel läuft nicht.“ und endet mit 1.

Das Aktivitätsprotokoll ist $XDG_STATE_HOME/ostrel/ostrel.log. Je Benutzer läuft
eine Instanz: Erneut gestartet, holt Ostrel sein laufendes Fenster nach vorn
(mit /debug seine Seite „Fehlersuche“) und endet.
</translation>
    </message>
    <message>
        <location line="+105"/>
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
        <source>Ostrel cannot make sure that it runs only once: neither the runtime folder, the state folder nor the temporary folder is the user&apos;s own.
</source>
        <translation>Ostrel kann nicht sicherstellen, dass es nur einmal läuft: Weder der Laufzeitordner noch der Zustandsordner noch der temporäre Ordner gehört dem Benutzer.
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
    <message>
        <location filename="../usage/UsageReport.cpp" line="+47"/>
        <source>--month and --since do not go together.</source>
        <translation>--month und --since gehen nicht zusammen.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>--json and --csv do not go together.</source>
        <translation>--json und --csv gehen nicht zusammen.</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>--month needs a month as YYYY-MM, such as 2026-03.</source>
        <translation>--month braucht einen Monat als JJJJ-MM, etwa 2026-03.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>--since needs a day as YYYY-MM-DD, such as 2026-03-01.</source>
        <translation>--since braucht einen Tag als JJJJ-MM-TT, etwa 2026-03-01.</translation>
    </message>
    <message>
        <location line="+37"/>
        <source>No sessions since %1.
</source>
        <translation>Keine Sitzungen seit %1.
</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Time online from %1 to %2:
</source>
        <translation>Online-Zeit vom %1 bis %2:
</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1 in %2 sessions, the longest %3
</source>
        <translation>%1 in %2 Sitzungen, die längste %3
</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Nothing recorded.
</source>
        <translation>Nichts aufgezeichnet.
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
        <location line="+645"/>
        <location line="+90"/>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <location line="-732"/>
        <source>Connect to Server</source>
        <translation>Mit dem Server verbinden</translation>
    </message>
    <message>
        <location line="+19"/>
        <location line="+633"/>
        <location line="+90"/>
        <source>Dial</source>
        <translation>Wählen</translation>
    </message>
    <message>
        <location line="-720"/>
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
        <location line="+85"/>
        <source>Years the usage history keeps</source>
        <translation>Jahre, die der Nutzungsverlauf aufbewahrt</translation>
    </message>
    <message>
        <location line="-30"/>
        <source>Save Settings</source>
        <translation>Einstellungen speichern</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Keep a usage history for</source>
        <translation>Nutzungsverlauf führen für</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>years</source>
        <translation>Jahre</translation>
    </message>
    <message>
        <location line="+20"/>
        <location line="+200"/>
        <source>Debug</source>
        <translation>Fehlersuche</translation>
    </message>
    <message>
        <location line="-166"/>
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
        <location line="+22"/>
        <source>Dis-Connect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+90"/>
        <source>Hangup / Kill</source>
        <translation>Auflegen</translation>
    </message>
    <message>
        <location line="-85"/>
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
        <location line="+70"/>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <location line="-65"/>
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
        <location line="+5"/>
        <source>Usage…</source>
        <translation>Nutzung…</translation>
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
    <name>TUsageChart</name>
    <message>
        <location filename="../ui/UsageChart.cpp" line="+34"/>
        <source>%1 min</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 h %2 min</source>
        <translation>%1 h %2 min</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Time online per day</source>
        <translation>Online-Zeit je Tag</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>No days shown.</source>
        <translation>Keine Tage gezeigt.</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>From %1 to %2: %3 online in all.</source>
        <translation>Vom %1 bis %2: insgesamt %3 online.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>The busiest day was %1 with %2.</source>
        <translation>Der stärkste Tag war der %1 mit %2.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>%1: %2.</source>
        <translation>%1: %2.</translation>
    </message>
</context>
<context>
    <name>TfrmAbout</name>
    <message>
        <location filename="../ui/SecondaryWindows.cpp" line="+81"/>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message>
        <location line="+133"/>
        <source>Written by the Ostrel developers</source>
        <translation>Geschrieben von den Ostrel-Entwicklern</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <location filename="../app/Dialer1.cpp" line="+158"/>
        <source>Version: </source>
        <translation>Version: </translation>
    </message>
    <message>
        <location line="+80"/>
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
        <location filename="../app/Dialer1LinkStatus.cpp" line="+113"/>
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
<context>
    <name>TfrmUsage</name>
    <message>
        <location line="-30"/>
        <source>Usage</source>
        <translation>Nutzung</translation>
    </message>
    <message>
        <location filename="../ui/UsageWindow.cpp" line="+45"/>
        <source>Connection</source>
        <translation>Verbindung</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Time online</source>
        <translation>Online-Zeit</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Sessions</source>
        <translation>Sitzungen</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Longest</source>
        <translation>Längste</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>The Chosen Month…</source>
        <translation>Den gewählten Monat…</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Every Session…</source>
        <translation>Jede Sitzung…</translation>
    </message>
    <message>
        <location line="+42"/>
        <source>The usage history could not be opened.</source>
        <translation>Der Nutzungsverlauf konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>No usage history is kept: it is turned off on the Config page.</source>
        <translation>Es wird kein Nutzungsverlauf geführt: Er ist auf der Seite „Einstellungen“ ausgeschaltet.</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>%1 to %2</source>
        <translation>%1 bis %2</translation>
    </message>
    <message>
        <location line="+66"/>
        <source>Export Every Session</source>
        <translation>Jede Sitzung exportieren</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Export the Month</source>
        <translation>Den Monat exportieren</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>The usage could not be written to %1: %2</source>
        <translation>Die Nutzung konnte nicht nach %1 geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>UsageWindow</name>
    <message>
        <location filename="../ui/UsageWindow.ui" line="+6"/>
        <source>Usage</source>
        <translation>Nutzung</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Time online per day, the last 31 days</source>
        <translation>Online-Zeit je Tag, die letzten 31 Tage</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>Month:</source>
        <translation>Monat:</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Month</source>
        <translation>Monat</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Time online in the month by connection</source>
        <translation>Online-Zeit im Monat je Verbindung</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Export…</source>
        <translation>Exportieren…</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
</TS>
