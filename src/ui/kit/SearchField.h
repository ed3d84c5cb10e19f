#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A search bar: a magnifying glass, a plain text field and, while it holds text, a clear
// button; padded 8 on a rounded rectangle (radius 8) in the control background colour. While
// the keyboard has brought the focus to the field, the rectangle wears the focus ring (the
// frameless field alone showed only its caret).
//   auto* search = new SearchField(QStringLiteral("Search vocabulary..."), this);
//   connect(search, &SearchField::textChanged, this, &DictionaryView::refresh);
class SearchField : public QWidget
{
    Q_OBJECT
public:
    explicit SearchField(const QString& placeholder, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QLineEdit* lineEdit() const { return m_edit; }
    QToolButton* clearButton() const { return m_clear; }

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyColours();

    QLineEdit* m_edit;
    QToolButton* m_clear;
};
