#pragma once

#include "history/TranscriptionResult.h"

class QRandomGenerator;

// 85 words of plain dictation with a timing per word, as whisper.cpp gives them; `index`
// spaces the entries a minute apart and names the recording.
TranscriptionResult realisticEntry(QRandomGenerator& random, int index);
