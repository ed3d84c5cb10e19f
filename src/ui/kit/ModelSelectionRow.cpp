/*
 * Builds a card row from a name, an optional badge, bullet-separated detail labels and a
 * checkmark, and connects clicks to the caller's callback. m_selected only drives the fill,
 * outline and checkmark. A click does not change it, so the caller has to call setSelected.
 */
#include "ui/kit/ModelSelectionRow.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/kit/Pill.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"

ModelSelectionRow::ModelSelectionRow(const QString& name, const QStringList& details,
    bool isSelected, bool isRecommended, std::function<void()> onSelect, QWidget* parent)
    : CardButton(Qt::Horizontal, parent)
    , m_name(new StyledLabel(name, TextStyle::body, NamedColor::primary, this))
    , m_checkmark(
          new SymbolLabel(QStringLiteral("checkmark.circle.fill"), 16, NamedColor::blue, this))
{
    setRadius(8);
    setAccessibleName(name);
    body()->setContentsMargins(16, 16, 16, 16);
    m_name->setWeight(QFont::Medium);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QHBoxLayout;
    title->addWidget(m_name);
    if (isRecommended) {
        m_badge = new Pill(QStringLiteral("Recommended"), NamedColor::white, this);
        m_badge->setTextStyle(TextStyle::caption2);
        m_badge->setFillColor(NamedColor::blue);
        m_badge->setFillOpacity(1.0);
        m_badge->setPadding(6, 2);
        m_badge->setRadius(4);
        title->addWidget(m_badge, 0, Qt::AlignVCenter);
    }
    title->addStretch(1);
    texts->addLayout(title);
    auto* line = new QHBoxLayout;
    // A bullet goes before every detail but the first, so three details give five labels: detail,
    // •, detail, •, detail. An empty list leaves only the stretch.
    for (qsizetype i = 0; i < details.size(); ++i) {
        if (i > 0)
            m_details.append(new StyledLabel(
                QStringLiteral("\u2022"), TextStyle::caption, NamedColor::secondary, this));
        m_details.append(
            new StyledLabel(details[i], TextStyle::caption, NamedColor::secondary, this));
    }
    for (auto* label : std::as_const(m_details))
        line->addWidget(label);
    line->addStretch(1);
    texts->addLayout(line);
    body()->addLayout(texts, 1);
    body()->addWidget(m_checkmark, 0, Qt::AlignVCenter);
    // The callback is moved into the lambda and tested before each call, so a row built with an
    // empty function does nothing on click.
    connect(this, &CardButton::clicked, this, [onSelect = std::move(onSelect)] {
        if (onSelect) onSelect();
    });
    setSelected(isSelected);
}

void ModelSelectionRow::setSelected(bool selected)
{
    m_selected = selected;
    // When selected, the fill is blue at 10 % opacity; otherwise it is the control background at
    // its default opacity.
    if (selected)
        setFill(NamedColor::blue, 0.1);
    else
        setFill(NamedColor::controlBackground);
    setOutline(selected ? std::optional(NamedColor::blue) : std::nullopt, 2);
    m_checkmark->setVisible(selected);
}

QStringList ModelSelectionRow::detailTexts() const
{
    QStringList texts;
    for (const auto* label : m_details)
        texts.append(label->text());
    return texts;
}
