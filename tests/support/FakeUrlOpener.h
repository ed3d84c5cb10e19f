/*
 * Keeps every URL it is asked to open, in order, and reports each as opened.
 */
#pragma once

#include <QList>

#include "platform/UrlOpener.h"

class FakeUrlOpener : public platform::UrlOpener
{
public:
    QList<QUrl> opened;

    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
};
