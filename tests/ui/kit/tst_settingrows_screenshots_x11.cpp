/*
 * Screenshot test that stacks one feature row, a granted and a missing permission row, three model
 * rows and a selected option row in a single window. It does this once with the light palette and
 * once with the dark one, and saves each picture. The application palette is set for each data
 * row, and cleanup puts the light one back afterwards.
 */
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "models/ModelCatalogue.h"
#include "support/Screenshot.h"
#include "support/TestEnvironment.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/FeatureRow.h"
#include "ui/kit/ModelSelectionRow.h"
#include "ui/kit/OptionRow.h"
#include "ui/kit/PermissionRow.h"

// The first-run rows as a window would stack them, default and dark palette, for a look.
class TestSettingRowsScreenshots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QUILLMAR_REQUIRE_ENV("x11"); }
    // Restores the light palette after each data row, so the dark row's palette does not carry
    // over to later rows or tests in this process.
    void cleanup() { QApplication::setPalette(screenshot::lightPalette()); }

    void rows_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void rows()
    {
        QFETCH(bool, dark);
        QApplication::setPalette(dark ? screenshot::darkPalette() : screenshot::lightPalette());
        QWidget window;
        // Fills the window with the palette's window colour, so the background in the picture
        // follows the chosen palette.
        window.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(12);
        column->addWidget(
            new FeatureRow(QStringLiteral("waveform"), QStringLiteral("Dictate anywhere"),
                QStringLiteral("Press the shortcut, speak, and the text lands where you type")));
        column->addWidget(new PermissionRow(QStringLiteral("mic"), QStringLiteral("Microphone"),
            QStringLiteral("To hear what you say"), true, {}));
        column->addWidget(
            new PermissionRow(QStringLiteral("keyboard"), QStringLiteral("Keyboard control"),
                QStringLiteral("To paste into other applications"), false, {}));
        // Only the large turbo variant is selected. The recommended flag here comes from the
        // catalogue's modelIsRecommended, not from a value the test picks.
        for (const auto& [variant, selected] :
            { std::pair { WhisperModelVariant::largev3Turbo, true },
                std::pair { WhisperModelVariant::small, false },
                std::pair { WhisperModelVariant::tinyEn, false } })
            column->addWidget(new ModelSelectionRow(displayName(variant),
                { modelSizeLabel(variant), modelSpeedLabel(variant), modelAccuracyLabel(variant) },
                selected, modelIsRecommended(variant), {}));
        auto* option = new OptionRow(QStringLiteral("power"), QStringLiteral("Toggle"),
            QStringLiteral("Press hotkey to start/stop recording"));
        option->setSelected(true);
        column->addWidget(option);
        // The width is fixed at 520 and the height comes from the layout's hint, so both pictures
        // have the same width.
        window.resize(520, window.sizeHint().height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(50);
        // An empty result from save fails the row; the dark palette's picture gets a -dark file
        // name.
        QVERIFY(!screenshot::save(&window, dark ? "kit-setting-rows-dark" : "kit-setting-rows")
                     .isEmpty());
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestSettingRowsScreenshots)
#include "tst_settingrows_screenshots_x11.moc"
