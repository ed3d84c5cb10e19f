#pragma once

#include <QString>

#include "platform/AudioCapture.h"

// What to do when a capture did not start, by its cause: other apps are only a suspect when
// the input itself refused.
QString captureStartAdvice(platform::AudioCapture::Failure cause);
