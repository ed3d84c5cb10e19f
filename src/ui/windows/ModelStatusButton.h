#pragma once

#include <QWidget>

class DictationControl;
class StyledLabel;

// The toolbar's model indicator: a green dot and the loaded model's name once a model is
// ready, an orange dot and "No Model" otherwise (also for the whole of a load or reload).
// It only shows; clicking it does nothing.
class ModelStatusButton : public QWidget
{
    Q_OBJECT
public:
    explicit ModelStatusButton(DictationControl& dictation, QWidget* parent = nullptr);

    QString statusText() const;
    bool isReady() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    DictationControl& m_dictation;
    QWidget* m_dot;
    StyledLabel* m_text;
};
