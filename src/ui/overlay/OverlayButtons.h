#pragma once

#include <functional>

#include <QPushButton>
#include <QString>

class QLabel;
class QWidget;

// Small builders shared by the two overlay layouts.
namespace OverlayButtons {

// A button that never takes keyboard focus: the panel must leave the focused window alone.
QPushButton* button(const QString& text, const QString& symbolName, int symbolSize,
    const QColor& ink, const QString& styleSheet, const std::function<void()>& action,
    QWidget* parent);
QLabel* text(
    const QString& text, int pixelSize, QFont::Weight weight, bool secondary, QWidget* parent);
QLabel* glyph(const QString& symbolName, int size, const QBrush& fill, QWidget* parent);
QWidget* divider(const QColor& colour, QWidget* parent);

} // namespace OverlayButtons
