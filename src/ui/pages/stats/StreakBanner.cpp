/*
 * Draws the streak banner on an orange-tinted rounded background. setDays stores the day count,
 * then derives the title, the subtitle, the dot count and the "+N" overflow text from it through
 * the public text methods, so those methods and the widgets always agree. The nested Dots widget
 * paints one orange circle per counted day and sizes itself to fit exactly that many.
 */
#include "ui/pages/stats/StreakBanner.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/kit/KitPalette.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/kit/Theme.h"

namespace {

// At most seven dots, each 8 pixels wide, 4 pixels apart.
constexpr int kMaxDots = 7;
constexpr int kStreakDot = 8;
constexpr int kDotSpacing = 4;

} // namespace

class StreakBanner::Dots : public QWidget
{
public:
    explicit Dots(QWidget* parent)
        : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setCount(int count)
    {
        m_count = count;
        // The size hint depends on the count, so the layout must be told to ask again. update then
        // repaints the dots.
        updateGeometry();
        update();
    }
    int count() const { return m_count; }
    QSize sizeHint() const override
    {
        // Three dots give 3×8 + 2×4 = 32 pixels of width. Zero dots give zero width.
        return QSize(
            m_count > 0 ? m_count * kStreakDot + (m_count - 1) * kDotSpacing : 0, kStreakDot);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::color(NamedColor::orange, kitBasePalette(this)));
        for (int i = 0; i < m_count; ++i)
            painter.drawEllipse(QRectF(i * (kStreakDot + kDotSpacing),
                (height() - kStreakDot) / 2.0, kStreakDot, kStreakDot));
    }

private:
    int m_count = 0;
};

StreakBanner::StreakBanner(QWidget* parent)
    : QWidget(parent)
    , m_title(new StyledLabel(QString(), TextStyle::headline, NamedColor::primary, this))
    , m_subtitle(new StyledLabel(QString(), TextStyle::caption, NamedColor::secondary, this))
    , m_dots(new Dots(this))
    , m_extra(new StyledLabel(QString(), TextStyle::caption2, NamedColor::orange, this))
{
    setObjectName(QStringLiteral("streakBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    row->addWidget(new SymbolLabel(QStringLiteral("flame.fill"), 22, NamedColor::orange, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts);
    row->addStretch(1);
    auto* dots = new QHBoxLayout;
    dots->setSpacing(4);
    dots->addWidget(m_dots);
    dots->addWidget(m_extra);
    row->addLayout(dots);
    // Fills every label at once, so the banner reads "0 Day Streak" rather than empty text before
    // its first real update.
    setDays(0);
}

void StreakBanner::setDays(qint64 days)
{
    m_days = days;
    m_title->setText(titleText());
    m_subtitle->setText(subtitleText());
    m_dots->setCount(dotCount());
    m_extra->setText(extraText());
    // Hiding the empty overflow label keeps it from taking space in the dot row.
    m_extra->setVisible(!m_extra->text().isEmpty());
}

QString StreakBanner::titleText() const
{
    return tr("%1 Day Streak").arg(m_days);
}

QString StreakBanner::subtitleText() const
{
    // Only exactly one day gets the "Great start" line. Every other count, zero included, gets
    // "You're on a roll!".
    return m_days == 1 ? tr("Great start! Keep going tomorrow.") : tr("You're on a roll!");
}

int StreakBanner::dotCount() const
{
    // Negative counts give no dots, and 10 days gives 7.
    return int(std::clamp<qint64>(m_days, 0, kMaxDots));
}

QString StreakBanner::extraText() const
{
    // 10 days gives "+3", the days beyond the seven dots.
    return m_days > kMaxDots ? QStringLiteral("+%1").arg(m_days - kMaxDots) : QString();
}

void StreakBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(
        Theme::withOpacity(Theme::color(NamedColor::orange, kitBasePalette(this)), 0.1));
    // The background is orange at 10 % opacity with no outline and 12-pixel rounded corners.
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}
