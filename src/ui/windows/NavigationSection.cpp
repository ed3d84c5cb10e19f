/*
 * Maps each NavigationSection to its sidebar title (its raw value) and to its symbol name. It also
 * lists every section in declaration order, parses a title back to a section, and splits the
 * sections into four titled sidebar groups. The switches and the list must each keep step with the
 * enum. A value left out of allNavigationSections can never be parsed, and one left out of a
 * switch yields an empty string.
 */
#include "ui/windows/NavigationSection.h"

// Some titles differ from the enum names: statistics is "Stats", quickPhrases "Shortcuts",
// dictionary "Vocabulary", style "Output Format". Parsing depends on every title being distinct.
QString rawValue(NavigationSection section)
{
    switch (section) {
    case NavigationSection::home:
        return QStringLiteral("Home");
    case NavigationSection::history:
        return QStringLiteral("History");
    case NavigationSection::statistics:
        return QStringLiteral("Stats");
    case NavigationSection::quickPhrases:
        return QStringLiteral("Shortcuts");
    case NavigationSection::dictionary:
        return QStringLiteral("Vocabulary");
    case NavigationSection::style:
        return QStringLiteral("Output Format");
    case NavigationSection::configuration:
        return QStringLiteral("Configuration");
    case NavigationSection::sound:
        return QStringLiteral("Sound");
    case NavigationSection::models:
        return QStringLiteral("Models");
    case NavigationSection::account:
        return QStringLiteral("Account");
    case NavigationSection::admin:
        return QStringLiteral("Admin");
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return {};
}

QList<NavigationSection> allNavigationSections()
{
    return { NavigationSection::home, NavigationSection::history, NavigationSection::statistics,
        NavigationSection::quickPhrases, NavigationSection::dictionary, NavigationSection::style,
        NavigationSection::configuration, NavigationSection::sound, NavigationSection::models,
        NavigationSection::account, NavigationSection::admin };
}

std::optional<NavigationSection> navigationSectionFromRawValue(const QString& text)
{
    // A linear search that compares titles exactly, case included. "Stats" gives statistics, while
    // "stats" or "Statistics" gives nullopt.
    for (const auto section : allNavigationSections())
        if (rawValue(section) == text) return section;
    return std::nullopt;
}

QString symbolName(NavigationSection section)
{
    switch (section) {
    case NavigationSection::home:
        return QStringLiteral("house");
    case NavigationSection::history:
        return QStringLiteral("clock");
    case NavigationSection::statistics:
        return QStringLiteral("chart.bar.fill");
    case NavigationSection::quickPhrases:
        return QStringLiteral("bolt.fill");
    case NavigationSection::dictionary:
        return QStringLiteral("textformat.abc");
    case NavigationSection::style:
        return QStringLiteral("textformat");
    case NavigationSection::configuration:
        return QStringLiteral("gearshape");
    case NavigationSection::sound:
        return QStringLiteral("speaker.wave.2");
    case NavigationSection::models:
        return QStringLiteral("cpu");
    case NavigationSection::account:
        return QStringLiteral("person.circle");
    case NavigationSection::admin:
        return QStringLiteral("shield.fill");
    }
    return {};
}

QList<NavigationGroup> navigationGroups()
{
    using S = NavigationSection;
    // All eleven sections appear once each, in the same order as allNavigationSections. The group
    // titles are display text only and are never parsed.
    return {
        { QStringLiteral("Main"), { S::home, S::history, S::statistics } },
        { QStringLiteral("Customization"), { S::quickPhrases, S::dictionary, S::style } },
        { QStringLiteral("Settings"), { S::configuration, S::sound, S::models } },
        { QStringLiteral("Account"), { S::account, S::admin } },
    };
}
