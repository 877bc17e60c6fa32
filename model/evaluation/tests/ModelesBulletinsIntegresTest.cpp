/*
 * Checks the report card layouts built into the program: which names are held, what their JSON
 * contains and how the database upgrade stores them. The fixture installs the upgrade step for
 * these layouts, and the first test runs an ordinary upgrade and then a full one on the same rows.
 * The other tests ask for layouts directly and parse them. Upgrade steps and the layout source
 * outlive a test, so the fixture clears them at its end.
 */
#include "model/evaluation/ModelesBulletinsIntegres.h"
#include "core/Database.h"
#include "core/DatabaseUpgrade.h"
#include "model/evaluation/EvaluationSchema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

namespace {

class ModelesIntegres : public ::testing::Test
{
protected:
    ModelesIntegres()
    {
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        // DataModule1 is the global data module, which has to exist before its connection is read;
        // env is therefore created first.
        db = DataModule1->DBItm;
        // Steps left by earlier code are dropped first, so that the upgrade runs with those of the
        // built-in layouts.
        ClearUpgradeSteps();
        InstallModelesBulletinsIntegres();
        // An ordinary upgrade: neither a full one nor the update server's first contact.
        db->Execute(QStringLiteral("UPDATE PARAM SET VALEUR = '1.1.999.400' WHERE CODE_PARAM = 'VERSIONDB'"));
    }
    ~ModelesIntegres() override
    {
        // The body of the destructor runs before env is destroyed, so the global hooks are reset
        // while the database still exists.
        SetLayoutTemplateSource({});
        ClearUpgradeSteps();
    }

    static QString Version(int modele)
    {
        return FirstValue(
                   QStringLiteral("SELECT VERSION FROM BULLETIN_MODELE WHERE MODELEID = %1").arg(modele))
            .toString();
    }
    // The name the stored layout gives itself; empty without layout.
    static QString NomDuModele(int modele)
    {
        // The layout is read as bytes through a query of its own. A NULL column gives an empty
        // name, which the tables below use for "not stored".
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT LAYOUT FROM BULLETIN_MODELE WHERE MODELEID = :iModele"));
        q.ParamByName(QStringLiteral("iModele")).SetAsInteger(modele);
        q.Open();
        if (q.Fields(0).IsNull())
            return QString();
        return QJsonDocument::fromJson(q.Fields(0).AsBytes())
            .object()
            .value(QStringLiteral("name"))
            .toString();
    }

    std::unique_ptr<TestDataModule> env;
    TDatabase *db = nullptr;
};

} // namespace

TEST_F(ModelesIntegres, TheUpgradeStoresTheHeldLayoutsOfTheModelsThatExist)
{
    // 378 on every upgrade; 300 and 11 on a full one; 999 is no built-in model.
    db->Execute(QStringLiteral("INSERT INTO BULLETIN_MODELE (MODELEID, LIBELLE) VALUES (300, '1re commune'), "
                               "(378, '6e PEQ'), (11, 'Forme 3'), (999, 'Modèle de l''école')"));
    const auto modeles = [] {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_MODELE")).toInt();
    };

    // The last argument asks for a full upgrade. With false, model 378 is the one filled, and 300
    // and 11 stay without layout and version.
    ASSERT_EQ(UpgradeDatabase(*db, nullptr, false).Failures, QStringList());
    const struct
    {
        int modele;
        const char *nom, *version;
    } ordinaire[] = {{378, "BulPEQ_6eAnnee2024", "2025.2"}, {300, "", ""}, {11, "", ""}, {999, "", ""}};
    for (const auto &c : ordinaire) {
        SCOPED_TRACE(c.modele);
        EXPECT_EQ(NomDuModele(c.modele), QString::fromUtf8(c.nom));
        EXPECT_EQ(Version(c.modele), QString::fromUtf8(c.version));
    }
    EXPECT_EQ(modeles(), 4);

    // The second run starts from the result of the first. Model 378 must keep 2025.2 although the
    // full list also names it, and 999, the school's own, stays untouched.
    ASSERT_EQ(UpgradeDatabase(*db, nullptr, true).Failures, QStringList());
    const struct
    {
        int modele;
        const char *nom, *version;
    } complete[] = {{378, "BulPEQ_6eAnnee2024", "2025.2"}, // the list's 2024.8 is older
                    {300, "Bul1reAnneeCommune2018", "2021.2"},
                    {11, "Forme3", "2024.2"},
                    {999, "", ""}};
    for (const auto &c : complete) {
        SCOPED_TRACE(c.modele);
        EXPECT_EQ(NomDuModele(c.modele), QString::fromUtf8(c.nom));
        EXPECT_EQ(Version(c.modele), QString::fromUtf8(c.version));
    }
    // The 48 layouts of the list never create their models.
    EXPECT_EQ(modeles(), 4);
}

TEST_F(ModelesIntegres, EveryNameTheUpgradeAsksForIsHeldOthersAreNot)
{
    for (const TLayoutTriple &l : FullUpgradeLayouts()) {
        SCOPED_TRACE(l.Template);
        // Text that cannot be parsed gives an empty object, so the name check below also catches a
        // layout that is missing or broken.
        const QByteArray modele =
            ModeleBulletinIntegre(QString::fromLatin1(l.Template), QString::fromLatin1(l.Version));
        const QJsonObject json = QJsonDocument::fromJson(modele).object();
        EXPECT_EQ(json.value(QStringLiteral("name")).toString(), QString::fromLatin1(l.Template));
        EXPECT_EQ(json.value(QStringLiteral("pages")).toArray().size(), 1);
    }
    // "frReport1" is held as a layout, yet TFrmUpdateBulletin::Modele returns nothing for it.
    // Names are compared with their letter case, as the lower-case request further down shows.
    EXPECT_FALSE(ModeleBulletinIntegre(QStringLiteral("frReport1"), QStringLiteral("1")).isEmpty());
    EXPECT_TRUE(TFrmUpdateBulletin::Modele(QStringLiteral("frReport1")).isEmpty());
    EXPECT_TRUE(ModeleBulletinIntegre(QStringLiteral("BulInconnu"), QStringLiteral("2021.1")).isEmpty());
    EXPECT_TRUE(
        ModeleBulletinIntegre(QStringLiteral("bulpeq_6eannee2024"), QStringLiteral("2025.2")).isEmpty());
}

TEST_F(ModelesIntegres, TheGenericCardShowsTheVariablesEveryCardFills)
{
    const QJsonObject json =
        QJsonDocument::fromJson(ModeleBulletinGenerique(QStringLiteral("Essai"))).object();
    // The names of the bands are gathered over the whole layout before the children are checked,
    // because a band may name a child that comes later.
    QStringList textes;
    QStringList bandes;
    for (const QJsonValue &page : json.value(QStringLiteral("pages")).toArray())
        for (const QJsonValue &bande : page.toObject().value(QStringLiteral("bands")).toArray()) {
            bandes << bande.toObject().value(QStringLiteral("name")).toString();
            for (const QJsonValue &vue : bande.toObject().value(QStringLiteral("views")).toArray())
                textes << vue.toObject().value(QStringLiteral("text")).toString();
        }
    // A variable must be the entire text of a view: "[NOMELEVE] [PRENOMELEVE]" is found as one
    // text, not as two separate views.
    for (const char *variable : {"[NOMELEVE] [PRENOMELEVE]", "[CLASSE]", "[MAT1]", "[MAT20]", "[M20P4CM]",
                                 "[POURCENTP1]", "[COMMCLASSE]", "[REUSSITE]"}) {
        SCOPED_TRACE(variable);
        EXPECT_TRUE(textes.contains(QString::fromLatin1(variable)));
    }
    // Every child a band names is a band of the page.
    for (const QJsonValue &page : json.value(QStringLiteral("pages")).toArray())
        for (const QJsonValue &bande : page.toObject().value(QStringLiteral("bands")).toArray()) {
            // An empty name means that the band has no child.
            const QString suite = bande.toObject().value(QStringLiteral("child")).toString();
            if (!suite.isEmpty())
                EXPECT_TRUE(bandes.contains(suite)) << suite.toStdString();
        }
}
