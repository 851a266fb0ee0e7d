// Prints the CPU time and the resident memory of 10,000 polls (each "STAT" and "CTIME" with
// the link up) against the bundled dialsim, at 1,000, 5,000 and 10,000 polls: the memory must
// not grow.
#include "BenchTools.h"
#include "app/Dialer1.h"
#include "ui/Application.h"
#include "ui/SecondaryWindows.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    const HeadlessFolders headless;
    const QTemporaryDir& folders = headless.Folders;
    QApplication app(argc, argv);

    QProcess dialsim;
    // dialsim reports every command; nothing here reads it.
    dialsim.setStandardErrorFile(QProcess::nullDevice());
    const QString portFile = folders.filePath(QStringLiteral("port"));
    dialsim.start(QStringLiteral(DIALSIM_BINARY),
                  {"--port", "0", "--port-file", portFile, "--up", "Office ISDN"});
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
    form.Ui().Timer1->setInterval(24 * 3600 * 1000); // the polls below are the only ones
    form.Ui().txtServer->setText(QStringLiteral("127.0.0.1"));
    form.Ui().txtPort->setText(QString::fromLatin1(port));
    form.ConnectToServer();

    int polls = 0;
    double cpuStart = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (!form.CommandQueue().empty() || form.LinkState() != "UP")
            return;
        if (polls == 0)
            cpuStart = cpuSeconds();
        if (polls == 1000 || polls == 5000 || polls == 10000) {
            std::printf("%6d polls: %7.1f us CPU per poll, resident %ld KiB\n", polls,
                        (cpuSeconds() - cpuStart) / polls * 1e6, ResidentKiB());
            std::fflush(stdout);
        }
        if (polls == 10000) {
            QCoreApplication::exit(0);
            return;
        }
        ++polls;
        form.Timer1Timer();
    });
    driver.start(0);
    const int result = QApplication::exec();
    dialsim.terminate();
    dialsim.waitForFinished(10000);
    return result;
}
