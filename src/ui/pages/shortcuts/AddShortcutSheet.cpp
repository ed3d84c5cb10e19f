/*
 * Extends the shared shortcut form with a live preview for creating a shortcut. Each edit in
 * either field runs the base's validity check and then inputChanged. That keeps the preview
 * visible only while both fields are non-blank, and copies the trigger and the first two expansion
 * lines into it. confirm hands the trimmed trigger and expansion to the callback given at
 * construction; the sheet stores nothing itself.
 */
#include "ui/pages/shortcuts/AddShortcutSheet.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "ui/kit/CardFrame.h"
#include "ui/kit/Pill.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"

AddShortcutSheet::AddShortcutSheet(OnSave onSave, QWidget* parent)
    : ShortcutSheet(tr("New Shortcut"), tr("Create Shortcut"), QSize(450, 450), true, parent)
    , m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("addShortcutSheet"));
    m_preview = new QWidget(this);
    m_preview->setObjectName(QStringLiteral("shortcutPreview"));
    auto* column = new QVBoxLayout(m_preview);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // caption comes from the base sheets and builds the small heading above the preview.
    column->addWidget(caption(tr("Preview"), m_preview));
    auto* card = new CardFrame(m_preview);
    card->setRadius(8);
    card->body()->setContentsMargins(12, 10, 12, 10);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_previewTrigger = new Pill(QString(), NamedColor::primary, card);
    m_previewTrigger->setFillColor(NamedColor::yellow);
    m_previewTrigger->setFillOpacity(0.2);
    m_previewTrigger->setRadius(6);
    m_previewTrigger->setPadding(8, 4);
    m_previewTrigger->setTextStyle(TextStyle::body);
    row->addWidget(m_previewTrigger, 0, Qt::AlignTop);
    row->addWidget(new SymbolLabel(QStringLiteral("arrow.right"), 13, NamedColor::accent, card), 0,
        Qt::AlignTop);
    m_previewExpansion = new StyledLabel(QString(), TextStyle::body, NamedColor::primary, card);
    m_previewExpansion->setMaximumLines(2);
    row->addWidget(m_previewExpansion, 1);
    card->body()->addLayout(row);
    column->addWidget(card);
    form()->addWidget(m_preview);
    // Empty initial values mean anything typed later differs from the initial text and is trimmed.
    // The call also runs the validity check, so the preview starts hidden.
    setInitialValues(QString(), QString());
}

QString AddShortcutSheet::previewTrigger() const
{
    // The null checks keep these getters usable before the constructor has built the preview.
    return m_previewTrigger ? m_previewTrigger->text() : QString();
}

QString AddShortcutSheet::previewExpansion() const
{
    return m_previewExpansion ? m_previewExpansion->text() : QString();
}

void AddShortcutSheet::inputChanged()
{
    // Called from the base constructor too, before the preview exists.
    if (!m_preview) return;
    // Hidden whenever either field is blank after trimming.
    m_preview->setVisible(isValid());
    m_previewTrigger->setText(triggerField()->text());
    // At most the first two lines, as typed.
    const QStringList lines = shownExpansion().split(QLatin1Char('\n'));
    // Example: "Hi\nthere\nfriend" splits into three lines and mid(0, 2) keeps "Hi\nthere"; a
    // one-line expansion is kept as is.
    m_previewExpansion->setText(lines.mid(0, 2).join(QLatin1Char('\n')));
}

void AddShortcutSheet::confirm()
{
    // With no callback set, confirming does nothing.
    if (m_onSave) m_onSave(trimmedTrigger(), trimmedExpansion());
}
