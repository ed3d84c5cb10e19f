#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "support/PageFixture.h"
#include "support/RenderedPixels.h"
#include "support/WidgetTestMain.h"
#include "ui/pages/history/TranscriptionDetailsSheet.h"
#include "support/FakeFileRevealer.h"
#include "ui/pages/sound/AudioDiagnosticsSection.h"
#include "ui/pages/sound/SoundSettingsView.h"
#include "ui/windows/MainAppView.h"
#include "ui/windows/MainAppWindow.h"

namespace {

// Presses Tab in window until target has the focus, as a keyboard user does.
bool tabTo(QWidget* window, QWidget* target)
{
    for (int i = 0; i < 200 && QApplication::focusWidget() != target; ++i)
        QTest::keyClick(
            QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}

// How far the band of `width` pixels along the edges of area changes when the focus arrives:
// the strongest contrast of a pixel there with the same pixel without the focus. A rounded
// selection's corners alone stand out from their fill, so the change is what tells a ring.
double ringContrast(const QImage& focused, const QImage& plain, const QRect& area, int width)
{
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const bool edge = x < area.left() + width || x > area.right() - width
                || y < area.top() + width || y > area.bottom() - width;
            if (edge)
                best = std::max(
                    best, pixels::contrast(focused.pixelColor(x, y), plain.pixelColor(x, y)));
        }
    return best;
}

TranscriptionResult record()
{
    TranscriptionResult result;
    result.id = QUuid::createUuid();
    result.text = QStringLiteral("Hello from the history");
    result.duration = 3;
    return result;
}

} // namespace

// Where the keyboard focus goes and whether it can be seen.
class TestFocusRing : public QObject
{
    Q_OBJECT
private slots:
    // Running the diagnostic from the keyboard leaves the focus on its button.
    void diagnosticKeepsTheFocus()
    {
        PageFixture fixture;
        fixture.audioCheck.holdRuns = true;
        MainAppWindow window(fixture.services(), fixture.dictation);
        window.mainAppView()->setSelectedSection(NavigationSection::sound);
        window.makeKeyAndOrderFront();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* page = qobject_cast<SoundSettingsView*>(window.mainAppView()->currentPage());
        AudioDiagnosticsSection* card = page->diagnosticsSection();
        card->setExpanded(true);
        QVERIFY(tabTo(&window, card->runButton()));
        QTest::keyClick(card->runButton(), Qt::Key_Space);
        QVERIFY(card->isRunning());
        fixture.audioCheck.finishRuns();
        QTRY_VERIFY(!card->isRunning());
        QCOMPARE(QApplication::focusWidget(), card->runButton());
    }

    // The sidebar's current row and a copy button show a ring of at least 3:1 once Tab
    // reaches them.
    void ringsShow()
    {
        PageFixture fixture;
        fixture.dictation.setTranscriptionHistory({ record() });
        MainAppWindow window(fixture.services(), fixture.dictation);
        window.makeKeyAndOrderFront();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        auto* sidebar = window.findChild<QListWidget*>("sidebar");
        const QRect item = sidebar->visualItemRect(sidebar->currentItem());
        const QImage plainSidebar = sidebar->viewport()->grab().toImage();
        QVERIFY(tabTo(&window, sidebar));
        const QImage focusedSidebar = sidebar->viewport()->grab().toImage();
        const double sidebarRing = ringContrast(focusedSidebar, plainSidebar, item, 2);
        QVERIFY2(sidebarRing >= 3.0, qPrintable(QString::number(sidebarRing)));

        auto* copy = window.mainAppView()->currentPage()->findChild<QToolButton*>("copyButton");
        QVERIFY(copy && copy->isVisible());
        QWidget* holder = copy->parentWidget();
        const QRect at(copy->mapTo(holder, QPoint()), copy->size());
        const QImage plainCopy = holder->grab().toImage();
        QVERIFY(tabTo(&window, copy));
        const QImage focusedCopy = holder->grab().toImage();
        const double copyRing = ringContrast(focusedCopy, plainCopy, at, 2);
        QVERIFY2(copyRing >= 3.0, qPrintable(QString::number(copyRing)));
    }

    // The details sheet draws its own title and close button; the window frame repeats
    // neither.
    void detailsSheetHasOneCloseControl()
    {
        PageFixture fixture;
        FakeFileRevealer revealer;
        TranscriptionDetailsSheet sheet(record(), revealer, fixture.dir.path());
        QVERIFY(!sheet.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(sheet.windowTitle().isEmpty());
        QCOMPARE(sheet.findChildren<QToolButton*>("closeButton").size(), 1);
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestFocusRing)
#include "tst_focusring.moc"
