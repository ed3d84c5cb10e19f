#include "ui/settings/GeneralTab.h"

#include <QCheckBox>

#include "settings/UserSettings.h"
#include "ui/kit/Theme.h"
