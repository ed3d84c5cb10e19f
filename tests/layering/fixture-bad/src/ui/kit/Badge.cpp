#include "ui/kit/Badge.h"

#include <QLabel>

#include "dictation/TranscriptionState.h"
#include "platform/Clock.h"
