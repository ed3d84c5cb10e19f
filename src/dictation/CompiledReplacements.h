#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include <QFuture>
#include <QList>
#include <QString>

#include "dictation/TextPatterns.h"

class QThreadPool;

// The compiled whole-word replacements of a list the user edits (vocabulary corrections, text
// shortcuts): about 20 ms for 200 entries. Until compileInBackground() they are compiled on
// first use, on the calling thread; from then on every new list is compiled on a worker as
// soon as it is set, and a dictation that needs it meanwhile waits for that worker.
class CompiledReplacements
{
public:
    struct Source
    {
        QString literal;
        QString replacement;
        bool operator==(const Source&) const = default;
    };

    // One thread for every pattern compile after start-up: never queued behind a
    // transcription on the global pool.
    static QThreadPool& pool();

    CompiledReplacements() = default;
    ~CompiledReplacements();
    CompiledReplacements(const CompiledReplacements&) = delete;
    CompiledReplacements& operator=(const CompiledReplacements&) = delete;

    // In the order they apply; entries whose pattern is invalid are left out. The same list
    // again (an edit of a category, say) keeps what is compiled.
    void setSources(QList<Source> sources);
    void compileInBackground();
    const QList<textpatterns::Replacement>& replacements();

private:
    void startWorker();

    QList<Source> m_sources;
    bool m_background = false;
    std::optional<QList<textpatterns::Replacement>> m_compiled;
    std::optional<QFuture<QList<textpatterns::Replacement>>> m_pending;
    // Tells a worker whose list was replaced meanwhile to stop early.
    std::shared_ptr<std::atomic<bool>> m_superseded;
};
