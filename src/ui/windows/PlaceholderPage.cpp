#include "ui/windows/PlaceholderPage.h"

#include <QVBoxLayout>

#include "ui/kit/StyledLabel.h"

// Fills an otherwise empty page with the given title as a centred heading, named placeholderTitle
// so it can be found by object name.
PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    auto* label = new StyledLabel(title, TextStyle::title2, NamedColor::secondary, this);
    label->setObjectName(QStringLiteral("placeholderTitle"));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
}
