#pragma once

#include "settings/SettingsEnums.h"
#include "ui/kit/CardButton.h"

class BusySpinner;
class Pill;
class QGraphicsOpacityEffect;
class StyledLabel;
class SymbolLabel;

// One speech-model variant in the Models page's grid: its name with a mark (loaded, loading
// or recommended), its speed and accuracy, its size and whether it is English only. Outlined
// blue while selected; disabled while a load runs, and dimmed when that load is another
// variant's.
class ModelCard : public CardButton
{
    Q_OBJECT
public:
    struct Flags
    {
        bool isSelected = false;
        bool isLoaded = false;
        bool isLoading = false;
        bool isOtherModelLoading = false;
        friend bool operator==(const Flags&, const Flags&) = default;
    };
    enum class Mark { none, loaded, loading, recommended };

    // The flags of `variant`'s card for the page's values.
    static Flags flags(WhisperModelVariant variant, WhisperModelVariant selected, bool isReady,
        bool isModelLoading, std::optional<WhisperModelVariant> loaded);
    static Mark mark(WhisperModelVariant variant, const Flags& flags);

    explicit ModelCard(WhisperModelVariant variant, QWidget* parent = nullptr);

    WhisperModelVariant variant() const { return m_variant; }
    const Flags& currentFlags() const { return m_flags; }
    Mark currentMark() const { return mark(m_variant, m_flags); }
    void setFlags(const Flags& flags);
    // False while a load runs: the card then takes no click (it keeps its colours; only
    // another variant's load dims it).
    bool isSelectable() const { return m_selectable; }
    double opacity() const;
    // The language pill's text: "Multi" or "EN".
    QString languageText() const;

protected:
    bool hitButton(const QPoint& position) const override;

private:
    WhisperModelVariant m_variant;
    bool m_selectable = true;
    Flags m_flags;
    SymbolLabel* m_loadedMark;
    BusySpinner* m_spinner;
    Pill* m_recommended;
    Pill* m_language;
    QGraphicsOpacityEffect* m_dim = nullptr;
};
