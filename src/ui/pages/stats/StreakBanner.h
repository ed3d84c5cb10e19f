#pragma once

#include <QWidget>

class QHBoxLayout;
class StyledLabel;

// "5 Day Streak" with a flame, an encouragement and one orange dot per day (at most seven,
// then "+N"), on orange at 10 %.
class StreakBanner : public QWidget
{
    Q_OBJECT
public:
    explicit StreakBanner(QWidget* parent = nullptr);

    void setDays(qint64 days);
    qint64 days() const { return m_days; }
    QString titleText() const;
    QString subtitleText() const;
    int dotCount() const;
    // "+23" past seven days, empty otherwise.
    QString extraText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Dots;
    qint64 m_days = 0;
    StyledLabel* m_title;
    StyledLabel* m_subtitle;
    Dots* m_dots;
    StyledLabel* m_extra;
};
