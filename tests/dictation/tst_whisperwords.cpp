/*
 * Checks platform::WhisperRecognizer::mergeWords, which joins sub-word tokens into words. A token
 * starting with a blank opens a new word, and other tokens extend the current one. Token times are
 * divided by 100 to give seconds, and a word's probability is the mean of its tokens'
 * probabilities.
 */
#include <QTest>

#include "platform/WhisperRecognizer.h"

using Token = platform::WhisperRecognizer::Token;
using Words = QList<platform::RecognizedWord>;

// Registers the token vector so it can serve as a QTest data column.
Q_DECLARE_METATYPE(std::vector<Token>)

// Sub-word tokens from whisper.cpp become whole words with their times.
class TestWhisperWords : public QObject
{
    Q_OBJECT
private slots:
    void mergeWords_data()
    {
        QTest::addColumn<std::vector<Token>>("tokens");
        QTest::addColumn<Words>("expected");
        // " Hel" and "lo" make "Hello" from 0 to 40 / 100 = 0.4 s, with probability (0.5 + 1.0) /
        // 2 = 0.75.
        QTest::newRow("pieces join, blanks start words") << std::vector<Token> {
            { " Hel", 0, 20, 0.5f }, { "lo", 20, 40, 1.0f }, { " world", 40, 90, 0.75f }
        } << Words { { "Hello", 0.0f, 0.4f, 0.75f }, { "world", 0.4f, 0.9f, 0.75f } };
        QTest::newRow("punctuation stays with its word")
            << std::vector<Token> { { " Yes", 0, 30, 1.0f }, { ",", 30, 35, 1.0f },
                   { " no", 35, 60, 1.0f }, { ".", 60, 62, 1.0f } }
            << Words { { "Yes,", 0.0f, 0.35f, 1.0f }, { "no.", 0.35f, 0.62f, 1.0f } };
        QTest::newRow("first token without a blank")
            << std::vector<Token> { { "Hi", 5, 25, 1.0f }, { " there", 25, 50, 1.0f } }
            << Words { { "Hi", 0.05f, 0.25f, 1.0f }, { "there", 0.25f, 0.5f, 1.0f } };
        // The first blank opens a word that "ok" fills, so its probability is (1.0 + 0.5) / 2 =
        // 0.75; the trailing blank opens a word with no text, which is dropped.
        QTest::newRow("a lone blank token joins what follows") << std::vector<Token> {
            { " ", 0, 10, 1.0f }, { "ok", 10, 30, 0.5f }, { " ", 30, 40, 1.0f }
        } << Words { { "ok", 0.0f, 0.3f, 0.75f } };
        // One character split over two tokens is decoded only once whole.
        QTest::newRow("character split across tokens")
            << std::vector<Token> { { " caf\xC3", 0, 20, 1.0f }, { "\xA9", 20, 30, 1.0f } }
            << Words { { QString::fromUtf8("caf\xC3\xA9"), 0.0f, 0.3f, 1.0f } };
        // Start 50 and end 40: the end is raised to the start, giving 0.5 s for both.
        QTest::newRow("end before start is clamped")
            << std::vector<Token> { { " x", 50, 40, 1.0f } } << Words { { "x", 0.5f, 0.5f, 1.0f } };
        QTest::newRow("nothing") << std::vector<Token> {} << Words {};
    }
    void mergeWords()
    {
        QFETCH(std::vector<Token>, tokens);
        QFETCH(Words, expected);
        // QCOMPARE on floats compares fuzzily, so a time such as 35 / 100 matches the literal
        // 0.35.
        const Words words = platform::WhisperRecognizer::mergeWords(tokens);
        QCOMPARE(words.size(), expected.size());
        for (qsizetype i = 0; i < words.size(); ++i) {
            QCOMPARE(words[i].word, expected[i].word);
            QCOMPARE(words[i].start, expected[i].start);
            QCOMPARE(words[i].end, expected[i].end);
            QCOMPARE(words[i].probability, expected[i].probability);
        }
    }
};

QTEST_GUILESS_MAIN(TestWhisperWords)
#include "tst_whisperwords.moc"
