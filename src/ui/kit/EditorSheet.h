#pragma once

#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ProminentButton;
class StyledLabel;

// The frame of an editing sheet: the title and a close button, a divider, the form, and at
// the bottom "Cancel" (Escape) at the left and the confirm button (Return, disabled while the
// input is invalid) at the right. A subclass fills form(), keeps setValid() current and
// saves in confirm(); the sheet then closes as accepted. Cancel, Escape and the close button
// close it as rejected without calling confirm(). Return with a button focused presses that
// button.
class EditorSheet : public QDialog
{
    Q_OBJECT
public:
    EditorSheet(
        const QString& title, const QString& confirmText, QSize size, QWidget* parent = nullptr);

    QVBoxLayout* form() const { return m_form; }
    StyledLabel* titleLabel() const { return m_title; }
    QPushButton* cancelButton() const { return m_cancel; }
    QToolButton* closeButton() const { return m_close; }
    ProminentButton* confirmButton() const { return m_confirm; }
    bool isValid() const { return m_valid; }

    // Opens sheet in place of the one current holds, if any: one sheet at a time, a new one
    // for every presentation. The sheet deletes itself once closed.
    static void present(QPointer<EditorSheet>& current, EditorSheet* sheet);

    // A caption over a field, in the subheadline style and the secondary colour.
    static StyledLabel* caption(const QString& text, QWidget* parent);
    // A help line under a field, in the caption style, secondary at 70 %.
    static StyledLabel* helpText(const QString& text, QWidget* parent);

    // A single-line field that takes a pasted text whole, however long (a line edit otherwise
    // cuts it at 32,767 characters without a word).
    static QLineEdit* lineField(const QString& objectName, QWidget* parent);

protected:
    void setValid(bool valid);
    // Hands the sheet's values to its owner; runs once, only while the input is valid.
    virtual void confirm() = 0;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void submit();

    StyledLabel* m_title;
    QToolButton* m_close;
    QVBoxLayout* m_form;
    QPushButton* m_cancel;
    ProminentButton* m_confirm;
    bool m_valid = false;
};
