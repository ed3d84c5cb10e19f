/*
 * Draws one transcription as a rounded panel: its text clipped to two lines, a detail line with
 * the local time and the duration, and a copy button on the right. The copy action is a callback
 * handed in by the owner, so the row never touches the clipboard itself.
 */
#include "ui/pages/home/RecentTranscriptionRow.h"

#include <cstdio>

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/kit/StyledLabel.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"
#include "ui/kit/Theme.h"

RecentTranscriptionRow::RecentTranscriptionRow(
    const TranscriptionResult& result, std::function<void()> onCopy, QWidget* parent)
    : QWidget(parent)
    , m_copy(new QToolButton(this))
{
    setObjectName(QStringLiteral("recentRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* text = new StyledLabel(result.text, TextStyle::subheadline, NamedColor::primary, this);
    text->setObjectName(QStringLiteral("recentText"));
    text->setMaximumLines(2);
    texts->addWidget(text);
    auto* details = new QHBoxLayout;
    details->setSpacing(8);
    // The stored date is converted to local time, and only its time part is shown, in the locale's
    // short format.
    const QString time
        = QLocale().toString(result.date().toLocalTime().time(), QLocale::ShortFormat);
    details->addWidget(new StyledLabel(time, TextStyle::caption, NamedColor::secondary, this));
    details->addWidget(
        new StyledLabel(QStringLiteral("•"), TextStyle::body, NamedColor::secondary, this));
    auto* length = new StyledLabel(
        durationText(result.duration), TextStyle::caption, NamedColor::secondary, this);
    length->setObjectName(QStringLiteral("recentDuration"));
    details->addWidget(length);
    details->addStretch(1);
    texts->addLayout(details);
    row->addLayout(texts, 1);

    m_copy->setObjectName(QStringLiteral("copyButton"));
    m_copy->setAutoRaise(true);
    m_copy->setToolTip(QStringLiteral("Copy"));
    const int size = symbolPixels(10.5);
    m_copy->setIcon(
        ui::symbol(QStringLiteral("doc.on.doc"), palette().color(QPalette::ButtonText)));
    m_copy->setIconSize(QSize(size, size));
    m_copy->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_copy, 0, Qt::AlignTop);
    // The callback is moved into the lambda, which owns it for as long as the connection lives.
    connect(m_copy, &QToolButton::clicked, this, [onCopy = std::move(onCopy)] { onCopy(); });
}

QString RecentTranscriptionRow::durationText(double seconds)
{
    // The C library's rounding (half to even on the binary value: 4.25 reads 4.2), as the
    // format string promises; Qt's own formatter rounds differently.
    char text[64];
    // Example: 12.34 gives "12.3s" and 0 gives "0.0s".
    std::snprintf(text, sizeof text, "%.1fs", seconds);
    // The C formatter writes only ASCII characters, so decoding as Latin-1 keeps them unchanged.
    return QString::fromLatin1(text);
}

void RecentTranscriptionRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Only the rounded background is painted, with radius 8 over the full widget rect. The labels
    // and the button draw themselves on top.
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, Theme::color(NamedColor::windowBackground, palette()));
}
