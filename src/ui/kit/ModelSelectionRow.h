#pragma once

#include <functional>

#include <QStringList>

#include "ui/kit/CardButton.h"

class Pill;
class StyledLabel;
class SymbolLabel;

// One speech model offered for selection: its name (and a "Recommended" badge when the caller
// says so) over its details separated by bullets ("~40 MB", "Ultra Fast", "Basic"). Chosen, it
// is tinted blue, outlined blue and ends with a blue checkmark; otherwise the outline is clear
// but keeps its width. The caller passes the catalogue's texts:
//   new ModelSelectionRow(displayName(v), { modelSizeLabel(v), modelSpeedLabel(v),
//       modelAccuracyLabel(v) }, v == chosen, modelIsRecommended(v), [=] { choose(v); });
class ModelSelectionRow : public CardButton
{
    Q_OBJECT
public:
    ModelSelectionRow(const QString& name, const QStringList& details, bool isSelected,
        bool isRecommended, std::function<void()> onSelect, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    StyledLabel* nameLabel() const { return m_name; }
    Pill* recommendedBadge() const { return m_badge; }
    SymbolLabel* checkmark() const { return m_checkmark; }
    // The texts of the details line, bullets included, in order.
    QStringList detailTexts() const;

private:
    StyledLabel* m_name;
    Pill* m_badge = nullptr;
    QList<StyledLabel*> m_details;
    SymbolLabel* m_checkmark;
    bool m_selected = false;
};
