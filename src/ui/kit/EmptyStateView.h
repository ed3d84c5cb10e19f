#pragma once

#include <QWidget>

class QPushButton;
class StyledLabel;
class SymbolLabel;

// What a list shows when it has nothing to list: a large faded symbol, a title in the
// headline style and a centred message, between two stretches; optionally one button below.
//   auto* empty = new EmptyStateView(QStringLiteral("magnifyingglass"),
//       QStringLiteral("No Results"), QStringLiteral("Try a different search term"), this);
//   empty->setAction(QStringLiteral("Add Sample Shortcuts"));
class EmptyStateView : public QWidget
{
    Q_OBJECT
public:
    EmptyStateView(const QString& symbol, const QString& title, const QString& message,
        QWidget* parent = nullptr);

    void setContent(const QString& symbol, const QString& title, const QString& message);
    // The symbol's size on the text scale (48 by default).
    void setSymbolPoints(double points);
    // A bordered button under the message; hidden again with an empty text.
    QPushButton* setAction(const QString& text);
    QPushButton* actionButton() const { return m_action; }
    // Leaves out the stretches, for an empty state inside a scrolling page.
    void setCompact(bool compact);

    SymbolLabel* symbolLabel() const { return m_symbol; }
    StyledLabel* titleLabel() const { return m_title; }
    StyledLabel* messageLabel() const { return m_message; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int kMargin = 40;
    void fitHeight();

    SymbolLabel* m_symbol;
    StyledLabel* m_title;
    StyledLabel* m_message;
    QPushButton* m_action;
    QWidget* m_topStretch;
    QWidget* m_bottomStretch;
};
