/*
 * Shows a row of up to three buttons that load the model, start or stop recording, and clear the
 * history. The static tiles function turns a snapshot of the dictation control into the list of
 * tiles to show. refresh applies that list to the buttons and hides any button whose tile is
 * absent. The control's signals call refresh, and each click goes through run to the matching
 * control call.
 */
#include "ui/pages/home/QuickActionsCard.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dictation/DictationControl.h"
#include "ui/pages/home/QuickActionButton.h"

// Tiles come in display order: load, record, clear. Each brace list fills Tile in field order:
// action, title, icon, isDestructive, isRecording, isDisabled.
QList<QuickActionsCard::Tile> QuickActionsCard::tiles(const Inputs& in)
{
    QList<Tile> out;
    // Once a model is ready, the load tile is left out. While a load runs, it reads Loading... and
    // is disabled.
    if (!in.isReady) {
        out.append({ Action::load,
            in.isModelLoading ? QStringLiteral("Loading...") : QStringLiteral("Load Model"),
            in.isModelLoading ? QStringLiteral("hourglass") : QStringLiteral("arrow.down.circle"),
            false, false, in.isModelLoading });
    }
    const bool recording = in.state.isRecording();
    const bool processing = in.state.isProcessing();
    // Recording wins over processing for both title and icon. The tile stays enabled while
    // recording so it can stop. It is disabled without a ready model or while processing: not
    // recording but processing gives Processing..., hourglass, disabled.
    out.append({ Action::record,
        recording        ? QStringLiteral("Stop Recording")
            : processing ? QStringLiteral("Processing...")
                         : QStringLiteral("Start Recording"),
        recording        ? QStringLiteral("stop.fill")
            : processing ? QStringLiteral("hourglass")
                         : QStringLiteral("mic.fill"),
        false, recording, !in.isReady || processing });
    // Clear is always present and marked destructive. It is disabled only when the history is
    // empty.
    out.append({ Action::clear, QStringLiteral("Clear History"), QStringLiteral("trash"), true,
        false, in.historyIsEmpty });
    return out;
}

QuickActionsCard::QuickActionsCard(DictationControl& dictation, QWidget* parent)
    : CardFrame(QStringLiteral("Quick Actions"), parent)
    , m_dictation(dictation)
    , m_load(new QuickActionButton(this))
    , m_record(new QuickActionButton(this))
    , m_clear(new QuickActionButton(this))
{
    setObjectName(QStringLiteral("quickActionsCard"));
    m_load->setObjectName(QStringLiteral("loadModelAction"));
    m_record->setObjectName(QStringLiteral("recordAction"));
    m_clear->setObjectName(QStringLiteral("clearHistoryAction"));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(m_load);
    row->addWidget(m_record);
    row->addWidget(m_clear);
    body()->addLayout(row);
    connect(m_load, &QuickActionButton::clicked, this, [this] { run(Action::load); });
    connect(m_record, &QuickActionButton::clicked, this, [this] { run(Action::record); });
    connect(m_clear, &QuickActionButton::clicked, this, [this] { run(Action::clear); });

    connect(&m_dictation, &DictationControl::stateChanged, this, &QuickActionsCard::refresh);
    connect(
        &m_dictation, &DictationControl::isModelLoadingChanged, this, &QuickActionsCard::refresh);
    connect(
        &m_dictation, &DictationControl::speechServiceChanged, this, &QuickActionsCard::refresh);
    connect(&m_dictation, &DictationControl::transcriptionHistoryChanged, this,
        &QuickActionsCard::refresh);
    // Sets the first look before any signal arrives.
    refresh();
}

QuickActionButton* QuickActionsCard::button(Action action) const
{
    switch (action) {
    case Action::load:
        return m_load;
    case Action::record:
        return m_record;
    case Action::clear:
        return m_clear;
    }
    // Reached only for a value outside the three enumerators.
    return nullptr;
}

void QuickActionsCard::refresh()
{
    // The brace list follows the field order of Inputs: state, isModelLoading, isReady,
    // historyIsEmpty.
    const auto shown = tiles({ m_dictation.state(), m_dictation.isModelLoading(),
        m_dictation.isReady(), m_dictation.transcriptionHistory().isEmpty() });
    // A missing tile counts as unusable, just like a disabled one.
    const auto usable = [&shown](Action action) {
        return std::any_of(shown.begin(), shown.end(),
            [action](const Tile& t) { return t.action == action && !t.isDisabled; });
    };
    // A tile that goes while it has the focus (Clear History, once clicked) would hand it on
    // down the page, and the page would scroll after it: the focus stays among the tiles.
    for (const Action action : { Action::load, Action::record, Action::clear }) {
        QuickActionButton* tile = button(action);
        if (!tile->hasFocus() || usable(action)) continue;
        QuickActionButton* next = nullptr;
        // Focus goes to the first other usable tile in the order record, load, clear. If none is
        // usable, the focus is dropped.
        for (const Action other : { Action::record, Action::load, Action::clear })
            if (!next && other != action && usable(other)) next = button(other);
        if (next)
            next->setFocus(Qt::OtherFocusReason);
        else
            tile->clearFocus();
    }
    // This pass runs after the focus pass, so a focused button hands its focus on while it is
    // still visible and enabled. A tile absent from the list hides its button and leaves the
    // button's old look in place.
    for (const Action action : { Action::load, Action::record, Action::clear }) {
        QuickActionButton* tile = button(action);
        const auto found = std::find_if(
            shown.begin(), shown.end(), [action](const Tile& t) { return t.action == action; });
        tile->setVisible(found != shown.end());
        if (found != shown.end())
            tile->setLook(found->title, found->icon, found->isDestructive, found->isRecording,
                found->isDisabled);
    }
}

void QuickActionsCard::run(Action action)
{
    switch (action) {
    case Action::load:
        m_dictation.startModelLoad();
        return;
    case Action::record:
        // The view model decides: stop while recording, start otherwise. The press returns at
        // once; the dictation goes on by itself.
        m_dictation.toggleRecording();
        return;
    case Action::clear:
        clearHistory();
        return;
    }
}

void QuickActionsCard::clearHistory()
{
    m_dictation.clearHistory();
}
