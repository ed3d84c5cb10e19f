/*
 * Widget tests for the shared UI kit. Three helpers judge grabbed images: inkShare counts opaque
 * pixels, inkBands finds the runs of rows that carry text, and endsInADot checks whether a line
 * ends in an ellipsis. Tests check layout geometry at many sizes, symbol drawings, palette
 * colours, relative-date wording against a fixed instant or a FakeClock, and small widget
 * behaviours. gallery builds a scrolling page holding one of each kit piece, which
 * galleryScreenshots saves in both palettes. Some tests change the application palette, and
 * cleanup sets the light one back after every slot.
 */
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include "support/FakeClock.h"
#include "support/RenderedPixels.h"
#include "support/Screenshot.h"
#include "support/WidgetTestMain.h"
#include "ui/kit/Badge.h"
#include "ui/kit/BusySpinner.h"
#include "ui/kit/CardFrame.h"
#include "ui/kit/Chip.h"
#include "ui/kit/Divider.h"
#include "ui/kit/EmptyStateView.h"
#include "ui/kit/FeatureRow.h"
#include "ui/kit/PageScrollArea.h"
#include "ui/kit/PermissionRow.h"
#include "ui/kit/Pill.h"
#include "ui/kit/PlainToolTip.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/RelativeDateLabel.h"
#include "ui/kit/SectionHeader.h"
#include "ui/kit/ShortcutRow.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/TextStyle.h"
#include "ui/kit/Theme.h"

namespace {

// The share of pixels that carry ink.
double inkShare(const QImage& image)
{
    // A pixel counts as inked when its alpha is above 64 of 255. For a 32×32 image with 100 such
    // pixels the share is 100 / 1024 ≈ 0.098.
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 64) ++inked;
    return double(inked) / (image.width() * image.height());
}

// The runs of image rows that carry ink (a colour at least 2:1 from the background): one per
// line of text drawn, as {first row, last row}.
QList<QPair<int, int>> inkBands(const QImage& image)
{
    // Ink means a colour with a contrast of at least 2.0 against the background that the pixels
    // helper picks out for this image.
    const QColor paper = pixels::background(image);
    QList<QPair<int, int>> bands;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        // The scan of a row stops at its first inked pixel, since one is enough to mark the row.
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = pixels::contrast(image.pixelColor(x, y), paper) >= 2.0;
        if (!ink) continue;
        // A row right below the current band extends it; any gap starts a new band. Inked rows 3,
        // 4, 5 and 9 give {3, 5} and {9, 9}.
        if (!bands.isEmpty() && bands.last().second == y - 1)
            bands.last().second = y;
        else
            bands.append({ y, y });
    }
    return bands;
}

// Whether the ink furthest right in the rows from top to bottom lies only in their lower
// third, as the last dot of an ellipsis does (a capital letter reaches the top).
bool endsInADot(const QImage& image, int top, int bottom)
{
    const QColor paper = pixels::background(image);
    const auto inked
        = [&](int x, int y) { return pixels::contrast(image.pixelColor(x, y), paper) >= 2.0; };
    // Columns are scanned right to left, so the first inked column found is the rightmost ink of
    // the line and alone decides the answer.
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = top; y <= bottom; ++y)
            if (inked(x, y)) {
                // The start of the lower third: for rows 10 to 21 (12 rows) it is 10 + 12·2/3 =
                // 18, so rows 10 to 17 must be blank in the checked columns.
                const int third = top + (bottom - top + 1) * 2 / 3;
                // The rightmost inked column and up to two to its left are checked, stopping at
                // the image's left edge.
                for (int dx = 0; dx < 3 && x - dx >= 0; ++dx)
                    for (int above = top; above < third; ++above)
                        if (inked(x - dx, above)) return false;
                return true;
            }
    // No ink at all in the rows counts as no ellipsis.
    return false;
}

// The page is returned without a parent, so the caller owns it; every other widget belongs to it
// through its layouts.
QWidget* gallery()
{
    auto* page = new PageScrollArea;
    page->resize(560, 640);
    auto* card = new CardFrame(QStringLiteral("Card title"));
    card->body()->addWidget(
        new SectionHeader(QStringLiteral("Section header"), "waveform.badge.magnifyingglass"));
    card->body()->addWidget(new StyledLabel(QStringLiteral("Subheadline in the secondary colour"),
        TextStyle::subheadline, NamedColor::secondary));
    card->body()->addWidget(new Divider);
    auto* pills = new QHBoxLayout;
    pills->addWidget(new Pill(QStringLiteral("Default"), NamedColor::blue));
    auto* ready = new Pill(QStringLiteral("Ready"), NamedColor::secondary);
    ready->setSymbol(QStringLiteral("checkmark.circle.fill"));
    ready->setRadius(6);
    pills->addWidget(ready);
    pills->addWidget(new Badge(QStringLiteral("Healthy"), NamedColor::green));
    pills->addWidget(new Badge(QStringLiteral("2 issues"), NamedColor::red));
    pills->addWidget(new BusySpinner(0.6));
    pills->addStretch(1);
    card->body()->addLayout(pills);
    auto* chips = new QHBoxLayout;
    auto* all = new Chip(QStringLiteral("All"));
    all->setCount(12);
    all->setSelected(true);
    chips->addWidget(all);
    auto* names = new Chip(QStringLiteral("Name"));
    names->setCount(3);
    chips->addWidget(names);
    auto* example = new Chip(QStringLiteral("kubernetes → Kubernetes"));
    example->setOutlined(true);
    chips->addWidget(example);
    chips->addStretch(1);
    card->body()->addLayout(chips);
    page->column()->addWidget(card);

    auto* symbols = new CardFrame(QStringLiteral("Symbols"));
    auto* grid = new QVBoxLayout;
    QHBoxLayout* row = nullptr;
    const NamedColor colours[] = { NamedColor::primary, NamedColor::teal, NamedColor::blue,
        NamedColor::green, NamedColor::orange, NamedColor::red, NamedColor::secondary };
    int index = 0;
    // Symbols go 14 to a row and take the seven colours in turn: index 15 starts the second row's
    // second place and is drawn in teal.
    for (const QString& name : ui::knownSymbols()) {
        if (index % 14 == 0) {
            row = new QHBoxLayout;
            row->setSpacing(10);
            grid->addLayout(row);
        }
        auto* symbol = new SymbolLabel(name, 15, colours[index % 7]);
        symbol->setToolTip(name);
        row->addWidget(symbol);
        ++index;
    }
    row->addStretch(1);
    symbols->body()->addLayout(grid);
    page->column()->addWidget(symbols);
    page->column()->addStretch(1);
    return page;
}

} // namespace

// The shared kit: symbols, colours in both palettes, the relative date, chips, and a gallery
// of every piece saved as a picture in the default and a dark palette.
class TestKit : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls cleanup after each test function, so a dark palette set by one slot never
    // reaches the next.
    void cleanup() { QApplication::setPalette(screenshot::lightPalette()); }

    // An empty state given less height than it needs (the Vocabulary page in the smallest
    // window) drew its symbol over its title. Its parts never overlap and stay inside it, at
    // any height; the symbol shows whenever it fits.
    void emptyStateNeverOverlaps()
    {
        // Inside a page, as the page's column places it: any height it is given.
        QWidget page;
        // 484 by 500 is the page size the layout is tested in; only the view's height changes
        // below.
        page.resize(484, 500);
        EmptyStateView empty(QStringLiteral("character.book.closed"),
            QStringLiteral("Your Vocabulary is Empty"),
            QStringLiteral("Add words that Quillmar should recognize correctly"), &page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        bool symbolShown = false;
        // Heights from 500 down to 80 in steps of 10, 43 layouts in all.
        for (int height = 500; height >= 80; height -= 10) {
            empty.setGeometry(0, 0, 484, height);
            // Events are processed and the layout activated so the parts' geometries reflect the
            // new height before they are read.
            QCoreApplication::processEvents();
            empty.layout()->activate();
            QList<QRect> parts;
            for (QWidget* part : { static_cast<QWidget*>(empty.symbolLabel()),
                     static_cast<QWidget*>(empty.titleLabel()),
                     static_cast<QWidget*>(empty.messageLabel()) }) {
                // Hidden parts take no space and are skipped; each visible part must lie inside
                // the view and clear of every part checked before it.
                if (!part->isVisible()) continue;
                const QRect at = part->geometry();
                QVERIFY2(empty.rect().contains(at),
                    qPrintable(QString("%1 outside at height %2")
                                   .arg(part->metaObject()->className())
                                   .arg(height)));
                for (const QRect& other : std::as_const(parts))
                    QVERIFY2(!other.intersects(at),
                        qPrintable(QString("overlap at height %1").arg(height)));
                parts.append(at);
            }
            // From 300 pixels up there is always room enough for the symbol.
            if (height >= 300) QVERIFY(empty.symbolLabel()->isVisible());
            symbolShown = symbolShown || empty.symbolLabel()->isVisible();
        }
        QVERIFY(symbolShown);
        QVERIFY(!empty.symbolLabel()->isVisible()); // at 80 px only the words fit
    }

    // An underscore sits at the foot of the font's descent: each line of a label with a line
    // limit shows it, also the last one ("ggml-base-q8_0.bin" on the Models page's error).
    void underscoresShowOnEveryLine_data()
    {
        QTest::addColumn<int>("maximumLines");
        QTest::addColumn<int>("style");
        // Two line limits times two styles make four rows.
        for (const int lines : { 2, 3 })
            for (const TextStyle style : { TextStyle::caption, TextStyle::body })
                QTest::addRow("%d lines, style %d", lines, int(style)) << lines << int(style);
    }
    void underscoresShowOnEveryLine()
    {
        QFETCH(int, maximumLines);
        QFETCH(int, style);
        // Two lines of underscores in red: exactly two ink bands means both lines' underscores
        // drew and were not clipped off the last line.
        StyledLabel label(QStringLiteral("__\n__"), TextStyle(style), NamedColor::red);
        label.setMaximumLines(maximumLines);
        label.resize(label.sizeHint());
        QCOMPARE(inkBands(label.grab().toImage()).size(), 2);
    }

    // Every symbol name the pages use has a drawing of our own that puts ink on the pixmap.
    void symbolsHaveDrawings_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : { "house", "clock", "chart.bar.fill", "bolt.fill", "textformat.abc",
                 "textformat", "gearshape", "speaker.wave.2", "cpu", "person.circle", "shield.fill",
                 "mic.fill", "chevron.down", "checkmark", "hourglass", "arrow.down.circle",
                 "stop.fill", "trash", "checkmark.circle.fill", "exclamationmark.triangle.fill",
                 "doc.on.doc", "arrow.clockwise", "waveform", "xmark", "xmark.circle.fill",
                 "magnifyingglass", "sparkles", "arrow.right", "slider.horizontal.3", "plus",
                 "pencil", "exclamationmark.triangle", "waveform.slash", "waveform.badge.plus",
                 "waveform.badge.magnifyingglass", "stethoscope", "star.fill", "speedometer",
                 "rectangle.portrait.and.arrow.right", "mic.badge.plus", "info.circle",
                 "info.circle.fill", "flame.fill", "eye", "eye.slash", "chevron.up", "apple.logo",
                 "play.fill", "g.circle.fill", "tag.fill", "person.fill", "person.2.fill",
                 "person.fill.checkmark", "gearshape.fill", "gear", "doc.text", "cross.case.fill",
                 "character.book.closed", "building.columns.fill", "bolt.badge.plus", "text.quote",
                 "rectangle.expand.vertical", "rectangle.compress.vertical", "menubar.rectangle",
                 "hand.tap", "gauge.with.needle", "exclamationmark.circle.fill", "clock.fill",
                 "clock.arrow.circlepath", "chart.pie.fill", "chart.line.uptrend.xyaxis",
                 "keyboard", "power", "mappin", "globe", "macwindow", "mic" })
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void symbolsHaveDrawings()
    {
        QFETCH(QString, name);
        QVERIFY(ui::hasSymbol(name));
        QVERIFY(ui::knownSymbols().contains(name));
        // 32×32 is 1024 pixels, so the share must lie between about 41 and 921 inked pixels:
        // neither almost blank nor a filled square.
        const QImage image = ui::symbolPixmap(name, 32, QColor(Qt::red)).toImage();
        const double share = inkShare(image);
        QVERIFY2(share > 0.04 && share < 0.9, qPrintable(QString::number(share)));
        QVERIFY(!ui::symbol(name).isNull());
    }

    // The tint is the colour asked for; white parts of a drawing stay holes.
    void symbolTintAndCutOuts()
    {
        const QImage image
            = ui::symbolPixmap("checkmark.circle.fill", 48, QColor(0, 0, 255)).toImage();
        // Pixel (24, 3) is near the top of the disc, where the drawing is solid, so it must be the
        // exact blue asked for.
        QCOMPARE(QColor(image.pixel(24, 3)).rgb(), QColor(0, 0, 255).rgb());
        // The tick crosses the middle of the disc: there the pixmap is see-through.
        int holes = 0;
        // Row 30 from x 10 to 37 crosses the tick; at least one pixel there with alpha under 40
        // shows the white part became a hole.
        for (int x = 10; x < 38; ++x)
            if (qAlpha(image.pixel(x, 30)) < 40) ++holes;
        QVERIFY(holes > 0);
        // An unknown name gives a fully transparent pixmap, so its centre pixel is 0.
        QVERIFY(ui::symbolPixmap("no.such.symbol", 16, Qt::black).toImage().pixel(8, 8) == 0);
    }

    void darkPaletteColours()
    {
        const QPalette light = screenshot::lightPalette();
        const QPalette dark = screenshot::darkPalette();
        QVERIFY(!Theme::isDark(light));
        QVERIFY(Theme::isDark(dark));
        // Secondary text stays between the text and the background, readable in both.
        QVERIFY(Theme::color(NamedColor::secondary, dark).lightness() > 140);
        QVERIFY(Theme::color(NamedColor::secondary, light).lightness() < 120);
        QVERIFY(Theme::color(NamedColor::teal, dark).lightness()
            > Theme::color(NamedColor::teal, light).lightness());
        // In the dark palette controls must stand out from the window behind them.
        QVERIFY(Theme::color(NamedColor::controlBackground, dark)
            != Theme::color(NamedColor::windowBackground, dark));
    }

    // A label's colour is worked out from its parent's palette, so palette changes never
    // fade it step by step.
    void labelFollowsPaletteWithoutFading()
    {
        QWidget parent;
        auto* label = new StyledLabel(
            QStringLiteral("x"), TextStyle::caption, NamedColor::secondary, &parent);
        const QColor first = label->palette().color(QPalette::WindowText);
        parent.setPalette(screenshot::darkPalette());
        // A round trip from dark back to light must restore the exact first colour; a colour
        // blended from the previous one would drift.
        parent.setPalette(screenshot::lightPalette());
        QCOMPARE(label->palette().color(QPalette::WindowText), first);
        parent.setPalette(screenshot::darkPalette());
        QCOMPARE(label->palette().color(QPalette::WindowText),
            Theme::color(NamedColor::secondary, screenshot::darkPalette()));
        // Labels show their text as plain text, so markup in it is never interpreted.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // A row's description under its two-line limit shows two whole lines, the second ending
    // in an ellipsis; nothing of a third line shows (its top peeked out under the second).
    void lineLimitShowsWholeLines_data()
    {
        QTest::addColumn<QString>("row");
        QTest::newRow("feature") << "feature";
        QTest::newRow("shortcut") << "shortcut";
        QTest::newRow("permission") << "permission";
    }
    void lineLimitShowsWholeLines()
    {
        QFETCH(QString, row);
        // Capitals only: no descender joins two lines' ink.
        const QString text
            = QString("THE ANNUAL REPORT GOES TO THE WHOLE TEAM ON MONDAY ").repeated(6);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        if (row == "feature")
            column->addWidget(new FeatureRow("waveform", "Dictate anywhere", text));
        else if (row == "shortcut")
            column->addWidget(new ShortcutRow("Toggle", text, new QWidget));
        else
            column->addWidget(new PermissionRow("mic", "Microphone", text, false, [] {}));
        column->addStretch(1);
        StyledLabel* label = nullptr;
        // The description label is the one whose text equals the long string; the titles differ.
        for (auto* candidate : window.findChildren<StyledLabel*>())
            if (candidate->text() == text) label = candidate;
        QVERIFY(label);
        for (const int width : { 360, 520 }) {
            window.resize(width, 400);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCoreApplication::processEvents();
            const QImage image = label->grab().toImage();
            const auto bands = inkBands(image);
            QCOMPARE(bands.size(), 2);
            // Neither band may touch the image's top or bottom row, where a clipped line would
            // end.
            QVERIFY2(bands.first().first > 0 && bands.last().second < image.height() - 1,
                "a line is cut at the label's edge");
            // Whole lines of capitals have the same height; a difference above one pixel means one
            // was cut.
            const int first = bands[0].second - bands[0].first;
            const int second = bands[1].second - bands[1].first;
            QVERIFY2(qAbs(first - second) <= 1, "the lines differ in height: one is cut");
            QVERIFY2(endsInADot(image, bands[1].first, bands[1].second), "no ellipsis");
            // The ellipsis is only drawn: the label's text stays the full string.
            QCOMPARE(label->text(), text);
        }
    }

    // A card on a page is as tall as its wrapped texts at the page's width, however narrow:
    // a card held at the height its texts need when wide cut them off.
    void cardsGrowWithTheirWrappedTexts()
    {
        const QString text
            = QString("A sentence long enough to wrap on a narrow card. ").repeated(12);
        PageScrollArea page;
        auto* plain = new CardFrame(QStringLiteral("Card title"));
        auto* body = new StyledLabel(text, TextStyle::body);
        body->setWordWrap(true);
        plain->body()->addWidget(body);
        page.column()->addWidget(plain);
        auto* intro = CardFrame::intro("waveform", NamedColor::accent, "Headline", text, nullptr);
        page.column()->addWidget(intro);
        page.column()->addStretch(1);
        // The widths go from wide to narrow on one page, so a height kept from a wider layout
        // would show up here.
        for (const int width : { 900, 420, 260 }) {
            page.resize(width, 400);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QCoreApplication::processEvents();
            for (auto* label : page.findChildren<StyledLabel*>()) {
                if (label->text() != text) continue;
                // The label must be at least as tall as it needs at its current width.
                QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                    qPrintable(QStringLiteral("%1 of %2 at %3")
                                   .arg(label->height())
                                   .arg(label->heightForWidth(label->width()))
                                   .arg(width)));
                // The label's rectangle in its parent's coordinates must lie inside that parent,
                // so no card clips its text.
                const QRect inCard(label->mapTo(label->parentWidget(), QPoint()), label->size());
                QVERIFY(label->parentWidget()->rect().contains(inCard));
            }
        }
    }

    // A tinted prominent button keeps its text readable: white on the deeper fills, dark on
    // the light teal of a dark theme.
    void prominentButtonTextStaysReadable()
    {
        // Each pass builds fresh buttons under a parent with one palette, since the buttons take
        // their colours from it.
        for (const bool dark : { false, true }) {
            QWidget parent;
            parent.setPalette(dark ? screenshot::darkPalette() : screenshot::lightPalette());
            auto* accent = new ProminentButton(QStringLiteral("Retry"), &parent);
            auto* teal = new ProminentButton(QStringLiteral("Sign In"), &parent);
            teal->setTint(NamedColor::teal);
            // The default accent fill always gets white text.
            QCOMPARE(accent->palette().color(QPalette::ButtonText), QColor(Qt::white));
            QCOMPARE(teal->palette().color(QPalette::Button),
                Theme::color(NamedColor::teal, parent.palette()));
            // The teal button's text is white exactly in the light palette, and not in the dark
            // one.
            QCOMPARE(teal->palette().color(QPalette::ButtonText) == QColor(Qt::white), !dark);
        }
    }

    void relativeText_data()
    {
        QTest::addColumn<int>("secondsAgo");
        QTest::addColumn<QString>("expected");
        // Under 60 seconds reads "less than a minute"; from 60 seconds whole minutes are counted.
        QTest::newRow("just now") << 0 << "less than a minute";
        QTest::newRow("59 s") << 59 << "less than a minute";
        QTest::newRow("one minute") << 60 << "1 minute";
        QTest::newRow("minutes") << 5 * 60 + 30 << "5 minutes";
        QTest::newRow("hour and minutes") << 3600 + 10 * 60 << "1 hour, 10 minutes";
        QTest::newRow("whole hours") << 2 * 3600 << "2 hours";
        // At most two units show: 3 days, 1 hour and 1 minute reads "3 days, 1 hour".
        QTest::newRow("days and hours") << 3 * 86400 + 3600 + 60 << "3 days, 1 hour";
        // The second unit must be the one next to the first: 1 day and 5 minutes has no hours, so
        // it reads just "1 day".
        QTest::newRow("a day and minutes: no gap") << 86400 + 5 * 60 << "1 day";
        // Negative ages are times to come and read "in …".
        QTest::newRow("still to come") << -(2 * 3600) << "in 2 hours";
    }
    void relativeText()
    {
        QFETCH(int, secondsAgo);
        QFETCH(QString, expected);
        // A fixed instant makes the expected strings independent of the real clock.
        const QDateTime now(QDate(2026, 3, 14), QTime(9, 30));
        QCOMPARE(RelativeDateLabel::relativeText(now.addSecs(-secondsAgo), now), expected);
    }

    void relativeDateKeptCurrent()
    {
        FakeClock clock;
        // The date starts 30 seconds before the fake clock's time.
        RelativeDateLabel label(clock, clock.now().addSecs(-30));
        QCOMPARE(label.text(), QStringLiteral("less than a minute"));
        // The text moves on with the 60 s ticker, not in between.
        clock.setNow(clock.now().addSecs(45));
        // Moving the clock 45 seconds (75 s in all) changes nothing until the ticker fires.
        QCOMPARE(label.text(), QStringLiteral("less than a minute"));
        clock.advance(std::chrono::seconds(60));
        // The 60-second tick brings the age to 135 seconds, which reads "2 minutes".
        QCOMPARE(label.text(), QStringLiteral("2 minutes"));
        label.setDate(clock.now());
        // Setting a new date refreshes the text at once, without a tick.
        QCOMPARE(label.text(), QStringLiteral("less than a minute"));
    }

    void chips()
    {
        Chip chip(QStringLiteral("Technical"));
        // Without a count the count text is empty; with 3 it reads "(3)" and widens the chip.
        QCOMPARE(chip.countText(), QString());
        const int bare = chip.sizeHint().width();
        chip.setCount(3);
        QCOMPARE(chip.countText(), QStringLiteral("(3)"));
        QVERIFY(chip.sizeHint().width() > bare);
        int clicks = 0;
        connect(&chip, &Chip::clicked, [&clicks] { ++clicks; });
        chip.resize(chip.sizeHint());
        chip.show();
        QTest::mouseClick(&chip, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        chip.setOutlined(true);
        // An outlined chip lets mouse events pass through to the widget behind it.
        QVERIFY(chip.testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    void plainToolTips()
    {
        const QString tip = plainToolTip(QStringLiteral("USB <b>Mic</b> & more"));
        // The tip is marked as rich text so that Qt renders it as HTML; the escaped markup then
        // reads back as the original text.
        QVERIFY(Qt::mightBeRichText(tip));
        QTextDocument document;
        document.setHtml(tip);
        QCOMPARE(document.toPlainText(), QStringLiteral("USB <b>Mic</b> & more"));
        // An empty input stays empty, so no blank tooltip is shown.
        QCOMPARE(plainToolTip(QString()), QString());
    }

    void spinnerTurnsOnlyWhileShown()
    {
        BusySpinner spinner(0.6);
        // The spinner has a fixed size and turns only while it is shown.
        QCOMPARE(spinner.size(), QSize(19, 19));
        QVERIFY(!spinner.isSpinning());
        spinner.show();
        QVERIFY(spinner.isSpinning());
        spinner.hide();
        QVERIFY(!spinner.isSpinning());
    }

    void galleryScreenshots()
    {
        for (const bool dark : { false, true }) {
            // The application palette is set before the gallery is built, so its widgets take
            // their colours from it.
            QApplication::setPalette(dark ? screenshot::darkPalette() : screenshot::lightPalette());
            std::unique_ptr<QWidget> page(gallery());
            page->show();
            QVERIFY(QTest::qWaitForWindowExposed(page.get()));
            QVERIFY(
                !screenshot::save(page.get(), dark ? "kit-gallery-dark" : "kit-gallery").isEmpty());
        }
    }
};

// The project macro builds the main function that runs this test class.
QUILLMAR_WIDGET_TEST_MAIN(TestKit)
#include "tst_kit.moc"
