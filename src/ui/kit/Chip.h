#pragma once

#include <optional>

#include <QAbstractButton>

// A capsule in a row of filters: the title and an optional count "(3)" in the caption style,
// 12 × 6 padding, radius 16. Selected: accent fill, white title; otherwise the control
// background and the primary colour. The count is quieter than the title in both, and still
// readable (on the accent, the title's colour softened only as far as it reads).
//   auto* all = new Chip(QStringLiteral("All"), this);
//   all->setCount(words.size());
//   all->setSelected(!category);
//   connect(all, &Chip::clicked, this, [this] { ... });
// An outlined chip shows an example only: radius 6, 10 × 6 padding, a 1-point outline in the
// secondary colour at 30 %, no fill, and it takes no clicks.
//   auto* example = new Chip(QStringLiteral("Kubernetes"), this);  example->setOutlined(true);
class Chip : public QAbstractButton
{
    Q_OBJECT
public:
    explicit Chip(const QString& title, QWidget* parent = nullptr);

    std::optional<qlonglong> count() const { return m_count; }
    void setCount(std::optional<qlonglong> count);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isOutlined() const { return m_outlined; }
    void setOutlined(bool outlined);
    // The count as shown: "(3)"; empty without a count.
    QString countText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMargins padding() const;

    std::optional<qlonglong> m_count;
    bool m_selected = false;
    bool m_outlined = false;
};
