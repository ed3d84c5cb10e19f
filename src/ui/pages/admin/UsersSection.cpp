/*
 * Shows the admin service's users in a four-column table under a search field. showUsers sizes the
 * table to the user list, refills the Row objects it already has and builds widgets only for new
 * rows. applyFilter then hides each row whose user does not match the search text. Rows are tied
 * to users by index, so both functions read m_admin.users() in the same order. Editing the search
 * reruns the filter and reports the text, and the service's usersChanged signal reruns showUsers.
 */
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

// Column indexes in table order; they must follow the header labels set in the constructor.
enum Column { userColumn, usageColumn, lastActiveColumn, joinedColumn };

} // namespace

// Refilled in place when a reload brings new users.
struct UsersSection::Row
{
    QWidget* cell;
    InitialAvatar* avatar;
    StyledLabel* name;
    StyledLabel* email;
    StyledLabel* usage;
    RelativeDateLabel* lastActive;
    StyledLabel* joined;

    // Writes one user's values into the row's existing widgets; makeRow calls it once, and
    // showUsers calls it again on each reload.
    void show(const AdminUser& user)
    {
        // shownNames reads this accessible name back, so it must carry the user's name.
        cell->setAccessibleName(user.name);
        avatar->setName(user.name);
        name->setText(user.name);
        email->setText(user.email);
        usage->setText(QStringLiteral("%1 min").arg(user.usageMinutesToday));
        lastActive->setDate(user.lastActiveAt);
        // The joined date is the local calendar date of createdAt, in the system locale's short
        // format.
        joined->setText(
            QLocale().toString(user.createdAt.toLocalTime().date(), QLocale::ShortFormat));
    }
};

namespace {

// Wraps a label in its own cell widget with an 8 px inset on the left and right, reparenting the
// label into that cell.
QWidget* padded(QWidget* label, QWidget* parent)
{
    auto* cell = new QWidget(parent);
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(8, 0, 8, 0);
    label->setParent(cell);
    row->addWidget(label);
    return cell;
}

// Builds the widgets for table row index and gives them to the table; the returned Row keeps only
// pointers to them for later refills.
std::unique_ptr<UsersSection::Row> makeRow(
    QTableWidget* table, int index, platform::Clock& clock, const AdminUser& user)
{
    auto made = std::make_unique<UsersSection::Row>();
    UsersSection::Row& row = *made;
    row.cell = new QWidget(table);
    auto* layout = new QHBoxLayout(row.cell);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(12);
    QFont initial = textStyleFont(TextStyle::caption);
    initial.setBold(true);
    row.avatar = new InitialAvatar(user.name, 32, initial, row.cell);
    layout->addWidget(row.avatar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    row.name = new StyledLabel(user.name, TextStyle::body, NamedColor::primary, row.cell);
    row.name->setWeight(QFont::Medium);
    row.name->setElided(true);
    texts->addWidget(row.name);
    row.email = new StyledLabel(user.email, TextStyle::caption, NamedColor::secondary, row.cell);
    row.email->setElided(true);
    texts->addWidget(row.email);
    layout->addLayout(texts, 1);
    // These three start without a parent; padded reparents them when they go into the table.
    row.usage = new StyledLabel(QString(), TextStyle::subheadline);
    row.lastActive = new RelativeDateLabel(clock, user.lastActiveAt);
    row.joined = new StyledLabel(QString(), TextStyle::caption, NamedColor::secondary);
    table->setCellWidget(index, userColumn, row.cell);
    table->setCellWidget(index, usageColumn, padded(row.usage, table));
    table->setCellWidget(index, lastActiveColumn, padded(row.lastActive, table));
    table->setCellWidget(index, joinedColumn, padded(row.joined, table));
    // The usage and joined texts come only from show, so a new row and a refilled row render
    // alike.
    row.show(user);
    return made;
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
    // The figures and dates whole; the user column takes what is left, its names and
    // addresses cut with an ellipsis (whole in their tooltips) in a narrow window.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(userColumn, QHeaderView::Stretch);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_table, 1);

    // The table is filtered before the new text is reported.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        applyFilter();
        emit searchTextChanged(text);
    });
    connect(&m_admin, &AdminService::usersChanged, this, &UsersSection::showUsers);
    // The first fill; the search text passed in already applies to it through applyFilter.
    showUsers();
}

UsersSection::~UsersSection() = default;

// An empty search matches every user; otherwise the text is a case-insensitive substring, e.g.
// "jo" matches a name "Joanna" and a name "MAJOR".
bool UsersSection::matches(const AdminUser& user, const QString& searchText)
{
    return searchText.isEmpty() || user.email.contains(searchText, Qt::CaseInsensitive)
        || user.name.contains(searchText, Qt::CaseInsensitive);
}

QList<AdminUser> UsersSection::filteredUsers(
    const QList<AdminUser>& users, const QString& searchText)
{
    QList<AdminUser> kept;
    for (const AdminUser& user : users)
        if (matches(user, searchText)) kept.append(user);
    return kept;
}

void UsersSection::showUsers()
{
    // Rows are kept and refilled: a reload brings as many users as before.
    const QList<AdminUser>& users = m_admin.users();
    m_table->setRowCount(int(users.size()));
    // Shrinking drops only the surplus Row structs; their widgets belong to the table, which
    // removes them with the rows that setRowCount cut off.
    m_rows.resize(users.size());
    // An index that already has a Row is refilled; only indexes past the old count get new
    // widgets.
    for (int index = 0; index < users.size(); ++index) {
        if (m_rows[index])
            m_rows[index]->show(users[index]);
        else
            m_rows[index] = makeRow(m_table, index, m_clock, users[index]);
    }
    // Rerun the filter, since a refilled row may now hold a different user.
    applyFilter();
}

void UsersSection::applyFilter()
{
    // Typing only hides and shows rows; nothing is built again.
    const QList<AdminUser>& users = m_admin.users();
    const QString text = m_search->text();
    // The row index equals the user index, because showUsers keeps the table the size of users().
    for (int index = 0; index < users.size(); ++index)
        m_table->setRowHidden(index, !matches(users[index], text));
}

// Walks the rows top to bottom and, for each visible one, reads the name that show stored as the
// user cell's accessible name.
QStringList UsersSection::shownNames() const
{
    QStringList names;
    for (int index = 0; index < m_table->rowCount(); ++index)
        if (!m_table->isRowHidden(index))
            names << m_table->cellWidget(index, userColumn)->accessibleName();
    return names;
}
