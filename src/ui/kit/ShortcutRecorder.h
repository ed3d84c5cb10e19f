#pragma once

#include <optional>
#include <variant>

#include <QWidget>

#include "platform/KeyCombination.h"

class QPushButton;
class QToolButton;
class StyledLabel;

namespace platform {
class GlobalShortcuts;
}

// The recorder of one named global shortcut: shows what is stored under the name; a click
// starts recording, and the next chord typed (a bare Escape too) is stored in the shortcut's
// stored form, which the shortcut service registers at once. A click again, or leaving the
// field, stops recording without a change; the clear button removes the shortcut. A key the
// stored form cannot hold is refused with a message, and so is a chord another program holds.
class ShortcutRecorder : public QWidget
{
    Q_OBJECT
public:
    ShortcutRecorder(
        platform::GlobalShortcuts& shortcuts, const QString& name, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    // What a key press while recording gives: a combination to store, the refusal to show, or
    // nothing yet (a modifier alone).
    using Recorded = std::variant<std::monostate, platform::KeyCombination, QString>;
    static Recorded record(int qtKey, Qt::KeyboardModifiers modifiers);

    QString name() const { return m_name; }
    bool isRecording() const { return m_recording; }
    void startRecording();
    void stopRecording();
    // The text in the field: the stored shortcut, "None", or the prompt while recording.
    QString fieldText() const;
    // The refusal or the registration problem shown under the field; empty when none.
    QString message() const;
    QPushButton* field() const { return m_field; }
    QToolButton* clearButton() const { return m_clear; }

signals:
    void recordingChanged(bool recording);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keyPressed(QKeyEvent* event);
    void refresh();
    void setRefusal(const QString& text);

    platform::GlobalShortcuts& m_shortcuts;
    QString m_name;
    QPushButton* m_field;
    QToolButton* m_clear;
    StyledLabel* m_message;
    bool m_recording = false;
    Qt::KeyboardModifiers m_heldModifiers;
    QString m_refusal;
};
