#pragma once

#include <QAbstractButton>

#include "settings/SettingsEnums.h"

class StyledLabel;

// One writing style as a selectable card: a ring (with a dot when selected), the style's
// name and tag, and its example sentence. The whole card is the button.
class OutputStyleCard : public QAbstractButton
{
    Q_OBJECT
public:
    explicit OutputStyleCard(WritingStyle style, QWidget* parent = nullptr);

    WritingStyle style() const { return m_style; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    static QString tag(WritingStyle style);
    static QString example(WritingStyle style);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Example;
    WritingStyle m_style;
    bool m_selected = false;
};
