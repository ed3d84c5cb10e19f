#pragma once

#include <QString>

#include "platform/AudioCapture.h"

// What to do when a capture did not start, by its cause: other apps are only a suspect when
// the input itself refused.
QString captureStartAdvice(platform::AudioCapture::Failure cause);
// Why a capture did not start, in words for the user: the sound server's own words, except
// for an input that is gone ("No such entity" tells the user nothing).
QString captureStartReason(platform::AudioCapture::Failure cause, const QString& error);
