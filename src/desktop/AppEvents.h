#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// The process's own notice board: a poster need not know who listens. Delivery is direct,
// on the poster's (main) thread.
class AppEvents : public QObject
{
    Q_OBJECT
public:
    // Its object is the WhisperModelVariant to select and load.
    static inline const QString startModelDownload = QStringLiteral("StartModelDownload");

    using QObject::QObject;

    void post(const QString& name, const QVariant& object = QVariant());

signals:
    void posted(const QString& name, const QVariant& object);
};
