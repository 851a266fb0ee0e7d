// Prints, for each flood of the hostile suite, how late the window's event loop came back at
// worst while the flood came in (the window answers input within 100 ms), with the CPU time the
// flood took. The server runs in a thread of its own, so that only the window's work is
// measured; the machine's load is printed first, since a shared machine stretches every figure.
// The window is shown on the display that DISPLAY or WAYLAND_DISPLAY names, offscreen without
// one. A word given runs only the floods whose names hold it.
#include "BenchTools.h"
#include "HostileFloods.h"
#include "ScriptedServer.h"
#include "app/Dialer1.h"
#include "conversation/Limits.h"
#include "platform/ClientSocket.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The dial server, living in its own thread: it answers the login, and once asked for the flood
// (or told to send it unasked) answers every command with it.
class FloodServer final
{
public:
    FloodServer()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        run([this] {
            m_server = std::make_unique<ScriptedServer>();
            m_port = m_server->port();
        });
    }
    ~FloodServer()
    {
        run([this] { m_server.reset(); });
        m_thread.quit();
        m_thread.wait();
    }

    quint16 Port() const { return m_port; }
    bool Streaming() const { return m_streaming; }

    // Ordinary replies to the login and the polls; `flood` for `command` and all after it.
    void Arm(const HostileFlood& flood)
    {
        m_streaming = !flood.Command.isEmpty();
        run([this, flood] {
            m_server->Commands.clear();
            m_flooding = false;
            m_server->Responder = [this, flood](const QByteArray& command) -> QByteArray {
                if (command == flood.Command)
                    m_flooding = true;
                if (m_flooding) {
                    stream(flood.Bytes);
                    return {};
                }
                if (command == "LIST")
                    return "Connections:\nOffice\nHome\nMobile\n3 connections\nREADY\n";
                if (command == "LINFO")
                    return "0:0\nREADY\n";
                if (command == "STAT")
                    return "DOWN\nREADY\n";
                return "READY\n";
            };
        });
    }
    void SendUnasked(const Flood& flood)
    {
        m_streaming = true;
        run([this, flood] { stream(flood); });
    }
    void DropClient()
    {
        run([this] { m_server->dropClient(); });
    }

private:
    void stream(const Flood& flood)
    {
        m_streaming = true;
        m_server->stream(FloodPieces(flood));
        watchStream();
    }
    void watchStream()
    {
        if (!m_server->streaming()) {
            m_streaming = false;
            return;
        }
        QTimer::singleShot(5, &m_context, [this] { watchStream(); });
    }
    void run(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(&m_context, work, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject m_context;
    std::unique_ptr<ScriptedServer> m_server;
    quint16 m_port = 0;
    bool m_flooding = false;
    std::atomic<bool> m_streaming{false};
};

void waitFor(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// One flood against a fresh window; prints its line.
void measure(FloodServer& server, const HostileFlood& flood, bool debugPage)
{
    QStringList arguments{QStringLiteral("/s"), QStringLiteral("127.0.0.1"), QStringLiteral("/p"),
                          QString::number(server.Port())};
    if (debugPage)
        arguments << QStringLiteral("/debug");
    BenchWindow window(arguments);
    TfrmMain& form = window.Form;
    form.Ui().txtServer->setText(QStringLiteral("127.0.0.1"));
    form.Ui().txtPort->setText(QString::number(server.Port()));
    form.Link().pollTimer()->setInterval(24 * 3600 * 1000); // no polls in the way of the figures
    form.show();
    if (debugPage)
        form.Ui().PageControl1->setCurrentWidget(form.Ui().shtRaw);
    server.Arm(flood);
    form.Ui().btnConnect->click();
    waitFor([&] {
        return form.Socket()->Active() && form.Conversation().CommandQueue().empty() &&
               form.Ui().cboList->count() == 3;
    });
    form.Ui().pnlStat->clear();

    const double cpuBefore = CpuSeconds();
    EventLoopProbe probe;
    if (flood.Command.isEmpty())
        server.SendUnasked(flood.Bytes);
    else
        form.Link().sendCommand(flood.Command);
    waitFor([&] {
        return !server.Streaming() && form.Conversation().CommandQueue().empty() &&
               form.Ui().pnlStat->text() == QLatin1String("READY");
    });
    server.DropClient();
    waitFor([&] { return !form.Socket()->Active(); });
    probe.Stop();
    std::printf("%-45s largest event-loop delay %5.0f ms, CPU %6.2f s\n", flood.Name,
                probe.LargestDelayMs, CpuSeconds() - cpuBefore);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const HeadlessFolders headless(true);
    QApplication app(argc, argv);
    if (QFile loadavg(QStringLiteral("/proc/loadavg")); loadavg.open(QIODevice::ReadOnly))
        std::printf("load average: %s", loadavg.readLine().constData());
    std::printf("goal: every delay under 100 ms\n");
    // A word given picks the floods whose names hold it, for a run under a profiler.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto picked = [&](const char* name) {
        return QString::fromLatin1(name).contains(only, Qt::CaseInsensitive);
    };
    FloodServer server;
    for (const HostileFlood& flood : HostileFloods()) {
        if (picked(flood.Name))
            measure(server, flood, false);
    }
    const HostileFlood onScreen{"flood of 50 MB, Debug page on screen", "HISTORY",
                                FiftyMegabyteHistory()};
    if (picked(onScreen.Name))
        measure(server, onScreen, true);
    return 0;
}
