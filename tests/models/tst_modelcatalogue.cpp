/*
 * Table-driven checks of the Whisper model catalogue: one row per variant feeds its size, speed
 * and accuracy labels and its multilingual and recommended marks into a shared slot, and one row
 * per category gives the exact variant list and order that models() must return. Further slots pin
 * the order and exact-match lookup of category titles, how categories overlap, and a download size
 * limit per variant that must sit in a window around the published file size.
 */
#include <QTest>

#include "models/ModelCatalogue.h"

using V = WhisperModelVariant;
using Variants = QList<WhisperModelVariant>;

// The catalogue: every variant's labels and marks, and the categories of the model library.
class TestModelCatalogue : public QObject
{
    Q_OBJECT
private slots:
    // Only the turbo model is marked recommended, and each .en row differs from its multilingual
    // twin only in that mark.
    void labels_data()
    {
        QTest::addColumn<V>("variant");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("accuracy");
        QTest::addColumn<bool>("multilingual");
        QTest::addColumn<bool>("recommended");
        QTest::newRow("tiny") << V::tiny << "~40 MB"
                              << "Ultra Fast"
                              << "Basic" << true << false;
        QTest::newRow("tiny.en") << V::tinyEn << "~40 MB"
                                 << "Ultra Fast"
                                 << "Basic" << false << false;
        QTest::newRow("base") << V::base << "~75 MB"
                              << "Very Fast"
                              << "Good" << true << false;
        QTest::newRow("base.en") << V::baseEn << "~75 MB"
                                 << "Very Fast"
                                 << "Good" << false << false;
        QTest::newRow("small") << V::small << "~250 MB"
                               << "Fast"
                               << "Better" << true << false;
        QTest::newRow("small.en") << V::smallEn << "~250 MB"
                                  << "Fast"
                                  << "Better" << false << false;
        QTest::newRow("medium") << V::medium << "~750 MB"
                                << "Moderate"
                                << "High" << true << false;
        QTest::newRow("medium.en") << V::mediumEn << "~750 MB"
                                   << "Moderate"
                                   << "High" << false << false;
        QTest::newRow("large-v2") << V::largev2 << "~1.5 GB"
                                  << "Slow"
                                  << "Very High" << true << false;
        QTest::newRow("large-v3") << V::largev3 << "~1.5 GB"
                                  << "Slow"
                                  << "Best" << true << false;
        // The turbo model is smaller than either large model (~800 MB against ~1.5 GB) yet shares
        // the Best accuracy label and the Fast speed label.
        QTest::newRow("large-v3-turbo") << V::largev3Turbo << "~800 MB"
                                        << "Fast"
                                        << "Best" << true << true;
    }
    void labels()
    {
        QFETCH(V, variant);
        QFETCH(QString, size);
        QFETCH(QString, speed);
        QFETCH(QString, accuracy);
        QFETCH(bool, multilingual);
        QFETCH(bool, recommended);
        QCOMPARE(modelSizeLabel(variant), size);
        QCOMPARE(modelSpeedLabel(variant), speed);
        QCOMPARE(modelAccuracyLabel(variant), accuracy);
        QCOMPARE(modelIsMultilingual(variant), multilingual);
        QCOMPARE(modelIsRecommended(variant), recommended);
    }

    void categories_data()
    {
        QTest::addColumn<ModelCategory>("category");
        QTest::addColumn<Variants>("variants");
        // All is every variant in the order allCases gives.
        QTest::newRow("All") << ModelCategory::all << allCases<V>();
        // The Recommended category also lists small, though modelIsRecommended marks only the
        // turbo model.
        QTest::newRow("Recommended")
            << ModelCategory::recommended << Variants { V::small, V::largev3Turbo };
        QTest::newRow("Fast") << ModelCategory::fast
                              << Variants { V::tiny, V::tinyEn, V::base, V::baseEn, V::small,
                                     V::smallEn, V::largev3Turbo };
        QTest::newRow("Accurate") << ModelCategory::accurate
                                  << Variants { V::medium, V::mediumEn, V::largev2, V::largev3,
                                         V::largev3Turbo };
        QTest::newRow("English Only")
            << ModelCategory::english << Variants { V::tinyEn, V::baseEn, V::smallEn, V::mediumEn };
        QTest::newRow("Multilingual") << ModelCategory::multilingual
                                      << Variants { V::tiny, V::base, V::small, V::medium,
                                             V::largev2, V::largev3, V::largev3Turbo };
    }
    // The row tag doubles as the expected raw value, so each tag must be the exact title, such as
    // "English Only".
    void categories()
    {
        QFETCH(ModelCategory, category);
        QFETCH(Variants, variants);
        QCOMPARE(models(category), variants);
        QCOMPARE(rawValue(category), QString(QTest::currentDataTag()));
    }

    // The chips come in this order, and only an exact title names a category.
    void categoryTitles()
    {
        QCOMPARE(allCases<ModelCategory>(),
            (QList<ModelCategory> { ModelCategory::all, ModelCategory::recommended,
                ModelCategory::fast, ModelCategory::accurate, ModelCategory::english,
                ModelCategory::multilingual }));
        QCOMPARE(fromRawValue<ModelCategory>("English Only"), ModelCategory::english);
        // Lookup is exact: no shorter title, no other letter case, no leading space and no empty
        // string names a category.
        for (const char* text : { "English", "english only", "all", "ALL", " All", "" })
            QCOMPARE(fromRawValue<ModelCategory>(text), std::nullopt);
    }

    // Fast and Accurate cover every variant and share only the turbo model; the turbo model
    // sits in five categories, small.en in three.
    void categoriesOverlapAsDesigned()
    {
        for (const V variant : allCases<V>()) {
            const bool fast = models(ModelCategory::fast).contains(variant);
            const bool accurate = models(ModelCategory::accurate).contains(variant);
            QVERIFY(fast || accurate);
            QCOMPARE(fast && accurate, variant == V::largev3Turbo);
            // Each variant is in exactly one of English Only and Multilingual.
            QVERIFY(models(ModelCategory::english).contains(variant)
                != models(ModelCategory::multilingual).contains(variant));
        }
        // Counts the categories whose list contains the variant.
        auto memberships = [](V variant) {
            int count = 0;
            for (const ModelCategory category : allCases<ModelCategory>())
                count += models(category).contains(variant) ? 1 : 0;
            return count;
        };
        // Turbo is in All, Recommended, Fast, Accurate and Multilingual, which makes 5; small.en
        // is in All, Fast and English Only, which makes 3.
        QCOMPARE(memberships(V::largev3Turbo), 5);
        QCOMPARE(memberships(V::smallEn), 3);
    }

    // The bound must let every real file through (sizes of the repository's files as
    // published) and still stop a reply far beyond it.
    void downloadLimits_data()
    {
        QTest::addColumn<WhisperModelVariant>("variant");
        QTest::addColumn<qint64>("fileBytes");
        QTest::newRow("tiny q8_0") << WhisperModelVariant::tiny << qint64(43'500'000);
        QTest::newRow("tiny.en q8_0") << WhisperModelVariant::tinyEn << qint64(43'600'000);
        QTest::newRow("base q8_0") << WhisperModelVariant::base << qint64(81'800'000);
        QTest::newRow("small q8_0") << WhisperModelVariant::small << qint64(264'000'000);
        QTest::newRow("medium q8_0") << WhisperModelVariant::medium << qint64(823'000'000);
        QTest::newRow("large-v2 q8_0") << WhisperModelVariant::largev2 << qint64(1'660'000'000);
        // large-v3 is measured at q5_0, so its file is smaller than large-v2's q8_0 one.
        QTest::newRow("large-v3 q5_0") << WhisperModelVariant::largev3 << qint64(1'080'000'000);
        QTest::newRow("large-v3-turbo q8_0")
            << WhisperModelVariant::largev3Turbo << qint64(874'000'000);
    }
    void downloadLimits()
    {
        QFETCH(WhisperModelVariant, variant);
        QFETCH(qint64, fileBytes);
        const qint64 limit = modelDownloadLimit(variant);
        // The limit must exceed the file by more than 10% and stay under 2.5 times it: for tiny,
        // 43,500,000 bytes gives a window from 47,850,000 to 108,750,000; the products fit easily
        // in qint64.
        QVERIFY2(limit > fileBytes * 11 / 10, qPrintable(QString::number(limit)));
        QVERIFY2(limit < fileBytes * 5 / 2, qPrintable(QString::number(limit)));
    }
};

QTEST_GUILESS_MAIN(TestModelCatalogue)
#include "tst_modelcatalogue.moc"
