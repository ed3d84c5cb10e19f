#pragma once

#include <QList>
#include <QWidget>

#include "account/AdminService.h"

class QLineEdit;
class QTableWidget;

namespace platform {
class Clock;
}

// The dashboard's user table under a search bar. The search text belongs to the page, so it
// survives switching sections: the section starts with it and reports every edit.
class UsersSection : public QWidget
{
    Q_OBJECT
public:
    UsersSection(AdminService& adminService, platform::Clock& clock, const QString& searchText,
        QWidget* parent = nullptr);

    // The users, in order, whose address or name contains `searchText` ignoring case; all
    // of them for an empty text. Blanks are not trimmed.
    static QList<AdminUser> filteredUsers(const QList<AdminUser>& users, const QString& searchText);

    QLineEdit* searchField() const { return m_search; }
    QTableWidget* table() const { return m_table; }

signals:
    void searchTextChanged(const QString& text);

private:
    void showUsers();

    AdminService& m_admin;
    platform::Clock& m_clock;
    QLineEdit* m_search;
    QTableWidget* m_table;
};
