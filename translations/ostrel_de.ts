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
        <location filename="../app/Ostrel.cpp" line="+42"/>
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
it says &quot;Ostrel is not running.&quot; and exits 1. A wrong option exits 2. --connect and
--dial ask for a password that is not saved on the terminal, when there is one.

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
kein Ostrel, meldet er „Ostrel läuft nicht.“ und endet mit 1. Eine falsche Option
endet mit 2. --connect und --dial fragen nach einem nicht gespeicherten Passwort im
Terminal, wenn es eines gibt.

Das Aktivitätsprotokoll ist $XDG_STATE_HOME/ostrel/ostrel.log. Je Benutzer läuft
eine Instanz: Erneut gestartet, holt Ostrel sein laufendes Fenster nach vorn
(mit /debug seine Seite „Fehlersuche“) und endet.
</translation>
    </message>
    <message>
        <location line="+115"/>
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
        <location line="+5"/>
        <source>Ostrel cannot make sure that it runs only once: other users hold every place where its instances meet.
</source>
        <translation>Ostrel kann nicht sicherstellen, dass es nur einmal läuft: Andere Benutzer belegen jeden Ort, an dem sich seine Instanzen treffen.
</translation>
    </message>
    <message>
        <location filename="../instance/InstanceClient.cpp" line="+59"/>
        <source>Password for %1 on %2: </source>
        <translation>Passwort für %1 auf %2: </translation>
    </message>
    <message>
        <location line="+46"/>
        <source>Ostrel is not running.
</source>
        <translation>Ostrel läuft nicht.
</translation>
    </message>
    <message>
        <location line="+54"/>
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
        <location filename="../ui/Dialogs.cpp" line="+93"/>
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
    <name>LinkClient</name>
    <message>
        <location filename="../conversation/LinkClient.cpp" line="+390"/>
        <source>The dial server needs the password for %1, and it is not saved. Save it on the Config page, or run the command in a terminal to type it.</source>
        <translation>Der Einwahlserver braucht das Passwort für %1, und es ist nicht gespeichert. Speichern Sie es auf der Seite „Einstellungen“, oder führen Sie den Befehl in einem Terminal aus, um es einzugeben.</translation>
    </message>
    <message>
        <location line="+64"/>
        <source>The dial server refused the user name and password.</source>
        <translation>Der Einwahlserver hat Benutzername und Passwort abgelehnt.</translation>
    </message>
    <message>
        <location line="+155"/>
        <source>Dials are locked.</source>
        <translation>Einwahlen sind gesperrt.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Ostrel is already dialing.</source>
        <translation>Ostrel wählt bereits.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ostrel is already dialing %1.</source>
        <translation>Ostrel wählt bereits %1.</translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+137"/>
        <source>The link is already up via %1.</source>
        <translation>Die Verbindung besteht bereits über %1.</translation>
    </message>
    <message>
        <location line="-133"/>
        <source>A connection name with a line break, or this long, cannot be sent to the dial server.</source>
        <translation>Ein Verbindungsname mit einem Zeilenumbruch oder von dieser Länge kann nicht an den Einwahlserver gesendet werden.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The dial server lists no connection named %1.</source>
        <translation>Der Einwahlserver führt keine Verbindung namens %1.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Ostrel is not connected to the dial server.</source>
        <translation>Ostrel ist nicht mit dem Einwahlserver verbunden.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Hang-ups are locked.</source>
        <translation>Auflegen ist gesperrt.</translation>
    </message>
    <message>
        <location line="+42"/>
        <source>The link is already down.</source>
        <translation>Die Verbindung ist bereits getrennt.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>The dial was ended by a hang-up.</source>
        <translation>Die Einwahl wurde durch Auflegen beendet.</translation>
    </message>
    <message>
        <location line="+64"/>
        <source>The link is down.</source>
        <translation>Die Verbindung ist getrennt.</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>The link is up via %1.</source>
        <translation>Die Verbindung besteht über %1.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The link came up via %1.</source>
        <translation>Die Verbindung kam über %1 zustande.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The dial server answered, but the link is down.</source>
        <translation>Der Einwahlserver hat geantwortet, aber die Verbindung ist getrennt.</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>The dial failed.</source>
        <translation>Die Einwahl ist fehlgeschlagen.</translation>
    </message>
    <message>
        <location line="+189"/>
        <source>The dial server could not be reached.</source>
        <translation>Der Einwahlserver war nicht erreichbar.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The connection to the dial server has closed.</source>
        <translation>Die Verbindung zum Einwahlserver wurde geschlossen.</translation>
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
        <location line="+653"/>
        <location line="+90"/>
        <source>&amp;Dial</source>
        <translation>&amp;Wählen</translation>
    </message>
    <message>
        <location line="-721"/>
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
        <location line="+7"/>
        <source>In the desktop&apos;s ke&amp;yring</source>
        <translation>&amp;Im Schlüsselbund</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The saved password goes to the desktop&apos;s keyring, and the settings file holds none.</source>
        <translation>Das gespeicherte Passwort kommt in den Schlüsselbund der Arbeitsumgebung; die Einstellungsdatei enthält keines.</translation>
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
        <source>Start Ostrel when I &amp;log in</source>
        <translation>Ostrel bei der Anme&amp;ldung starten</translation>
    </message>
    <message>
        <location line="+10"/>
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
        <location line="+20"/>
        <source>Keep a usage &amp;history for</source>
        <translation>N&amp;utzungsverlauf führen für</translation>
    </message>
    <message>
        <location line="-115"/>
        <source>Start Ostrel when I log in</source>
        <translation>Ostrel bei der Anmeldung starten</translation>
    </message>
    <message>
        <location line="-85"/>
        <source>Keep the password in the desktop&apos;s keyring</source>
        <translation>Passwort im Schlüsselbund der Arbeitsumgebung aufbewahren</translation>
    </message>
    <message>
        <location line="+210"/>
        <source>Years the usage history keeps</source>
        <translation>Jahre, die der Nutzungsverlauf aufbewahrt</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>years</source>
        <translation>Jahre</translation>
    </message>
    <message>
        <location line="+58"/>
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
        <location line="+17"/>
        <location line="+90"/>
        <source>&amp;Connect</source>
        <translation>&amp;Verbinden</translation>
    </message>
    <message>
        <location line="-85"/>
        <source>D&amp;is-Connect</source>
        <translation>&amp;Trennen</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+90"/>
        <source>&amp;Hangup / Kill</source>
        <translation>&amp;Auflegen</translation>
    </message>
    <message>
        <location line="-85"/>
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
        <location line="+70"/>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <location line="-65"/>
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
        <location line="+5"/>
        <source>&amp;Usage…</source>
        <translation>Nut&amp;zung…</translation>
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
        <location line="-757"/>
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
        <location line="+113"/>
        <source>Authentication Info</source>
        <translation>Anmeldedaten</translation>
    </message>
    <message>
        <location line="+233"/>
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
        <location line="+25"/>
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
        <location filename="../ui/TrayIcon.cpp" line="+16"/>
        <source>Cannot create shell notification icon</source>
        <translation>Das Symbol im Benachrichtigungsbereich kann nicht angelegt werden</translation>
    </message>
</context>
<context>
    <name>TUsageBudget</name>
    <message>
        <location filename="../usage/UsageBudget.cpp" line="+37"/>
        <source>%1 h %2 min</source>
        <translation>%1 h %2 min</translation>
    </message>
    <message>
        <location line="+162"/>
        <source>The month&apos;s budget for %1 is used up (%2 of %3).</source>
        <translation>Das Monatsbudget für %1 ist aufgebraucht (%2 von %3).</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>80 % of the month&apos;s budget for %1 is used (%2 of %3): %4 left.</source>
        <translation>80 % des Monatsbudgets für %1 sind verbraucht (%2 von %3): noch %4.</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>The month&apos;s budget for %1 is used up (%2 of %3): Ostrel hung up.</source>
        <translation>Das Monatsbudget für %1 ist aufgebraucht (%2 von %3): Ostrel hat aufgelegt.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The month&apos;s budget for %1 is used up (%2 of %3), but Ostrel could not hang up: %4</source>
        <translation>Das Monatsbudget für %1 ist aufgebraucht (%2 von %3), aber Ostrel konnte nicht auflegen: %4</translation>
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
        <location filename="../ui/SecondaryWindows.cpp" line="+96"/>
        <source>About %1</source>
        <translation>Über %1</translation>
    </message>
    <message>
        <location line="+150"/>
        <source>Written by the Ostrel developers</source>
        <translation>Geschrieben von den Ostrel-Entwicklern</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <location filename="../app/Dialer1.cpp" line="+198"/>
        <source>Version: </source>
        <translation>Version: </translation>
    </message>
    <message>
        <location line="+118"/>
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
        <location filename="../app/Dialer1Connection.cpp" line="+116"/>
        <source> &lt;DISCONNECTED&gt; </source>
        <translation> &lt;GETRENNT&gt; </translation>
    </message>
    <message>
        <location filename="../app/Dialer1LinkStatus.cpp" line="+26"/>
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
        <location line="+113"/>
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
        <location line="+38"/>
        <source>Ostrel: not connected</source>
        <translation>Ostrel: nicht verbunden</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Ostrel: connecting to %1</source>
        <translation>Ostrel: verbinde mit %1</translation>
    </message>
    <message>
        <location line="+7"/>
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
        <location line="-30"/>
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
        <location line="+32"/>
        <source>%1 (%2 left this month)</source>
        <extracomment>The time online, then what is left of the month&apos;s budget for the connection.</extracomment>
        <translation>%1 (noch %2 in diesem Monat)</translation>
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
        <location line="+4"/>
        <source>Ostrel: link down (%1 left this month)</source>
        <translation>Ostrel: keine Verbindung (noch %1 in diesem Monat)</translation>
    </message>
    <message>
        <location line="+1"/>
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
<context>
    <name>TfrmUsage</name>
    <message>
        <location line="-71"/>
        <source>Usage</source>
        <translation>Nutzung</translation>
    </message>
    <message>
        <location filename="../ui/UsageWindow.cpp" line="+47"/>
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
        <location line="+56"/>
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
        <location line="+69"/>
        <source>The connections appear here once the history has seen them.</source>
        <translation>Die Verbindungen erscheinen hier, sobald der Verlauf sie gesehen hat.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>No budget: %1 online this month.</source>
        <translation>Kein Budget: %1 online in diesem Monat.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 of %2 used this month, %3 left.</source>
        <translation>%1 von %2 in diesem Monat verbraucht, noch %3.</translation>
    </message>
    <message>
        <location line="+100"/>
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
        <location line="+22"/>
        <source>Monthly Budget</source>
        <translation>Monatsbudget</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Months &amp;begin on day:</source>
        <translation>Monate &amp;beginnen am Tag:</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Day the billing month begins on</source>
        <translation>Tag, an dem der Abrechnungsmonat beginnt</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Co&amp;nnection:</source>
        <translation>&amp;Verbindung:</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Connection whose budget is shown</source>
        <translation>Verbindung, deren Budget angezeigt wird</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>B&amp;udget:</source>
        <translation>B&amp;udget:</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Budget hours</source>
        <translation>Budget in Stunden</translation>
    </message>
    <message>
        <location line="+3"/>
        <source> h</source>
        <translation> h</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Budget minutes</source>
        <translation>Budget in Minuten</translation>
    </message>
    <message>
        <location line="+3"/>
        <source> min</source>
        <translation> min</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>&amp;Hang up at 100 %</source>
        <translation>Bei 100 % &amp;auflegen</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>A budget used up hangs up the link. The dial server serves other clients too: their link goes down as well.</source>
        <translation>Ein aufgebrauchtes Budget trennt die Verbindung. Der Einwahlserver bedient auch andere Clients: Auch deren Verbindung wird getrennt.</translation>
    </message>
    <message>
        <location line="+22"/>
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
