/*
 * Builds the page heads from kit labels and the prominent button: title() makes the one title
 * label, and titled() and listHeader() each reuse it inside a new layout. The layouts come back
 * with no parent, so the caller must add them to a layout or widget, while every label and button
 * is created with `parent`.
 */
#include "ui/kit/PageHeading.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/kit/ProminentButton.h"
#include "ui/kit/StyledLabel.h"

namespace pageheading {

StyledLabel* title(const QString& text, QWidget* parent)
{
    auto* label = new StyledLabel(text, TextStyle::title2, NamedColor::primary, parent);
    label->setWeight(QFont::DemiBold);
    return label;
}

QVBoxLayout* titled(const QString& text, const QString& subtitle, QWidget* parent)
{
    auto* header = new QVBoxLayout;
    header->setSpacing(8);
    header->addWidget(title(text, parent));
    header->addWidget(
        new StyledLabel(subtitle, TextStyle::subheadline, NamedColor::secondary, parent));
    return header;
}

ListHeader listHeader(const QString& text, const QString& buttonText, QWidget* parent)
{
    constexpr int kInset = 16;
    auto* header = new QHBoxLayout;
    header->setContentsMargins(kInset, kInset, kInset, kInset);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(title(text, parent));
    auto* count = new StyledLabel(QString(), TextStyle::caption, NamedColor::secondary, parent);
    titles->addWidget(count);
    header->addLayout(titles);
    // The stretch takes all spare width, so the button stays at the right edge however wide the
    // header grows.
    header->addStretch(1);
    auto* button = new ProminentButton(buttonText, parent);
    button->setSymbol(QStringLiteral("plus"));
    header->addWidget(button);
    return { header, count, button };
}

} // namespace pageheading
