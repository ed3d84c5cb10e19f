#pragma once

#include <optional>

#include <QList>
#include <QMetaType>
#include <QString>

// The main window's pages; the raw value is the sidebar title.
enum class NavigationSection {
    home,
    history,
    statistics,
    quickPhrases,
    dictionary,
    style,
    configuration,
    sound,
    models,
    account,
    admin
};

QString rawValue(NavigationSection section);
std::optional<NavigationSection> navigationSectionFromRawValue(const QString& text);
QList<NavigationSection> allNavigationSections();
// The symbol beside the section's title in the sidebar.
QString symbolName(NavigationSection section);

// A titled group of the sidebar. The "Account" group lists `admin` too; the main window
// leaves it out unless the administrator gate holds.
struct NavigationGroup
{
    QString title;
    QList<NavigationSection> sections;
};
QList<NavigationGroup> navigationGroups();

Q_DECLARE_METATYPE(NavigationSection)
