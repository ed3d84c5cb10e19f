/*
 * Builds the form both shortcut sheets share: a trigger line field and a multi-line expansion
 * editor, each with a caption and optional help text. Subclasses call setInitialValues after their
 * own setup. Every edit in either field runs refreshValidity, which updates the sheet's valid
 * state and then calls the inputChanged hook. trimmedExpansion returns the stored expansion
 * unchanged unless the user actually edited it.
 */
#include "ui/pages/shortcuts/ShortcutSheet.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QVBoxLayout>

#include "ui/kit/InputText.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/TextStyle.h"

ShortcutSheet::ShortcutSheet(
    const QString& title, const QString& confirm, QSize size, bool withHelp, QWidget* parent)
    : EditorSheet(title, confirm, size, parent)
    , m_trigger(lineField(QStringLiteral("triggerField"), this))
    , m_expansion(new QPlainTextEdit(this))
{
    auto* trigger = new QVBoxLayout;
    trigger->setSpacing(8);
    trigger->addWidget(caption(tr("Trigger phrase"), this));
    m_trigger->setPlaceholderText(tr("e.g., my email"));
    trigger->addWidget(m_trigger);
    if (withHelp)
        trigger->addWidget(helpText(tr("The phrase you'll speak to trigger the expansion"), this));
    form()->addLayout(trigger);

    auto* expansion = new QVBoxLayout;
    expansion->setSpacing(8);
    expansion->addWidget(caption(tr("Expand to"), this));
    m_expansion->setObjectName(QStringLiteral("expansionField"));
    m_expansion->setFont(textStyleFont(TextStyle::body));
    m_expansion->setMinimumHeight(80);
    // Tab moves focus to the next control instead of inserting a tab into the expansion.
    m_expansion->setTabChangesFocus(true);
    expansion->addWidget(m_expansion, 1);
    if (withHelp)
        expansion->addWidget(helpText(tr("The full text that will replace the trigger"), this));
    form()->addLayout(expansion);

    connect(m_trigger, &QLineEdit::textChanged, this, &ShortcutSheet::refreshValidity);
    connect(m_expansion, &QPlainTextEdit::textChanged, this, &ShortcutSheet::refreshValidity);
    refreshValidity();
}

void ShortcutSheet::setInitialValues(const QString& trigger, const QString& expansion)
{
    m_trigger->setText(trigger);
    m_expansion->setPlainText(expansion);
    // Both the stored text and the editor's version of it are kept. Later comparisons use the
    // editor's form, and the stored form is what gets returned.
    m_initialExpansion = expansion;
    m_initialShown = shownExpansion();
    refreshValidity();
}

QString ShortcutSheet::shownExpansion() const
{
    // The document's plain text would turn no-break spaces into plain ones: take the raw
    // text and only make its paragraph ends line breaks again.
    QString text = m_expansion->document()->toRawText();
    for (QChar& c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = u'\n';
    return text;
}

QString ShortcutSheet::trimmedTrigger() const
{
    return trimSpaces(m_trigger->text());
}

QString ShortcutSheet::trimmedExpansion() const
{
    // An expansion the user did not change stays exactly as stored.
    const QString shown = shownExpansion();
    return shown == m_initialShown ? m_initialExpansion : trimSpaces(shown);
}

void ShortcutSheet::refreshValidity()
{
    // Valid only when both fields are non-blank after trimming; the hook runs after the state is
    // set.
    setValid(!trimmedTrigger().isEmpty() && !trimmedExpansion().isEmpty());
    inputChanged();
}
