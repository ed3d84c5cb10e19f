#include "ui/overlay/RecordingOverlayView.h"

#include <QPainter>
#include <QSvgWidget>

#include "dictation/TranscriptionState.h"
#include "ui/kit/Theme.h"
