/*
 * Tests KeyCombination, which holds a key code and a modifier mask in the carbon encoding. It also
 * tests KeyCodeTable, which maps those values to X11 keysyms, X11 modifier masks and Qt keys.
 * Event flags are converted to carbon modifiers and back, and a combination is stored as a
 * two-member JSON object and read back. Any other stored text reads as no combination. The table
 * checks prove that each key appears once per column and that a lookup by any column leads back to
 * the same key.
 */
#include <QSet>
#include <QTest>

#include "platform/KeyCodeTable.h"
#include "platform/KeyCombination.h"

#include <X11/X.h>

using platform::KeyCombination;
namespace table = platform::KeyCodeTable;

class TestKeyCombination : public QObject
{
    Q_OBJECT
private slots:
    void storedFormOfTheDefaults()
    {
        // 0x60000 is the shift flag 0x20000 plus the control flag 0x40000, so the modifiers are
        // 512 + 4096 = 4608.
        const auto space = KeyCombination::fromEventFlags(49, 0x60000);
        QCOMPARE(space.carbonModifiers, 4608);
        QCOMPARE(space.toStoredString(), QString(R"({"carbonKeyCode":49,"carbonModifiers":4608})"));
        QCOMPARE(KeyCombination::fromEventFlags(53, 0).toStoredString(),
            QString(R"({"carbonKeyCode":53,"carbonModifiers":0})"));
        // Reading the stored text back gives an equal combination.
        QCOMPARE(KeyCombination::fromStoredString(space.toStoredString()), space);
    }

    void modifierEncodings_data()
    {
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<int>("carbon");
        QTest::newRow("command") << quint32(0x100000) << 256;
        QTest::newRow("shift") << quint32(0x20000) << 512;
        QTest::newRow("option") << quint32(0x80000) << 2048;
        QTest::newRow("control") << quint32(0x40000) << 4096;
        QTest::newRow("function") << quint32(0x800000) << 131072;
        // 0x9E0000 is the five flags above together, and their carbon values add up to 137984.
        QTest::newRow("all") << quint32(0x9E0000) << (256 + 512 + 2048 + 4096 + 131072);
        QTest::newRow("none") << quint32(0) << 0;
    }
    void modifierEncodings()
    {
        QFETCH(quint32, flags);
        QFETCH(int, carbon);
        // The key code stays fixed and only the modifiers vary; eventFlags must turn them back
        // into the very same flags.
        const auto combination = KeyCombination::fromEventFlags(15, flags);
        QCOMPARE(combination.carbonModifiers, carbon);
        QCOMPARE(combination.eventFlags(), flags);
    }

    // Anything that is not both members as whole numbers is no combination at all.
    void unreadableEntries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("not JSON") << "Ctrl+Shift+Space";
        QTest::newRow("array") << "[49,4608]";
        QTest::newRow("missing modifiers") << R"({"carbonKeyCode":49})";
        QTest::newRow("missing key") << R"({"carbonModifiers":4608})";
        QTest::newRow("key as text") << R"({"carbonKeyCode":"49","carbonModifiers":4608})";
        // A number that is not whole is rejected, just as text or null is.
        QTest::newRow("fraction") << R"({"carbonKeyCode":49.5,"carbonModifiers":4608})";
        QTest::newRow("null") << R"({"carbonKeyCode":null,"carbonModifiers":4608})";
    }
    void unreadableEntries()
    {
        QFETCH(QString, text);
        // Each row must give a result that tests false, not a combination with default values.
        QVERIFY(!KeyCombination::fromStoredString(text));
    }

    void extraMembersAreIgnored()
    {
        // The order of members does not matter, and the unknown note member is skipped.
        const auto combination = KeyCombination::fromStoredString(
            R"({"carbonModifiers":0,"carbonKeyCode":122,"note":"F1"})");
        QVERIFY(combination);
        QCOMPARE(combination->carbonKeyCode, 122);
    }

    // Every key maps to one X11 keysym and one Qt key and back; a duplicate or a typo in the
    // table would send a shortcut to the wrong key.
    void keyTableRoundTrips()
    {
        // One set per column, so a second key with an equal value fails under that key's name.
        QSet<int> carbon, qt;
        QSet<unsigned long> keysyms;
        for (const auto& key : table::keys()) {
            QVERIFY2(!carbon.contains(key.carbonKeyCode), key.name);
            QVERIFY2(!keysyms.contains(key.keysym), key.name);
            QVERIFY2(!qt.contains(key.qtKey), key.name);
            carbon.insert(key.carbonKeyCode);
            keysyms.insert(key.keysym);
            qt.insert(key.qtKey);
            // A lookup by each of a key's other values must lead back to that same key.
            QCOMPARE(table::byKeysym(key.keysym)->carbonKeyCode, key.carbonKeyCode);
            QCOMPARE(table::byQtKey(key.qtKey)->carbonKeyCode, key.carbonKeyCode);
            QCOMPARE(table::byCarbonKeyCode(key.carbonKeyCode)->keysym, key.keysym);
        }
    }

    void macKeyCodes_data()
    {
        QTest::addColumn<int>("carbonKeyCode");
        QTest::addColumn<int>("qtKey");
        QTest::newRow("Space") << 49 << int(Qt::Key_Space);
        QTest::newRow("R") << 15 << int(Qt::Key_R);
        QTest::newRow("Escape") << 53 << int(Qt::Key_Escape);
        QTest::newRow("V") << 9 << int(Qt::Key_V);
        QTest::newRow("A") << 0 << int(Qt::Key_A);
        QTest::newRow("1") << 18 << int(Qt::Key_1);
        QTest::newRow("0") << 29 << int(Qt::Key_0);
        QTest::newRow("Return") << 36 << int(Qt::Key_Return);
        QTest::newRow("Tab") << 48 << int(Qt::Key_Tab);
        QTest::newRow("F1") << 122 << int(Qt::Key_F1);
        QTest::newRow("F5") << 96 << int(Qt::Key_F5);
        QTest::newRow("Left") << 123 << int(Qt::Key_Left);
        QTest::newRow("Up") << 126 << int(Qt::Key_Up);
        QTest::newRow("comma") << 43 << int(Qt::Key_Comma);
        QTest::newRow("grave") << 50 << int(Qt::Key_QuoteLeft);
    }
    void macKeyCodes()
    {
        QFETCH(int, carbonKeyCode);
        QFETCH(int, qtKey);
        QVERIFY(table::byCarbonKeyCode(carbonKeyCode));
        QCOMPARE(table::byCarbonKeyCode(carbonKeyCode)->qtKey, qtKey);
    }

    void modifierMasks()
    {
        QCOMPARE(table::xModifiers(4608), std::optional<unsigned>(ControlMask | ShiftMask));
        // Modifier 256 maps to Mod4Mask and 2048 to Mod1Mask.
        QCOMPARE(table::xModifiers(256 + 2048), std::optional<unsigned>(Mod4Mask | Mod1Mask));
        QVERIFY(!table::xModifiers(KeyCombination::functionKey)); // X11 has no Fn modifier
        // Caps Lock and Num Lock are not part of a shortcut.
        QCOMPARE(table::carbonModifiersFromX(ControlMask | ShiftMask | LockMask | Mod2Mask), 4608);
        QCOMPARE(table::qtModifiers(4608),
            std::optional<Qt::KeyboardModifiers>(Qt::ControlModifier | Qt::ShiftModifier));
        // The Qt direction mirrors the X11 one: Meta gives 256 and Alt gives 2048.
        QCOMPARE(table::carbonModifiersFromQt(Qt::MetaModifier | Qt::AltModifier), 256 + 2048);
    }

    void description()
    {
        QCOMPARE(
            KeyCombination::fromEventFlags(49, 0x60000).description(), QString("Ctrl+Shift+Space"));
        // Key code 53 with no modifiers is described as the bare key name.
        QCOMPARE(KeyCombination::fromEventFlags(53, 0).description(), QString("Escape"));
    }
};

QTEST_GUILESS_MAIN(TestKeyCombination)
#include "tst_keycombination.moc"
