#pragma once

#include <functional>

#include "ui/pages/shortcuts/ShortcutSheet.h"

class Pill;
class StyledLabel;

// "New Shortcut": a trigger and its expansion, with a preview of both as typed while the
// input is valid.
class AddShortcutSheet : public ShortcutSheet
{
    Q_OBJECT
public:
    using OnSave = std::function<void(const QString& trigger, const QString& expansion)>;

    explicit AddShortcutSheet(OnSave onSave, QWidget* parent = nullptr);

    QWidget* preview() const { return m_preview; }
    QString previewTrigger() const;
    QString previewExpansion() const;

protected:
    void confirm() override;
    void inputChanged() override;

private:
    OnSave m_onSave;
    QWidget* m_preview = nullptr;
    Pill* m_previewTrigger = nullptr;
    StyledLabel* m_previewExpansion = nullptr;
};
