#include <map>

#include <QDir>
#include <QFile>
#include <QTest>

#include "FuzzTarget.h"

namespace fuzzing {

std::map<QString, Target>& targets()
{
    static std::map<QString, Target> all;
    return all;
}

bool add(const char* name, Target target)
{
    targets()[QString::fromLatin1(name)] = target;
    return true;
}

} // namespace fuzzing

// Every fuzz target replays its corpus (the seeds, and each input a fuzzer found to crash)
// in every run of the suite, built with the normal compiler.
class TestFuzzCorpus : public QObject
{
    Q_OBJECT
private slots:
    // A target without a corpus would be replayed on nothing.
    void everyTargetHasACorpus()
    {
        const QStringList folders = QDir(QStringLiteral(QUILLMAR_FUZZ_CORPUS_DIR))
                                        .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QStringList names;
        for (const auto& [name, target] : fuzzing::targets())
            names.append(name);
        QCOMPARE(folders, names);
        for (const QString& folder : folders)
            QVERIFY2(!QDir(QStringLiteral(QUILLMAR_FUZZ_CORPUS_DIR) + u'/' + folder)
                          .isEmpty(QDir::Files),
                qPrintable(folder));
    }

    void replay_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("path");
        for (const auto& [name, target] : fuzzing::targets()) {
            const QDir corpus(QStringLiteral(QUILLMAR_FUZZ_CORPUS_DIR) + u'/' + name);
            for (const QString& file : corpus.entryList(QDir::Files, QDir::Name))
                QTest::addRow("%s/%s", qPrintable(name), qPrintable(file))
                    << name << corpus.filePath(file);
        }
    }
    void replay()
    {
        QFETCH(QString, target);
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        fuzzing::targets().at(target)(file.readAll());
    }
};

QTEST_GUILESS_MAIN(TestFuzzCorpus)
#include "tst_fuzzcorpus.moc"
