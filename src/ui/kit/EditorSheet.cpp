/*
 * Builds a fixed-size modal dialog: a header with the title and a close button, a divider, an
 * empty form column for subclasses, and a Cancel and confirm button row. Every route to acceptance
 * goes through submit(), which checks the flag kept by setValid and only then calls the subclass's
 * confirm() before accept(). Return is handled in two places: keyPressEvent turns it into a
 * submit, and an event filter on the three buttons makes it press the focused button instead. The
 * static helpers build styled labels and fields for subclasses to place in form().
 */
#include "ui/kit/EditorSheet.h"

#include <limits>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/kit/Divider.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"

EditorSheet::EditorSheet(
    const QString& title, const QString& confirmText, QSize size, QWidget* parent)
    : QDialog(parent)
    , m_title(new StyledLabel(title, TextStyle::headline, NamedColor::primary, this))
    , m_close(new QToolButton(this))
    , m_form(new QVBoxLayout)
    , m_cancel(new QPushButton(tr("Cancel"), this))
    , m_confirm(new ProminentButton(confirmText, this))
{
    setWindowTitle(title);
    setModal(true);
    setFixedSize(size);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);

    auto* header = new QHBoxLayout;
    header->addWidget(m_title);
    header->addStretch(1);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setAutoRaise(true);
    m_close->setIcon(QIcon(ui::symbolPixmap(
        QStringLiteral("xmark.circle.fill"), 16, Theme::color(NamedColor::secondary, palette()))));
    m_close->setToolTip(tr("Close"));
    header->addWidget(m_close);
    column->addLayout(header);
    column->addWidget(new Divider(this));

    m_form->setSpacing(16);
    column->addLayout(m_form);
    // This stretch takes the spare height of the fixed size, so the button row stays at the bottom
    // however short the form is.
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    // With auto-default off, neither button acts as the dialog's default button on Return.
    m_cancel->setAutoDefault(false);
    m_confirm->setObjectName(QStringLiteral("confirmButton"));
    m_confirm->setAutoDefault(false);
    // Disabled to match m_valid starting false; only setValid enables it.
    m_confirm->setEnabled(false);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &EditorSheet::submit);
    // Return on a focused button presses that button, not the confirm action.
    for (QAbstractButton* button : { static_cast<QAbstractButton*>(m_close),
             static_cast<QAbstractButton*>(m_cancel), static_cast<QAbstractButton*>(m_confirm) })
        button->installEventFilter(this);
}

void EditorSheet::present(QPointer<EditorSheet>& current, EditorSheet* sheet)
{
    // deleteLater waits for the event loop, so the old sheet is not destroyed in the middle of a
    // call that is still running in it.
    if (current) current->deleteLater();
    current = sheet;
    // With WA_DeleteOnClose the sheet frees itself once closed, and the QPointer then reads null.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // open() shows the sheet window-modal and returns at once, without waiting for it to close.
    sheet->open();
}

StyledLabel* EditorSheet::caption(const QString& text, QWidget* parent)
{
    return new StyledLabel(text, TextStyle::subheadline, NamedColor::secondary, parent);
}

StyledLabel* EditorSheet::helpText(const QString& text, QWidget* parent)
{
    auto* label = new StyledLabel(text, TextStyle::caption, NamedColor::secondary, parent);
    label->setOpacity(0.7);
    return label;
}

QLineEdit* EditorSheet::lineField(const QString& objectName, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setMaxLength(std::numeric_limits<int>::max());
    return field;
}

void EditorSheet::setValid(bool valid)
{
    m_valid = valid;
    m_confirm->setEnabled(valid);
}

void EditorSheet::keyPressEvent(QKeyEvent* event)
{
    // Return confirms from any single-line field; a multi-line editor keeps its own Return.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers() == Qt::NoModifier) {
        submit();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool EditorSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && key->modifiers() == Qt::NoModifier) {
            // Only an enabled button is pressed. Return is consumed either way, so it never falls
            // through to the dialog's submit.
            if (auto* button = qobject_cast<QAbstractButton*>(watched); button->isEnabled())
                button->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void EditorSheet::submit()
{
    // This guards every route, Return from a field included, while the input is invalid. confirm()
    // runs before accept(), so the owner has the values before the dialog reports acceptance.
    if (!m_valid) return;
    confirm();
    accept();
}
