#include "audio/AudioDeviceService.h"

#include "platform/AudioDeviceBackend.h"
#include "settings/UserSettings.h"
