#pragma once

#include "ui/kit/CardFrame.h"

// A titled card around a chart (or any content), the content 200 high, across the full
// width.
class ChartCard : public CardFrame
{
    Q_OBJECT
public:
    ChartCard(const QString& title, QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }

private:
    QWidget* m_content;
};
