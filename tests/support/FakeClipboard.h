#pragma once

#include <QStringList>

#include "platform/Clipboard.h"

class FakeClipboard : public platform::Clipboard
{
public:
    QStringList history; // every text put on the clipboard, in order

    void setText(const QString& text) override { history.append(text); }
    QString text() const override { return history.isEmpty() ? QString() : history.last(); }
};
