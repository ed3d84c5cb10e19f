/*
 * Tests for the recording overlay. WaveformHistory turns decibel readings into a fixed-length row
 * of levels. BrandedWaveformView turns each level into a bar height and colour and animates the
 * bars toward them. RecordingOverlayView samples the dictation's audio level on a timer driven by
 * a fake clock, and hosts a classic or mini layout chosen by the recording window style setting. A
 * Fixture connects the overlay to temporary settings, the clock and a fake dictation, and counts
 * stop and cancel callbacks. Further tests cover duration text, the panel window's mask and
 * placement, and when the level timer runs.
 */
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "support/TempSettings.h"
#include "support/WidgetTestMain.h"
#include "settings/UserSettings.h"
#include "platform/UserDefaults.h"
#include "support/FakeClock.h"
#include "support/FakeDictationControl.h"
#include "support/MemorySecretStore.h"
#include "ui/overlay/BrandedWaveformView.h"
#include "ui/overlay/ClassicRecordingOverlay.h"
#include "ui/overlay/MiniRecordingOverlay.h"
#include "ui/overlay/RecordingDot.h"
#include "ui/overlay/PanelGeometry.h"
#include "ui/overlay/RecordingOverlayView.h"
#include "ui/overlay/RecordingPanelWindow.h"
#include "ui/overlay/WaveformHistory.h"

// The recording overlay: its level table, bars, duration text and the two layouts.
class TestOverlay : public QObject
{
    Q_OBJECT
private:
    // Settings come from the TempSettings base. The clock and dictation are fakes that the tests
    // drive. makeOverlay passes callbacks that capture this to bump stops and cancels, so an
    // overlay must not outlive its Fixture.
    struct Fixture : TempSettings
    {
        FakeClock clock;
        FakeDictationControl dictation;
        int stops = 0;
        int cancels = 0;
        std::unique_ptr<RecordingOverlayView> makeOverlay()
        {
            return std::make_unique<RecordingOverlayView>(
                dictation, settings, clock, [this] { ++stops; }, [this] { ++cancels; });
        }
    };

private slots:
    void levelFromDecibels_data()
    {
        QTest::addColumn<float>("decibels");
        QTest::addColumn<double>("stored");
        // The expected values fit (dB + 50) / 45, limited to 0..1, with small results such as
        // 0.044 stored as 0. For example, -47 dB gives 3/45, about 0.067; -27.5 dB gives 22.5/45 =
        // 0.5; and -5 dB gives 1.
        QTest::newRow("-60 dB") << -60.0f << 0.0;
        QTest::newRow("-50 dB, the floor") << -50.0f << 0.0;
        QTest::newRow("-48 dB: 0.044 is below the cut") << -48.0f << 0.0;
        QTest::newRow("-47 dB") << -47.0f << 3.0 / 45.0;
        QTest::newRow("-27.5 dB") << -27.5f << 0.5;
        QTest::newRow("-5 dB") << -5.0f << 1.0;
        QTest::newRow("0 dB is limited to 1") << 0.0f << 1.0;
        QTest::newRow("NaN reads as silence") << std::numeric_limits<float>::quiet_NaN() << 0.0;
    }
    void levelFromDecibels()
    {
        QFETCH(float, decibels);
        QFETCH(double, stored);
        WaveformHistory history;
        history.push(decibels);
        // One push still leaves a full-length history, with the new value at the end.
        QCOMPARE(history.levels().size(), WaveformHistory::barCount);
        // Compared with a tolerance because the stored level is computed from a float reading.
        QVERIFY(qAbs(history.levels().last() - stored) < 1e-6);
    }

    void historyScrollsAndKeepsItsLength()
    {
        WaveformHistory history;
        // A fresh history starts as barCount zeros.
        QVERIFY(std::all_of(
            history.levels().begin(), history.levels().end(), [](double v) { return v == 0.0; }));
        history.push(-27.5f);
        for (int i = 0; i < 59; ++i)
            history.push(-60.0f);
        // After 60 pushes, the first value pushed, 0.5, has reached the front. One more push drops
        // it off, and the length stays 60.
        QCOMPARE(history.levels().size(), 60);
        QCOMPARE(history.levels().first(), 0.5);
        history.push(-60.0f);
        QCOMPARE(history.levels().first(), 0.0);
        QCOMPARE(history.levels().size(), 60);
    }

    // Height max(H x 0.85 x sqrt(v), 6) for a coloured bar, the silent line under the threshold.
    void barColourAndHeight_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<double>("viewHeight");
        QTest::addColumn<double>("height");
        QTest::addColumn<QColor>("colour");
        // Expected colours: gray at 40% alpha for silence and the full primary colour at level 1.
        // For -47 dB, red and green are scaled by g = level x 0.4 + 0.6 and blue is kept.
        QColor gray(142, 142, 147);
        gray.setAlphaF(0.4f);
        QColor full;
        full.setRgbF(62 / 255.0f, 207 / 255.0f, 160 / 255.0f, 1.0f);
        QColor middle;
        // For level 3/45, g = 0.0267 + 0.6, about 0.627.
        const double g = 3.0 / 45.0 * 0.4 + 0.6;
        middle.setRgbF(float(g * 62 / 255.0), float(g * 207 / 255.0), 160 / 255.0f, 1.0f);
        QTest::newRow("silent: gray line 2 high") << 0.0 << 70.0 << 2.0 << gray;
        QTest::newRow("just under the threshold") << 0.0499 << 70.0 << 2.0 << gray;
        // 70 x 0.85 = 59.5, and 59.5 x sqrt 0.05 is about 13.30.
        QTest::newRow("at the threshold: 70 x 0.85 x sqrt 0.05")
            << 0.05 << 70.0 << 13.3 << QColor();
        QTest::newRow("-47 dB: 0.067, a coloured bar of 70 x 0.85 x 0.258")
            << 3.0 / 45.0 << 70.0 << 15.36 << middle;
        QTest::newRow("-27.5 dB") << 0.5 << 70.0 << 42.07 << QColor();
        QTest::newRow("full level: primary colour at 0.85 H") << 1.0 << 70.0 << 59.5 << full;
        // 60 x 0.85 = 51, and 51 x sqrt(3/45) = 51 x 0.258, about 13.17.
        QTest::newRow("the mini overlay's 60, -47 dB") << 3.0 / 45.0 << 60.0 << 13.17 << middle;
        // 20 x 0.85 x 0.258 is about 4.39, which is raised to the minimum of 6.
        QTest::newRow("short view: -47 dB is at least 6") << 3.0 / 45.0 << 20.0 << 6.0 << middle;
        QTest::newRow("short view: full level is at least 6") << 1.0 << 4.0 << 6.0 << full;
        // Below the threshold the gray line's height wins, even though the coloured bars' minimum
        // of 6 is larger.
        QTest::newRow("short view, silent: the line") << 0.0 << 4.0 << 2.0 << gray;
    }
    void barColourAndHeight()
    {
        QFETCH(double, level);
        QFETCH(double, viewHeight);
        QFETCH(double, height);
        QFETCH(QColor, colour);
        // 0.05 is the threshold the rows are named after. Heights must match within 0.01, and the
        // drawn value is printed on failure.
        const double drawn = BrandedWaveformView::barHeight(level, viewHeight, 0.05, 2);
        QVERIFY2(qAbs(drawn - height) < 0.01, qPrintable(QString::number(drawn)));
        // A row with an invalid QColor has only its height checked.
        if (colour.isValid()) QCOMPARE(BrandedWaveformView::barColor(level, 0.05), colour);
    }

    void barsGrowToTheirHeightAfterAChange()
    {
        BrandedWaveformView view(4, 3, 0.05, 2);
        view.resize(500, 70);
        view.show();
        view.setLevels(QList<double>(60, 0.0));
        // Waits until all 60 bars have shown heights before the levels change.
        QTRY_COMPARE(view.shownHeights().size(), 60);
        view.setLevels(QList<double>(60, 0.5));
        // Only the event loop paints: the bars must get there without another change, at
        // 70 x 0.85 x sqrt 0.5.
        QTRY_VERIFY_WITH_TIMEOUT(
            !view.shownHeights().isEmpty() && qAbs(view.shownHeights().first() - 42.07) < 0.01,
            2000);
    }

    // Nothing moves in silence: levels under the threshold, however they vary, repaint
    // nothing once the bars are there (the level timer sets them 30 times a second).
    void silenceRepaintsNothing()
    {
        struct PaintCounter : QObject
        {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint) ++paints;
                return false;
            }
        } counter;
        BrandedWaveformView view(4, 3, 0.05, 2);
        view.resize(500, 70);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setLevels(QList<double>(60, 0.8));
        // The bars first rise above 40 for level 0.8, so the drop to 0.01 is a real change. The
        // animation must then stop at the silent line height of 2.
        QTRY_VERIFY(!view.shownHeights().isEmpty() && view.shownHeights().first() > 40);
        view.setLevels(QList<double>(60, 0.01));
        QTRY_VERIFY(!view.isAnimating());
        QCOMPARE(view.shownHeights().first(), 2.0);
        // The counter is installed only after the bars settle, so that animation's paints are not
        // counted. It returns false, so the view still receives every event.
        view.installEventFilter(&counter);
        for (int tick = 0; tick < 10; ++tick) {
            // Levels from 0 to 0.009 all lie below the 0.05 threshold.
            view.setLevels(QList<double>(60, 0.001 * tick));
            // Lets any scheduled paint run before the count is read.
            QCoreApplication::processEvents();
        }
        QCOMPARE(counter.paints, 0);
        // A sound is shown again.
        view.setLevels(QList<double>(60, 0.3));
        // 0.3 is above the threshold, so a paint must follow.
        QTRY_VERIFY(counter.paints > 0);
    }

    void formatsDuration_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0:00";
        QTest::newRow("fraction is truncated") << 75.9 << "1:15";
        QTest::newRow("no hour wrap") << 3600.0 << "60:00";
        QTest::newRow("just under a minute") << 59.99 << "0:59";
    }
    void formatsDuration()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatDuration(seconds), text);
    }

    void layoutFollowsTheStyleAndKeepsTheLevels()
    {
        Fixture f;
        f.settings.setRecordingWindowStyle(RecordingWindowStyle::mini);
        auto overlay = f.makeOverlay();
        QVERIFY(qobject_cast<MiniRecordingOverlay*>(overlay->content()));
        overlay->show();
        f.dictation.setAudioLevel(-27.5f);
        // Advancing the fake clock by one level interval makes the overlay take one sample, and
        // -27.5 dB becomes 0.5.
        f.clock.advance(std::chrono::milliseconds(RecordingOverlayView::levelIntervalMs));
        QCOMPARE(overlay->waveformLevels().last(), 0.5);

        f.settings.setRecordingWindowStyle(RecordingWindowStyle::classic);
        // Changing the style on the same overlay replaces its content, and the new classic layout
        // starts with the levels already gathered.
        auto* classic = qobject_cast<ClassicRecordingOverlay*>(overlay->content());
        QVERIFY(classic);
        QCOMPARE(classic->waveform()->levels().last(), 0.5);
        QCOMPARE(overlay->waveformLevels().size(), 60);

        f.settings.setRecordingWindowStyle(RecordingWindowStyle::none);
        // With the style set to none there is no content widget.
        QVERIFY(!overlay->content());
    }

    // Without a compositor the panel shows black where the card paints nothing: it takes the
    // card's rounded shape, and it goes away while the style is None instead of leaving an
    // empty rectangle that catches clicks.
    void panelTakesTheCardsShapeAndHidesWithoutOne()
    {
        Fixture f;
        f.settings.setRecordingWindowStyle(RecordingWindowStyle::classic);
        const QSize classic = *PanelGeometry::panelSize(RecordingWindowStyle::classic);
        // release() ends the unique_ptr's ownership of the overlay before the raw pointer is
        // handed to the panel.
        RecordingPanelWindow panel(f.makeOverlay().release(), classic);
        panel.placeAt(QRect(QPoint(100, 100), classic));
        panel.orderFrontRegardless();
        QVERIFY(panel.isVisible());
        const auto checkShape = [&panel] {
            const QRegion mask = panel.mask();
            const QRect r = panel.rect();
            // The mask covers the centre and the middle of the top edge but none of the four
            // corners, which matches a rounded card shape.
            QVERIFY(!mask.isEmpty());
            QVERIFY(mask.contains(r.center()));
            QVERIFY(mask.contains(QPoint(r.center().x(), 1)));
            for (const QPoint corner :
                { r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight() })
                QVERIFY2(!mask.contains(corner),
                    qPrintable(QString("%1,%2").arg(corner.x()).arg(corner.y())));
        };
        checkShape();
        // A QVERIFY inside the lambda returns only from the lambda, so a failure there is caught
        // here to end the test.
        if (QTest::currentTestFailed()) return;

        // The bottom centre is taken before the style changes. The mini panel must keep it: within
        // 1 pixel horizontally, and exactly on the bottom edge.
        const QPoint anchor(panel.geometry().center().x(), panel.geometry().bottom());
        f.settings.setRecordingWindowStyle(RecordingWindowStyle::none);
        QVERIFY(!panel.isVisible());
        panel.orderFrontRegardless(); // nothing to show
        QVERIFY(!panel.isVisible());

        f.settings.setRecordingWindowStyle(RecordingWindowStyle::mini);
        // Switching to mini shows the panel again, at the mini height.
        QVERIFY(panel.isVisible());
        QCOMPARE(
            panel.size().height(), PanelGeometry::panelSize(RecordingWindowStyle::mini)->height());
        QVERIFY(qAbs(panel.geometry().center().x() - anchor.x()) <= 1);
        QCOMPARE(panel.geometry().bottom(), anchor.y());
        checkShape();
    }

    void levelTimerRunsOnlyWhileShown()
    {
        Fixture f;
        auto overlay = f.makeOverlay();
        // The timer is off until the overlay is shown.
        QVERIFY(!overlay->isLevelTimerRunning());
        overlay->show();
        QVERIFY(overlay->isLevelTimerRunning());
        // 0 dB maps to the full level 1.0, so every sample taken while shown counts as loud.
        f.dictation.setAudioLevel(0.0f);
        // About 30 entries a second: one second scrolls 30 loud levels in.
        f.clock.advance(std::chrono::milliseconds(1000));
        const auto& levels = overlay->waveformLevels();
        QCOMPARE(std::count(levels.begin(), levels.end(), 1.0), 30);
        overlay->hide();
        // Hiding stops the timer.
        QVERIFY(!overlay->isLevelTimerRunning());
        f.clock.advance(std::chrono::milliseconds(1000));
        QCOMPARE(std::count(levels.begin(), levels.end(), 1.0), 30);
    }

    void classicShowsTimeDeviceAndDot()
    {
        Fixture f;
        f.settings.setRecordingWindowStyle(RecordingWindowStyle::classic);
        auto overlay = f.makeOverlay();
        auto* classic = qobject_cast<ClassicRecordingOverlay*>(overlay->content());
        QVERIFY(classic);
        // Before the dictation reports anything, the classic layout shows the default microphone
        // text, zero time and a dot that does not pulse.
        QCOMPARE(classic->deviceText(), QString("Default Microphone"));
        QCOMPARE(classic->elapsedText(), QString("0:00"));
        QVERIFY(!classic->recordingDot()->isPulsing());

        f.dictation.setDeviceName(QStringLiteral("USB <b>Mic</b>"));
        f.dictation.setDuration(75.9);
        f.dictation.setState(TranscriptionState::recording());
        // The name comes back exactly as given, markup characters included.
        QCOMPARE(classic->deviceText(), QString("USB <b>Mic</b>"));
        // 75.9 seconds is truncated to 1:15.
        QCOMPARE(classic->elapsedText(), QString("1:15"));
        QVERIFY(classic->recordingDot()->isPulsing());
        f.dictation.setState(TranscriptionState::processing());
        // The dot pulses only in the recording state; processing stops it.
        QVERIFY(!classic->recordingDot()->isPulsing());
    }

    void buttonsCallTheirCallbacksOnce_data()
    {
        QTest::addColumn<RecordingWindowStyle>("style");
        QTest::newRow("Classic") << RecordingWindowStyle::classic;
        QTest::newRow("Mini") << RecordingWindowStyle::mini;
    }
    void buttonsCallTheirCallbacksOnce()
    {
        QFETCH(RecordingWindowStyle, style);
        Fixture f;
        f.settings.setRecordingWindowStyle(style);
        auto overlay = f.makeOverlay();
        auto* stop = overlay->findChild<QPushButton*>("stopButton");
        auto* cancel = overlay->findChild<QPushButton*>("cancelButton");
        QVERIFY(stop && cancel);
        // The stop button does not take keyboard focus.
        QCOMPARE(stop->focusPolicy(), Qt::NoFocus);
        // Each click must call its own callback exactly once and leave the other count unchanged.
        stop->click();
        QCOMPARE(f.stops, 1);
        QCOMPARE(f.cancels, 0);
        cancel->click();
        QCOMPARE(f.cancels, 1);
        QCOMPARE(f.stops, 1);
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestOverlay)

#include "tst_overlay.moc"
