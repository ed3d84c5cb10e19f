/*
 * Turns each recording window style into the symbol name, label and description an OptionRow
 * shows. The constructor passes all three to OptionRow, keeps the style, names the row from the
 * style's raw value so it can be looked up, and sets its selected state.
 */
#include "ui/pages/configuration/WindowStyleRow.h"

#include "desktop/LinuxWording.h"

QString WindowStyleRow::symbol(RecordingWindowStyle style)
{
    switch (style) {
    case RecordingWindowStyle::classic:
        return QStringLiteral("rectangle.expand.vertical");
    case RecordingWindowStyle::mini:
        return QStringLiteral("rectangle.compress.vertical");
    case RecordingWindowStyle::none:
        return QStringLiteral("menubar.rectangle");
    }
    // Reached only for a value outside the three cases, which gives an empty result.
    return {};
}

QString WindowStyleRow::description(RecordingWindowStyle style)
{
    switch (style) {
    case RecordingWindowStyle::classic:
        return QStringLiteral("Full recording overlay with all controls");
    case RecordingWindowStyle::mini:
        return QStringLiteral("Compact waveform-only overlay");
    case RecordingWindowStyle::none:
        return LinuxWording::text(u"No overlay (menu bar only)");
    }
    return {};
}

WindowStyleRow::WindowStyleRow(RecordingWindowStyle style, bool isSelected, QWidget* parent)
    : OptionRow(symbol(style), rawValue(style), description(style), parent)
    , m_style(style)
{
    // The raw value is both the row's label and this name's suffix.
    setObjectName(QStringLiteral("windowStyleRow_") + rawValue(style));
    setSelected(isSelected);
}
