/*
 * Gives one lazily built view model wired to the shared hotkey and statistics services; reset
 * re-points m_statistics at StatisticsService::shared().
 */
#include "dictation/TranscriptionViewModel.h"

#include "desktop/HotkeyService.h"
#include "history/StatisticsService.h"

TranscriptionViewModel& TranscriptionViewModel::shared()
{
    static auto* model
        = new TranscriptionViewModel(HotkeyService::shared(), StatisticsService::shared());
    return *model;
}

void TranscriptionViewModel::reset()
{
    m_statistics = &StatisticsService::shared();
}
