#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in a row that wraps onto further rows when the width runs out, so every
// item stays reachable at any window size (a row of chips). Its height follows the width it
// is given, and it grows the moment an item is added.
//   auto* chips = new FlowLayout(row, 8, 8);
//   chips->addWidget(new Chip(QStringLiteral("All"), row));
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(
        QWidget* parent = nullptr, int horizontalSpacing = 8, int verticalSpacing = 8);
    ~FlowLayout() override;

    // Puts a widget at `index` among the items (at the end when out of range).
    void insertWidget(int index, QWidget* widget);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_horizontalSpacing;
    int m_verticalSpacing;
};
