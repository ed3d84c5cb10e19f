#pragma once

#include <QList>

#include "dictation/TranscriptionState.h"
#include "ui/kit/CardFrame.h"

class DictationControl;
class QuickActionButton;

// "Quick Actions": load the model (only while none is ready), start or stop a dictation,
// clear the history. The tiles share the row between them.
class QuickActionsCard : public CardFrame
{
    Q_OBJECT
public:
    enum class Action { load, record, clear };
    struct Inputs
    {
        TranscriptionState state;
        bool isModelLoading = false;
        bool isReady = false;
        bool historyIsEmpty = true;
    };
    struct Tile
    {
        Action action;
        QString title;
        QString icon;
        bool isDestructive = false;
        bool isRecording = false;
        bool isDisabled = false;
    };
    // The tiles shown for these inputs, in order.
    static QList<Tile> tiles(const Inputs& inputs);

    QuickActionsCard(DictationControl& dictation, QWidget* parent = nullptr);

    QuickActionButton* button(Action action) const;
    // Empties the history everywhere and removes its stored key; the recordings stay.
    void clearHistory();

private:
    void refresh();
    void run(Action action);

    DictationControl& m_dictation;
    QuickActionButton* m_load;
    QuickActionButton* m_record;
    QuickActionButton* m_clear;
};
