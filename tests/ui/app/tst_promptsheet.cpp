/*
 * Tests PromptSheet, which shows alerts and save dialogs and gives the user's answer back through
 * a QCoro task. Each test connects to the shown or saveDialogShown signal, acts on the box through
 * lateanswer helpers that press or click after a delay, and waits for the task's result. ask wraps
 * this for alerts and also checks that only one answer arrives and that the box is destroyed
 * afterwards. The cases cover answer order, default and cancel buttons, Escape and the close
 * button, plain-text notes, alert width in both palettes, the update service's handling of each
 * answer, and the save dialog's name, filter and cancel.
 */
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include "desktop/UpdateService.h"
#include "platform/UserDefaults.h"
#include "support/FakeClock.h"
#include "support/FakeUrlOpener.h"
#include "support/LateAnswer.h"
#include "support/LocalHttpServer.h"
#include "support/PageScreenshot.h"
#include "support/Screenshot.h"
#include "support/WidgetTestMain.h"
#include "ui/app/PromptSheet.h"

namespace {

// An update prompt with three buttons in order and index 1, "Remind Me Later", as cancel, so
// Escape and closing answer 1.
platform::Alert updateAlert(const QString& notes)
{
    platform::Alert alert;
    alert.messageText = "Update Available";
    alert.informativeText = "A new version is available.\n\nWhat's New:\n" + notes;
    alert.buttons = { "Download Update", "Remind Me Later", "Skip This Version" };
    alert.cancelButton = 1;
    return alert;
}

// What reached the caller of one prompt: every answer, in order.
template <typename T> struct Answers
{
    // A list rather than one value, so a second, late answer would show up in the comparison.
    QList<T> values;
    // QPointer turns null when the box is destroyed, which lets ask wait for that.
    QPointer<QWidget> dialog;
};

} // namespace

// Lets the act column of the data tables hold a callable.
Q_DECLARE_METATYPE(std::function<void(QWidget*)>)

// Alerts and save dialogs answered the way a user answers: some time after they show, while
// the caller is already waiting.
class TestPromptSheet : public QObject
{
    Q_OBJECT

    // Shows `alert`, lets `answer` act on the box a moment later, and collects what reaches
    // the caller.
    Answers<int> ask(const platform::Alert& alert, const std::function<void(QWidget*)>& answer)
    {
        // The sheet and answers live in this frame, and the lambdas capture them by reference, so
        // everything must settle before ask returns.
        PromptSheet sheet;
        Answers<int> answers;
        // shown fires with the box before any input. answer only schedules its late input, so the
        // caller is already waiting when it lands.
        connect(&sheet, &PromptSheet::shown, this, [&](QWidget* box) {
            answers.dialog = box;
            answer(box);
        });
        // The lambda runs when the alert task completes with the index of the chosen button.
        QCoro::connect(sheet.showAlert(alert), this, [&](int value) { answers.values << value; });
        // QTRY macros return from the enclosing function on failure, and ask returns a value, so
        // each is wrapped in a void lambda. A failure is recorded while ask goes on.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(answers.values.size(), 1, 5000); }();
        // Exactly once, and the box goes once its answer has been taken.
        QTest::qWait(2 * lateanswer::kDelayMs);
        [&] { QTRY_VERIFY(answers.dialog.isNull()); }();
        return answers;
    }

private slots:
    void answersGivenLater_data()
    {
        using Act = std::function<void(QWidget*)>;
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("cancelButton");
        QTest::addColumn<Act>("act");
        QTest::addColumn<int>("expected");
        const QStringList update { "Download Update", "Remind Me Later", "Skip This Version" };
        const QStringList signOut { "Cancel", "Sign Out" };
        // Expected values are button indexes. Return gives 0 because the first button is the
        // default. Escape and closing give cancelButton, which is 0 for the sign-out pair. A lone
        // OK with cancelButton -1 still answers 0 on Escape.
        QTest::newRow("a click on the last")
            << update << 1 << Act([](QWidget* w) { lateanswer::click(w, "Skip This Version"); })
            << 2;
        QTest::newRow("a click on the first")
            << update << 1 << Act([](QWidget* w) { lateanswer::click(w, "Download Update"); }) << 0;
        QTest::newRow("Return takes the default")
            << update << 1 << Act([](QWidget* w) { lateanswer::press(w, Qt::Key_Return); }) << 0;
        QTest::newRow("Escape is the cancel button")
            << signOut << 0 << Act([](QWidget* w) { lateanswer::press(w, Qt::Key_Escape); }) << 0;
        QTest::newRow("the window's close button is the cancel button")
            << update << 1 << Act([](QWidget* w) { lateanswer::closeWindow(w); }) << 1;
        QTest::newRow("sign out") << signOut << 0
                                  << Act([](QWidget* w) { lateanswer::click(w, "Sign Out"); }) << 1;
        QTest::newRow("a lone OK answers Escape")
            << QStringList { "OK" } << -1
            << Act([](QWidget* w) { lateanswer::press(w, Qt::Key_Escape); }) << 0;
    }
    void answersGivenLater()
    {
        QFETCH(QStringList, buttons);
        QFETCH(int, cancelButton);
        QFETCH(std::function<void(QWidget*)>, act);
        QFETCH(int, expected);
        platform::Alert alert;
        alert.messageText = "Question";
        alert.buttons = buttons;
        alert.cancelButton = cancelButton;
        // ask must give exactly one answer, the expected index.
        QCOMPARE(ask(alert, act).values, QList<int> { expected });
    }

    void shortAlertIsReadable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // A short alert (signing out) is a box of a readable width with its question on one line,
    // not a cramped 209 px one that wraps it.
    void shortAlertIsReadable()
    {
        QFETCH(bool, dark);
        // The palette is switched for the screenshot and set back to light at the end of the test.
        screenshot::usePalette(dark);
        platform::Alert alert;
        alert.style = platform::Alert::Style::warning;
        alert.messageText = "Sign Out";
        alert.informativeText = "Are you sure you want to sign out?";
        alert.buttons = { "Cancel", "Sign Out" };
        alert.cancelButton = 0;
        // These are filled inside the callback while the box is up, since ask returns only after
        // the box is destroyed.
        int width = 0;
        int questionHeight = 0;
        int lineHeight = 0;
        ask(alert, [&](QWidget* box) {
            // qWaitForWindowExposed returns bool, so it is wrapped in a void lambda as in ask.
            [&] { QVERIFY(QTest::qWaitForWindowExposed(box)); }();
            QTest::qWait(20);
            width = box->width();
            auto* question = box->findChild<QLabel*>("qt_msgbox_informativelabel");
            questionHeight = question->contentsRect().height();
            lineHeight = question->fontMetrics().lineSpacing();
            screenshot::save(box, screenshot::variant("alert-sign-out", dark));
            lateanswer::click(box, "Cancel");
        });
        screenshot::usePalette(false);
        // Alerts are at least 400 px wide, like the desktop's own.
        QVERIFY2(width >= 400, qPrintable(QString::number(width)));
        // A height under two line spacings means one line. For example, with a 17 px line spacing
        // any height up to 33 passes.
        QVERIFY2(questionHeight < 2 * lineHeight, qPrintable(QString::number(questionHeight)));
    }

    // Without a cancel button Escape answers nothing: the box waits for a button.
    void escapeWithoutCancelButton()
    {
        auto alert = updateAlert("x");
        alert.cancelButton = -1;
        // With cancelButton -1 Escape must answer nothing. Three delays later the box must still
        // be visible, and clicking "Remind Me Later" then answers 1.
        const auto answers = ask(alert, [](QWidget* box) {
            lateanswer::press(box, Qt::Key_Escape);
            // The timer is parented to the box, so it is dropped if the box goes first.
            QTimer::singleShot(3 * lateanswer::kDelayMs, box, [box] {
                QVERIFY(box->isVisible());
                lateanswer::click(box, "Remind Me Later");
            });
        });
        QCOMPARE(answers.values, QList<int> { 1 });
    }

    // The buttons keep the caller's order in the answer; the first is the default and the
    // cancel button carries the reject role.
    void buttonRoles()
    {
        QString defaultTitle;
        QString escapeTitle;
        QMessageBox::ButtonRole cancelRole = QMessageBox::InvalidRole;
        ask(updateAlert("x"), [&](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            defaultTitle = box->defaultButton()->text();
            // escapeButton() may be null, so it is read only when set.
            escapeTitle = box->escapeButton() ? box->escapeButton()->text() : QString();
            // buttonTitled finds the button by its text so that its role can be asked.
            cancelRole = box->buttonRole(lateanswer::buttonTitled(box, "Remind Me Later"));
            lateanswer::click(box, "Remind Me Later");
        });
        QCOMPARE(defaultTitle, QString("Download Update"));
        QCOMPARE(escapeTitle, QString("Remind Me Later"));
        QCOMPARE(cancelRole, QMessageBox::RejectRole);
    }

    // Notes come from the network: markup in them is shown as typed, never rendered.
    void outsideTextIsPlain()
    {
        QString shownText;
        // AutoText would render the tags. The label must be PlainText and keep them literally.
        Qt::TextFormat format = Qt::AutoText;
        ask(updateAlert("<b>Bold</b> <a href=\"https://x.example\">link</a>"), [&](QWidget* box) {
            auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel");
            QVERIFY(label);
            shownText = label->text();
            format = label->textFormat();
            lateanswer::click(box, "Remind Me Later");
        });
        QCOMPARE(format, Qt::PlainText);
        QVERIFY(shownText.contains("<b>Bold</b>"));
    }

    void updateAnswersReachTheService_data()
    {
        using Act = std::function<void(QWidget*)>;
        QTest::addColumn<Act>("act");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("skipped");
        // opened says whether the download URL reached the opener. skipped says whether 1.5.0 was
        // stored as skipped.
        QTest::newRow("Download Update")
            << Act([](QWidget* w) { lateanswer::click(w, "Download Update"); }) << true << false;
        QTest::newRow("Remind Me Later")
            << Act([](QWidget* w) { lateanswer::click(w, "Remind Me Later"); }) << false << false;
        QTest::newRow("Skip This Version")
            << Act([](QWidget* w) { lateanswer::click(w, "Skip This Version"); }) << false << true;
        QTest::newRow("Escape") << Act([](QWidget* w) { lateanswer::press(w, Qt::Key_Escape); })
                                << false << false;
    }
    // A user's check for updates finds 1.5.0; the answer to the alert reaches the service.
    void updateAnswersReachTheService()
    {
        QFETCH(std::function<void(QWidget*)>, act);
        QFETCH(bool, opened);
        QFETCH(bool, skipped);
        QTemporaryDir dir;
        // The store lives in a temporary directory, so no skipped version exists before the check.
        platform::UserDefaults store(dir.path());
        FakeClock clock;
        FakeUrlOpener opener;
        LocalHttpServer server;
        server.listen();
        const QString download = "https://quillmar.example.com/download/Quillmar.tar.gz";
        // Every path gets the same JSON, so the request for /latest.json finds 1.5.0, newer than
        // the running 1.4.2.
        server.setFallback([&](const LocalHttpServer::Request&) {
            LocalHttpServer::Response response;
            response.body
                = QJsonDocument(QJsonObject { { "version", "1.5.0" }, { "build", "42" },
                                    { "releaseDate", "2026-03-01" }, { "downloadURL", download } })
                      .toJson();
            return response;
        });
        PromptSheet prompts;
        int shown = 0;
        QString alertTitle;
        // Counts alerts; one check must show exactly one.
        connect(&prompts, &PromptSheet::shown, this, [&](QWidget* box) {
            ++shown;
            alertTitle = qobject_cast<QMessageBox*>(box)->text();
            act(box);
        });
        UpdateService service(
            store, clock, prompts, opener, server.url("/latest.json").toString(), "1.4.2");
        bool done = false;
        // done is set when the check's task completes, after the answer has been handled.
        QCoro::connect(service.checkForUpdates(), this, [&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QCOMPARE(shown, 1);
        QCOMPARE(alertTitle, QString("Update Available"));
        // Download opens exactly the download URL. Skip stores 1.5.0 under skippedVersionKey. Any
        // other answer leaves both untouched.
        QCOMPARE(opener.opened, opened ? QList<QUrl> { QUrl(download) } : QList<QUrl>());
        QCOMPARE(store.string(UpdateService::skippedVersionKey),
            skipped ? std::optional<QString>("1.5.0") : std::nullopt);
    }

    void saveDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        // An empty typed name means pressing Escape, and an empty chosen name means no path is
        // expected. A name without an extension gains .md.
        QTest::newRow("a name with its extension") << "chosen.md"
                                                   << "chosen.md";
        QTest::newRow("a name without one gets the type's") << "chosen"
                                                            << "chosen.md";
        QTest::newRow("cancelled") << QString() << QString();
    }
    // The dialog proposes the name and offers the one file type; a name typed and confirmed a
    // moment later reaches the caller, Escape gives none. The dialog goes afterwards.
    void saveDialog()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        PromptSheet sheet;
        QString proposed;
        QStringList filters;
        QPointer<QWidget> shown;
        // The checks run in the handler while the dialog is up. shown lets the test wait for its
        // destruction afterwards.
        connect(&sheet, &PromptSheet::saveDialogShown, this, [&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            QVERIFY(dialog);
            shown = dialog;
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            // Before anything is typed, the first selected file is the proposed name with a
            // directory in front, hence endsWith below.
            proposed = dialog->selectedFiles().value(0);
            filters = dialog->nameFilters();
            if (typed.isEmpty())
                lateanswer::press(dialog, Qt::Key_Escape);
            else
                lateanswer::saveAs(dialog, dir.path() + "/" + typed);
        });
        // The proposed name, filter and md suffix here are what the checks below compare against.
        platform::SaveRequest request { "Export Transcription", "transcription_x.md",
            "Markdown text (*.md)", "md" };
        QList<std::optional<QString>> answers;
        QCoro::connect(sheet.chooseSaveFile(request), this,
            [&](std::optional<QString> path) { answers << path; });
        // A first file dialog takes seconds to set itself up on a slow or sanitized build.
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 20000);
        // After two more delays there must still be one answer, and then the dialog must be
        // destroyed.
        QTest::qWait(2 * lateanswer::kDelayMs);
        QCOMPARE(answers.size(), 1);
        QTRY_VERIFY(shown.isNull());

        QVERIFY(proposed.endsWith("transcription_x.md"));
        QCOMPARE(filters, QStringList { "Markdown text (*.md)" });
        // A cancel expects nullopt. Otherwise the answer is the full path inside the temporary
        // directory, with .md added when it was not typed.
        QCOMPARE(answers.first(),
            chosen.isEmpty() ? std::optional<QString>() : std::optional(dir.path() + "/" + chosen));
    }
};

// The moc include follows the class because Q_OBJECT in a .cpp needs its generated code compiled
// in this file.
QUILLMAR_WIDGET_TEST_MAIN(TestPromptSheet)
#include "tst_promptsheet.moc"
