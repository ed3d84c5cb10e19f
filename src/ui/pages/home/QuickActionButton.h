#pragma once

#include <QAbstractButton>

class SteppedLoop;

// A large tile of the Quick Actions card: a symbol over a caption, teal (red when
// destructive or recording) on a tinted rounded background. The recording look fills more
// strongly, draws a red outline and pulses the symbol. Disabled tiles are drawn at half
// opacity and take no presses.
class QuickActionButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit QuickActionButton(QWidget* parent = nullptr);

    QString icon() const { return m_icon; }
    bool isDestructive() const { return m_destructive; }
    bool isRecording() const { return m_recording; }
    bool isPulsing() const;
    void setLook(
        const QString& title, const QString& icon, bool destructive, bool recording, bool disabled);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updatePulse();

    QString m_icon;
    bool m_destructive = false;
    bool m_recording = false;
    SteppedLoop* m_pulse;
    double m_symbolOpacity = 1.0;
};
