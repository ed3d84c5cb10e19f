/*
 * Draws one history entry as a rounded card that grows when selected. Collapsed, it shows at most
 * three clamped lines of text and a painted info strip. Selected, it adds the view mode selector,
 * the full wrapped or segmented text, a waveform and a stats strip. Selection and view mode
 * changes both go through rebuildContent, which empties the column layout and re-adds the parts,
 * creating the selected-only widgets on first need and deleting them on deselection. The action
 * bar is built lazily on hover or selection inside the info strip, whose texts stop before it.
 * Key, mouse and focus events only emit clicked, moveRequested or focused with the result id;
 * these handlers never change the selection themselves.
 */
#include "ui/pages/history/HistoryRowView.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/DateStyle.h"
#include "ui/kit/ClampedText.h"
#include "ui/kit/Divider.h"
#include "ui/kit/PlainToolTip.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"
#include "ui/kit/Theme.h"
#include "ui/pages/history/ExportOptionsSheet.h"
#include "ui/pages/history/NumberText.h"
#include "ui/pages/history/SegmentedTextView.h"
#include "ui/pages/history/TranscriptionDetailsSheet.h"
#include "ui/pages/history/WaveformPreview.h"

namespace {

constexpr int kRowPadding = 12;
// Side of each action button; infoHeight also uses it as the strip's minimum height.
constexpr int kActionButton = 22;
// Selector segments, left to right; also the order updateSelectorLooks walks.
const QList<TranscriptionViewMode> kModes { TranscriptionViewMode::original,
    TranscriptionViewMode::improved, TranscriptionViewMode::segmented };

int infoHeight()
{
    // The taller of one caption line and an action button, so the bar fits without changing the
    // strip's height.
    return std::max(QFontMetrics(textStyleFont(TextStyle::caption)).height(), kActionButton);
}

QSize badgeSize()
{
    QFont font = textStyleFont(TextStyle::caption2);
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    // Width = 8 padding + sparkles symbol + 4 gap + label + 8 padding. paintEvent places the
    // symbol and text with the same offsets, and the height is the text height plus 6.
    return { 8 + symbolPixels(9) + 4 + metrics.horizontalAdvance(QStringLiteral("AI Improved")) + 8,
        metrics.height() + 6 };
}

// One stats entry: the small secondary title above the medium-weight value.
QWidget* statLabel(const QString& title, const QString& value, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("statLabel"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new StyledLabel(title, TextStyle::caption2, NamedColor::secondary, box));
    auto* shown = new StyledLabel(value, TextStyle::caption, NamedColor::primary, box);
    shown->setObjectName(QStringLiteral("statValue"));
    shown->setWeight(QFont::Medium);
    column->addWidget(shown);
    return box;
}

// Room around a view mode's segment for its focus ring and a gap before the fill.
constexpr int kSegmentRingRoom = 3;

// A segment of the view mode selector. Its focus ring goes around the segment, in a colour that
// stands out from the card behind it: drawn on the segment's own edge, against its fill, the
// ring of the selected (teal) one barely showed.
class ModeButton : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    // The ring is drawn only for keyboard focus. The 2 px pen centred 1 px in covers the outer 2
    // px, inside the 3 px margin the style sheet leaves, so it stays clear of the fill.
    void paintEvent(QPaintEvent* event) override
    {
        QToolButton::paintEvent(event);
        if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange)) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The selector's colours: the style sheet gives the segment's own palette its fill.
        const QPalette& colours = parentWidget()->palette();
        const QColor card = Theme::color(NamedColor::windowBackground, colours);
        painter.setPen(QPen(Theme::focusRing(colours, card), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
};

// The selected row's tint of teal, as it shows on the page: the focus ring is chosen against it.
QColor selectedFill(const QPalette& colours)
{
    const QColor teal = Theme::color(NamedColor::teal, colours);
    const QColor page = Theme::color(NamedColor::windowBackground, colours);
    // 10% teal over 90% page per channel. For example, teal red 0 over page red 240 gives int(0 +
    // 216) = 216.
    const auto mix = [](int a, int b) { return int(a * 0.1 + b * 0.9); };
    return QColor(mix(teal.red(), page.red()), mix(teal.green(), page.green()),
        mix(teal.blue(), page.blue()));
}

} // namespace

// The info row: painted, so a hundred rows stay cheap; holds the action bar at its end.
class HistoryRowView::InfoStrip : public QWidget
{
public:
    // The stretch comes first, so the action bar added later by updateActionBar sits at the right
    // end.
    explicit InfoStrip(HistoryRowView* row)
        : QWidget(row)
        , m_row(row)
        , m_layout(new QHBoxLayout(this))
    {
        setObjectName(QStringLiteral("infoRow"));
        setFixedHeight(infoHeight());
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->addStretch(1);
    }
    QHBoxLayout* layout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor secondary = Theme::color(NamedColor::secondary, palette());
        const QFont caption = textStyleFont(TextStyle::caption);
        const QFontMetrics metrics(caption);
        painter.setFont(caption);
        painter.setPen(secondary);
        const int symbol = symbolPixels(10);
        const QWidget* actions = m_row->m_actions;
        const int right
            = (actions && actions->isVisible()) ? actions->geometry().left() - 8 : width();
        int x = 0;
        const QStringList texts = m_row->infoTexts();
        static const QStringList symbols { QStringLiteral("clock"), QStringLiteral("waveform"),
            QStringLiteral("cpu") };
        // Draws the date, duration and model, each after its symbol, left to right. Each text is
        // elided to the room left, and drawing stops once x reaches right. With right 200 and a 10
        // px symbol, the date gets 200 − 14 = 186 px.
        for (int i = 0; i < 3 && x < right; ++i) {
            painter.drawPixmap(
                x, (height() - symbol) / 2, ui::symbolPixmap(symbols[i], symbol, secondary));
            x += symbol + 4;
            const QString text
                = metrics.elidedText(texts[i], Qt::ElideRight, std::max(0, right - x));
            const int width = metrics.horizontalAdvance(text);
            painter.drawText(
                QRect(x, 0, width + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
            // A 12 px gap before the next symbol.
            x += width + 12;
        }
    }

private:
    HistoryRowView* m_row;
    QHBoxLayout* m_layout;
};

// Used both as a segment's label and as the object-name suffix that viewModeButton searches for.
QString rawValue(TranscriptionViewMode mode)
{
    switch (mode) {
    case TranscriptionViewMode::original:
        return QStringLiteral("Raw");
    case TranscriptionViewMode::improved:
        return QStringLiteral("AI Improved");
    case TranscriptionViewMode::segmented:
        return QStringLiteral("Segmented");
    }
    return {};
}

HistoryRowView::HistoryRowView(
    const TranscriptionResult& result, const HistoryServices& services, QWidget* parent)
    : QWidget(parent)
    , m_result(result)
    , m_services(services)
    , m_column(new QVBoxLayout(this))
    , m_info(new InfoStrip(this))
{
    setObjectName(QStringLiteral("historyRow"));
    setAttribute(Qt::WA_Hover);
    // The list decides which row Tab reaches (one for the whole list); the arrows move on.
    setFocusPolicy(Qt::ClickFocus);
    m_column->setContentsMargins(kRowPadding, kRowPadding, kRowPadding, kRowPadding);
    m_column->setSpacing(8);
    // The badge only exists for a differing improved text. Its space is a fixed-height spacer that
    // paintEvent draws over, and it lasts as long as the row.
    if (hasDifferentImprovedText(result))
        m_badgeSpace
            = new QSpacerItem(0, badgeSize().height(), QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_text = new StyledLabel(QString(), TextStyle::body, NamedColor::primary, this);
    m_text->setObjectName(QStringLiteral("rowText"));
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Filtered so a press on the selectable text still emits clicked.
    m_text->installEventFilter(this);
    rebuildContent();
}

void HistoryRowView::setSelected(bool selected)
{
    if (m_selected == selected) return;
    m_selected = selected;
    // Selection makes the label selectable before the rebuild; later deselection leaves it
    // selectable.
    if (selected) makeTextSelectable();
    rebuildContent();
}

void HistoryRowView::setViewMode(TranscriptionViewMode mode)
{
    if (m_viewMode == mode) return;
    m_viewMode = mode;
    rebuildContent();
}

QString HistoryRowView::displayedText() const
{
    // Improved mode without an improved text falls back to the original, as do both other modes.
    if (m_viewMode == TranscriptionViewMode::improved && m_result.improvedText)
        return *m_result.improvedText;
    return m_result.text;
}

void HistoryRowView::copyDisplayedText()
{
    m_services.clipboard.setText(displayedText());
}

bool HistoryRowView::showsImprovedBadge() const
{
    return m_badgeSpace != nullptr;
}

bool HistoryRowView::hasDifferentImprovedText(const TranscriptionResult& result)
{
    // An improved text equal to the original counts as no improvement, so no badge is shown.
    return result.improvedText && *result.improvedText != result.text;
}

QStringList HistoryRowView::infoTexts() const
{
    // The date is relative to the clock's current time and is worked out at each paint, so "Today"
    // turns into "Yesterday" on a repaint.
    return { formattedDate(m_result.date(), m_services.clock.now()),
        numberText("%.1fs", m_result.duration), displayName(m_result.modelUsed) };
}

void HistoryRowView::refreshDate()
{
    // infoTexts is recomputed during painting, so a repaint is enough for the date to follow the
    // clock.
    m_info->update();
}

QToolButton* HistoryRowView::viewModeButton(TranscriptionViewMode mode) const
{
    if (!m_selector) return nullptr;
    // Null while the row has never been selected, or after deselection.
    return m_selector->findChild<QToolButton*>(QStringLiteral("mode_") + rawValue(mode));
}

QToolButton* HistoryRowView::actionButton(const QString& objectName) const
{
    return m_actions ? m_actions->findChild<QToolButton*>(objectName) : nullptr;
}

void HistoryRowView::rebuildContent()
{
    // The badge spacer is taken out but not deleted, since m_badgeSpace still owns it and it is
    // re-added below in its fixed place.
    while (m_column->count() > 0) {
        QLayoutItem* item = m_column->takeAt(0);
        if (item != m_badgeSpace) delete item; // the widget stays; only its layout item goes
    }

    // Built once per selection; deselection deletes it along with its buttons.
    if (m_selected && !m_selector) {
        m_selector = new QWidget(this);
        m_selector->setObjectName(QStringLiteral("viewModeSelector"));
        auto* row = new QHBoxLayout(m_selector);
        // Each segment keeps room for its ring: together they make the card's 4 px margin.
        const int margin = 4 - kSegmentRingRoom;
        // 1 px here plus each segment's 3 px ring room adds up to the 4 px margin.
        row->setContentsMargins(margin, margin, margin, margin);
        row->setSpacing(0);
        for (const auto mode : kModes) {
            auto* button = new ModeButton(m_selector);
            button->setObjectName(QStringLiteral("mode_") + rawValue(mode));
            button->setText(rawValue(mode));
            // Only the improved segment gets an icon; updateSelectorLooks sets the sparkles in the
            // text colour.
            button->setToolButtonStyle(mode == TranscriptionViewMode::improved
                    ? Qt::ToolButtonTextBesideIcon
                    : Qt::ToolButtonTextOnly);
            button->setCursor(Qt::PointingHandCursor);
            connect(button, &QToolButton::clicked, this, [this, mode] { setViewMode(mode); });
            row->addWidget(button);
        }
        row->addStretch(1);
    } else if (!m_selected && m_selector) {
        // Deleting the selector also deletes its child buttons.
        delete m_selector;
        m_selector = nullptr;
    }
    if (m_selector) {
        m_column->addWidget(m_selector);
        updateSelectorLooks();
    }

    if (m_badgeSpace) m_column->addItem(m_badgeSpace);

    // Segmented mode needs non-empty word timestamps. Otherwise the label shows displayedText,
    // which here is the original text.
    const bool segmented = m_viewMode == TranscriptionViewMode::segmented && m_result.wordTimestamps
        && !m_result.wordTimestamps->isEmpty();
    if (segmented) {
        // Kept while segmented; any other mode deletes it in the else branch.
        if (!m_segmented) m_segmented = new SegmentedTextView(*m_result.wordTimestamps, this);
        m_text->hide();
        m_segmented->show();
        m_column->addWidget(m_segmented);
    } else {
        delete m_segmented;
        m_segmented = nullptr;
        if (m_selected) {
            // The whole text, wrapped by the label: one row at a time is selected.
            m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            m_text->setMaximumLines(0);
            m_text->setWordWrap(true);
            m_text->setText(displayedText());
        } else {
            // Three lines, cut here at the row's width: the label only shows them, so its
            // height is known and a long list lays out without measuring every text again.
            m_text->setMaximumLines(0);
            m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            m_text->setText(displayedText());
            // Resetting the clamped width forces clampText to run even at an unchanged width,
            // since the label now holds the full text.
            m_clampedWidth = -1;
            clampText();
        }
        m_text->show();
        m_column->addWidget(m_text);
    }

    if (m_selected && !m_waveform) {
        m_waveform = new WaveformPreview(m_result.duration, m_result.audioFileURL, m_services.clock,
            m_services.recordingsFolder, this);
        m_waveform->setContentsMargins(0, 4, 0, 4);
        // The 32 px waveform plus its 4 px top and bottom margins.
        m_waveform->setFixedHeight(32 + 8);
    } else if (!m_selected && m_waveform) {
        // Removing the control stops its playback.
        delete m_waveform;
        m_waveform = nullptr;
    }
    if (m_waveform) m_column->addWidget(m_waveform);

    m_column->addWidget(m_info);

    if (m_selected && !m_stats) {
        m_divider = new Divider(this);
        m_stats = new QWidget(this);
        m_stats->setObjectName(QStringLiteral("statsStrip"));
        auto* row = new QHBoxLayout(m_stats);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        for (const auto& [title, value] : statsStrip(m_result))
            row->addWidget(statLabel(title, value, m_stats));
        row->addStretch(1);
    } else if (!m_selected && m_stats) {
        delete m_divider;
        delete m_stats;
        m_divider = nullptr;
        m_stats = nullptr;
    }
    if (m_stats) {
        m_divider->show();
        m_stats->show();
        m_column->addWidget(m_divider);
        m_column->addWidget(m_stats);
    }
    // Widgets created during this call, inside an already visible row, stay hidden until shown,
    // hence these explicit show calls.
    if (m_selector) m_selector->show();
    if (m_waveform) m_waveform->show();

    updateActionBar();
    // Invalidating and updating the geometry make the list lay out again for the row's new height.
    m_column->invalidate();
    updateGeometry();
    update();
}

void HistoryRowView::clampText()
{
    const bool plainText = !m_segmented;
    const int width = this->width() - 2 * kRowPadding;
    // Clamping only happens when collapsed, showing the plain label, already given a real size,
    // and at a new width. A 400 px row gives 400 − 24 = 376 px of text width.
    if (m_selected || !plainText || !testAttribute(Qt::WA_Resized) || width == m_clampedWidth)
        return;
    m_clampedWidth = width;
    // Cut to three lines at that width. The label's Ignored/Fixed policy keeps it from asking for
    // the full text's size.
    m_text->setText(ClampedText::clamp(displayedText(), m_text->font(), width, 3).joined());
}

void HistoryRowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Every width change re-clamps collapsed text; clampText skips the work when the width is the
    // same.
    clampText();
}

void HistoryRowView::updateSelectorLooks()
{
    if (!m_selector) return;
    const QColor teal = Theme::color(NamedColor::teal, palette());
    const QColor idleFill = Theme::color(NamedColor::controlBackground, palette());
    const QColor outline = Theme::withOpacity(QColor(Qt::gray), 0.3);
    for (const auto mode : kModes) {
        auto* button = viewModeButton(mode);
        const bool on = mode == m_viewMode;
        QFont font = textStyleFont(TextStyle::caption);
        font.setWeight(on ? QFont::DemiBold : QFont::Medium);
        button->setFont(font);
        // Text on the selected teal segment takes a colour that reads on teal; the others use the
        // window text colour.
        const QColor text = on ? Theme::textOn(teal) : palette().color(QPalette::WindowText);
        if (mode == TranscriptionViewMode::improved) {
            const int size = symbolPixels(10);
            button->setIcon(QIcon(ui::symbolPixmap(QStringLiteral("sparkles"), size, text)));
            button->setIconSize(QSize(size, size));
        }
        // Tab alone brings the focus to these buttons; the ring is drawn in the margin.
        const QColor fill = on ? teal : idleFill;
        // The first arg fills %1 to %3. The second fills %4, the lowest marker left, with the ring
        // room used as the margin.
        button->setStyleSheet(
            QStringLiteral("QToolButton { margin: %4px; padding: 7px 14px; border-radius: 6px;"
                           " color: %1; background: %2; border: 1px solid %3; }")
                .arg(Theme::css(text), Theme::css(fill),
                    Theme::css(on ? QColor(Qt::transparent) : outline))
                .arg(kSegmentRingRoom));
    }
}

void HistoryRowView::updateActionBar()
{
    // The bar shows while the pointer is over the row or while the row is selected.
    const bool visible = m_hovering || m_selected;
    if (visible && !m_actions) {
        // Built on first need: a hundred rows open faster without them.
        m_actions = new QWidget(m_info);
        m_actions->setObjectName(QStringLiteral("actionBar"));
        auto* row = new QHBoxLayout(m_actions);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        const auto add = [&](const QString& name, const QString& symbol, NamedColor colour,
                             const QString& help, auto action) {
            auto* button = new QToolButton(m_actions);
            button->setObjectName(name);
            button->setAutoRaise(true);
            const int size = symbolPixels(12);
            button->setIcon(QIcon(ui::symbolPixmap(symbol, size, Theme::color(colour, palette()))));
            button->setIconSize(QSize(size, size));
            button->setFixedSize(kActionButton, kActionButton);
            button->setToolTip(help);
            button->setCursor(Qt::PointingHandCursor);
            // The row is the connection's context, so the lambdas stop being called once the row
            // is gone.
            connect(button, &QToolButton::clicked, this, action);
            row->addWidget(button);
        };
        add(QStringLiteral("copyButton"), QStringLiteral("doc.on.doc"), NamedColor::primary,
            QString(), [this] { copyDisplayedText(); });
        add(QStringLiteral("exportButton"), QStringLiteral("arrow.down.circle"),
            NamedColor::primary, QStringLiteral("Export"), [this] { showExportOptions(); });
        add(QStringLiteral("detailsButton"), QStringLiteral("info.circle"), NamedColor::primary,
            QStringLiteral("Details"), [this] { showDetails(); });
        add(QStringLiteral("deleteButton"), QStringLiteral("trash"), NamedColor::secondary,
            QStringLiteral("Delete"), [this] { emit deleteRequested(m_result.id); });
        // Added after the strip's stretch, so the bar sits at the right end.
        m_info->layout()->addWidget(m_actions);
    }
    if (!m_actions) return;
    // The copy tooltip follows the view mode, and every rebuild and hover change resets it.
    actionButton(QStringLiteral("copyButton"))
        ->setToolTip(m_viewMode == TranscriptionViewMode::improved
                ? QStringLiteral("Copy AI improved text")
                : QStringLiteral("Copy to clipboard"));
    m_actions->setVisible(visible);
    // Repaint so the info texts take up or give back the room the bar uses.
    m_info->update();
}

QRect HistoryRowView::badgeRect() const
{
    if (!m_badgeSpace) return {};
    const QRect space = m_badgeSpace->geometry();
    // Placed at the spacer's top-left at the badge's own size, whatever width the spacer was
    // given.
    return QRect(space.topLeft(), badgeSize());
}

ExportOptionsSheet* HistoryRowView::exportSheet() const
{
    return m_exportSheet;
}

TranscriptionDetailsSheet* HistoryRowView::detailsSheet() const
{
    return m_detailsSheet;
}

void HistoryRowView::showExportOptions()
{
    // One sheet per row: a second request raises the open sheet instead of creating another.
    if (m_exportSheet) {
        m_exportSheet->raise();
        return;
    }
    // Every opening starts from the initial choices.
    m_exportSheet
        = new ExportOptionsSheet(m_result, m_services.prompter, m_services.revealer, window());
    // Parented to the window rather than the row, and deleted when closed.
    m_exportSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_exportSheet->open();
}

void HistoryRowView::showDetails()
{
    if (m_detailsSheet) {
        m_detailsSheet->raise();
        return;
    }
    m_detailsSheet = new TranscriptionDetailsSheet(
        m_result, m_services.revealer, m_services.recordingsFolder, window());
    m_detailsSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_detailsSheet->open();
}

QString HistoryRowView::formattedDate(const QDateTime& date, const QDateTime& now)
{
    // Days are compared in local time. For a date at 23:50 the day before, with now at 00:10, the
    // result is "Yesterday, 11:50 PM".
    const QDateTime local = date.toLocalTime();
    const QDate day = local.date();
    const QDate today = now.toLocalTime().date();
    const QLocale locale;
    const QString time = locale.toString(local.time(), QStringLiteral("h:mm AP"));
    if (day == today) return QStringLiteral("Today, ") + time;
    if (day == today.addDays(-1)) return QStringLiteral("Yesterday, ") + time;
    // Older dates, and dates after today, use the platform's medium date with a short time.
    return platform::formatDate(date, platform::DateStyle::medium, platform::TimeStyle::shortStyle);
}

QList<QPair<QString, QString>> HistoryRowView::statsStrip(const TranscriptionResult& result)
{
    QList<QPair<QString, QString>> entries;
    entries.append(
        { QStringLiteral("Processing Time"), numberText("%.2fs", result.processingTime) });
    // Processing time divided by duration. 3 s for a 12 s recording shows "0.25x"; a zero or
    // negative duration shows 0.
    const double factor = result.duration > 0 ? result.processingTime / result.duration : 0;
    entries.append({ QStringLiteral("Real-time Factor"), numberText("%.2fx", factor) });
    if (result.language) entries.append({ QStringLiteral("Language"), result.language->toUpper() });
    // Confidence is scaled by 100 and rounded, so 0.874 shows as "87%".
    if (result.confidence)
        entries.append(
            { QStringLiteral("Confidence"), numberText("%.0f%%", *result.confidence * 100) });
    return entries;
}

void HistoryRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    // A selected row uses the teal tint; the others use the control background.
    painter.fillPath(shape,
        m_selected ? selectedFill(colours) : Theme::color(NamedColor::controlBackground, colours));

    if (m_selector) {
        // The selector's card: window background with a soft shadow below.
        const QRectF card = QRectF(m_selector->geometry()).adjusted(0, 0, 0, 0);
        // The card is only as wide as the segments' preferred width, not the full width of the
        // selector that the stretch widens.
        const QRectF cardRect(
            card.left(), card.top(), m_selector->layout()->sizeHint().width(), card.height());
        QPainterPath shadow;
        shadow.addRoundedRect(cardRect.translated(0, 1), 10, 10);
        // A faint copy 1 px lower shows under the card as its shadow.
        painter.fillPath(shadow, QColor(0, 0, 0, 25));
        QPainterPath fill;
        fill.addRoundedRect(cardRect, 10, 10);
        painter.fillPath(fill, Theme::color(NamedColor::windowBackground, colours));
    }

    if (m_badgeSpace) {
        const QRect badge = badgeRect();
        const QColor teal = Theme::color(NamedColor::teal, colours);
        QPainterPath pill;
        pill.addRoundedRect(QRectF(badge), 4, 4);
        painter.fillPath(pill, Theme::withOpacity(teal, 0.15));
        const int symbol = symbolPixels(9);
        // Same 8 px and symbol-plus-4 px offsets as badgeSize, so the content fits the pill.
        painter.drawPixmap(badge.left() + 8, badge.center().y() - symbol / 2,
            ui::symbolPixmap(QStringLiteral("sparkles"), symbol, teal));
        QFont font = textStyleFont(TextStyle::caption2);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(teal);
        painter.drawText(badge.adjusted(8 + symbol + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("AI Improved"));
    }

    // Only for focus the keyboard brought, as the style does for controls.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        // The ring colour is chosen against the fill painted above, so it shows on either state.
        const QColor behind = m_selected ? selectedFill(colours)
                                         : Theme::color(NamedColor::controlBackground, colours);
        painter.setPen(QPen(Theme::focusRing(colours, behind), 2));
        painter.setBrush(Qt::NoBrush);
        // A radius of 7 at a 1 px inset follows the card's 8 px corners.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
    }
}

void HistoryRowView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Any modifier other than the keypad one sends the key on to the base handler.
        if (event->modifiers() & ~Qt::KeypadModifier) break;
        emit clicked(m_result.id);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (event->modifiers() & ~Qt::KeypadModifier) break;
        // The list moves the focus; the key code tells it which way.
        emit moveRequested(m_result.id, event->key());
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void HistoryRowView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Repaint to show the keyboard focus ring.
    update();
    emit focused(m_result.id);
}

void HistoryRowView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void HistoryRowView::mousePressEvent(QMouseEvent* event)
{
    // Emitted before the base handling, which still gets the press.
    emit clicked(m_result.id);
    QWidget::mousePressEvent(event);
}

void HistoryRowView::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    // Hovering prepares the label for selection before a drag can start on it.
    makeTextSelectable();
    updateActionBar();
    update();
    QWidget::enterEvent(event);
}

void HistoryRowView::leaveEvent(QEvent* event)
{
    m_hovering = false;
    updateActionBar();
    update();
    QWidget::leaveEvent(event);
}

void HistoryRowView::makeTextSelectable()
{
    // A selectable label keeps a whole text document: made so when the pointer first comes
    // near (selecting needs it there), a hundred rows open much faster.
    if (!(m_text->textInteractionFlags() & Qt::TextSelectableByMouse))
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

bool HistoryRowView::eventFilter(QObject* watched, QEvent* event)
{
    // The selectable text takes the press itself; the row is still chosen by it.
    if (watched == m_text && event->type() == QEvent::MouseButtonPress) emit clicked(m_result.id);
    // The base result is returned, so the label still gets the press and can begin a selection.
    return QWidget::eventFilter(watched, event);
}
