#pragma once

#include <QString>

class ProminentButton;
class QHBoxLayout;
class QVBoxLayout;
class QWidget;
class StyledLabel;

// The heads the pages open with, so every page's title looks the same.
namespace pageheading {

// A page's title: title2, semibold, in the primary colour.
StyledLabel* title(const QString& text, QWidget* parent);

// The title over a line that says what the page is for, 8 apart.
//   column->addLayout(pageheading::titled(tr("Your Stats"), tr("Track..."), content));
QVBoxLayout* titled(const QString& text, const QString& subtitle, QWidget* parent);

// The head of a list page: the title over a count caption (empty until the page sets it) at
// the left, the add button with its plus at the right, 16 inset all round.
struct ListHeader
{
    QHBoxLayout* layout;
    StyledLabel* count;
    ProminentButton* button;
};
ListHeader listHeader(const QString& text, const QString& buttonText, QWidget* parent);

} // namespace pageheading
