#include "ui/pages/sound/MicrophoneDeviceRow.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/kit/KitPalette.h"
#include "ui/kit/Pill.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/kit/Theme.h"

MicrophoneDeviceRow::MicrophoneDeviceRow(
    const AudioDevice& device, bool isSelected, QWidget* parent)
    : QAbstractButton(parent)
    , m_device(device)
    , m_isSelected(isSelected)
{
    setObjectName(QStringLiteral("microphoneRow"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(device.name);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    m_symbol = new SymbolLabel(QStringLiteral("mic.fill"), 16, NamedColor::secondary, this);
    m_symbol->setObjectName(QStringLiteral("rowSymbol"));
    m_symbol->setFixedWidth(24);
    m_symbol->setAlignment(Qt::AlignCenter);
    row->addWidget(m_symbol);

    // Names and identifiers come from the sound server: the kit's labels show them as plain
    // text.
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* nameLine = new QHBoxLayout;
    auto* name = new StyledLabel(device.name, TextStyle::subheadline, NamedColor::primary, this);
    name->setObjectName(QStringLiteral("deviceName"));
    // A laptop's name can be wider than the window: cut, never widening the page.
    name->setElided(true);
    nameLine->addWidget(name);
    if (device.isDefault) {
        auto* badge = new Pill(QStringLiteral("Default"), NamedColor::blue, this);
        badge->setObjectName(QStringLiteral("defaultBadge"));
        badge->setTextStyle(TextStyle::caption2);
        badge->setPadding(6, 2);
        badge->setRadius(4);
        nameLine->addWidget(badge);
    }
    nameLine->addStretch(1);
    text->addLayout(nameLine);
    // One line, cut with an ellipsis where the row is too narrow (see resizeEvent).
    m_id = new StyledLabel(device.id, TextStyle::caption, NamedColor::secondary, this);
    m_id->setObjectName(QStringLiteral("deviceId"));
    m_id->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text->addWidget(m_id);
    row->addLayout(text, 1);

    m_check = new SymbolLabel(QStringLiteral("checkmark.circle.fill"), 13, NamedColor::blue, this);
    m_check->setObjectName(QStringLiteral("rowCheck"));
    row->addWidget(m_check);

    // Clicks anywhere on the row, the labels included, reach the button.
    for (auto* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    setSelected(isSelected);
}

void MicrophoneDeviceRow::setSelected(bool selected)
{
    m_isSelected = selected;
    m_symbol->setColor(selected ? NamedColor::blue : NamedColor::secondary);
    m_check->setVisible(selected);
}

QSize MicrophoneDeviceRow::sizeHint() const
{
    return layout()->sizeHint();
}

void MicrophoneDeviceRow::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    layout()->activate();
    m_id->setText(m_id->fontMetrics().elidedText(m_device.id, Qt::ElideRight, m_id->width()));
}

void MicrophoneDeviceRow::paintEvent(QPaintEvent*)
{
    // No chrome: the card behind the row shows through. Reached by Tab, the row shows a ring.
    if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange)) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette colours = kitBasePalette(this);
    painter.setPen(
        QPen(Theme::focusRing(colours, Theme::color(NamedColor::controlBackground, colours)), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
}
