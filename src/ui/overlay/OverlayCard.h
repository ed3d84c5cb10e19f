#pragma once

class QWidget;

namespace ui {

// The overlay's rounded card: window fill and a thin outline. The card's shadow would be
// clipped by its own shape, so none is drawn.
void paintOverlayCard(QWidget& widget, double radius);

} // namespace ui
