// Ostrel's own start-up, ended at the message loop's first turn.
#include "StartupProbe.h"
#include "app/Ostrel.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    return RunOstrel(argc, argv, [] {
        PrintStartupFigures();
        QCoreApplication::exit(0);
    });
}
