// Prints what the steady poll ("STAT" and "CTIME" with the link up) costs against the bundled
// dialsim: the CPU time and resident memory over 10,000 polls, at 1,000, 5,000 and 10,000 polls
// (the memory must not grow); then the CPU per poll with the window hidden, with it shown, and
// of a bare QTcpSocket client doing the same two exchanges, with the ratios shown/hidden and
// hidden/bare. dialsim's clock moves on two seconds at each reading, so that every poll changes
// the time online as a real one two seconds after the last does. The window is shown on the
// display that DISPLAY or WAYLAND_DISPLAY names (Xvfb, say), offscreen without one.
// `--quick` runs a tenth of the polls, for a run under a profiler.
#include "BenchTools.h"
#include "app/Dialer1.h"
#include "ui/Application.h"
#include "ui/SecondaryWindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Polls paced this far apart in the comparisons, so that each shown poll is painted on its own.
constexpr int kPaceMilliseconds = 4;
constexpr int kRounds = 3;

// Runs `count` polls, each started by `poll` once `ready` says the last has ended, and returns
// the CPU seconds per poll. `progress` hears of each poll count reached, from the first on.
double cpuPerPoll(int count, int paceMilliseconds, const std::function<bool()>& ready,
                  const std::function<void()>& poll,
                  const std::function<void(int polls, double cpuPerPoll)>& progress = {})
{
    QEventLoop loop;
    int started = 0;
    double cpuStart = 0;
    double result = 0;
    QTimer driver;
    driver.setInterval(paceMilliseconds);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!ready())
            return;
        if (started > 0 && progress)
            progress(started, (CpuSeconds() - cpuStart) / started);
        if (started == count) {
            result = (CpuSeconds() - cpuStart) / count;
            driver.stop();
            loop.quit();
            return;
        }
        if (started == 0)
            cpuStart = CpuSeconds();
        ++started;
        poll();
    });
    driver.start();
    loop.exec();
    return result;
}

// The least a client can do for the same poll: send both commands in turn and wait for each
// reply's "READY" line.
class BareClient final
{
public:
    explicit BareClient(quint16 port)
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { Read(); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }
    bool Ready() const { return m_step == Step::Idle; }
    void Poll()
    {
        m_step = Step::Stat;
        m_socket.write("STAT\r\n");
    }

private:
    enum class Step
    {
        Greeting,
        Idle,
        Stat,
        CTime
    };
    void Read()
    {
        m_buffer += m_socket.readAll();
        if (!m_buffer.endsWith("READY\n") && !m_buffer.endsWith("READY\r\n"))
            return;
        m_buffer.clear();
        if (m_step == Step::Stat) {
            m_step = Step::CTime;
            m_socket.write("CTIME\r\n");
        } else {
            m_step = Step::Idle;
        }
    }
    QTcpSocket m_socket;
    QByteArray m_buffer;
    Step m_step = Step::Greeting;
};

// Until the window system shows the window, within a bound.
void waitExposed(QWidget& window)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000 &&
           !(window.windowHandle() && window.windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    // Whatever the first show leaves to do is not a poll's work.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char** argv)
{
    const HeadlessFolders headless(true);
    const QTemporaryDir& folders = headless.Folders;
    QApplication app(argc, argv);
    const bool quick = QCoreApplication::arguments().contains(QStringLiteral("--quick"));
    const int steadyPolls = quick ? 1000 : 10000;
    const int pollsPerRound = quick ? 50 : 500;

    QProcess dialsim;
    // dialsim reports every command; nothing here reads it.
    dialsim.setStandardErrorFile(QProcess::nullDevice());
    const QString portFile = folders.filePath(QStringLiteral("port"));
    dialsim.start(QStringLiteral(DIALSIM_BINARY),
                  {u"--port"_s, u"0"_s, u"--port-file"_s, portFile, u"--up"_s, u"Office ISDN"_s,
                   u"--clock-step"_s, u"2"_s});
    QByteArray port;
    for (int i = 0; i < 600 && port.isEmpty(); ++i) {
        QThread::msleep(100);
        QFile file(portFile);
        if (file.open(QIODevice::ReadOnly))
            port = file.readAll().trimmed();
    }
    if (port.isEmpty()) {
        std::fprintf(stderr, "dialsim did not start\n");
        return 1;
    }
    BenchWindow window({QStringLiteral("/nolog")});
    TfrmMain& form = window.Form;
    form.Link().pollTimer()->setInterval(24 * 3600 * 1000); // the polls below are the only ones
    form.Ui().txtServer->setText(QStringLiteral("127.0.0.1"));
    form.Ui().txtPort->setText(QString::fromLatin1(port));
    form.ConnectToServer();

    const auto formReady = [&] {
        return form.Conversation().CommandQueue().empty() && form.Session().LinkState() == "UP";
    };
    const auto formPoll = [&] { form.Link().Timer1Timer(); };

    std::printf("the window hidden, polls back to back:\n");
    cpuPerPoll(steadyPolls, 0, formReady, formPoll, [&](int polls, double cpu) {
        if (polls == steadyPolls / 10 || polls == steadyPolls / 2 || polls == steadyPolls) {
            std::printf("%6d polls: %7.1f us CPU per poll, resident %ld KiB\n", polls, cpu * 1e6,
                        ResidentKiB());
            std::fflush(stdout);
        }
    });

    BareClient bare(port.toUShort());
    const auto bareReady = [&] { return bare.Ready(); };
    const auto barePoll = [&] { bare.Poll(); };

    // The best of a few rounds, taken in turn, so that other load on the machine weighs on all
    // three alike.
    double hidden = 1e9, shown = 1e9, bareCost = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        form.hide();
        hidden =
            std::min(hidden, cpuPerPoll(pollsPerRound, kPaceMilliseconds, formReady, formPoll));
        form.show();
        waitExposed(form);
        shown = std::min(shown, cpuPerPoll(pollsPerRound, kPaceMilliseconds, formReady, formPoll));
        bareCost =
            std::min(bareCost, cpuPerPoll(pollsPerRound, kPaceMilliseconds, bareReady, barePoll));
    }
    std::printf("CPU per poll, %d ms apart (best of %d rounds of %d polls), on %s:\n",
                kPaceMilliseconds, kRounds, pollsPerRound,
                qPrintable(QGuiApplication::platformName()));
    std::printf("  window hidden  %7.1f us\n", hidden * 1e6);
    std::printf("  window shown   %7.1f us\n", shown * 1e6);
    std::printf("  bare client    %7.1f us\n", bareCost * 1e6);
    std::printf("  shown / hidden %7.2f   (goal: 3 or less)\n", shown / hidden);
    std::printf("  hidden / bare  %7.2f   (goal: 2 or less)\n", hidden / bareCost);
    std::fflush(stdout);

    dialsim.terminate();
    dialsim.waitForFinished(10000);
    return 0;
}
