#include "ui/pages/admin/UsersSection.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/kit/CardFrame.h"
#include "ui/kit/InitialAvatar.h"
#include "ui/kit/RelativeDateLabel.h"
#include "ui/kit/StyledLabel.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/kit/TextStyle.h"

namespace {

enum Column { userColumn, usageColumn, lastActiveColumn, joinedColumn };

QWidget* userCell(const AdminUser& user, QWidget* parent)
{
    auto* cell = new QWidget(parent);
    cell->setAccessibleName(user.name);
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(12);
    QFont initial = textStyleFont(TextStyle::caption);
    initial.setBold(true);
    row->addWidget(new InitialAvatar(user.name, 32, initial, cell));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new StyledLabel(user.name, TextStyle::body, NamedColor::primary, cell);
    name->setWeight(QFont::Medium);
    texts->addWidget(name);
    texts->addWidget(new StyledLabel(user.email, TextStyle::caption, NamedColor::secondary, cell));
    row->addLayout(texts, 1);
    return cell;
}

QWidget* padded(QWidget* label, QWidget* parent)
{
    auto* cell = new QWidget(parent);
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(8, 0, 8, 0);
    label->setParent(cell);
    row->addWidget(label);
    return cell;
}

} // namespace

UsersSection::UsersSection(
    AdminService& adminService, platform::Clock& clock, const QString& searchText, QWidget* parent)
    : QWidget(parent)
    , m_admin(adminService)
    , m_clock(clock)
{
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new CardFrame(this);
    bar->setRadius(0);
    bar->body()->setContentsMargins(12, 12, 12, 12);
    auto* barRow = new QHBoxLayout;
    barRow->addWidget(
        new SymbolLabel(QStringLiteral("magnifyingglass"), 13, NamedColor::secondary, bar));
    m_search = new QLineEdit(searchText, bar);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Search users..."));
    m_search->setFrame(false);
    m_search->setStyleSheet(QStringLiteral("background: transparent"));
    barRow->addWidget(m_search, 1);
    bar->body()->addLayout(barRow);
    column->addWidget(bar);

    m_table = new QTableWidget(0, 4, this);
    m_table->setHorizontalHeaderLabels({ QStringLiteral("User"), QStringLiteral("Usage Today"),
        QStringLiteral("Last Active"), QStringLiteral("Joined") });
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(48);
    // Every cell whole: a narrow window scrolls the table sideways instead of cutting
    // addresses.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_table, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        showUsers();
        emit searchTextChanged(text);
    });
    connect(&m_admin, &AdminService::usersChanged, this, &UsersSection::showUsers);
    showUsers();
}

QList<AdminUser> UsersSection::filteredUsers(
    const QList<AdminUser>& users, const QString& searchText)
{
    if (searchText.isEmpty()) return users;
    QList<AdminUser> kept;
    for (const AdminUser& user : users)
        if (user.email.contains(searchText, Qt::CaseInsensitive)
            || user.name.contains(searchText, Qt::CaseInsensitive))
            kept.append(user);
    return kept;
}

void UsersSection::showUsers()
{
    const QList<AdminUser> users = filteredUsers(m_admin.users(), m_search->text());
    m_table->clearContents();
    m_table->setRowCount(int(users.size()));
    for (int row = 0; row < users.size(); ++row) {
        const AdminUser& user = users[row];
        m_table->setCellWidget(row, userColumn, userCell(user, m_table));
        m_table->setCellWidget(row, usageColumn,
            padded(new StyledLabel(QStringLiteral("%1 min").arg(user.usageMinutesToday),
                       TextStyle::subheadline),
                m_table));
        m_table->setCellWidget(row, lastActiveColumn,
            padded(new RelativeDateLabel(m_clock, user.lastActiveAt), m_table));
        m_table->setCellWidget(row, joinedColumn,
            padded(new StyledLabel(QLocale().toString(
                                       user.createdAt.toLocalTime().date(), QLocale::ShortFormat),
                       TextStyle::caption, NamedColor::secondary),
                m_table));
    }
}
