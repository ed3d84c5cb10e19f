#include "models/ModelCatalog.h"

#include "settings/SettingsEnums.h"
