/*
 * Builds a permission card from a symbol, a title and caption, a checkmark and a Grant button, and
 * lets setGranted() switch between its two looks. The constructor ends by calling setGranted(), so
 * the first state goes through the same path as every later change.
 */
#include "ui/kit/PermissionRow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"

PermissionRow::PermissionRow(const QString& icon, const QString& title, const QString& description,
    bool isGranted, std::function<void()> onRequest, QWidget* parent)
    : CardFrame(parent)
    , m_icon(new SymbolLabel(icon, 22, NamedColor::orange, this))
    , m_checkmark(
          new SymbolLabel(QStringLiteral("checkmark.circle.fill"), 16, NamedColor::teal, this))
    , m_grant(new QPushButton(QStringLiteral("Grant"), this))
{
    setRadius(8);
    body()->setContentsMargins(16, 16, 16, 16);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    m_icon->setFixedWidth(30);
    m_icon->setAlignment(Qt::AlignCenter);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new StyledLabel(title, TextStyle::body, NamedColor::primary, this);
    name->setWeight(QFont::Medium);
    auto* caption = new StyledLabel(description, TextStyle::caption, NamedColor::secondary, this);
    caption->setMaximumLines(2);
    texts->addWidget(name);
    texts->addWidget(caption);
    // The text column takes the spare width (stretch 1), which pushes the checkmark and the button
    // to the right.
    row->addLayout(texts, 1);
    row->addWidget(m_checkmark, 0, Qt::AlignVCenter);
    m_grant->setFont(textStyleFont(TextStyle::caption));
    m_grant->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_grant, 0, Qt::AlignVCenter);
    body()->addLayout(row);
    // The callback is moved into the lambda, and an empty std::function is skipped rather than
    // called.
    connect(m_grant, &QPushButton::clicked, this, [onRequest = std::move(onRequest)] {
        if (onRequest) onRequest();
    });
    setGranted(isGranted);
}

void PermissionRow::setGranted(bool granted)
{
    m_granted = granted;
    m_icon->setColor(granted ? NamedColor::teal : NamedColor::orange);
    // The checkmark and the button take opposite visibility, so one of the two is shown and the
    // other hidden.
    m_checkmark->setVisible(granted);
    m_grant->setVisible(!granted);
}
