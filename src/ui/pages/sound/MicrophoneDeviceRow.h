#pragma once

#include <QAbstractButton>

#include "audio/AudioDevice.h"

class StyledLabel;
class SymbolLabel;

// One input device of the Microphone card: its symbol, name, "Default" badge and identifier,
// and a check mark when it is the chosen one. The whole row is the click area; it has no
// chrome and no hover look.
class MicrophoneDeviceRow : public QAbstractButton
{
    Q_OBJECT
public:
    MicrophoneDeviceRow(const AudioDevice& device, bool isSelected, QWidget* parent = nullptr);

    const AudioDevice& device() const { return m_device; }
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AudioDevice m_device;
    bool m_isSelected;
    SymbolLabel* m_symbol;
    SymbolLabel* m_check;
    StyledLabel* m_id;
};
