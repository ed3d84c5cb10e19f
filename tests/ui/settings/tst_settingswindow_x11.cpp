#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include "support/PageFixture.h"
#include "support/Screenshot.h"
#include "support/SettingsWindowRig.h"
#include "support/TestEnvironment.h"
#include "support/WidgetTestMain.h"
#include "ui/windows/MainAppWindow.h"
#include "ui/windows/SettingsView.h"

namespace {

// Where the window manager put window: its frame once it has one.
QPoint placedCentre(QWidget* window)
{
    QTest::qWait(100);
    return window->frameGeometry().center();
}

// The client windows bottom to top, as the window manager stacks them.
QList<WId> stacking()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), { "-root", "_NET_CLIENT_LIST_STACKING" });
    if (!xprop.waitForFinished(30000)) return {};
    const QString line = QString::fromLatin1(xprop.readAllStandardOutput());
    QList<WId> windows;
    for (const QString& id : line.section(u'#', 1).split(u',', Qt::SkipEmptyParts))
        windows.append(id.trimmed().toULongLong(nullptr, 16));
    return windows;
}

// Whether the window manager stacks `upper` above `lower`.
bool isAbove(const QWidget& upper, const QWidget& lower)
{
    const QList<WId> order = stacking();
    const qsizetype up = order.indexOf(upper.winId());
    const qsizetype low = order.indexOf(lower.winId());
    return up >= 0 && low >= 0 && up > low;
}

QString windowProperty(const QWidget& window, const QString& name)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), { "-id", QString::number(window.winId()), name });
    xprop.waitForFinished(30000);
    return QString::fromLatin1(xprop.readAllStandardOutput()).trimmed();
}

} // namespace

// The settings window on the test X server with its window manager: where it opens, and that
// its first tab fits.
class TestSettingsWindowX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QUILLMAR_REQUIRE_ENV("x11"); }

    // The open list of models shows every name whole, the longest ("Large v3 Turbo
    // (Recommended)") too.
    void modelListShowsWholeNames()
    {
        PageFixture fixture;
        SettingsWindowRig rig(fixture);
        SettingsView settings(rig.services());
        settings.tabs()->setCurrentIndex(1);
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        auto* models = settings.findChild<QComboBox*>("selectedModel");
        QVERIFY(models && models->isVisible());
        models->showPopup();
        QAbstractItemView* list = models->view();
        QTRY_VERIFY(list->isVisible());
        QTest::qWait(50);
        screenshot::save(list->window(), "settings-model-list");
        // An entry wider than the list is cut with an ellipsis.
        QStringList cut;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            const QRect rect = list->visualRect(index);
            if (rect.right() >= list->viewport()->width())
                cut << QStringLiteral("%1 (%2 of %3 px)")
                           .arg(index.data().toString())
                           .arg(list->viewport()->width())
                           .arg(rect.right() + 1);
        }
        models->hidePopup();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(" | ")));
    }

    void opensCentred_data()
    {
        QTest::addColumn<bool>("mainShown");
        QTest::newRow("over the main window") << true;
        QTest::newRow("on the screen without it") << false;
    }
    void opensCentred()
    {
        QFETCH(bool, mainShown);
        PageFixture fixture;
        MainAppWindow main(fixture.services(), fixture.dictation);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        if (mainShown) {
            // Off the screen's centre, so that both answers differ.
            main.move(screen.left() + 40, screen.top() + 60);
            main.makeKeyAndOrderFront();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
        }
        SettingsWindowRig rig(fixture);
        SettingsView settings(rig.services());
        settings.presentOver(&main);
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        const QPoint expected = mainShown ? placedCentre(&main) : screen.center();
        const QPoint got = placedCentre(&settings);
        QVERIFY2((got - expected).manhattanLength() <= 40,
            qPrintable(QStringLiteral("centre at %1,%2, expected %3,%4")
                           .arg(got.x())
                           .arg(got.y())
                           .arg(expected.x())
                           .arg(expected.y())));
        QVERIFY(screen.contains(settings.frameGeometry()));
    }

    void goesBehindTheMainWindowWhenThatIsActivated_data()
    {
        QTest::addColumn<bool>("byTheWindowManager");
        QTest::newRow("the app brings the main window to the front") << false;
        QTest::newRow("the user activates it (a click, Alt+Tab)") << true;
    }
    // The settings window is a window of its own, not one that stays above the main window:
    // bound to it (transient) or kept on top, it would hide the page the user turns to.
    void goesBehindTheMainWindowWhenThatIsActivated()
    {
        QFETCH(bool, byTheWindowManager);
        PageFixture fixture;
        MainAppWindow main(fixture.services(), fixture.dictation);
        main.makeKeyAndOrderFront();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        SettingsWindowRig rig(fixture);
        SettingsView settings(rig.services());
        settings.presentOver(&main);
        QVERIFY(QTest::qWaitForWindowActive(&settings));
        QTRY_VERIFY_WITH_TIMEOUT(isAbove(settings, main), 30000);
        QCOMPARE(
            windowProperty(settings, "WM_TRANSIENT_FOR"), QString("WM_TRANSIENT_FOR:  not found."));
        QVERIFY2(!windowProperty(settings, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"),
            qPrintable(windowProperty(settings, "_NET_WM_STATE")));
        QVERIFY(!settings.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

        if (byTheWindowManager)
            QCOMPARE(QProcess::execute(
                         "xdotool", { "windowactivate", "--sync", QString::number(main.winId()) }),
                0);
        else
            main.makeKeyAndOrderFront();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QTRY_VERIFY_WITH_TIMEOUT(isAbove(main, settings), 30000);
        QVERIFY(settings.isVisible());
    }

    // At its size the General tab shows every row whole, the last switch included.
    void generalTabFits()
    {
        PageFixture fixture;
        SettingsWindowRig rig(fixture);
        SettingsView settings(rig.services());
        settings.presentOver(nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        QWidget* general = settings.tabs()->widget(0);
        auto* scroll = general->findChild<QScrollArea*>();
        QVERIFY(scroll);
        QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
        auto* last = general->findChild<QAbstractButton*>("showInDock");
        QVERIFY(last && last->isVisible());
        const QRect shown(last->mapTo(scroll->viewport(), QPoint()), last->size());
        QVERIFY(scroll->viewport()->rect().contains(shown));
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestSettingsWindowX11)
#include "tst_settingswindow_x11.moc"
