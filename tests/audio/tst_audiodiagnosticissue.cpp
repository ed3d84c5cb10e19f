/*
 * Checks the value rules of AudioDiagnosticIssue. Two findings built from identical arguments stay
 * distinct, while a copy equals its source. Raw integers map to a severity only for 1 to 3, and
 * severities compare in their raw order.
 */
#include <QSet>
#include <QTest>

#include "audio/AudioDiagnosticIssue.h"

using Issue = AudioDiagnosticIssue;

class TestAudioDiagnosticIssue : public QObject
{
    Q_OBJECT
private slots:
    void eachFindingIsItsOwn()
    {
        const Issue first(Issue::Severity::warning, "Selected Device Unavailable", "d", "r", true,
            Issue::FixAction::selectDefaultDevice);
        const Issue same(Issue::Severity::warning, "Selected Device Unavailable", "d", "r", true,
            Issue::FixAction::selectDefaultDevice);
        const Issue copy = first;
        // Equal fields do not make equal findings: only the copy matches, so the set of three
        // holds two.
        QVERIFY(!(first == same));
        QCOMPARE(copy, first);
        QCOMPARE(QSet<Issue>({ first, same, copy }).size(), 2);
        QCOMPARE(copy.fixAction(), std::optional(Issue::FixAction::selectDefaultDevice));
    }

    void severityFromRawValue_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("expected"); // -1: none
        // Raw values 0 and 4 fall outside the range and must give no severity, written here as -1.
        QTest::newRow("0") << 0 << -1;
        QTest::newRow("info") << 1 << int(Issue::Severity::info);
        QTest::newRow("warning") << 2 << int(Issue::Severity::warning);
        QTest::newRow("critical") << 3 << int(Issue::Severity::critical);
        QTest::newRow("4") << 4 << -1;
    }
    void severityFromRawValue()
    {
        QFETCH(int, raw);
        QFETCH(int, expected);
        const auto severity = Issue::severityFromRawValue(raw);
        QCOMPARE(severity ? int(*severity) : -1, expected);
    }

    void severitiesOrderByRawValue()
    {
        // The comparisons must follow the raw values 1, 2 and 3 used in the rows above.
        QVERIFY(Issue::Severity::info < Issue::Severity::warning);
        QVERIFY(Issue::Severity::warning < Issue::Severity::critical);
    }
};

QTEST_GUILESS_MAIN(TestAudioDiagnosticIssue)
#include "tst_audiodiagnosticissue.moc"
