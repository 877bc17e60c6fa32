// The card-scan kiosk's controller online over the small demo school: a scan
// in mode 0 and in mode 1, unknown and empty codes, a code of a pupil and a
// staff member, the last order cancelled beside another kiosk's meal (and a
// refused cancellation), a day file that cannot be written, the search's
// person served under his own category, a meal served elsewhere while the
// meal page is open, reception of today's reservations, the day's orders,
// the lock and the first access, and a settings file out of range.

#include "kiosks/cardscan/tests/ScanFixture.h"

#include "meals/tests/PanneRepasEleve.h"

#include <QDir>

#include <cmath>

namespace {

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class ControleurScan : public ScanFixture
{
};

// Second of the day, date dropped: the fraction of the day times 86400, so noon (0,5) gives 43200.
// Rounding absorbs the inexact binary fraction, and the modulo brings a time rounded up to
// midnight, 86400, back to 0.
int ScanSeconde(TDateTime t)
{
    return int(std::lround((t.Value() - std::floor(t.Value())) * 86400.0)) % 86400;
}

// Types the code key by key after whatever is already in the field. Only digits may be passed:
// digitValue() gives -1 for other characters.
void ScanTape(TControleurScan &c, const QString &chiffres)
{
    for (QChar ch : chiffres)
        c.CodeDigit(ch.digitValue());
}

} // namespace

// Follows one meal through the places that must agree: the row in the table, the line in the day
// file and the result shown on the home page.
TEST_F(ControleurScan, ModeZeroRecordsTheKioskMealThenRefusesTheSecondOfTheDay)
{
    auto borne = Borne();
    ASSERT_FALSE(borne->Offline());
    EXPECT_FALSE(borne->Locked());
    EXPECT_EQ(borne->MealLabel(), QStringLiteral("Repas chaud"));
    // A code typed in another case finds the pupil.
    EXPECT_EQ(borne->HandleScan(matricule.toLower()), TIssueScan::Enregistre);

    const QList<StoredMeal> rows = Stored(false, eleveId, Clock::Today());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].typeId, repas.id);
    EXPECT_EQ(rows[0].cout, repas.montant);
    EXPECT_EQ(rows[0].personnelId, 0);
    EXPECT_TRUE(rows[0].pris);
    EXPECT_FALSE(rows[0].reservation); // never handed over again at a reception
    EXPECT_FALSE(rows[0].facturer);
    EXPECT_EQ(rows[0].typeRepasPris, 1);
    EXPECT_EQ(rows[0].annee, kYear);
    const QList<TLigneMouvement> lignes = Lignes();
    // One line for one row. The two times are compared to the second, as the file and the table
    // need not keep the same fraction.
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes[0].Matricule, matricule);
    EXPECT_EQ(lignes[0].TypeRepasId, repas.id);
    EXPECT_EQ(ScanSeconde(lignes[0].Heure), ScanSeconde(rows[0].dateRepasPris));

    EXPECT_EQ(borne->Ecran(), TEcranCode::Accueil);
    EXPECT_TRUE(borne->Resultat().Visible);
    EXPECT_EQ(borne->Resultat().Commande, QStringLiteral("Repas chaud"));
    // No payment was made: 0 less 3,50.
    EXPECT_EQ(borne->Resultat().Solde, QStringLiteral("Nouveau solde : -3,50 €"));
    EXPECT_TRUE(borne->CanCancelLastOrder());
    // The person is let go once the meal is recorded, though the result stays on display and the
    // order can still be cancelled.
    EXPECT_FALSE(borne->CurrentStudent().has_value());
    // The result survives three ticks; the fourth hides it and is the one that returns true.
    for (int tick = 1; tick <= 3; ++tick)
        EXPECT_FALSE(borne->TickAffichage()) << tick;
    EXPECT_TRUE(borne->TickAffichage());
    EXPECT_FALSE(borne->Resultat().Visible);

    // Option 1: one meal a day.
    EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::DejaCommande);
    EXPECT_EQ(borne->Ecran(), TEcranCode::RepasPris);
    EXPECT_EQ(borne->Personne().Message, QStringLiteral("Cette personne a déjà commandé !"));
    // The refusal leaves both the table and the day file as they were.
    EXPECT_EQ(RowsToday(), 1);
    EXPECT_EQ(Lignes().size(), 1);
}

TEST_F(ControleurScan, BadCodesWriteNothingAndLeaveTheKioskReady)
{
    auto borne = Borne();
    const struct
    {
        const char *code;
        TIssueScan issue;
        const char *message;
    } cas[] = {
        {"", TIssueScan::CodeVide, "Aucun code n'a été lu : scannez votre carte une nouvelle fois."},
        {"   ", TIssueScan::CodeVide, "Aucun code n'a été lu : scannez votre carte une nouvelle fois."},
        {"ZZ-INCONNU", TIssueScan::Inconnu, "Carte inconnue : aucune personne ne correspond à ce code."},
    };
    // One kiosk takes all the bad codes in turn, so a state left behind by one of them would show
    // in the next case or in the valid scan at the end. Blanks alone count as an empty code, not
    // as an unknown one.
    for (const auto &c : cas) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(borne->HandleScan(QString::fromUtf8(c.code)), c.issue);
        EXPECT_EQ(borne->Message(), QString::fromUtf8(c.message));
        EXPECT_EQ(borne->Ecran(), TEcranCode::Accueil);
    }
    EXPECT_EQ(CountRows(), 0);
    EXPECT_TRUE(Lignes().isEmpty());
    EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::Enregistre);
    // A successful scan also clears the message of the failed one before it.
    EXPECT_TRUE(borne->Message().isEmpty());
}

TEST_F(ControleurScan, ACodeOfAPupilAndAStaffMemberServesThePupilAlone)
{
    // Done before Borne(), whose cache then holds the same code in both the pupils' and the
    // staff's tables.
    ExecSql(QStringLiteral("UPDATE PERSONNEL SET MATRICULE = '%1' WHERE PERSONNEL_ID = %2")
                .arg(matricule)
                .arg(personnelId));
    auto borne = Borne();
    // Proves the clash is real: if the staff member could not be found by this code, the checks
    // below would pass without testing anything.
    ASSERT_TRUE(borne->Cache().FindPersonnelCds(matricule).has_value());
    EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::Enregistre);
    EXPECT_EQ(RowsToday(false), 1);
    EXPECT_EQ(RowsToday(true), 0);
    EXPECT_EQ(Stored(false, eleveId, Clock::Today()).first().personnelId, 0);
}

TEST_F(ControleurScan, AStaffCodeWithSpacesAndTheStaffMembersOwnPrice)
{
    auto borne = Borne();
    EXPECT_EQ(borne->HandleScan(QStringLiteral("pers 77")), TIssueScan::Enregistre);
    const QList<StoredMeal> rows = Stored(true, personnelId, Clock::Today());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].eleveId, 0);
    EXPECT_EQ(rows[0].cout, repas.montant);
    // The line carries the code as the table holds it, not as typed: "pers 77" becomes PERS77, or
    // a replay would have to clean it again.
    EXPECT_EQ(Lignes().first().Matricule, QStringLiteral("PERS77"));
}

TEST_F(ControleurScan, TheCancellationDeletesItsOwnRowNotAnotherKiosksMealOfTheSameType)
{
    // Option 2 lets the same pupil have several meals on one day, which this test needs.
    GlobalParams.BORNE_EXTE = 2;
    // Same pupil, type and day as the kiosk's own meal, so only the row id tells them apart. With
    // one such row before and one after, deleting either the first or the last match would take
    // the wrong meal.
    const int autre = AjouteRepas(eleveId, 0, repas.id, Clock::Today(), false, true);
    auto borne = Borne();
    ASSERT_EQ(borne->HandleScan(matricule), TIssueScan::Enregistre);
    ASSERT_EQ(RowsToday(), 2);
    ASSERT_EQ(borne->LastOrderRows().size(), 1);
    const int notre = borne->LastOrderRows().first();
    // Another kiosk's meal of the same type after ours.
    const int apres = AjouteRepas(eleveId, 0, repas.id, Clock::Today(), false, true);

    borne->FillAnnulation();
    EXPECT_EQ(borne->Ecran(), TEcranCode::AnnuleCommande);
    EXPECT_EQ(borne->Personne().Libelle, QStringLiteral("Repas chaud"));
    ASSERT_TRUE(borne->DeleteDerniereCommande());

    QList<int> restants;
    for (const StoredMeal &m : Stored(false, eleveId, Clock::Today()))
        restants << m.id;
    EXPECT_EQ(restants, (QList<int>{autre, apres}));
    // A deleted meal leaves its id in REPAS_ELEVE_SUPPRIMER, once.
    EXPECT_EQ(
        FirstValue(
            QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE_SUPPRIMER WHERE REPAS_ELEVE_ID = %1").arg(notre))
            .toInt(),
        1);
    // The two meals added by hand never had a line, so the cancelled meal's line was the only one
    // to remove.
    EXPECT_TRUE(Lignes().isEmpty());
    EXPECT_TRUE(borne->Resultat().Annulee);
    EXPECT_FALSE(borne->CanCancelLastOrder());
    // The order is forgotten once cancelled; a second call finds nothing to delete and says so.
    EXPECT_FALSE(borne->DeleteDerniereCommande());
}

TEST_F(ControleurScan, ModeOneRecordsTheChosenMealsAndTheirCancellationTakesThemAll)
{
    GlobalParams.BORNE_EXTE = 2;
    Reglages({{"Mode", "1"}, {"MultipleRepas", "1"}});
    auto borne = Borne();
    ASSERT_EQ(borne->HandleScan(matricule), TIssueScan::ChoixRepas);
    EXPECT_EQ(borne->Ecran(), TEcranCode::Repas);
    EXPECT_TRUE(borne->Personne().SoldeVisible);
    EXPECT_FALSE(borne->ValidateEnabled()); // multi-choice: nothing chosen in advance
    // Validating with nothing chosen is refused with a message, and the page stays usable for the
    // clicks below.
    EXPECT_FALSE(borne->ValidateMealChoice());
    EXPECT_EQ(borne->Message(), QStringLiteral("Veuillez sélectionner un repas"));
    const QList<TBoutonRepasScan> boutons = borne->MealButtons();
    // Buttons are clicked by position, so the positions are looked up by type id instead of being
    // assumed. A type without a button leaves -1 and stops the test before it is used as an index.
    int iRepas = -1, iSandwich = -1;
    for (int i = 0; i < boutons.size(); ++i) {
        if (boutons[i].TypeId == repas.id)
            iRepas = i;
        if (boutons[i].TypeId == sandwich.id)
            iSandwich = i;
    }
    ASSERT_GE(iRepas, 0);
    ASSERT_GE(iSandwich, 0);
    borne->ClickBoutonRepas(iRepas);
    borne->ClickBoutonRepas(iSandwich);
    // 3,50 for the meal and 2,80 for the sandwich make 6,30. The total here drops the last zero
    // while the balance below keeps two decimals.
    EXPECT_EQ(borne->ChosenLines(), (QStringList{QStringLiteral("-Repas chaud"), QStringLiteral("-Sandwich"),
                                                 QStringLiteral("Total : 6,3 €")}));
    ASSERT_TRUE(borne->ValidateMealChoice());
    EXPECT_EQ(RowsToday(), 2);
    EXPECT_EQ(Lignes().size(), 2);
    EXPECT_EQ(borne->Resultat().Commande, QStringLiteral("Commande confirmée"));
    EXPECT_EQ(borne->Resultat().Solde, QStringLiteral("Nouveau solde : -6,30 €"));

    borne->FillAnnulation();
    EXPECT_TRUE(borne->Personne().Libelle.isEmpty()); // two meals: no label
    // Both meals were validated as one order, so one cancellation removes both rows and both
    // lines.
    ASSERT_TRUE(borne->DeleteDerniereCommande());
    EXPECT_EQ(RowsToday(), 0);
    EXPECT_TRUE(Lignes().isEmpty());
}

TEST_F(ControleurScan, OptionThreeClosesTheTypesTakenTodayAndOptionOneKeepsTheFirstChoiceOnly)
{
    const struct
    {
        int option;
        // Counts the meal already taken: with option 3 the sandwich is added to it (1 + 1 = 2),
        // with option 1 it stays alone.
        int rows; // after the sandwich is validated
    } cas[] = {
        {3, 2},
        {1, 1},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.option);
        // The cases share one database, so the meals of the case before must go first.
        ExecSql(QStringLiteral("DELETE FROM REPAS_ELEVE"));
        GlobalParams.BORNE_EXTE = c.option;
        Reglages({{"Mode", "1"}, {"MultipleRepas", "1"}});
        AjouteRepas(eleveId, 0, repas.id, Clock::Today(), false, true);
        auto borne = Borne();
        const TIssueScan issue = borne->HandleScan(matricule);
        // Option 1 already refuses at the scan: there is no meal page and no button to look at.
        if (c.option == 1) {
            EXPECT_EQ(issue, TIssueScan::DejaCommande);
            EXPECT_EQ(RowsToday(), c.rows);
            continue;
        }
        ASSERT_EQ(issue, TIssueScan::ChoixRepas);
        EXPECT_FALSE(borne->Flags().MultiChoix); // option 3 turns multi-choice off
        int iSandwich = -1;
        for (int i = 0; i < borne->MealButtons().size(); ++i) {
            const TBoutonRepasScan &b = borne->MealButtons()[i];
            if (b.TypeId == repas.id)
                EXPECT_FALSE(b.Enabled);
            if (b.TypeId == sandwich.id) {
                EXPECT_TRUE(b.Enabled);
                iSandwich = i;
            }
        }
        ASSERT_GE(iSandwich, 0);
        // Without multi-choice the page can open with a meal already pressed. The sandwich is
        // clicked only when it is not that one, so that the click cannot undo the choice.
        if (!borne->MealButtons()[iSandwich].Down)
            borne->ClickBoutonRepas(iSandwich);
        ASSERT_TRUE(borne->ValidateMealChoice()) << borne->Message().toStdString();
        EXPECT_EQ(RowsToday(), c.rows);
    }
}

// A reservation is a row with the reservation flag set and the meal not yet taken. Reception marks
// such rows of today as taken and leaves them in the table, which is how a second visit is told
// from a person who ordered nothing.
TEST_F(ControleurScan, ReceptionHandsOverTodaysReservationsOnce)
{
    Reglages({{"Mode", "2"}});
    AjouteRepas(eleveId, 0, repas.id, Clock::Today(), true, false);
    AjouteRepas(eleveId, 0, sandwich.id, Clock::Today(), true, false, crudites.id);
    AjouteRepas(eleveId, 0, repas.id, Clock::Today() + 1, true, false); // tomorrow's
    AjouteRepas(0, personnelId, sandwich.id, Clock::Today(), true, false, crudites.id);
    auto borne = Borne();
    EXPECT_TRUE(borne->CommandeButtonVisible());

    ASSERT_EQ(borne->HandleScan(matricule), TIssueScan::Reception);
    EXPECT_EQ(borne->Ecran(), TEcranCode::Reception);
    EXPECT_EQ(borne->Personne().Libelle, QStringLiteral("Repas chaud + Sandwich + Crudités"));
    EXPECT_TRUE(borne->Personne().ValiderActif);
    ASSERT_TRUE(borne->ValidateReception());
    // Both of today's rows are marked by the single validation, while tomorrow's must stay open.
    int pris = 0;
    for (const StoredMeal &m : Stored(false, eleveId, Clock::Today()))
        pris += m.pris ? 1 : 0;
    EXPECT_EQ(pris, 2);
    EXPECT_EQ(Stored(false, eleveId, Clock::Today() + 1).first().pris, false);

    // The second scan still opens the reception page, but with a red label and no way to validate,
    // so nothing is handed over twice.
    ASSERT_EQ(borne->HandleScan(matricule), TIssueScan::Reception);
    EXPECT_EQ(borne->Personne().Libelle, QStringLiteral("Cette personne est déjà venu chercher son repas"));
    EXPECT_TRUE(borne->Personne().LibelleRouge);
    EXPECT_FALSE(borne->Personne().ValiderActif);

    // A staff member's supplement after a single blank.
    ASSERT_EQ(borne->HandleScan(QStringLiteral("PERS77")), TIssueScan::Reception);
    EXPECT_EQ(borne->Personne().Libelle, QStringLiteral("Sandwich Crudités"));
    // Leaves without validating; the staff member's reservation was only looked at.
    borne->ReturnHome();

    // A meal recorded at a kiosk is never a reservation.
    ExecSql(QStringLiteral("DELETE FROM REPAS_ELEVE"));
    Reglages({{"Mode", "0"}});
    auto caisse = Borne();
    ASSERT_EQ(caisse->HandleScan(matricule), TIssueScan::Enregistre);
    // Same kiosk, now in reception: its own meal has the reservation flag off, so the label says
    // nothing was ordered, not that the meal was already fetched.
    caisse->SetModeReception();
    ASSERT_EQ(caisse->HandleScan(matricule), TIssueScan::Reception);
    EXPECT_EQ(caisse->Personne().Libelle,
              QStringLiteral("Cette personne n'a commandé aucun repas pour aujourd'hui"));
}

TEST_F(ControleurScan, TheDaysOrdersCountEachTypeAndSupplementPair)
{
    // Rows are grouped on type and supplement, whoever ordered them and whether reserved or taken:
    // the pupil's and the staff member's sandwiches with crudités add up to 2, the plain one stays
    // apart, and yesterday's meal is left out.
    AjouteRepas(eleveId, 0, sandwich.id, Clock::Today(), true, false, crudites.id);
    AjouteRepas(eleveId, 0, sandwich.id, Clock::Today(), false, true);
    AjouteRepas(0, personnelId, sandwich.id, Clock::Today(), true, true, crudites.id);
    AjouteRepas(eleveId, 0, repas.id, Clock::Today(), false, false);
    AjouteRepas(eleveId, 0, repas.id, Clock::Today() - 1, false, true); // yesterday's
    auto borne = Borne();
    ASSERT_TRUE(borne->BuildCommandeDuJour());
    EXPECT_EQ(borne->Ecran(), TEcranCode::Commande);
    QStringList lignes;
    for (const TLigneCommandeJour &l : borne->CommandeDuJour())
        lignes << QStringLiteral("%1x %2").arg(l.Quantite).arg(l.Texte);
    // Sorted on the type: the meal (created first) before the sandwiches.
    EXPECT_EQ(lignes, (QStringList{QStringLiteral("1x Repas chaud"), QStringLiteral("2x Sandwich Crudités"),
                                   QStringLiteral("1x Sandwich")}));
    const TEnteteCommandeJour entete = borne->EnteteCommandeDuJour();
    // Comes from the day the fixture fixes, not from the machine's date.
    EXPECT_EQ(entete.DateDebut, QStringLiteral("mercredi 15 janvier 2025"));
    EXPECT_FALSE(entete.AnneeScolaire.isEmpty());
}

TEST_F(ControleurScan, TheLockOpensWithTheCodeOrATechniciansBadgeOnly)
{
    // Set before the kiosk starts, as a kiosk with a code starts locked. The prompt stays empty
    // because it serves only the choice of a first code.
    GlobalParams.CODE_BORNE = 42;
    auto borne = Borne();
    ASSERT_TRUE(borne->Locked());
    EXPECT_TRUE(borne->SecurityPrompt().isEmpty());
    // Locked means locked: the settings do not open and the modes do not change.
    EXPECT_FALSE(borne->OpenSettings());
    borne->SetModeReception();
    EXPECT_EQ(borne->Mode(), 0);
    // A scan is a badge: a staff member without the right does not open it.
    EXPECT_EQ(borne->HandleScan(QStringLiteral("PERS77")), TIssueScan::BadgeRefuse);
    EXPECT_EQ(borne->Message(), QStringLiteral("Ce badge n'ouvre pas les paramètres de la borne."));
    // The badge was not served as a meal either: while locked, a scan is tried only as a key.
    EXPECT_EQ(CountRows(), 0);
    ScanTape(*borne, QStringLiteral("41"));
    EXPECT_FALSE(borne->CheckSecurityCode());
    EXPECT_EQ(borne->Message(), QStringLiteral("Le code est incorrect."));
    // Empties the field whether or not the wrong code was left in it; otherwise the next digits
    // could be added after 41.
    while (!borne->CodeText().isEmpty())
        borne->CodeBackspace();
    ScanTape(*borne, QStringLiteral("0042")); // a number: leading zeros open too
    ASSERT_TRUE(borne->CheckSecurityCode());
    EXPECT_FALSE(borne->Locked());
    EXPECT_TRUE(borne->OpenSettings());
    EXPECT_EQ(borne->Ecran(), TEcranCode::Parametre);

    // The first kiosk is open by now, so the badge needs a second one, locked by the same code.
    auto autre = Borne();
    ASSERT_TRUE(autre->Locked());
    EXPECT_EQ(autre->HandleScan(QStringLiteral("tech01")), TIssueScan::Deverrouille);
    EXPECT_FALSE(autre->Locked());
}

// Walks through the choice of a first code: a first entry, a second one to confirm it, and back to
// the start when they differ. CheckSecurityCode() returns false after a good first entry too, so
// the prompt, not the result, tells which step comes next.
TEST_F(ControleurScan, TheFirstAccessWithoutACodeSetsOneTwice)
{
    auto borne = Borne();
    ASSERT_FALSE(borne->Locked());
    // Asking for the settings without a code is what locks the kiosk: it answers false and asks
    // for a code to be chosen.
    EXPECT_FALSE(borne->OpenSettings());
    ASSERT_TRUE(borne->Locked());
    EXPECT_EQ(borne->SecurityPrompt(),
              QStringLiteral("Aucun code n'est défini : choisissez un code de 1 à 8 chiffres."));
    ScanTape(*borne, QStringLiteral("0"));
    EXPECT_FALSE(borne->CheckSecurityCode());
    EXPECT_EQ(borne->Message(), QStringLiteral("Le code doit compter de 1 à 8 chiffres et ne pas valoir 0."));
    // The refused 0 was cleared from the field, otherwise it would be the first of the eight
    // digits kept.
    ScanTape(*borne, QStringLiteral("123456789")); // the ninth digit is not taken
    EXPECT_EQ(borne->CodeText(), QStringLiteral("12345678"));
    EXPECT_FALSE(borne->CheckSecurityCode());
    EXPECT_EQ(borne->SecurityPrompt(), QStringLiteral("Tapez le code une seconde fois."));
    ScanTape(*borne, QStringLiteral("1234"));
    EXPECT_FALSE(borne->CheckSecurityCode());
    EXPECT_EQ(borne->Message(), QStringLiteral("Les deux codes ne sont pas identiques : recommencez."));
    EXPECT_EQ(borne->SecurityPrompt(),
              QStringLiteral("Aucun code n'est défini : choisissez un code de 1 à 8 chiffres."));
    // The 1234 that failed as a confirmation does not count as a new first entry, so it has to be
    // typed twice more.
    ScanTape(*borne, QStringLiteral("1234"));
    EXPECT_FALSE(borne->CheckSecurityCode());
    ScanTape(*borne, QStringLiteral("1234"));
    ASSERT_TRUE(borne->CheckSecurityCode());
    EXPECT_FALSE(borne->Locked());
    EXPECT_EQ(borne->Ecran(), TEcranCode::Parametre);
    // The code is kept in two places, the PARAM table and the kiosk's settings file, and both must
    // hold the same value.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'CODE_BORNE'")).toString(),
        QStringLiteral("1234"));
    KioskIniFile file(folder + QStringLiteral("/ParametreRepas.ini"));
    file.Load();
    EXPECT_EQ(file.ReadInteger(QStringLiteral("Code_Secu"), 0), 1234);
}

TEST_F(ControleurScan, ASettingsValueOutOfRangeIsSaidAndTheKioskStillServes)
{
    Reglages({{"Mode", "7"}});
    auto borne = Borne();
    EXPECT_EQ(borne->Message(),
              QStringLiteral("Le mode 7 du fichier ParametreRepas.ini n'existe pas : la borne "
                             "travaille en mode « Repas au choix »."));
    // A mode that does not exist falls back to 1, the choice of meals; the kiosk starts and serves
    // all the same.
    EXPECT_EQ(borne->Mode(), 1);
    EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::ChoixRepas);

    // A meal type the table no longer has: no meal in mode 0, and said.
    Reglages({{"Mode", "0"}, {"TypeRepas", "99999"}});
    auto sansType = Borne();
    EXPECT_EQ(sansType->Message(),
              QStringLiteral("Le repas de la borne n'existe plus : choisissez-le dans les paramètres."));
    EXPECT_EQ(sansType->MealLabel(), QStringLiteral("Aucun repas sélectionné"));
    EXPECT_EQ(sansType->HandleScan(matricule), TIssueScan::Refuse);
    EXPECT_EQ(sansType->Message(), QStringLiteral("Aucun type de repas existant"));
    EXPECT_EQ(CountRows(), 0);
    // An unknown type is refused by the setter as well. A valid one takes effect at once, without
    // a restart, and is written to the settings file, read back below through a new object.
    EXPECT_FALSE(sansType->SetModeUnRepas(99999));
    ASSERT_TRUE(sansType->SetModeUnRepas(sandwich.id));
    EXPECT_EQ(sansType->HandleScan(matricule), TIssueScan::Enregistre);
    KioskIniFile file(folder + QStringLiteral("/ParametreRepas.ini"));
    file.Load();
    EXPECT_EQ(file.ReadInteger(QStringLiteral("TypeRepas"), 0), sandwich.id);
}

TEST_F(ControleurScan, ARefusedCancellationKeepsItsRowsAndPutsItsLinesBack)
{
    auto borne = Borne();
    ASSERT_EQ(borne->HandleScan(matricule), TIssueScan::Enregistre);
    {
        // Makes the DELETE on REPAS_ELEVE fail for as long as it lives; the block ends before the
        // second try so that this one can succeed.
        PanneRepasEleve panne("DELETE");
        EXPECT_FALSE(borne->DeleteDerniereCommande());
    }
    EXPECT_TRUE(borne->Message().startsWith(QStringLiteral("La commande n'a pas été supprimée : ")))
        << borne->Message().toStdString();
    // A refused statement is not a lost connection: the kiosk must stay online.
    EXPECT_FALSE(borne->Offline());
    // Row, line and deletion record go together: since the row is still there, its line must be
    // back in the file and no deletion may be recorded.
    EXPECT_EQ(RowsToday(), 1);
    EXPECT_EQ(Lignes().size(), 1);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE_SUPPRIMER")).toInt(), 0);
    // Still the last order: a second try goes through.
    ASSERT_TRUE(borne->DeleteDerniereCommande());
    EXPECT_EQ(RowsToday(), 0);
    EXPECT_TRUE(Lignes().isEmpty());
}

TEST_F(ControleurScan, ADayFileThatCannotBeWrittenRefusesTheMeal)
{
    // Started before the folder is made, so it is the writing of the meal that fails and not the
    // start.
    auto borne = Borne();
    // A folder where the day's file should be.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("15-1-2025.csv")));
    EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::Refuse);
    EXPECT_TRUE(borne->Message().startsWith(QStringLiteral("Le repas n'a pas été enregistré : ")))
        << borne->Message().toStdString();
    EXPECT_EQ(borne->Ecran(), TEcranCode::Accueil);
    EXPECT_FALSE(borne->CanCancelLastOrder());
    // Without its line in the day file the meal must not be in the table either.
    EXPECT_EQ(CountRows(), 0);
    ASSERT_TRUE(QDir(folder).rmdir(QStringLiteral("15-1-2025.csv")));
    // The same pupil is served once the file can be written: the refused try does not count as his
    // one meal of the day.
    EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::Enregistre);
}

TEST_F(ControleurScan, TheSearchServesTheChosenPersonUnderHisOwnCategory)
{
    GlobalParams.BORNE_PERS = 2;
    auto borne = Borne();
    QList<TTypePersonnelScan> types;
    ASSERT_TRUE(borne->StaffTypes(types));
    ASSERT_FALSE(types.isEmpty());
    // Each category offered by the search has at least one staff member in the cache, so none
    // opens on an empty list.
    for (const TTypePersonnelScan &t : types)
        EXPECT_FALSE(borne->Cache().PersonnelsType(t.Id).isEmpty()) << t.Libelle.toStdString();
    const QList<TClasseCds> classes = borne->Cache().ClassesNiveau(1);
    ASSERT_FALSE(classes.isEmpty());
    for (const TClasseCds &c : classes)
        EXPECT_EQ(c.Niveau, 1);

    // A paying staff member first, then the boarder picked on the photos:
    // the boarder's meal is free, as his own category says.
    ASSERT_EQ(borne->HandleScan(QStringLiteral("PERS77")), TIssueScan::Enregistre);
    const auto interne = borne->Cache().EleveById(school.boarderId);
    // Checks that he is a boarder in the cache, since the free meal expected below rests on it.
    ASSERT_TRUE(interne.has_value());
    ASSERT_TRUE(interne->Interne);
    EXPECT_EQ(borne->ValidateSearchEleve(*interne), TIssueScan::Enregistre);
    EXPECT_TRUE(borne->ViaSearch());
    const QList<StoredMeal> rows = Stored(false, school.boarderId, Clock::Today());
    ASSERT_EQ(rows.size(), 1);
    // A default Currency is zero: the row is written, at no cost.
    EXPECT_EQ(rows[0].cout, Currency());
    EXPECT_TRUE(borne->Resultat().Solde.isEmpty()); // no balance shown to a free person
}

TEST_F(ControleurScan, AMealServedElsewhereWhileTheMealPageIsOpenIsNotServedTwice)
{
    Reglages({{"Mode", "1"}});
    auto borne = Borne();
    ASSERT_EQ(borne->HandleScan(matricule), TIssueScan::ChoixRepas);
    ASSERT_TRUE(borne->ValidateEnabled()); // one meal pressed in advance
    // Added after the scan has already let the pupil through, so only a fresh look at the table on
    // validation can see it.
    AjouteRepas(eleveId, 0, sandwich.id, Clock::Today(), false, true); // another kiosk, meanwhile
    EXPECT_FALSE(borne->ValidateMealChoice());
    EXPECT_EQ(borne->Ecran(), TEcranCode::RepasPris);
    // The one row is the other kiosk's; the refused order leaves neither a row nor a line of its
    // own.
    EXPECT_EQ(RowsToday(), 1);
    EXPECT_TRUE(Lignes().isEmpty());
}
