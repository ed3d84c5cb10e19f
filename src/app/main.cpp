#include <QApplication>
#include <QSystemTrayIcon>

#include "platform/Log.h"
#include "platform/TerminationSignals.h"
#include "ui/AppIcon.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmar"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMAR_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);
    platform::quitOnTerminationSignals();

    QSystemTrayIcon tray(ui::appIcon());
    tray.setToolTip(QStringLiteral("Quillmar"));
    tray.show();

    const int code = QApplication::exec();
    platform::logOut(QStringLiteral("[Quillmar] Exiting"));
    return code;
}
