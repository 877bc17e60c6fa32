// The offline meal tablet's files and transfer: the waiting file line by
// line, the press rules, the meal types offered, the price rule, the
// transfer into REPAS_ELEVE with the platform through the library
// stand-in, and a transfer stopped by the database then taken up again.

#include "core/base/ComputerFacts.h"
#include "core/tests/comm/FakeComm.h"
#include "kiosks/tablets/tests/TabletteRepasFixture.h"
#include "meals/EchangeRepasLmv.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QStringList TabRepasTestLignes(const QString &chemin)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray octets = f.readAll();
    EXPECT_TRUE(octets.isEmpty() || octets.endsWith("\r\n"));
    QStringList lignes = QString::fromLatin1(octets).split(QStringLiteral("\r\n"));
    lignes.removeAll(QString());
    return lignes;
}

void TabRepasTestEcrit(const QString &chemin, const QByteArray &octets)
{
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(octets);
}

class TabletteRepas : public TabletteRepasDb
{
protected:
    TabletteRepas()
    {
        ecole = LoadYear();
        presents = Presents(*ecole);
        attentePath = Chemin(kTabletteRepasElevesFichier);
    }

    // The REPAS_ELEVE rows of the pupil that day.
    static int Rows(int eleveId, TDateTime jour) { return int(Stored(false, eleveId, jour).size()); }

    std::unique_ptr<TEcole> ecole;
    QList<TEleve *> presents;
    QString attentePath;
};

} // namespace

// Add, change and delete rewrite the file whole: one line per pupil and
// day, the moment with the time when added, the date alone when changed.
TEST_F(TabletteRepas, WaitingFileLineByLine)
{
    const TDateTime jour = Day(2025, 1, 15);
    TOffLineRepasEleves attente(attentePath);
    EXPECT_EQ(attente.Count(), 0);
    attente.Add({12, jour, 3, TDateTime::EncodeDateTime(2025, 1, 15, 11, 5, 9)});
    attente.Add({14, jour, 4, TDateTime::EncodeDateTime(2025, 1, 15, 11, 6, 0)});
    attente.Add({12, jour, 5, TDateTime::EncodeDateTime(2025, 1, 15, 11, 7, 0)}); // same pupil and day
    EXPECT_EQ(TabRepasTestLignes(attentePath),
              (QStringList{QStringLiteral("12;15/01/2025;3;15/01/2025 11:05:09"),
                           QStringLiteral("14;15/01/2025;4;15/01/2025 11:06:00")}));
    attente.Update({12, jour, 6, TDateTime::EncodeDateTime(2025, 1, 15, 11, 8, 0)});
    attente.Update({20, Day(2025, 1, 16), 3, TDateTime::EncodeDateTime(2025, 1, 16, 8, 0, 0)}); // none: added
    EXPECT_EQ(TabRepasTestLignes(attentePath),
              (QStringList{QStringLiteral("12;15/01/2025;6;15/01/2025"),
                           QStringLiteral("14;15/01/2025;4;15/01/2025 11:06:00"),
                           QStringLiteral("20;16/01/2025;3;16/01/2025 08:00:00")}));
    attente.Delete(14, jour);
    EXPECT_EQ(attente.Count(), 2);

    const TOffLineRepasEleves relu(attentePath);
    ASSERT_EQ(relu.Count(), 2);
    EXPECT_TRUE(relu.Erreurs().isEmpty());
    EXPECT_EQ(relu.FindByEleveAndDate(12, jour)->TypeId, 6);
    EXPECT_EQ(relu.FindByEleveAndDate(20, Day(2025, 1, 16))->TypeId, 3);
    EXPECT_EQ(relu.FindByEleveAndDate(14, jour), nullptr);
    EXPECT_EQ(relu.GetItem(2), nullptr);

    attente.Delete(12, jour);
    attente.Delete(20, Day(2025, 1, 16));
    EXPECT_FALSE(QFile::exists(attentePath)); // the next meal starts a new file
}

// Lines that cannot be read are reported with the file and the line, kept
// untouched through later changes; the good ones are used.
TEST_F(TabletteRepas, BadWaitingLinesKeptAndReported)
{
    TabRepasTestEcrit(attentePath, "12;15/01/2025;3;15/01/2025 11:05:09\r\n"
                                   "13;15/01/2025\r\n"
                                   "abc;15/01/2025;3;x\r\n"
                                   "14;31/02/2025;3;x\r\n"
                                   "15;15/01/2025;0;x\r\n"
                                   "12;15/01/2025;4;15/01/2025 11:09:00\r\n"
                                   "16;15/01/2025;3;15/01/2025 11:10");
    TOffLineRepasEleves attente(attentePath);
    EXPECT_EQ(attente.Count(), 2); // 12 and the last line, whose end was lost
    QList<int> lignes;
    for (const TErreurLigneTablette &e : attente.Erreurs()) {
        lignes << e.ligne;
        EXPECT_TRUE(e.message.contains(QStringLiteral("repaseleves.qio, ligne %1").arg(e.ligne)))
            << e.message.toStdString();
    }
    EXPECT_EQ(lignes, (QList<int>{2, 3, 4, 5, 6}));
    attente.Delete(12, Day(2025, 1, 15));
    const QStringList reste = TabRepasTestLignes(attentePath);
    EXPECT_EQ(reste.size(), 6);
    EXPECT_EQ(reste.first(), QStringLiteral("13;15/01/2025"));
    EXPECT_EQ(reste.at(4), QStringLiteral("12;15/01/2025;4;15/01/2025 11:09:00"));
}

// A press: no meal and no type asks for one; a meal goes with no type or
// its own type, changes with another; the day is the press's own.
TEST_F(TabletteRepas, PressRules)
{
    TOffLineRepasEleves attente(attentePath);
    const TDateTime avant = TDateTime::EncodeDateTime(2025, 1, 15, 23, 59, 0);
    const TDateTime apres = TDateTime::EncodeDateTime(2025, 1, 16, 0, 1, 0);
    const struct
    {
        TDateTime quand;
        int type;
        TPressionTablette attendu;
        int typeApres; // 0: no meal that day afterwards
    } cas[] = {
        {avant, 0, TPressionTablette::ChoisirType, 0}, {avant, 3, TPressionTablette::Ajoute, 3},
        {avant, 4, TPressionTablette::Change, 4},      {avant, 4, TPressionTablette::Supprime, 0},
        {avant, 5, TPressionTablette::Ajoute, 5},      {avant, 0, TPressionTablette::Supprime, 0},
        {avant, 5, TPressionTablette::Ajoute, 5},      {apres, 6, TPressionTablette::Ajoute, 6},
    };
    int i = 0;
    for (const auto &c : cas) {
        SCOPED_TRACE(i++);
        EXPECT_EQ(PresseEleve(attente, 40, c.type, c.quand), c.attendu);
        const TRepasEnAttente *r = attente.FindByEleveAndDate(40, c.quand);
        EXPECT_EQ(r ? r->TypeId : 0, c.typeApres);
    }
    // Past midnight the press went to the new day; the day before kept its meal.
    EXPECT_EQ(attente.FindByEleveAndDate(40, avant)->TypeId, 5);
    EXPECT_EQ(attente.Count(), 2);
    EXPECT_EQ(TexteRepasEnAttente(2), QStringLiteral("2 repas en attente de transfert"));
    EXPECT_EQ(TexteRepasEnAttente(0), QStringLiteral("Aucun repas en attente de transfert"));
}

// The types offered are those flagged for the classes, in catalogue order;
// read back; a bad line names the file and the line.
TEST_F(TabletteRepas, MealTypesFile)
{
    const QString chemin = Chemin(kTabletteTypesRepasFichier);
    EcritTypesRepasTablette(ecole.get(), chemin);
    const TOffLineTypeRepas types(chemin);
    QList<int> ids;
    for (int i = 0; i < types.Count(); ++i)
        ids << types.GetItem(i)->Id;
    // Ordered by TYPE_REPAS, then supplement: the meal, the sandwiches, the soup.
    EXPECT_EQ(ids, (QList<int>{chaud.id, jambon.id, fromage.id, poulet.id, potage.id}));
    EXPECT_EQ(types.FindById(potage.id)->Libelle, QStringLiteral("Potage"));
    EXPECT_EQ(types.FindById(potage.id)->TypeFamille, 3);
    EXPECT_EQ(types.FindById(repas.id), nullptr); // not flagged for the classes
    EXPECT_EQ(types.Sandwichs().size(), 3);

    TabRepasTestEcrit(chemin, "1;Frites;1;1\r\n2;Pâtes;x;1\r\n");
    try {
        TOffLineTypeRepas lu(chemin);
        ADD_FAILURE() << "read";
    } catch (const EOffLineFichier &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("« typerepas.qio »"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("ligne 2"))) << e.Message().toStdString();
    }
    QFile::remove(chemin);
    EXPECT_THROW(TOffLineTypeRepas{chemin}, EOffLineFichier);
}

// COUT: boarders eat free (under the tariffs only meals and sandwiches);
// otherwise MONTANT, or the category's tariff under FLG_TARIF.
TEST_F(TabletteRepas, PriceRule)
{
    TTypesRepas types;
    const TTypeRepas &plat = *types.FindById(chaud.id);
    const TTypeRepas &soupe = *types.FindById(potage.id);
    const struct
    {
        bool tarif, interne;
        int categorie;
        const TTypeRepas &type;
        Currency attendu;
    } cas[] = {
        {false, true, 2, plat, Currency()},      {false, false, 2, plat, chaud.montant},
        {false, true, 1, soupe, Currency()},     {true, true, 1, plat, Currency()},
        {true, true, 1, soupe, potage.tarif[1]}, {true, false, 1, plat, chaud.tarif[1]},
        {true, false, 2, plat, chaud.tarif[2]},  {true, false, 3, plat, chaud.tarif[3]},
        {true, false, 0, plat, Currency()},
    };
    int i = 0;
    for (const auto &c : cas) {
        SCOPED_TRACE(i++);
        EXPECT_EQ(PrixRepasTablette(c.tarif, c.interne, c.categorie, c.type), c.attendu);
    }
}

// The waiting meals become rows; a pupil already served that day is
// skipped and listed; an unknown pupil or type stays waiting; the meals
// written go to the archive.
TEST_F(TabletteRepas, TransferWritesRowsKeepsUnknownsAndArchives)
{
    const TDateTime jour = Day(2025, 1, 15);
    TEleve *externe = PupilOfClass(*ecole, '1');
    TEleve *interne = ecole->GetEleveById(school.boarderId);
    TEleve *servi = PupilOfClass(*ecole, 'P');
    ASSERT_TRUE(externe && interne && servi);
    {
        TRepasEleves annee(kYear, false);
        auto *r = new TRepasEleve;
        r->ELEVE_ID = servi->ELEVE_ID;
        r->DATE_REPAS = jour;
        r->REPAS_TYPE_ID = repas.id;
        annee.Add(r);
        annee.Save();
    }
    {
        TOffLineRepasEleves attente(attentePath);
        const TDateTime t = TDateTime::EncodeDateTime(2025, 1, 15, 11, 0, 0);
        attente.Add({externe->ELEVE_ID, jour, chaud.id, t});
        attente.Add({interne->ELEVE_ID, jour, jambon.id, t});
        attente.Add({servi->ELEVE_ID, jour, chaud.id, t});
        attente.Add({999999, jour, chaud.id, t});
        attente.Add({externe->ELEVE_ID, Day(2025, 1, 14), 888888, t});
    }
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 3, 7, 9, 5, 3));
    TOffLineRepasEleves attente(attentePath);
    QStringList statuts;
    const TRapportTransfertTablette r =
        TransfereRepasTablette(ecole.get(), attente, nullptr, [&](const QString &s) { statuts << s; });
    EXPECT_FALSE(r.interrompu) << r.erreur.toStdString();
    EXPECT_EQ(r.enregistres, 2);
    EXPECT_EQ(r.dejaEnregistres, 1);
    EXPECT_EQ(r.enAttente, 2);
    EXPECT_EQ(statuts.first(), QStringLiteral("Synchronisation des repas : (1/5)"));
    EXPECT_EQ(statuts.last(), QStringLiteral("Synchronisation des repas : (5/5)"));
    EXPECT_EQ(r.messages.size(), 3);
    EXPECT_TRUE(
        r.messages.filter(QStringLiteral("L'élève possédant l'identifiant 999999 est incconu")).size() == 1);
    EXPECT_TRUE(r.messages.filter(QStringLiteral("Le type de repas possédant l'identifiant 888888")).size() ==
                1);
    EXPECT_TRUE(r.messages.filter(servi->GetNomPrenom() + QStringLiteral(" a déjà un repas")).size() == 1);

    const QList<StoredMeal> e = Stored(false, externe->ELEVE_ID, jour);
    ASSERT_EQ(e.size(), 1);
    EXPECT_EQ(e[0].typeId, chaud.id);
    EXPECT_EQ(e[0].cout, chaud.montant);
    EXPECT_EQ(e[0].codeUser, QStringLiteral("Tablette"));
    EXPECT_EQ(e[0].machineReservation, GetComputerNameStr());
    EXPECT_EQ(e[0].version, GetVersionApplication());
    EXPECT_EQ(e[0].annee, kYear);
    EXPECT_TRUE(e[0].pris);
    EXPECT_TRUE(e[0].reservation);
    const QList<StoredMeal> i = Stored(false, interne->ELEVE_ID, jour);
    ASSERT_EQ(i.size(), 1);
    EXPECT_EQ(i[0].cout, Currency());
    EXPECT_EQ(Rows(servi->ELEVE_ID, jour), 1);

    // What stays waiting, and the archive of what was done.
    EXPECT_EQ(attente.Count(), 2);
    EXPECT_EQ(TOffLineRepasEleves(attentePath).Count(), 2);
    EXPECT_EQ(r.archive, attentePath + QStringLiteral("-2025-3-7 9h5s3"));
    EXPECT_EQ(TabRepasTestLignes(r.archive).size(), 3);

    // Again: nothing new is written, the unknowns still wait.
    const TRapportTransfertTablette deux = TransfereRepasTablette(ecole.get(), attente, nullptr);
    EXPECT_EQ(deux.enregistres, 0);
    EXPECT_EQ(deux.enAttente, 2);
    EXPECT_EQ(Rows(externe->ELEVE_ID, jour), 1);
}

// Under FLG_TARIF a pupil pays his category's tariff.
TEST_F(TabletteRepas, TransferPricesByCategory)
{
    GlobalParams.FLG_TARIF = true;
    TEleve *externe = PupilOfClass(*ecole, '1');
    ASSERT_TRUE(externe);
    const int categorie = externe->GetCategorieTarif();
    TOffLineRepasEleves attente(attentePath);
    attente.Add({externe->ELEVE_ID, Day(2025, 1, 15), potage.id, Clock::Now()});
    EXPECT_EQ(TransfereRepasTablette(ecole.get(), attente, nullptr).enregistres, 1);
    const QList<StoredMeal> e = Stored(false, externe->ELEVE_ID, Day(2025, 1, 15));
    ASSERT_EQ(e.size(), 1);
    EXPECT_EQ(e[0].cout, categorie >= 1 && categorie <= 3 ? potage.tarif[categorie] : Currency());
}

// The platform: each new row posted once; offline, or a refused post, the
// row flagged FLG_FAIL_LMV and its pupil queued; no call when REPAS_LMV is 0.
TEST_F(TabletteRepas, PlatformPostsThroughTheLibrary)
{
    FakeCommFolder fake;
    fake.Use();
    ASSERT_TRUE(PupilOfClass(*ecole, '1'));
    const int a = PupilOfClass(*ecole, '1')->ELEVE_ID;
    const struct
    {
        const char *nom;
        int mode;
        int internet;
        int accepte;
        QStringList appels;
        bool echec;
    } cas[] = {
        {"online", 1, 1, 1, {"LMVCheckInternetTCP", "LMVSetReservationEleve"}, false},
        {"refused", 1, 1, 0, {"LMVCheckInternetTCP", "LMVSetReservationEleve"}, true},
        {"offline", 1, 0, 1, {"LMVCheckInternetTCP"}, true},
        {"mode 0", 0, 1, 1, {}, false},
    };
    int jourN = 6;
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        GlobalParams.REPAS_LMV = c.mode;
        fake.Script("LMVCheckInternetTCP", c.internet);
        fake.Script("LMVSetReservationEleve", c.accepte);
        ecole = LoadYear();
        const TDateTime jour = Day(2025, 1, jourN++);
        TOffLineRepasEleves attente(attentePath);
        attente.Add({a, jour, chaud.id, Clock::Now()});
        fake.TakeCalls();
        TEchangeRepasLmv lmv(TPolitiqueLmv::CommandeRepas, ecole.get(), {});
        const TRapportTransfertTablette r = TransfereRepasTablette(ecole.get(), attente, &lmv);
        EXPECT_EQ(r.enregistres, 1);
        EXPECT_EQ(r.echecsPlateforme, c.echec ? 1 : 0);
        QStringList appels;
        QStringList argsSet;
        for (const FakeCall &call : fake.TakeCalls()) {
            appels << call.call;
            if (call.call == QStringLiteral("LMVSetReservationEleve"))
                argsSet = call.args;
        }
        EXPECT_EQ(appels, c.appels);
        if (!argsSet.isEmpty()) {
            EXPECT_EQ(argsSet.value(0), QString::number(a));
            EXPECT_EQ(argsSet.value(1), QString::number(chaud.id));
        }
        const QList<StoredMeal> rows = Stored(false, a, jour);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT FLG_FAIL_LMV FROM REPAS_ELEVE WHERE REPAS_ELEVE_ID = %1")
                                 .arg(rows[0].id))
                      .toInt(),
                  c.echec ? 1 : 0);
        const bool enFile =
            ecole->ElevesEchecRepasLmv && ecole->ElevesEchecRepasLmv->contains(QString::number(a));
        EXPECT_EQ(enFile, c.echec);
    }
}

// A database error stops the transfer at its day: the days before are
// written and leave the waiting file, that day stays whole; the next run
// writes it and nothing twice. A meal left in the file after its row was
// written (a stop between the two) is found recorded and skipped.
TEST_F(TabletteRepas, DatabaseFailureThenResume)
{
    TEleve *a = PupilOfClass(*ecole, '1');
    TEleve *b = PupilOfClass(*ecole, 'P');
    TEleve *c = PupilOfClass(*ecole, 'M');
    ASSERT_TRUE(a && b && c);
    const TDateTime lundi = Day(2025, 1, 13), mardi = Day(2025, 1, 14);
    {
        TOffLineRepasEleves attente(attentePath);
        attente.Add({a->ELEVE_ID, lundi, chaud.id, Clock::Now()});
        attente.Add({b->ELEVE_ID, lundi, jambon.id, Clock::Now()});
        attente.Add({a->ELEVE_ID, mardi, chaud.id, Clock::Now()});
        attente.Add({c->ELEVE_ID, mardi, chaud.id, Clock::Now()});
    }
    const bool pg = DataModule1->DBItm->Profile().kind == SqlDialect::Kind::PostgreSQL;
    // Inserts of pupil c fail, as a server lost in the middle of the day would.
    const QString panne =
        pg ? QStringLiteral("CREATE TRIGGER tablette_panne BEFORE INSERT ON REPAS_ELEVE FOR EACH ROW "
                            "WHEN (NEW.ELEVE_ID = %1) EXECUTE FUNCTION tablette_panne()")
                 .arg(c->ELEVE_ID)
           : QStringLiteral("CREATE TRIGGER tablette_panne BEFORE INSERT ON REPAS_ELEVE WHEN "
                            "NEW.ELEVE_ID = %1 BEGIN SELECT RAISE(ABORT, 'panne'); END")
                 .arg(c->ELEVE_ID);
    const auto sql = [](const QString &texte) {
        QSqlQuery q(DataModule1->DBItm->Connection());
        EXPECT_TRUE(q.exec(texte)) << q.lastError().text().toStdString();
    };
    if (pg)
        sql(QStringLiteral("CREATE OR REPLACE FUNCTION tablette_panne() RETURNS trigger AS $$ BEGIN "
                           "RAISE EXCEPTION 'panne'; END $$ LANGUAGE plpgsql"));
    sql(panne);
    TOffLineRepasEleves attente(attentePath);
    const TRapportTransfertTablette r = TransfereRepasTablette(ecole.get(), attente, nullptr);
    sql(pg ? QStringLiteral("DROP TRIGGER tablette_panne ON REPAS_ELEVE")
           : QStringLiteral("DROP TRIGGER tablette_panne"));
    EXPECT_TRUE(r.interrompu);
    EXPECT_TRUE(r.erreur.contains(QStringLiteral("14/01/2025"))) << r.erreur.toStdString();
    EXPECT_EQ(r.enregistres, 2);
    EXPECT_EQ(Rows(a->ELEVE_ID, lundi), 1);
    EXPECT_EQ(Rows(b->ELEVE_ID, lundi), 1);
    EXPECT_EQ(Rows(a->ELEVE_ID, mardi), 0); // its day was rolled back whole
    EXPECT_EQ(Rows(c->ELEVE_ID, mardi), 0);
    EXPECT_EQ(TOffLineRepasEleves(attentePath).Count(), 2);

    // A stop after Monday's commit but before the file was rewritten.
    TOffLineRepasEleves relu(attentePath);
    relu.Add({b->ELEVE_ID, lundi, jambon.id, Clock::Now()});
    const int avant = CountRows();
    const TRapportTransfertTablette deux = TransfereRepasTablette(ecole.get(), relu, nullptr);
    EXPECT_FALSE(deux.interrompu) << deux.erreur.toStdString();
    EXPECT_EQ(deux.enregistres, 2);
    EXPECT_EQ(deux.dejaEnregistres, 1);
    EXPECT_EQ(CountRows(), avant + 2);
    for (auto [e, j] : {std::pair{a, lundi}, {b, lundi}, {a, mardi}, {c, mardi}})
        EXPECT_EQ(Rows(e->ELEVE_ID, j), 1) << e->ELEVE_ID;
    EXPECT_FALSE(QFile::exists(attentePath));
}
