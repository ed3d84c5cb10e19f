#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <QCoroTask>

#include "support/WidgetTestMain.h"
#include "ui/app/PromptSheet.h"

namespace {

platform::Alert updateAlert(const QString& notes)
{
    platform::Alert alert;
    alert.messageText = "Update Available";
    alert.informativeText = "A new version is available.\n\nWhat's New:\n" + notes;
    alert.buttons = { "Download Update", "Remind Me Later", "Skip This Version" };
    return alert;
}

} // namespace

class TestPromptSheet : public QObject
{
    Q_OBJECT
private slots:
    // Notes come from the network: markup in them is shown as typed, never rendered.
    void outsideTextIsPlain()
    {
        PromptSheet sheet;
        QString shownText;
        Qt::TextFormat format = Qt::AutoText;
        connect(&sheet, &PromptSheet::shown, this, [&](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel");
            QVERIFY(label);
            shownText = label->text();
            format = label->textFormat();
            box->buttons().at(1)->click();
        });
        const int choice = QCoro::waitFor(
            sheet.showAlert(updateAlert("<b>Bold</b> <a href=\"https://x.example\">link</a>")));
        QCOMPARE(choice, 1);
        QCOMPARE(format, Qt::PlainText);
        QVERIFY(shownText.contains("<b>Bold</b>"));
    }

    // The answer is the index of the button in the order given; Escape picks none of three.
    void buttonsInOrder()
    {
        PromptSheet sheet;
        QStringList titles;
        QString defaultTitle;
        bool stillOpenAfterEscape = false;
        connect(&sheet, &PromptSheet::shown, this, [&](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            for (auto* button : box->buttons())
                titles << button->text();
            defaultTitle = box->defaultButton()->text();
            QTest::keyClick(box, Qt::Key_Escape);
            stillOpenAfterEscape = box->isVisible();
            for (auto* button : box->buttons())
                if (button->text() == "Skip This Version") button->click();
        });
        QCOMPARE(QCoro::waitFor(sheet.showAlert(updateAlert("x"))), 2);
        QVERIFY(titles.contains("Remind Me Later"));
        QCOMPARE(defaultTitle, QString("Download Update"));
        QVERIFY(stillOpenAfterEscape);
    }

    // The save dialog proposes the name and offers the one file type; accepting gives the
    // chosen path, cancelling gives none.
    void saveDialog()
    {
        QTemporaryDir dir;
        PromptSheet sheet;
        QString proposed;
        QStringList filters;
        bool accept = true;
        connect(&sheet, &PromptSheet::saveDialogShown, this, [&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            QVERIFY(dialog);
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            proposed = dialog->selectedFiles().value(0);
            filters = dialog->nameFilters();
            dialog->setDirectory(dir.path());
            dialog->selectFile(dir.path() + "/chosen.md");
            if (accept)
                static_cast<QDialog*>(dialog)->accept();
            else
                dialog->reject();
        });
        platform::SaveRequest request { "Export Transcription", "transcription_x.md",
            "Markdown text (*.md)" };
        const auto chosen = QCoro::waitFor(sheet.chooseSaveFile(request));
        QVERIFY(proposed.endsWith("transcription_x.md"));
        QCOMPARE(filters, QStringList { "Markdown text (*.md)" });
        QCOMPARE(chosen, std::optional<QString>(dir.path() + "/chosen.md"));
        accept = false;
        QCOMPARE(QCoro::waitFor(sheet.chooseSaveFile(request)), std::optional<QString>());
    }
};

QUILLMAR_WIDGET_TEST_MAIN(TestPromptSheet)
#include "tst_promptsheet.moc"
