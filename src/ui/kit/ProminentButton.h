#pragma once

#include <QPushButton>

#include "ui/kit/Theme.h"

// The prominent push button: white text on the accent colour (or a tint of one's own), for the one
// action a card leads to ("Retry Download", "Add Word"). Follows the palette like the other kit
// pieces; the fill is deepened where the accent is too light for its text to read.
//   auto* retry = new ProminentButton(QStringLiteral("Retry Download"), this);
//   retry->setSymbol(QStringLiteral("arrow.clockwise"));
class ProminentButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ProminentButton(const QString& text, QWidget* parent = nullptr);

    // A symbol before the text, in the text's colour.
    void setSymbol(const QString& name);
    // The fill colour; the accent colour by default.
    void setTint(NamedColor tint);

    // Room for the focus ring around the fill.
    QSize sizeHint() const override { return QPushButton::sizeHint() + QSize(8, 4); }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColours();

    QString m_symbol;
    NamedColor m_tint = NamedColor::accent;
    bool m_applying = false;
};
