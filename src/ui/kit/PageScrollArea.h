#pragma once

#include <QScrollArea>

class QVBoxLayout;

// A page's body: a vertical scroll view on the window background colour holding a column,
// 24 apart and 24 inset, that fills the width (no horizontal scrolling). Add the page's cards
// to column(); a stretch at the end keeps them at the top.
//   auto* page = new PageScrollArea(this);
//   page->column()->addWidget(new CardFrame(QStringLiteral("Quick Actions")));
//   page->column()->addStretch(1);
class PageScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit PageScrollArea(QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    QVBoxLayout* column() const { return m_column; }

private:
    QWidget* m_content;
    QVBoxLayout* m_column;
};
