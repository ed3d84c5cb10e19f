#pragma once

#include <optional>

#include <QRect>
#include <QSize>

#include "settings/SettingsEnums.h"

// Where the floating recording panel goes: its size per window style, centred horizontally
// on the screen's available area with its lower edge 50 px above the area's middle.
namespace PanelGeometry {

// None for the style that shows no panel.
std::optional<QSize> panelSize(RecordingWindowStyle style);
// Top-left corner of a panel of `size` on `available` (Qt's y grows downwards).
QPoint panelOrigin(const QRect& available, const QSize& size);
// The panel's frame once its content asks for `contentSize`: never smaller than the panel,
// and grown about the same anchor (horizontal centre, lower edge).
QRect fitToContent(const QRect& panel, const QSize& contentSize);

} // namespace PanelGeometry
