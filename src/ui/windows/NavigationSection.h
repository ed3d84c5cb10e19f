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

Q_DECLARE_METATYPE(NavigationSection)
