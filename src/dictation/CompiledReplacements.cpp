/*
 * Compiles a list of literal-to-replacement pairs into patterns: on the caller's thread when first
 * needed, or on one shared worker once background mode is on. A list change drops the compiled
 * result and flags any running worker as superseded. In background mode it then starts a new
 * worker. replacements() takes the worker's result, blocking until it is ready, or compiles
 * directly when nothing is pending.
 */
#include "dictation/CompiledReplacements.h"

#include <QThreadPool>
#include <QtConcurrent>

namespace {

QList<textpatterns::Replacement> compileAll(
    const QList<CompiledReplacements::Source>& sources, const std::atomic<bool>* superseded)
{
    QList<textpatterns::Replacement> compiled;
    compiled.reserve(sources.size());
    for (const auto& source : sources) {
        // Checked before each entry, so a superseded worker stops within one pattern. Its empty
        // result is never read, because its future was already dropped.
        if (superseded && superseded->load(std::memory_order_relaxed)) return {};
        auto replacement = textpatterns::wholeWordReplacement(source.literal, source.replacement);
        if (replacement.pattern.isValid()) compiled.append(std::move(replacement));
    }
    return compiled;
}

} // namespace

QThreadPool& CompiledReplacements::pool()
{
    // Created once on first use and never deleted. With one thread, queued compiles run one at a
    // time.
    static QThreadPool* pool = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(1);
        return threads;
    }();
    return *pool;
}

CompiledReplacements::~CompiledReplacements()
{
    // The worker holds its own copy of the list and of this flag: nothing to wait for.
    if (m_superseded) m_superseded->store(true);
}

void CompiledReplacements::setSources(QList<Source> sources)
{
    if (sources == m_sources && (m_compiled || m_pending)) return;
    m_sources = std::move(sources);
    m_compiled.reset();
    if (m_superseded) m_superseded->store(true);
    m_superseded.reset();
    m_pending.reset();
    if (m_background) startWorker();
}

void CompiledReplacements::compileInBackground()
{
    if (m_background) return;
    m_background = true;
    if (!m_compiled) startWorker();
}

void CompiledReplacements::startWorker()
{
    m_superseded = std::make_shared<std::atomic<bool>>(false);
    m_pending = QtConcurrent::run(&pool(), [sources = m_sources, superseded = m_superseded] {
        return compileAll(sources, superseded.get());
    });
}

const QList<textpatterns::Replacement>& CompiledReplacements::replacements()
{
    if (m_pending) {
        // A worker not started yet is run here instead of waited for.
        m_compiled = m_pending->result();
        m_pending.reset();
        m_superseded.reset();
    }
    if (!m_compiled) m_compiled = compileAll(m_sources, nullptr);
    return *m_compiled;
}
