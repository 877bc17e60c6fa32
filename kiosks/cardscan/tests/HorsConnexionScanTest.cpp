// The card-scan kiosk without the database: a start from its files, the
// switch on a failed save or test, the balance copy lowered at each meal,
// the replay at the next online start (paired, nothing written twice, the
// loss time as the boundary, bad lines set aside), rows replayed as the
// kiosk records them, and the site filter of its files.

#include "kiosks/cardscan/tests/ScanFixture.h"

#include "meals/tests/PanneRepasEleve.h"
#include "platform/TFileTable.h"

#include <QDir>

namespace {

class HorsConnexionScan : public ScanFixture
{
protected:
    // The day file and the loss file written as the kiosk writes them.
    void Ligne(const QString &mat, int typeId, TDateTime moment) const
    {
        TJournalBorne journal(folder);
        QString erreur;
        ASSERT_TRUE(journal.AppendMovementLine(mat, typeId, moment, erreur)) << erreur.toStdString();
    }
    void Perte(TDateTime moment) const
    {
        TJournalBorne journal(folder);
        QString erreur;
        ASSERT_TRUE(journal.WriteConnectionLossFile(moment, erreur)) << erreur.toStdString();
    }
    void OteFichiersJour() const
    {
        QDir d(folder);
        for (const QString &f : d.entryList({QStringLiteral("*.csv"), QStringLiteral("*.txt")}, QDir::Files))
            d.remove(f);
    }
};

TDateTime HorsConnexionMoment(int jour, int h, int m, int s)
{
    return TDateTime::EncodeDateTime(2025, 1, jour, h, m, s);
}

} // namespace

TEST_F(HorsConnexionScan, AnOfflineStartServesFromTheFilesAndTheNextOnlineStartRecordsOnce)
{
    GlobalParams.BORNE_EXTE = 2; // no daily limit: only the balance stops
    GlobalParams.REPA_LIMIT = -5;
    Borne(); // the files and the options of an online start
    ASSERT_FALSE(LossFile());

    auto borne = Borne(true);
    ASSERT_TRUE(borne->Offline());
    EXPECT_TRUE(borne->StatusLine().startsWith(QStringLiteral("Vous êtes en mode hors connexion")));
    EXPECT_TRUE(LossFile());
    EXPECT_TRUE(borne->VersionLabel().isEmpty());
    EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::Enregistre);
    EXPECT_EQ(borne->Resultat().Solde, QStringLiteral("Nouveau solde : -3,50 €"));
    // The copy was lowered: a second meal would pass the floor.
    EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::SoldeInsuffisant);
    EXPECT_EQ(borne->Personne().Message, QStringLiteral("Le solde est insuffisant !"));
    EXPECT_EQ(Lignes().size(), 1);
    EXPECT_EQ(CountRows(), 0);

    // The functions that need the database say so.
    borne->SetModeReception();
    EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::HorsConnexion);
    EXPECT_EQ(borne->Message(),
              QStringLiteral("Cette fonction n'est pas encore disponible en mode hors connexion"));
    EXPECT_FALSE(borne->BuildCommandeDuJour());
    EXPECT_EQ(borne->Message(),
              QStringLiteral("Cette fonction n'est pas encore disponible en mode hors connexion"));
    QList<TTypePersonnelScan> types;
    EXPECT_FALSE(borne->StaffTypes(types));
    borne.reset();

    auto enLigne = Borne();
    ASSERT_FALSE(enLigne->Offline());
    EXPECT_EQ(enLigne->RapportRejeu().Ecrits, 1);
    const QList<StoredMeal> rows = Stored(false, eleveId, Clock::Today());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].cout, repas.montant);
    EXPECT_FALSE(rows[0].reservation);
    EXPECT_FALSE(LossFile());
    enLigne.reset();
    Borne();
    EXPECT_EQ(RowsToday(), 1);
}

TEST_F(HorsConnexionScan, AFailedStepSwitchesOfflineAndTheScanIsServedFromTheFiles)
{
    for (TEtapeScan etape :
         {TEtapeScan::Enregistrement, TEtapeScan::RepasPersonne, TEtapeScan::Solde, TEtapeScan::TypesRepas}) {
        SCOPED_TRACE(int(etape));
        ExecSql(QStringLiteral("DELETE FROM REPAS_ELEVE"));
        OteFichiersJour();
        auto borne = Borne();
        ASSERT_FALSE(borne->Offline());
        borne->SetEtapeHook(PanneA(etape));
        EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::Enregistre);
        EXPECT_TRUE(borne->Offline());
        EXPECT_TRUE(LossFile());
        EXPECT_EQ(RowsToday(), 0);
        EXPECT_EQ(Lignes().size(), 1);
        // Offline from now on: the day file says the meal is taken.
        borne->SetEtapeHook({});
        EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::DejaCommande);
        EXPECT_TRUE(borne->CanCancelLastOrder());
        borne.reset();
        auto suivante = Borne();
        EXPECT_EQ(RowsToday(), 1);
        EXPECT_FALSE(LossFile());
    }
}

TEST_F(HorsConnexionScan, TheReplayPairsWhatIsStoredAndWritesNothingTwice)
{
    // Stored before the loss, then the same line twice after it.
    AjouteRepas(eleveId, 0, repas.id, Clock::Today(), false, true); // at 08:00:00
    Ligne(matricule, repas.id, HorsConnexionMoment(15, 8, 0, 0));
    Perte(HorsConnexionMoment(15, 8, 0, 0));
    Ligne(matricule, repas.id, HorsConnexionMoment(15, 9, 30, 0));
    Ligne(matricule, repas.id, HorsConnexionMoment(15, 9, 30, 0));
    auto borne = Borne();
    EXPECT_EQ(borne->RapportRejeu().Ecrits, 2);
    EXPECT_EQ(borne->RapportRejeu().DejaPresents, 1);
    EXPECT_EQ(RowsToday(), 3);
    EXPECT_FALSE(LossFile());
    borne.reset();
    // A loss file left by a crash before its deletion: the same lines again.
    Perte(HorsConnexionMoment(15, 8, 0, 0));
    auto encore = Borne();
    EXPECT_EQ(encore->RapportRejeu().Ecrits, 0);
    EXPECT_EQ(encore->RapportRejeu().DejaPresents, 3);
    EXPECT_EQ(RowsToday(), 3);
}

TEST_F(HorsConnexionScan, TheLossTimeIsTheBoundaryAndEveryDaySinceIsReplayed)
{
    Perte(HorsConnexionMoment(13, 12, 0, 0));
    Ligne(matricule, repas.id, HorsConnexionMoment(13, 11, 59, 59)); // stored before the loss
    Ligne(matricule, repas.id, HorsConnexionMoment(13, 12, 0, 0));   // at the loss itself
    Ligne(matricule, sandwich.id, HorsConnexionMoment(14, 12, 5, 0));
    Ligne(QStringLiteral("PERS77"), repas.id, HorsConnexionMoment(15, 9, 0, 0));
    auto borne = Borne();
    EXPECT_EQ(borne->RapportRejeu().AvantPerte, 1);
    EXPECT_EQ(borne->RapportRejeu().Ecrits, 3);
    const QList<StoredMeal> treize = Stored(false, eleveId, TDateTime::EncodeDate(2025, 1, 13));
    ASSERT_EQ(treize.size(), 1);
    EXPECT_EQ(treize[0].dateRepasPris, HorsConnexionMoment(13, 12, 0, 0));
    EXPECT_EQ(Stored(false, eleveId, TDateTime::EncodeDate(2025, 1, 14)).size(), 1);
    EXPECT_EQ(RowsToday(true), 1);
    EXPECT_FALSE(LossFile());
}

TEST_F(HorsConnexionScan, BadLinesAreSetAsideAndAFailedDayKeepsTheLossFile)
{
    Perte(HorsConnexionMoment(15, 8, 0, 0));
    Ligne(matricule, repas.id, HorsConnexionMoment(15, 9, 0, 0));
    Ligne(QStringLiteral("INCONNU"), repas.id, HorsConnexionMoment(15, 9, 1, 0));
    {
        // A garbled line, then a line torn by a crash.
        QFile f(folder + QStringLiteral("/15-1-2025.csv"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("n'importe quoi\r\n" + matricule.toLatin1() + ";" + QByteArray::number(repas.id) +
                ";15/01/20");
    }
    {
        // The database refuses the day: nothing of it, the loss file stays.
        PanneRepasEleve panne("INSERT");
        auto borne = Borne();
        EXPECT_EQ(RowsToday(), 0);
        EXPECT_TRUE(LossFile());
        EXPECT_TRUE(
            borne->StatusLine().contains(QStringLiteral("Les repas hors connexion du 15/01/2025 n'ont pas pu "
                                                        "être enregistrés : rien n'a été écrit pour ce "
                                                        "jour")))
            << borne->StatusLine().toStdString();
    }
    auto borne = Borne();
    EXPECT_EQ(borne->RapportRejeu().Ecrits, 1);
    EXPECT_EQ(borne->RapportRejeu().Rejetes, 3);
    EXPECT_TRUE(borne->StatusLine().contains(QStringLiteral("3 ligne(s) de mouvement n'ont pas pu être "
                                                            "enregistrée(s)")))
        << borne->StatusLine().toStdString();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/MouvementsRejetes.csv")));
    EXPECT_EQ(RowsToday(), 1);
    EXPECT_FALSE(LossFile());
    // The kiosk is ready: the pupil has had his meal, the next one is served.
    EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::DejaCommande);
    EXPECT_EQ(borne->HandleScan(QStringLiteral("PERS77")), TIssueScan::Enregistre);
}

TEST_F(HorsConnexionScan, ReplayedRowsAreFilledAsTheKioskRecordsThem)
{
    GlobalParams.BORNE_EXTE = GlobalParams.BORNE_FACT = GlobalParams.BORNE_PERS = 2;
    ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET ORGANISME_ID = 1 WHERE ELEVE_ID = %1").arg(eleveId));
    ExecSql(QStringLiteral("UPDATE PERSONNEL SET FLG_REPAS_GRATUIT = 1 WHERE PERSONNEL_ID = %1")
                .arg(personnelId));
    const QStringList codes = {matricule, QStringLiteral("PERS77"), QStringLiteral("TECH01")};
    const auto lit = [&] {
        QStringList rows;
        for (const auto &[staff, id] : {std::pair{false, eleveId}, {true, personnelId}, {true, technicienId}})
            for (const StoredMeal &m : Stored(staff, id, Clock::Today()))
                rows << QStringLiteral("%1 %2 cout=%3 facturer=%4 reservation=%5 pris=%6 annee=%7")
                            .arg(staff ? QStringLiteral("P") : QStringLiteral("E"))
                            .arg(id)
                            .arg(m.cout.ToDouble())
                            .arg(int(m.facturer))
                            .arg(int(m.reservation))
                            .arg(int(m.pris))
                            .arg(m.annee);
        return rows;
    };
    auto borne = Borne();
    ASSERT_TRUE(borne->Cache().FindEleveCds(matricule)->Facturer);
    for (const QString &c : codes)
        ASSERT_EQ(borne->HandleScan(c), TIssueScan::Enregistre) << c.toStdString();
    borne.reset();
    const QStringList enLigne = lit();
    ASSERT_EQ(enLigne.size(), 3);
    // The billed pupil pays through the body, the free staff member nothing.
    EXPECT_TRUE(enLigne[0].contains(QStringLiteral("cout=3.5 facturer=1"))) << enLigne[0].toStdString();
    EXPECT_TRUE(enLigne[1].contains(QStringLiteral("cout=0 facturer=0"))) << enLigne[1].toStdString();

    ExecSql(QStringLiteral("DELETE FROM REPAS_ELEVE"));
    OteFichiersJour();
    auto horsLigne = Borne(true);
    for (const QString &c : codes)
        ASSERT_EQ(horsLigne->HandleScan(c), TIssueScan::Enregistre) << c.toStdString();
    horsLigne.reset();
    Borne();
    EXPECT_EQ(lit(), enLigne);
}

TEST_F(HorsConnexionScan, TheSiteFilterKeepsItsPupilsAndClassesAndEveryStaffMember)
{
    ASSERT_FALSE(site.isEmpty());
    ASSERT_NE(autreEleveId, 0);
    Reglages({{"Code_Implantation", site}});
    Borne();
    auto borne = Borne(true);
    EXPECT_TRUE(borne->Cache().FindEleveCds(matricule).has_value());
    EXPECT_FALSE(borne->Cache().FindEleveCds(autreMatricule).has_value());
    EXPECT_TRUE(borne->Cache().FindPersonnelCds(QStringLiteral("PERS77")).has_value());
    EXPECT_EQ(borne->HandleScan(autreMatricule), TIssueScan::Inconnu);
    EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::Enregistre);
    auto ecole = LoadYear();
    for (int r = 0; r < borne->Cache().Classes().RecordCount(); ++r) {
        const QString id = borne->Cache().Classes().AsString(r, QStringLiteral("ID"));
        bool duSite = false;
        for (int c = 0; c < ecole->NbClasses(); ++c)
            if (ecole->GetClasse(c)->CleClasse == id)
                duSite = ecole->GetClasse(c)->CodeImplantation == site;
        EXPECT_TRUE(duSite) << id.toStdString();
    }
    EXPECT_GT(borne->Cache().Classes().RecordCount(), 0);
}
