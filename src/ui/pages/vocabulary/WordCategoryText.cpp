#include "ui/pages/vocabulary/WordCategoryText.h"

namespace wordcategory {

QString displayName(WordCategory category)
{
    switch (category) {
    case WordCategory::name:
        return QStringLiteral("Name");
    case WordCategory::place:
        return QStringLiteral("Place");
    case WordCategory::technical:
        return QStringLiteral("Technical");
    case WordCategory::medical:
        return QStringLiteral("Medical");
    case WordCategory::legal:
        return QStringLiteral("Legal");
    case WordCategory::brand:
        return QStringLiteral("Brand");
    case WordCategory::other:
        return QStringLiteral("Other");
    }
    return QString();
}

QString icon(WordCategory category)
{
    switch (category) {
    case WordCategory::name:
        return QStringLiteral("person.fill");
    case WordCategory::place:
        return QStringLiteral("mappin");
    case WordCategory::technical:
        return QStringLiteral("gearshape.fill");
    case WordCategory::medical:
        return QStringLiteral("cross.case.fill");
    case WordCategory::legal:
        return QStringLiteral("building.columns.fill");
    case WordCategory::brand:
        return QStringLiteral("tag.fill");
    case WordCategory::other:
        return QStringLiteral("textformat.abc");
    }
    return QString();
}

} // namespace wordcategory
