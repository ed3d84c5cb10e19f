#pragma once

#include <functional>

#include "ui/kit/CardFrame.h"

class QPushButton;
class StyledLabel;
class SymbolLabel;

// One system permission in a first-run window: its symbol (teal when given, orange when not),
// title and caption, then a teal checkmark when given or a small "Grant" button that runs
// `onRequest`. The caller passes the current state and rebuilds or updates the row.
class PermissionRow : public CardFrame
{
    Q_OBJECT
public:
    PermissionRow(const QString& icon, const QString& title, const QString& description,
        bool isGranted, std::function<void()> onRequest, QWidget* parent = nullptr);

    bool isGranted() const { return m_granted; }
    void setGranted(bool granted);
    SymbolLabel* iconLabel() const { return m_icon; }
    SymbolLabel* checkmark() const { return m_checkmark; }
    QPushButton* grantButton() const { return m_grant; }

private:
    SymbolLabel* m_icon;
    SymbolLabel* m_checkmark;
    QPushButton* m_grant;
    bool m_granted = false;
};
