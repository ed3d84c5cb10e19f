#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include "support/PageFixture.h"
#include "support/Screenshot.h"
#include "support/SettingsWindowRig.h"
#include "support/TestEnvironment.h"
#include "support/WidgetTestMain.h"
#include "ui/windows/SettingsView.h"

// Each tab of the settings window, in the default and a dark palette, with the optional parts
// shown (AI clean-up on, silence detection on, the Accessibility warning).
class TestSettingsScreenshots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QUILLMAR_REQUIRE_ENV("x11"); }
    void cleanup() { QApplication::setPalette(screenshot::lightPalette()); }

    void tab_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("dark");
        const char* names[] = { "general", "model", "shortcuts", "output", "advanced" };
        for (int i = 0; i < 5; ++i) {
            QTest::newRow(names[i]) << i << QString() << false;
            QTest::newRow(qPrintable(QString(names[i]) + "-dark")) << i << QString() << true;
        }
        QTest::newRow("advanced-claude") << 4 << "claude" << false;
        QTest::newRow("advanced-claude-dark") << 4 << "claude" << true;
    }
    void tab()
    {
        QFETCH(int, index);
        QFETCH(QString, variant);
        QFETCH(bool, dark);
        QApplication::setPalette(dark ? screenshot::darkPalette() : screenshot::lightPalette());
        PageFixture page;
        page.accessibility.trusted = false;
        page.settings.setEnableAITextImprovement(true);
        page.settings.setSilenceDetection(true);
        if (variant == "claude") {
            page.settings.setAiProvider(AIProvider::claude);
            page.settings.setClaudeAPIKey(QStringLiteral("sk-ant-example"));
        }
        SettingsWindowRig rig(page);
        rig.downloaded = { WhisperModelVariant::base, WhisperModelVariant::tiny };
        SettingsView view(rig.services());
        view.tabs()->setCurrentIndex(index);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(50);
        const QString name = "settings-" + view.tabs()->tabText(index).toLower()
            + (variant.isEmpty() ? QString() : "-" + variant) + (dark ? "-dark" : "");
        QVERIFY(!screenshot::save(&view, name).isEmpty());
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestSettingsScreenshots)
#include "tst_settings_screenshots_x11.moc"
