// The card-scan kiosk's own tables: the balance with and without the site
// filter, the previous year's pupils awaiting their retake (judged on the
// table's balance and booked on their year, online and replayed), and files
// the kiosk cannot start from.

#include "kiosks/cardscan/tests/ScanFixture.h"

#include "platform/TFileTable.h"

namespace {

// Fills the payment and study tables by hand on top of the demo school. Rows must be in place
// before LoadYear() or Borne() runs, since the tests read balances and pupils through a school
// loaded after the inserts.
class CacheScan : public ScanFixture
{
protected:
    // Pays centimes (2000 is 20 €) into the pupil's account of school year annee, dated 1 October
    // of that year. PERSONNEL_ID 0 makes it a pupil's payment; cpas marks the outside body's
    // share.
    void Paiement(int id, int centimes, int annee, bool cpas = false)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(
            QStringLiteral("INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, PERSONNEL_ID, MONTANT, "
                           "TYPE_PAIEMENT, DATE_PAIEMENT, ANNEE_SCOLAIRE, FLG_CPAS) "
                           "VALUES (:i, :e, 0, :m, 1, :d, :a, :c)"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(++m_paiements);
        q.ParamByName(QStringLiteral("e")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("m")).SetAsCurrency(Cents(centimes));
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(TDateTime::EncodeDate(annee, 10, 1));
        q.ParamByName(QStringLiteral("a")).SetAsInteger(annee);
        q.ParamByName(QStringLiteral("c")).SetAsInteger(cpas ? 1 : 0);
        q.ExecSQL();
    }

    // A study row of 2023 copied from the pupil's row of 2024.
    void Etude2023(int eleve, int resultat, int typeResultat, const QString &siteEtude)
    {
        // An INSERT fed by a SELECT: a pupil without a row of 2024 gets no row of 2023 and no
        // error. The row takes class, grid and subclass from 2024, but site and results from the
        // arguments.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral(
            "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, "
            "SOUS_CLASSE, CODE_IMPLANTATION, INSCRIPTION_DATE, DATE_MAJ, RESULTAT, "
            "TYPE_RESULTAT) SELECT :n, :e, 2023, CLASSE_CODE, GRILLE_CODE, SOUS_CLASSE, :c, "
            ":d, :d, :r, :t FROM ETUDES WHERE ELEVE_ID = :e2 AND ANNEE_SCOLAIRE = 2024"));
        q.ParamByName(QStringLiteral("n")).SetAsInteger(++m_etudes);
        q.ParamByName(QStringLiteral("e")).SetAsInteger(eleve);
        q.ParamByName(QStringLiteral("c")).SetAsString(siteEtude);
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(TDateTime::EncodeDate(2023, 9, 1));
        q.ParamByName(QStringLiteral("r")).SetAsInteger(resultat);
        q.ParamByName(QStringLiteral("t")).SetAsInteger(typeResultat);
        q.ParamByName(QStringLiteral("e2")).SetAsInteger(eleve);
        q.ExecSQL();
    }

    // Loads the school afresh on each call and returns the code by value, so it outlives that
    // school. The id must belong to a pupil of the loaded year, as the pointer is used unchecked.
    QString MatriculeDe(int id) const
    {
        auto ecole = LoadYear();
        return ecole->GetEleveById(id)->GetMatricule();
    }

    // Ids are given by the test, so these ranges must stay clear of those already in the two
    // tables. The increment comes first: 7001 and 90001 are the first used, anew in each test.
    int m_paiements = 7000;
    int m_etudes = 90000;
};

} // namespace

TEST_F(CacheScan, TheBalanceIsTheYearsAccountWithoutASiteAndTheLiveOneWithIt)
{
    ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET ORGANISME_ID = 1 WHERE ELEVE_ID = %1").arg(eleveId));
    // 20 + 15 less a meal of 3,50 gives 31,50; without the 15 of the outside body 16,50 remains.
    Paiement(eleveId, 2000, kYear);
    Paiement(eleveId, 1500, kYear, true); // the outside body's share
    AjouteRepas(eleveId, 0, repas.id, Clock::Today() - 1, false, true);
    const struct
    {
        QString site;
        double balance;
    } cas[] = {
        {QString(), 31.5}, // every payment less the meal
        {site, 16.5},      // the outside body's share taken off
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.site.toStdString());
        auto ecole = LoadYear();
        TCacheScan cache(ecole.get(), false, c.site, folder);
        cache.LoadDataSetEleve();
        const auto e = cache.FindEleveCds(matricule);
        ASSERT_TRUE(e.has_value());
        EXPECT_TRUE(e->Facturer);
        EXPECT_EQ(e->Balance, Currency::FromDouble(c.balance));
        const TEleve *modele = ecole->GetEleveById(eleveId);
        // Ties the table to the school's own figures: the computed balance without a site, the
        // stored one with it.
        EXPECT_EQ(e->Balance, c.site.isEmpty() ? modele->ComputeSoldeRepas() : modele->GetSoldeRepas());
        // Read back from its file as the offline kiosk reads it.
        TCacheScan horsLigne(nullptr, true, c.site, folder);
        // With no school to ask, the balance can come only from the file. The first cache is still
        // alive here, so the file must be complete as soon as its LoadDataSetEleve returns.
        horsLigne.LoadDataSetEleve();
        EXPECT_EQ(horsLigne.FindEleveCds(matricule)->Balance, e->Balance);
        // The site filter is already applied in the file: the other site's pupil is missing there
        // too.
        EXPECT_EQ(horsLigne.FindEleveCds(autreMatricule).has_value(), c.site.isEmpty());
    }
}

TEST_F(CacheScan, PreviousYearPupilsAwaitingTheirRetakeUntilTheFifteenthOfSeptember)
{
    // Guards the two indexes below. The pupils differ only in TYPE_RESULTAT: 0 still awaits the
    // retake, 1 is decided and must not be added.
    ASSERT_GE(school.leftIds.size(), 2);
    const int attente = school.leftIds[0], decide = school.leftIds[1];
    const QString siteAttente = school.classList.first().site;
    Etude2023(attente, 2, 0, siteAttente);
    Etude2023(decide, 2, 1, siteAttente);
    Etude2023(eleveId, 2, 0, siteAttente); // also a pupil of this year: his row of this year only
    // Takes whichever of the two sites is not the pupil's, so the case holds whatever class comes
    // first in the list.
    const QString autreSite =
        siteAttente == school.secondarySite ? school.fundamentalSite : school.secondarySite;
    const struct
    {
        int jour;
        QString site;
        bool ajoute;
    } cas[] = {
        {15, QString(), true},
        {16, QString(), false}, // the retake period is over
        {15, siteAttente, true},
        {15, autreSite, false}, // another site's pupil
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(testing::Message() << c.jour << " " << c.site.toStdString());
        // The day is fixed before the school is loaded and the retake pupils are added, so both
        // work on the same date.
        Clock::SetFixed(TDateTime::EncodeDateTime(2024, 9, c.jour, 7, 0, 0));
        auto ecole = LoadYear();
        TCacheScan cache(ecole.get(), false, c.site, folder);
        cache.LoadDataSetEleve();
        cache.AddElevesSession2();
        EXPECT_FALSE(ecole->EcolePrecedente); // released
        QList<int> session2;
        int lignesEleve = 0;
        // Rows are counted in the raw table because a lookup by code would hide a pupil entered
        // twice.
        const TFileTable &t = cache.Eleves();
        for (int r = 0; r < t.RecordCount(); ++r) {
            const int id = t.Value(r, QStringLiteral("ID")).toInt();
            if (t.Value(r, QStringLiteral("SESSION2")).toInt() == 1)
                session2 << id;
            lignesEleve += id == eleveId ? 1 : 0;
        }
        // An exact list: it also fails if the decided pupil or this year's pupil is flagged, or if
        // the awaiting one appears twice.
        EXPECT_EQ(session2, c.ajoute ? QList<int>{attente} : QList<int>{});
        // One row, not two, although he also has a study row of 2023; none when the filter names a
        // site other than his.
        EXPECT_EQ(lignesEleve, c.site.isEmpty() || c.site == site ? 1 : 0);
        const auto e = cache.FindEleveCds(MatriculeDe(attente).toLower());
        EXPECT_EQ(e.has_value(), c.ajoute);
        if (e)
            EXPECT_TRUE(e->Session2);
    }
}

TEST_F(CacheScan, ARetakePupilIsJudgedOnTheTablesBalanceAndBookedOnLastYear)
{
    const int attente = school.leftIds.value(0);
    // value(0) gives 0 on an empty list, so this stops the test when the school has no such pupil.
    ASSERT_NE(attente, 0);
    Etude2023(attente, 2, 0, school.classList.first().site);
    Paiement(attente, 1000, 2023); // last year's account: 10 €; this year's: nothing
    GlobalParams.REPA_LIMIT = 5;
    // Inside the retake period, and set before Borne() fills the cache. It also gives the day file
    // its name, 10-9-2024.csv.
    Clock::SetFixed(TDateTime::EncodeDateTime(2024, 9, 10, 12, 0, 0));
    const QString code = MatriculeDe(attente);
    auto borne = Borne();
    ASSERT_TRUE(borne->Cache().FindEleveCds(code)->Session2);
    // 10 − 3,50 stays above 5: served, where this year's account would refuse.
    EXPECT_EQ(borne->HandleScan(code), TIssueScan::Enregistre);
    QList<StoredMeal> rows = Stored(false, attente, Clock::Today());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].annee, 2023);
    EXPECT_EQ(borne->Resultat().Solde, QStringLiteral("Nouveau solde : 6,50 €"));
    borne.reset();

    // The same meal taken offline is replayed on last year too.
    ExecSql(QStringLiteral("DELETE FROM REPAS_ELEVE"));
    // The online meal's line must go with its row; left there, it would stand beside the offline
    // one, and the replay is expected to write exactly one.
    QFile::remove(folder + QStringLiteral("/10-9-2024.csv"));
    // Starts from the files the online kiosk left in the folder, so the pupil's year has to come
    // from them.
    auto horsLigne = Borne(true);
    EXPECT_EQ(horsLigne->HandleScan(code), TIssueScan::Enregistre);
    horsLigne.reset();
    // The replay happens while this kiosk starts, hence the offline one is closed first.
    auto enLigne = Borne();
    EXPECT_EQ(enLigne->RapportRejeu().Ecrits, 1);
    rows = Stored(false, attente, Clock::Today());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].annee, 2023);
}

TEST_F(CacheScan, TheOtherGenerationsFilesOrAMissingOneStopTheOfflineStart)
{
    // The meal kiosk's files have more fields under the same names.
    {
        auto ecole = LoadYear();
        TCacheBorne autre(ecole.get(), TContexteCache{false, false, 0}, folder);
        autre.CreateDataSets();
        autre.FillDataSets();
    }
    TControleurScan borne(folder);
    EXPECT_FALSE(borne.Start(true));
    EXPECT_TRUE(borne.StartMessage().contains(QStringLiteral("n'a pas pu être lu")))
        << borne.StartMessage().toStdString();
    EXPECT_EQ(CountRows(), 0);

    // The kiosk is destroyed at once but its files stay, replacing those of the other kiosk. The
    // offline start below then fails for the missing file alone, with a message of its own.
    Borne(); // this kiosk's own files
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/DataSetClasse")));
    TControleurScan sansClasses(folder);
    EXPECT_FALSE(sansClasses.Start(true));
    EXPECT_EQ(sansClasses.StartMessage(), QStringLiteral("Aucune informations avec lesquels travailler."));
}
