#include "dictation/TranscriptionViewModel.h"

#include <QCoroTask>

#include "audio/AudioDeviceService.h"
#include "desktop/HotkeyService.h"
#include "dictation/TextProcessor.h"
#include "history/StatisticsService.h"
#include "platform/Clock.h"
#include "settings/UserSettings.h"

#include "TranscriptionViewModel.moc"
