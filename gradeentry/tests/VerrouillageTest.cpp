#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "gradeentry/VerrouillagePeriodes.h"
#include "gradeentry/tests/VerrouillageFixture.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"

#include <gtest/gtest.h>

#include <vector>

using namespace VerrouillageFixture;

namespace {

class Verrouillage : public ::testing::Test, public VerrouillageEcole
{
};

TModeleBulletinPeriode *PeriodeVerrou(TModeleBulletin &m, int num)
{
    TModeleBulletinPeriode *p = m.GetPeriodes()->FindByNum(num);
    EXPECT_NE(p, nullptr) << num;
    return p;
}

// The clicks of the lock window on model A, then "Terminer": what is
// stored. Flags: one character a period (1-4, the fourth without a label),
// '-' NULL.
TEST_F(Verrouillage, LockRulesAsStored)
{
    struct Clic
    {
        char colonne; // 'V' the teachers' lock, 'P' the publication
        int periode;
        TBascule attendu;
    };
    const struct
    {
        const char *nom;
        const char *ouverts, *parents;
        std::vector<Clic> clics;
        const char *ouvertsFin, *parentsFin;
    } cas[] = {
        {"opening closes the open one", "1000", "0000", {{'V', 2, TBascule::Change}}, "0100", "0000"},
        {"closing the only open one", "0100", "0010", {{'V', 2, TBascule::Change}}, "0000", "0010"},
        {"opening a published one unpublishes it, not the others",
         "0000",
         "1010",
         {{'V', 1, TBascule::Change}},
         "1000",
         "0010"},
        {"publication of an open one is left",
         "1000",
         "0000",
         {{'P', 1, TBascule::Inchange}},
         "1000",
         "0000"},
        {"a closed one is published", "0000", "0000", {{'P', 3, TBascule::Change}}, "0000", "0010"},
        {"published, then withdrawn", "0000", "0100", {{'P', 2, TBascule::Change}}, "0000", "0000"},
        {"NULL reads closed and unpublished", "----", "----", {{'V', 2, TBascule::Change}}, "0100", "0000"},
        {"no label: not opened", "0000", "0000", {{'V', 4, TBascule::SansLibelle}}, "0000", "0000"},
        {"no label: not published", "0000", "0000", {{'P', 4, TBascule::SansLibelle}}, "0000", "0000"},
        {"no label: an open one is closed", "0001", "0000", {{'V', 4, TBascule::Change}}, "0000", "0000"},
        {"no label: closed when another opens", "0001", "0000", {{'V', 1, TBascule::Change}}, "1000", "0000"},
        {"one after the other: the last stays open",
         "0000",
         "0000",
         {{'V', 1, TBascule::Change}, {'V', 3, TBascule::Change}},
         "0010",
         "0000"},
        {"opened and closed again",
         "0000",
         "0000",
         {{'V', 2, TBascule::Change}, {'V', 2, TBascule::Change}},
         "0000",
         "0000"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        RemetPeriodes(Db(), kModeleA, QString::fromLatin1(c.ouverts), QString::fromLatin1(c.parents));
        TModelesBulletins modeles;
        TModeleBulletin *a = modeles.FindById(kModeleA);
        ASSERT_NE(a, nullptr);
        bool change = false;
        for (const Clic &clic : c.clics) {
            TModeleBulletinPeriode *p = PeriodeVerrou(*a, clic.periode);
            ASSERT_NE(p, nullptr);
            const TBascule r = clic.colonne == 'V' ? BasculeVerrouillage(*a, *p) : BasculePublication(*a, *p);
            EXPECT_EQ(r, clic.attendu) << clic.colonne << clic.periode;
            change = change || r == TBascule::Change;
        }
        // A refused click marks nothing for the save.
        EXPECT_EQ(a->GetPeriodes()->IsModified(), change);
        int ouvertes = 0;
        for (int i = 0; i < a->GetPeriodes()->Count(); ++i)
            ouvertes += a->GetPeriodes()->GetItem(i)->IsOuvert();
        EXPECT_LE(ouvertes, 1);
        EnregistreVerrouillages({a, modeles.FindById(kModeleB)});
        const auto stocke = FlagsStockes(Db(), kModeleA);
        EXPECT_EQ(stocke.first, QString::fromLatin1(c.ouvertsFin));
        EXPECT_EQ(stocke.second, QString::fromLatin1(c.parentsFin));
        EXPECT_EQ(FlagsStockes(Db(), kModeleB).first, QStringLiteral("00"));
    }
}

// The models of the year's grids, in their order, each once; the unused one
// is not listed.
TEST_F(Verrouillage, ModelsOfTheYearsGrids)
{
    ASSERT_GE(grilles.size(), 2);
    TEcole ecole(QStringLiteral("0"), school.year, QString(), false, TDateTime(), std::nullopt, false);
    const QList<TModeleBulletin *> modeles = ModelesVerrouillables(ecole);
    QList<int> ids;
    for (const TModeleBulletin *m : modeles)
        ids << m->Id;
    EXPECT_EQ(ids, (QList<int>{kModeleA, kModeleB}));

    TEcole autreAnnee(QStringLiteral("0"), school.year + 1, QString(), false, TDateTime(), std::nullopt,
                      false);
    EXPECT_TRUE(ModelesVerrouillables(autreAnnee).isEmpty());
}

// Both models land together: a row another workstation changed meanwhile
// refuses the save in French and nothing of the other model is written; the
// changes stay marked and the next save writes them.
TEST_F(Verrouillage, OneTransactionForEveryModel)
{
    TModelesBulletins modeles;
    TModeleBulletin *a = modeles.FindById(kModeleA);
    TModeleBulletin *b = modeles.FindById(kModeleB);
    ASSERT_TRUE(a && b);
    BasculeVerrouillage(*a, *PeriodeVerrou(*a, 2));
    BasculeVerrouillage(*b, *PeriodeVerrou(*b, 1));

    std::unique_ptr<TDatabase> poste = env->Db().Connect(QStringLiteral("dbitm-poste-verrou"));
    {
        TQuery q(poste.get());
        q.SQL().Add(
            QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET COTE_TOTAL = 50 WHERE MODELEID = :iModele "
                           "AND PERIODENUM = 1"));
        q.ParamByName(QStringLiteral("iModele")).SetAsInteger(kModeleB);
        q.ExecSQL();
    }
    try {
        EnregistreVerrouillages({a, b});
        ADD_FAILURE() << "saved over another workstation's change";
    } catch (const EDistributor &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("relues"))) << e.Message().toStdString();
    }
    EXPECT_EQ(FlagsStockes(Db(), kModeleA).first, QStringLiteral("0000"));
    EXPECT_EQ(FlagsStockes(Db(), kModeleB).first, QStringLiteral("00"));
    EXPECT_TRUE(a->GetPeriodes()->IsModified());

    EnregistreVerrouillages({a, b});
    EXPECT_EQ(FlagsStockes(Db(), kModeleA).first, QStringLiteral("0100"));
    EXPECT_EQ(FlagsStockes(Db(), kModeleB).first, QStringLiteral("10"));
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COTE_TOTAL FROM BULLETIN_MODELE_PERIODE WHERE MODELEID = %1 AND "
                                  "PERIODENUM = 1")
                       .arg(kModeleB))
            .toDouble(),
        50.0);
}

// Another workstation opened a period since the models were read: the save
// never leaves two periods of a model open, and says so in French.
TEST_F(Verrouillage, AnotherWorkstationsOpeningIsNotDoubled)
{
    TModelesBulletins modeles;
    TModeleBulletin *a = modeles.FindById(kModeleA);
    ASSERT_NE(a, nullptr);
    std::unique_ptr<TDatabase> poste = env->Db().Connect(QStringLiteral("dbitm-poste-c"));
    {
        TQuery q(poste.get());
        q.SQL().Add(
            QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = '1' WHERE MODELEID = :iModele AND "
                           "PERIODENUM = 3"));
        q.ParamByName(QStringLiteral("iModele")).SetAsInteger(kModeleA);
        q.ExecSQL();
    }
    BasculeVerrouillage(*a, *PeriodeVerrou(*a, 1));
    // The first save meets the changed row, the next ones the second open
    // period: each refuses and writes nothing.
    QStringList messages;
    for (int essai = 0; essai < 3; ++essai) {
        try {
            EnregistreVerrouillages({a});
            ADD_FAILURE() << "saved at try " << essai;
        } catch (const EDistributor &e) {
            messages << e.Message();
        }
        EXPECT_EQ(FlagsStockes(Db(), kModeleA).first, QStringLiteral("0010")) << essai;
    }
    ASSERT_EQ(messages.size(), 3);
    EXPECT_TRUE(messages.last().contains(QStringLiteral("« Modèle A »"))) << messages.last().toStdString();
}

// The locks are report-card settings: the change right and the report
// cards' module; a refusal writes nothing.
TEST_F(Verrouillage, SavingNeedsTheChangeRightAndTheModule)
{
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        SCOPED_TRACE(u.nom);
        RemetPeriodes(Db(), kModeleA, QStringLiteral("0000"), QStringLiteral("0000"));
        const bool refuse = RefuseAttendu(u.manque, {.module = true});
        SessionDroits session(u.user);
        TModelesBulletins modeles;
        TModeleBulletin *a = modeles.FindById(kModeleA);
        BasculeVerrouillage(*a, *PeriodeVerrou(*a, 3));
        if (refuse)
            EXPECT_THROW(EnregistreVerrouillages({a}), EDroitRefuse);
        else
            EnregistreVerrouillages({a});
        EXPECT_EQ(FlagsStockes(Db(), kModeleA).first,
                  refuse ? QStringLiteral("0000") : QStringLiteral("0010"));
    }
}

// The grade entry's check reads the stored flag each time, on whichever
// connection asks: a lock saved on one workstation holds at once on the
// other, and the other way round.
TEST_F(Verrouillage, ReReadSeesTheOtherWorkstationsLock)
{
    std::unique_ptr<TDatabase> poste = env->Db().Connect(QStringLiteral("dbitm-poste-b"));
    EXPECT_FALSE(EstPeriodeOuverte(kModeleA, 2, poste.get()));
    EXPECT_EQ(PeriodeOuverteEnBase(kModeleA, poste.get()), -1);

    TModelesBulletins modeles;
    TModeleBulletin *a = modeles.FindById(kModeleA);
    BasculeVerrouillage(*a, *PeriodeVerrou(*a, 2));
    EnregistreVerrouillages({a});
    EXPECT_TRUE(EstPeriodeOuverte(kModeleA, 2, poste.get()));
    EXPECT_EQ(PeriodeOuverteEnBase(kModeleA, poste.get()), 2);

    // Closed from the second workstation: the first one's next check refuses.
    {
        TQuery q(poste.get());
        q.SQL().Add(
            QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = '0' WHERE MODELEID = :iModele"));
        q.ParamByName(QStringLiteral("iModele")).SetAsInteger(kModeleA);
        q.ExecSQL();
    }
    EXPECT_TRUE(a->GetPeriodes()->FindByNum(2)->IsOuvert()); // the loaded copy is stale
    EXPECT_FALSE(EstPeriodeOuverte(kModeleA, 2));
    EXPECT_EQ(PeriodeOuverteEnBase(kModeleA), -1);
}

// Only the text "1" is open; the last open period counts; unknown models and
// periods are closed.
TEST_F(Verrouillage, StoredFlagAsRead)
{
    const struct
    {
        const char *ouverts;
        int derniere;
    } cas[] = {{"----", -1}, {"0000", -1}, {"0100", 2}, {"1010", 3}, {"1---", 1}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.ouverts);
        RemetPeriodes(Db(), kModeleA, QString::fromLatin1(c.ouverts), QStringLiteral("0000"));
        EXPECT_EQ(PeriodeOuverteEnBase(kModeleA), c.derniere);
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(EstPeriodeOuverte(kModeleA, n), c.ouverts[n - 1] == '1') << n;
    }
    EXPECT_FALSE(EstPeriodeOuverte(kModeleA, 9));
    EXPECT_EQ(PeriodeOuverteEnBase(4242), -1);
}

// Which engine call the settings choose, and what the window is told.
TEST_F(Verrouillage, PlatformSendingBySettings)
{
    PlateformeVerrou plateforme;
    InstallSynchronisationPlateforme([&] { return std::make_unique<SynchroVerrou>(plateforme); });
    TEcole ecole(QStringLiteral("0"), school.year, QString(), false, TDateTime(), std::nullopt, false);
    const QString init = QStringLiteral("InitParam %1 1").arg(school.year);
    using E = TEnvoiModeles;
    const struct
    {
        bool plateforme;
        int version;
        bool reponse;
        E envoi;
        QStringList appels;
    } cas[] = {
        {false, 1, false, E::SansPlateforme, {}},
        {true, 2, false, E::SansPlateforme, {}},
        {true, 0, false, E::Envoye, {init, QStringLiteral("SyncBulletinModels")}},
        {true, 1, true, E::Envoye, {init, QStringLiteral("SynchroniseModelesBulletins 1")}},
        {true, 1, false, E::Refuse, {init, QStringLiteral("SynchroniseModelesBulletins 1")}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2 %3").arg(c.plateforme).arg(c.version).arg(c.reponse).toStdString());
        plateforme.appels.clear();
        plateforme.reponse = c.reponse;
        TReglagesVerrouillage r;
        r.Plateforme = c.plateforme;
        r.Version = c.version;
        EXPECT_EQ(r.ColonneParent(), c.plateforme && c.version == 1);
        EXPECT_EQ(EnvoieModelesPlateforme(ecole, r), c.envoi);
        EXPECT_EQ(plateforme.appels, c.appels);
    }
    InstallSynchronisationPlateforme({});
    // No engine: told apart from a platform that is not configured.
    for (int version : {0, 1}) {
        SCOPED_TRACE(version);
        EXPECT_EQ(EnvoieModelesPlateforme(ecole, {true, version}), E::SansMoteur);
    }
    EXPECT_EQ(EnvoieModelesPlateforme(ecole, {false, 1}), E::SansPlateforme);
}

} // namespace
