/*
 * Builds a search box from a magnifying-glass symbol, a frameless line edit and a clear button in
 * a row, and paints the rounded fill and focus ring behind them itself. Text changes in the edit
 * show or hide the clear button and are re-emitted as the field's own textChanged; clicking clear
 * empties the edit, which goes through that same path. applyColours() sets the clear icon and a
 * transparent edit base, at construction and on palette or parent changes.
 */
#include "ui/kit/SearchField.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

#include "ui/kit/KitPalette.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"
#include "ui/kit/Theme.h"

SearchField::SearchField(const QString& placeholder, QWidget* parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_clear(new QToolButton(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    row->addWidget(new SymbolLabel(QStringLiteral("magnifyingglass"), 13, NamedColor::secondary));
    m_edit->setObjectName(QStringLiteral("searchEdit"));
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setFont(textStyleFont(TextStyle::body));
    row->addWidget(m_edit, 1);
    m_clear->setObjectName(QStringLiteral("clearSearchButton"));
    m_clear->setAutoRaise(true);
    m_clear->setCursor(Qt::ArrowCursor);
    m_clear->setToolTip(tr("Clear"));
    // Hidden at first because the field starts empty and the button only shows for non-empty text.
    m_clear->hide();
    row->addWidget(m_clear);
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        emit textChanged(text);
    });
    connect(m_clear, &QToolButton::clicked, m_edit, &QLineEdit::clear);
    // The focus ring is drawn by this widget, not by the edit, so focus changes on the edit must
    // reach this filter to repaint it.
    m_edit->installEventFilter(this);
    applyColours();
}

bool SearchField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

QString SearchField::text() const
{
    return m_edit->text();
}

void SearchField::setText(const QString& text)
{
    m_edit->setText(text);
}

void SearchField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor fill = Theme::color(NamedColor::controlBackground, kitBasePalette(this));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    // Only for focus moved by the keyboard, as the style does for other controls.
    if (!m_edit->hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange)) return;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::focusRing(palette(), fill), 2));
    // The ring sits 1 in from the edge with radius 7, inside the fill's radius of 8.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
}

void SearchField::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyColours();
}

void SearchField::applyColours()
{
    const QPalette base = kitBasePalette(this);
    m_clear->setIcon(QIcon(ui::symbolPixmap(
        QStringLiteral("xmark.circle.fill"), 14, Theme::color(NamedColor::secondary, base))));
    // The field sits on our own rounded background.
    QPalette editPalette = m_edit->palette();
    editPalette.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(editPalette);
}
