#pragma once

#include <memory>
#include <vector>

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
    ~UsersSection() override;

    // The widgets of one table row.
    struct Row;

    // The users, in order, whose address or name contains `searchText` ignoring case; all
    // of them for an empty text. Blanks are not trimmed.
    static bool matches(const AdminUser& user, const QString& searchText);
    static QList<AdminUser> filteredUsers(const QList<AdminUser>& users, const QString& searchText);

    QLineEdit* searchField() const { return m_search; }
    QTableWidget* table() const { return m_table; }

    // The names of the rows the search leaves, top to bottom.
    QStringList shownNames() const;

signals:
    void searchTextChanged(const QString& text);

private:
    void showUsers();
    void applyFilter();

    AdminService& m_admin;
    platform::Clock& m_clock;
    QLineEdit* m_search;
    QTableWidget* m_table;
    // One entry per table row (the row's widgets, owned by the table).
    std::vector<std::unique_ptr<Row>> m_rows;
};
