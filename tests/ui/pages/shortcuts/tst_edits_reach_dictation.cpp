#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "dictation/TextProcessor.h"
#include "support/PageFixture.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/ProminentButton.h"
#include "ui/pages/shortcuts/QuickPhrasesView.h"
#include "ui/pages/shortcuts/ShortcutSheet.h"
#include "ui/pages/vocabulary/DictionaryView.h"
#include "ui/pages/vocabulary/DictionaryWordSheet.h"

// What the user adds on the Vocabulary and Text Shortcuts pages changes the very next
// dictation's text, through the same stores, with no other step: also when the lists are
// compiled on a worker, as the app has them after launch.
class TestEditsReachDictation : public QObject
{
    Q_OBJECT
private slots:
    void nextDictationUsesTheEdits_data()
    {
        QTest::addColumn<bool>("inBackground");
        QTest::newRow("compiled on first use") << false;
        QTest::newRow("compiled on a worker") << true;
    }
    void nextDictationUsesTheEdits()
    {
        QFETCH(bool, inBackground);
        PageFixture fixture;
        fixture.quickPhrases.setPhrases({});
        TextProcessor processor(fixture.dictionary, fixture.quickPhrases);
        if (inBackground) processor.compileInBackground();
        const QString spoken = QStringLiteral("text the mackbook notes to my phone");
        QCOMPARE(processor.process(spoken, fixture.settings),
            QStringLiteral("Text the mackbook notes to my phone "));

        DictionaryView vocabulary(fixture.dictionary);
        vocabulary.showAddSheet();
        auto* word = qobject_cast<DictionaryWordSheet*>(vocabulary.sheet());
        word->correctionToggle()->setChecked(true);
        word->soundsLikeField()->setText("mackbook");
        word->wordField()->setText("MacBook");
        word->confirmButton()->click();

        QuickPhrasesView shortcuts(fixture.quickPhrases);
        shortcuts.showAddSheet();
        auto* shortcut = qobject_cast<ShortcutSheet*>(shortcuts.sheet());
        shortcut->triggerField()->setText("my phone");
        shortcut->expansionField()->setPlainText("+1 (202) 555-0143");
        shortcut->confirmButton()->click();

        QCOMPARE(processor.process(spoken, fixture.settings),
            QStringLiteral("Text the MacBook notes to +1 (202) 555-0143 "));

        // Switched off on the page, the shortcut no longer expands.
        shortcuts.toggleEnabled(fixture.quickPhrases.phrases().first());
        QCOMPARE(processor.process(spoken, fixture.settings),
            QStringLiteral("Text the MacBook notes to my phone "));
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestEditsReachDictation)
#include "tst_edits_reach_dictation.moc"
