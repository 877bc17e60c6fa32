/*
 * Tests the entry of a pupil's meals: the checks before saving, the addition, modification and
 * deletion of a meal, and the rules for cost, lateness and month code. The fixture loads a school
 * year, a pupil and the meal types, and Compte() binds them to a recorder that takes the
 * platform's place. Each operation works through that account, and its effects are read back from
 * the table, the account's rows, the year's collection and the recorded calls. Dialogs are
 * answered from scripts, so the answers must be listed in the order the dialogs appear. Dates
 * matter because the test clock stands at 15 January 2025, 10:00.
 */
#include "meals/SaisieRepas.h"
#include "meals/tests/RepasAnneeFixture.h"

#include "core/tests/DroitsUtilisateurs.h"
#include "meals/Class_RepasServices.h"

#include <QStringList>

namespace {

// The platform calls of one entry, as the exchange would receive them.
struct SaisieRepasAppels
{
    QStringList envois;   // "type@day" of each reservation sent
    QStringList retraits; // the same of each reservation withdrawn
    // Counts the calls only; no amount is kept, so tests can check how often the balance was sent
    // but not its value.
    int soldes = 0;
    bool echoue = false; // the send flags the row as failed

    // The three callbacks capture this, so the recorder must stay at the same address for as long
    // as an account built from it is in use.
    TPlateformeSaisieRepas Plateforme()
    {
        TPlateformeSaisieRepas p;
        p.SendReservation = [this](TRepasEleve &r) {
            // The text is built at the moment of the call. A later change to the row does not
            // alter what was recorded, which lets tests tell former values from new ones.
            envois << Texte(r);
            if (echoue)
                r.FLG_FAIL_LMV = true;
        };
        // Withdrawals go to their own list, so a modify that withdraws and sends again can be
        // checked on each side separately.
        p.DeleteOnlineReservation = [this](const TRepasEleve &r) { retraits << Texte(r); };
        p.SendMealBalance = [this] { ++soldes; };
        return p;
    }
    static QString Texte(const TRepasEleve &r)
    {
        // The time of day is dropped: type 12 on 20 January 2025 gives "12@2025-01-20" whatever
        // the hour stored in the row.
        return QStringLiteral("%1@%2").arg(r.REPAS_TYPE_ID).arg(r.DATE_REPAS.ToDate().toString(Qt::ISODate));
    }
};

// The tick-box confirmation answered by the test, put back after.
struct SaisieRepasConfirme
{
    explicit SaisieRepasConfirme(bool oui)
    {
        // The callback is global and captures this, so keep only one of these objects alive at a
        // time and do not copy it.
        SetCheckBoxConfirmer([this, oui](const QString &q, const QString &s) {
            // Question and tick-box label are joined by "|", so one string checks both. The size
            // of the list tells how often the user was asked.
            questions << q + QLatin1Char('|') + s;
            return oui;
        });
    }
    // Clears the callback instead of restoring an earlier one. Without this, a question asked
    // later would write into a destroyed object.
    ~SaisieRepasConfirme() { SetCheckBoxConfirmer({}); }
    QStringList questions;
};

} // namespace

// Base of the tests here. It owns the year, the meal types and the current account's rows; the
// pupil and the meal types handed to the tests are plain pointers into those owners.
class SaisieRepasDb : public RepasAnneeDb
{
protected:
    SaisieRepasDb()
    {
        ecole = LoadYear();
        eleve = PupilOfClass(*ecole, '1');
        // The drink is added before the type list is built below, because Type(boisson) must find
        // it in that list.
        boisson = AddType("Jus", kTypeRepasBoisson, 0, 150);
        types = std::make_unique<TTypesRepas>();
        // No reservation late unless a test says so.
        GlobalParams.REPA_HEURE = GlobalParams.REPA_HEURF = TDateTime::FromTime(QTime(23, 59));
    }

    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }
    // Reads the first column of the first row, so the query must return one row, such as a
    // COUNT(*) or a search by id.
    static int Int(const QString &sql)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }

    // The pointer belongs to the types list and must not be deleted by the caller.
    TTypeRepas *Type(const TypeFixture &f) const { return types->FindById(f.id); }

    // The pupil's account as the window holds it.
    TCompteSaisieRepas Compte(TEleve *e)
    {
        // Replaces the rows of the previous account. An account returned earlier still points to
        // the old collection, so neither it nor the meals obtained through it may be used after a
        // new call.
        pupilRows = std::make_unique<TRepasElevesReduit>(kYear, e->ELEVE_ID, true, false);
        return {ecole.get(), e, pupilRows.get(), appels.Plateforme()};
    }

    // "Sauvegarder" in add mode: the checks, then the addition.
    TRepasEleve *Sauvegarde(const TCompteSaisieRepas &compte, const TSaisieRepas &saisie)
    {
        // A refused check and a failed addition both give null; the messages shown tell them
        // apart.
        if (!VerifieSaisieRepas(compte, saisie))
            return nullptr;
        return AjouteRepasSaisi(compte, saisie).Repas;
    }

    static QStringList Textes(const ScriptedMessageResponder &r)
    {
        QStringList t;
        for (const MessageRequest &m : r.Shown())
            t << m.text;
        return t;
    }

    // Declared before pupilRows, so it is destroyed after it. Loading another year invalidates
    // eleve, which must then be fetched again.
    std::unique_ptr<TEcole> ecole;
    TEleve *eleve = nullptr;
    std::unique_ptr<TTypesRepas> types;
    std::unique_ptr<TRepasElevesReduit> pupilRows;
    SaisieRepasAppels appels;
    TypeFixture boisson;
};

// Who pays what: the category's price, or nothing for a boarder not charged;
// with tariffs by category only his meals and sandwiches are free.
TEST_F(SaisieRepasDb, CostRuleByTariffsBoarderLevelOrganisationAndKind)
{
    const struct
    {
        const char *what;
        // The first six values of TTarifEleveRepas, in its own order. rIf and rIs are the charging
        // switches for primary and secondary boarders; the cases set the wrong one to prove that
        // it has no effect.
        bool flgTarif, interne, fondamental, organisme, rIf, rIs;
        int categorie;
        int kind;    // 1 meal, 2 sandwich with sauce, 4 drink
        int attendu; // 0 free, 1 base price, 2 the category's tariff
    } cases[] = {
        {"day pupil, no tariffs", false, false, false, false, false, false, 0, 1, 1},
        {"boarder not charged, no tariffs, drink free too", false, true, false, false, false, false, 0, 4, 0},
        {"secondary boarder charged by R_IS_PAYAN", false, true, false, false, false, true, 0, 1, 1},
        {"secondary boarder: R_IF_PAYAN does not count", false, true, false, false, true, false, 0, 1, 0},
        {"primary boarder charged by R_IF_PAYAN", false, true, true, false, true, false, 0, 1, 1},
        {"primary boarder: R_IS_PAYAN does not count", false, true, true, false, false, true, 0, 1, 0},
        {"primary boarder with an organisation", false, true, true, true, false, false, 0, 1, 1},
        {"tariffs, day pupil pays his category", true, false, false, false, false, false, 3, 1, 2},
        {"tariffs, boarder's meal free", true, true, false, false, false, false, 3, 1, 0},
        {"tariffs, boarder's sandwich free", true, true, false, false, false, false, 3, 2, 0},
        {"tariffs, boarder's drink paid", true, true, false, false, false, false, 3, 4, 2},
        {"tariffs, boarder charged", true, true, false, false, false, true, 2, 2, 2},
    };
    TTypeRepas *sauceType = Type(sauce);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Filled by position, so the order of these seven arguments must follow the struct.
        // Swapping two of the booleans would still compile.
        TTarifEleveRepas t{c.flgTarif, c.interne, c.fondamental, c.organisme, c.rIf, c.rIs, c.categorie};
        const TypeFixture &f = c.kind == 1 ? repas : c.kind == 2 ? sandwich : boisson;
        TSupplementsRepas sup{};
        if (c.kind == 2)
            sup[0] = sauceType;
        // Stays at its default, zero, for the cases that expect a free meal.
        Currency attendu;
        if (c.attendu == 1)
            attendu = f.montant + (c.kind == 2 ? sauce.montant : Currency());
        // For the boarder charged in category 2, the sandwich with sauce must cost
        // sandwich.tarif[2] + sauce.tarif[2]: the supplement follows the same category as the
        // meal.
        if (c.attendu == 2)
            attendu = f.tarif[c.categorie] + (c.kind == 2 ? sauce.tarif[c.categorie] : Currency());
        EXPECT_EQ(CoutRepasSaisi(t, Type(f), sup), attendu);
    }

    // Through a real boarder: his study says "I", his class gives the level.
    TEleve *interne = ecole->GetEleveById(school.boarderId);
    ASSERT_NE(interne, nullptr);
    GlobalParams.FLG_TARIF = true;
    // Both switches are off, so this boarder is not charged whichever level his class has.
    GlobalParams.R_IF_PAYAN = GlobalParams.R_IS_PAYAN = false;
    const TCompteSaisieRepas compte = Compte(interne);
    const int categorie = interne->GetCategorieTarif();
    ScriptedMessageResponder vues;
    // The drink goes in first: the checks below expect rows[0] to be the drink and rows[1] the hot
    // meal.
    TRepasEleve *jus = AjouteRepasSaisi(compte, {Type(boisson), Day(2025, 1, 16)}).Repas;
    TRepasEleve *chaud = AjouteRepasSaisi(compte, {Type(repas), Day(2025, 1, 16)}).Repas;
    ASSERT_TRUE(jus && chaud);
    const QList<StoredMeal> rows = Stored(false, interne->ELEVE_ID, Day(2025, 1, 16));
    ASSERT_EQ(rows.size(), 2);
    // With tariffs on, the drink is paid even by a boarder who is not charged, while the hot meal
    // of the same day costs nothing and is not billed.
    EXPECT_EQ(rows[0].cout, GetTarifRepas(Type(boisson), categorie));
    EXPECT_EQ(rows[1].cout, Currency());
    EXPECT_FALSE(rows[1].facturer);
    // An organisation makes him pay, and bills the row, on a modify too.
    interne->FlgOrganisme = true;
    // Day and type are unchanged, so only the organisation can explain the new cost: a modify
    // works out the price again from the pupil as he is now.
    ASSERT_TRUE(ModifieRepasSaisi(compte, {Type(repas), Day(2025, 1, 16)}, chaud).Repas);
    const QList<StoredMeal> apres = Stored(false, interne->ELEVE_ID, Day(2025, 1, 16));
    EXPECT_EQ(apres[1].cout, GetTarifRepas(Type(repas), categorie));
    EXPECT_TRUE(apres[1].facturer);
    EXPECT_TRUE(vues.Shown().isEmpty());
}

// The refusals of "Sauvegarder": nothing is written and the user is told.
TEST_F(SaisieRepasDb, RefusalsAndDuplicateConfirmationWriteNothing)
{
    const TDateTime aujourdhui = Day(2025, 1, 15);
    {
        SaisieRepasConfirme oui(true);
        ScriptedMessageResponder vues;
        // This meal is the duplicate that the later cases for the same day run into.
        ASSERT_TRUE(Sauvegarde(Compte(eleve), {Type(repas), aujourdhui}));
    }
    // Counted after that first meal, so the cases measure only what they add themselves.
    const int avant = CountRows();
    const struct
    {
        const char *what;
        // confirme is the answer given if the question comes. It is true in the first two cases,
        // yet no question is expected: those refusals must come before the duplicate check.
        bool sansType, reservation, confirme;
        TDateTime jour;
        const char *message; // the warning; empty when none
        bool question;       // the duplicate question is asked
        bool ajoute;
    } cases[] = {
        {"no type", true, false, true, aujourdhui, "Aucun type de repas n'existe", false, false},
        {"reservation yesterday", false, true, true, aujourdhui - 1,
         "Vous ne pouvez pas réserver pour une date antérieur", false, false},
        {"duplicate refused", false, false, false, aujourdhui, "", true, false},
        {"duplicate confirmed", false, false, true, aujourdhui, "", true, true},
        {"meal served yesterday", false, false, true, aujourdhui - 1, "", false, true},
        {"reservation today", false, true, true, aujourdhui, "", true, true},
    };
    // Runs on from case to case. Three cases add a meal, so the last expected count is avant + 3.
    int attendu = avant;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SaisieRepasConfirme confirme(c.confirme);
        ScriptedMessageResponder vues;
        if (*c.message)
            vues.Script(MessageAnswer::Ok);
        // A new account for each case; the meal returned by the previous case is not used past
        // this point.
        const TCompteSaisieRepas compte = Compte(eleve);
        TRepasEleve *r = Sauvegarde(compte, {c.sansType ? nullptr : Type(repas), c.jour, {}, c.reservation});
        EXPECT_EQ(r != nullptr, c.ajoute);
        EXPECT_EQ(Textes(vues), *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        // The comparison covers the number of questions too: an empty list proves that the user
        // was not asked at all.
        EXPECT_EQ(confirme.questions,
                  c.question ? QStringList{QStringLiteral("Ce repas existe déjà pour cette date voulez-vous "
                                                          "l'ajouter ?|Oui je souhaite ajouter ce repas "
                                                          "supplémentaire pour le même jour")}
                             : QStringList{});
        attendu += c.ajoute ? 1 : 0;
        EXPECT_EQ(CountRows(), attendu);
    }
    // In modify mode the meal modified counts as the duplicate.
    SaisieRepasConfirme non(false);
    const TCompteSaisieRepas compte = Compte(eleve);
    TSaisieRepas memes{Type(repas), aujourdhui - 1};
    // The check receives no meal being modified and so cannot leave it out. The only meal of that
    // day is the one added by "meal served yesterday", and it is enough to raise the question.
    EXPECT_FALSE(VerifieSaisieRepas(compte, memes));
    EXPECT_EQ(non.questions.size(), 1);
}

// A served meal and a reservation: their columns, numbers, ten supplement
// slots, the platform told, the year's collection given a stored copy.
TEST_F(SaisieRepasDb, AddedMealsAreNumberedPricedSentAndJoinTheYear)
{
    // Fetched before the additions, so the year's collection is already there when the new meals
    // have to join it.
    TRepasEleves *annee = ecole->GetRepasEleves();
    const int anneeAvant = annee->Count();
    // Twelve ticks, crudités and sauces in turn.
    QList<TTypeRepas *> ticks;
    QList<int> ordre;
    // Even ticks are crudités and odd ones sauces, six of each. The first ten hold five of each,
    // which is where the two factors of 5 in the expected cost come from.
    for (int i = 0; i < 12; ++i) {
        TTypeRepas *t = Type(i % 2 ? sauce : crudites);
        ticks << t;
        ordre << t->Id;
    }
    ScriptedMessageResponder vues;
    const TCompteSaisieRepas compte = Compte(eleve);
    // The last value, 7, ends up in a different column by kind: a served meal keeps it as borneId,
    // while the reservation below has borneId 0 and keeps 7 in RESERVATION_FOR_RESTO_ID.
    const TRepasSaisi servi = AjouteRepasSaisi(compte, {Type(sandwich), Day(2025, 1, 20), ticks, false, 7});
    const TRepasSaisi reserve = AjouteRepasSaisi(compte, {Type(repas), Day(2025, 8, 12), {}, true, 7});
    const TRepasSaisi septembre = AjouteRepasSaisi(compte, {Type(repas), Day(2025, 9, 2), {}, true, 0});
    ASSERT_TRUE(servi.Repas && reserve.Repas && septembre.Repas);
    EXPECT_TRUE(vues.Shown().isEmpty());

    const QList<StoredMeal> s = Stored(false, eleve->ELEVE_ID, Day(2025, 1, 20));
    ASSERT_EQ(s.size(), 1);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(s[0].supplements[size_t(i)], ordre[i]) << i;
    // The ten kept are charged, the last two ticks not.
    EXPECT_EQ(s[0].cout, sandwich.montant + crudites.montant * 5 + sauce.montant * 5);
    EXPECT_TRUE(s[0].pris);
    EXPECT_FALSE(s[0].reservation);
    EXPECT_EQ(s[0].typeRepasPris, 3);
    EXPECT_EQ(s[0].borneId, 7);
    EXPECT_EQ(s[0].codeUser, QStringLiteral("SECR"));
    EXPECT_EQ(s[0].version, GetVersionApplication());
    EXPECT_EQ(s[0].machine, GetComputerNameStr());
    // Exact equality works because the test clock does not advance between the addition and this
    // check.
    EXPECT_EQ(s[0].dateRepasPris, Clock::Now());
    EXPECT_EQ(s[0].annee, kYear);

    const QList<StoredMeal> r = Stored(false, eleve->ELEVE_ID, Day(2025, 8, 12));
    ASSERT_EQ(r.size(), 1);
    EXPECT_FALSE(r[0].pris);
    EXPECT_TRUE(r[0].reservation);
    EXPECT_EQ(r[0].borneId, 0);
    EXPECT_EQ(r[0].machineReservation, GetComputerNameStr());
    EXPECT_EQ(r[0].dateReservation, Clock::Now());
    EXPECT_EQ(reserve.Repas->TYPE_RESERVATION, kTypeReservationCompte);
    EXPECT_EQ(reserve.Repas->RESERVATION_FOR_RESTO_ID, 7);

    // One order and one ticket number each, in turn.
    EXPECT_EQ(reserve.Repas->NUMERO_COMMANDE, servi.Repas->NUMERO_COMMANDE + 1);
    // The three additions take consecutive numbers n, n + 1 and n + 2, so the third ticket is two
    // after the first. A number skipped or used twice would show here.
    EXPECT_EQ(septembre.Repas->NUMERO_TICKET, servi.Repas->NUMERO_TICKET + 2);
    EXPECT_EQ(servi.Repas->LIGNE_COMMANDE, 1);

    // Filed at once under the year's codes: August and September after are 13, 14.
    EXPECT_EQ(servi.MoisCode, 1);
    // August comes twice in the range: August 2024 is code 8 and August 2025 is 13. The plain
    // month number would file both under the same code.
    EXPECT_EQ(reserve.MoisCode, 13);
    EXPECT_EQ(septembre.MoisCode, 14);
    EXPECT_EQ(MoisCodeRepas(kYear, Day(2024, 8, 30)), 8);
    // A date outside the range, such as July 2024 or October 2025, gives 0 and not a month of a
    // neighbouring year.
    EXPECT_EQ(MoisCodeRepas(kYear, Day(2024, 7, 30)), 0);
    EXPECT_EQ(MoisCodeRepas(kYear, Day(2025, 10, 1)), 0);

    // Only the reservations reach the platform; the balance after each.
    EXPECT_EQ(appels.envois, (QStringList{SaisieRepasAppels::Texte(*reserve.Repas),
                                          SaisieRepasAppels::Texte(*septembre.Repas)}));
    // Three calls for two reservations: the served meal is not sent, but it changes the balance as
    // well.
    EXPECT_EQ(appels.soldes, 3);

    // The year's collection holds them as stored rows: its save writes none twice.
    EXPECT_EQ(annee->Count(), anneeAvant + 3);
    ASSERT_NE(annee->FindById(servi.Repas->Id), nullptr);
    // The year holds its own object with the same id as the account's row. A change made to one
    // does not reach the other by itself, so each operation has to update both.
    EXPECT_NE(annee->FindById(servi.Repas->Id), servi.Repas);
    EXPECT_FALSE(annee->IsModified());
    const int lignes = CountRows();
    annee->Save();
    EXPECT_EQ(CountRows(), lignes);
}

// A send that did not reach the platform leaves the row flagged in the database.
TEST_F(SaisieRepasDb, ReservationFlaggedByTheExchangeIsWrittenWithItsFlag)
{
    appels.echoue = true;
    ScriptedMessageResponder vues;
    // The recorder sets the flag on the row during the send. Finding 1 in the table therefore
    // proves that a write follows the send; a row written only before it would keep the old value.
    TRepasEleve *r = AjouteRepasSaisi(Compte(eleve), {Type(repas), Day(2025, 1, 17), {}, true}).Repas;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(
        Int(QStringLiteral("SELECT FLG_FAIL_LMV FROM REPAS_ELEVE WHERE REPAS_ELEVE_ID = %1").arg(r->Id)), 1);
    // The flag must not remain as an unsaved change in the account's rows.
    EXPECT_FALSE(pupilRows->IsModified());
}

// Late reservations: same day only, after the level's hour; the meal stays.
TEST_F(SaisieRepasDb, LateReservationWarnsAndKeepsTheMeal)
{
    // The cases below show which hour applies to whom: this one to secondary pupils, the next to
    // primary ones.
    GlobalParams.REPA_HEURE = TDateTime::FromTime(QTime(9, 30));
    GlobalParams.REPA_HEURF = TDateTime::FromTime(QTime(10, 30));
    const TDateTime jour = Day(2025, 1, 15);
    const struct
    {
        const char *what;
        // 10:00 lies between the two limits, so the same time is late for a secondary pupil and
        // not for a primary one. At 9:30 exactly the reservation is still on time: the limit
        // itself is included.
        QTime maintenant;
        TDateTime date;
        bool reservation, fondamental, tardive;
    } cases[] = {
        {"secondary after 9:30", QTime(10, 0), jour, true, false, true},
        {"secondary at 9:30", QTime(9, 30), jour, true, false, false},
        {"primary before 10:30", QTime(10, 0), jour, true, true, false},
        {"primary after 10:30", QTime(10, 31), jour, true, true, true},
        {"tomorrow", QTime(23, 0), jour + 1, true, false, false},
        {"served, not reserved", QTime(23, 0), jour, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Value() is a fraction of a day: 10:00 adds about 0.417 to the date, which gives the
        // current moment. c.date carries the day alone.
        EXPECT_EQ(ReservationRepasTardive(jour + TDateTime::FromTime(c.maintenant).Value(), c.date,
                                          c.reservation, c.fondamental),
                  c.tardive);
    }
    // The clock stands at 10:00: a secondary pupil's reservation is late.
    ScriptedMessageResponder vues{MessageAnswer::Ok};
    TRepasEleve *r = AjouteRepasSaisi(Compte(eleve), {Type(repas), jour, {}, true}).Repas;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Textes(vues),
              QStringList{QStringLiteral("La réservation a été éffectuée après l'heure autorisée.\n\r"
                                         "Veuillez en informer le personnel de cuisine.")});
    // The message is a warning only: the late reservation is stored all the same.
    EXPECT_EQ(Stored(false, eleve->ELEVE_ID, jour).size(), 1);
}

// Places of the pupil's service: warned at 0 or fewer left, for hot meals,
// on add and on a modify that moves the day or changes the type.
TEST_F(SaisieRepasDb, PlacesWarningOnAddAndOnModify)
{
    // Written straight to the table, so the year already loaded by the fixture does not know of
    // it.
    Exec(QStringLiteral("UPDATE SOUSCLASSE SET NUMERO_SERVICE_REPAS = 2 WHERE ANNEE_SCOLAIRE = %1")
             .arg(kYear));
    // Loads the service number just written. The former year is destroyed here, and its pupil with
    // it, so the pupil is fetched again on the next line.
    ecole = LoadYear();
    eleve = PupilOfClass(*ecole, '1');
    ASSERT_EQ(eleve->Classe->GetNumeroServiceRepas(), 2);
    GlobalParams.NBR_RESERV = 2;
    const TDateTime jour = Day(2025, 1, 20);
    const QString ajout =
        QStringLiteral("Attention avec l'ajout de ce repas le nombre de places disponible est dépassées.");
    const QString modif = QStringLiteral(
        "Attention avec la modification de ce repas le nombre de places disponible est dépassées.");
    const TCompteSaisieRepas compte = Compte(eleve);
    // Filled by the loop through garde, then used as the starting meals of the modifications.
    TRepasEleve *autreJour = nullptr, *sandwichDuJour = nullptr, *chaud = nullptr;
    // Places are counted before the meal is added. With NBR_RESERV = 2, the first two hot meals
    // see 2 and 1 left and pass; the third sees 0 and the fourth -1, and both are warned. The
    // order of the cases therefore matters.
    const struct
    {
        const char *what;
        int kind;
        TDateTime date;
        bool warned;
        TRepasEleve **garde;
    } cases[] = {
        {"2 left", 1, jour, false, &chaud},
        {"1 left", 1, jour, false, nullptr},
        {"0 left", 1, jour, true, nullptr},
        {"-1 left", 1, jour, true, nullptr},
        {"sandwich", 2, jour, false, &sandwichDuJour},
        {"another day", 1, jour + 1, false, &autreJour},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedMessageResponder vues;
        if (c.warned)
            vues.Script(MessageAnswer::Ok);
        TRepasEleve *r = AjouteRepasSaisi(compte, {Type(c.kind == 1 ? repas : sandwich), c.date}).Repas;
        ASSERT_NE(r, nullptr); // the warning does not stop the meal
        if (c.garde)
            *c.garde = r;
        EXPECT_EQ(Textes(vues), c.warned ? QStringList{ajout} : QStringList{});
    }
    // The day now holds four hot meals for two places. A meal that already counts there is not
    // warned again; one that arrives by its date or its type is. The last case must stay last,
    // since it turns chaud into a sandwich.
    const struct
    {
        const char *what;
        TRepasEleve **repas;
        bool chaud;
        bool warned;
    } modifs[] = {
        {"same day and type", &chaud, true, false},
        {"moved to the full day", &autreJour, true, true},
        {"sandwich turned into a hot meal", &sandwichDuJour, true, true},
        {"hot meal turned into a sandwich", &chaud, false, false},
    };
    for (const auto &m : modifs) {
        SCOPED_TRACE(m.what);
        ScriptedMessageResponder vues;
        if (m.warned)
            vues.Script(MessageAnswer::Ok);
        // Each case targets the full day, so only the meal's former day and type decide whether a
        // warning comes.
        EXPECT_TRUE(ModifieRepasSaisi(compte, {Type(m.chaud ? repas : sandwich), jour}, *m.repas).Repas);
        EXPECT_EQ(Textes(vues), m.warned ? QStringList{modif} : QStringList{});
    }
}

// A modify: new day, type and supplements written once; the former values
// withdrawn from the platform, a reservation sent again; the year's copy follows.
TEST_F(SaisieRepasDb, ModifyRewritesTheRowAndMovesItsMonth)
{
    TRepasEleves *annee = ecole->GetRepasEleves();
    ScriptedMessageResponder vues;
    const TCompteSaisieRepas compte = Compte(eleve);
    TRepasEleve *servi = AjouteRepasSaisi(compte, {Type(repas), Day(2024, 10, 7)}).Repas;
    TRepasEleve *reserve = AjouteRepasSaisi(compte, {Type(repas), Day(2025, 2, 3), {}, true}).Repas;
    ASSERT_TRUE(servi && reserve);
    // Forgets the send made by adding the reservation, so the check on envois below concerns the
    // modify alone.
    appels.envois.clear();
    const int id = servi->Id, lignes = CountRows();

    const TRepasSaisi m = ModifieRepasSaisi(compte, {Type(sandwich), Day(2024, 11, 4), {Type(sauce)}}, servi);
    // The modify works on the object passed in and returns that same pointer, so servi stays
    // usable afterwards.
    ASSERT_EQ(m.Repas, servi);
    // The old and the new code are both returned, so the caller can tell which months the meal
    // left and joined: October 10, November 11.
    EXPECT_EQ(m.AncienMoisCode, 10);
    EXPECT_EQ(m.MoisCode, 11);
    EXPECT_EQ(CountRows(), lignes);
    // Together with the unchanged row count, this shows that the meal was moved and not copied.
    EXPECT_TRUE(Stored(false, eleve->ELEVE_ID, Day(2024, 10, 7)).isEmpty());
    const QList<StoredMeal> s = Stored(false, eleve->ELEVE_ID, Day(2024, 11, 4));
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].id, id);
    EXPECT_EQ(s[0].typeId, sandwich.id);
    EXPECT_EQ(s[0].supplements[0], sauce.id);
    EXPECT_EQ(s[0].supplements[1], 0);
    EXPECT_EQ(s[0].cout, sandwich.montant + sauce.montant);
    // A served meal is withdrawn under its former values and not sent.
    EXPECT_EQ(appels.retraits, QStringList{QStringLiteral("%1@2024-10-07").arg(repas.id)});
    EXPECT_TRUE(appels.envois.isEmpty());
    ASSERT_NE(annee->FindById(id), nullptr);
    // The year's separate copy must take the new type too, and without being left as an unsaved
    // change.
    EXPECT_EQ(annee->FindById(id)->REPAS_TYPE_ID, sandwich.id);
    EXPECT_FALSE(annee->IsModified());

    // Ticking "Réservation" turns a served meal into a reservation, sent.
    appels.retraits.clear();
    // This row was added as a reservation, and day and kind of entry stay the same. Only its type
    // changes, so the old type is withdrawn and the new one sent for the same date.
    ASSERT_TRUE(ModifieRepasSaisi(compte, {Type(sandwich), Day(2025, 2, 3), {}, true}, reserve).Repas);
    EXPECT_EQ(appels.envois, QStringList{QStringLiteral("%1@2025-02-03").arg(sandwich.id)});
    EXPECT_EQ(appels.retraits, QStringList{QStringLiteral("%1@2025-02-03").arg(repas.id)});
    EXPECT_TRUE(vues.Shown().isEmpty());

    // Written meanwhile on another workstation: refused, the row keeps its values.
    {
        // Changes the stored save date behind the back of servi, which still carries its own. That
        // difference is how the modify notices another writer.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(
            QStringLiteral("UPDATE REPAS_ELEVE SET DATE_ENREGISTREMENT = :d WHERE REPAS_ELEVE_ID = :i"));
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(TDateTime::EncodeDateTime(2025, 1, 16, 8, 0, 0));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(id);
        q.ExecSQL();
    }
    appels.retraits.clear();
    ScriptedMessageResponder erreur{MessageAnswer::Ok};
    EXPECT_EQ(ModifieRepasSaisi(compte, {Type(repas), Day(2024, 12, 2)}, servi).Repas, nullptr);
    ASSERT_EQ(erreur.Shown().size(), 1);
    const QString texte = erreur.Shown()[0].text;
    // Either wording is accepted; the test asks only that the message names another workstation or
    // another user.
    EXPECT_TRUE(texte.contains(QStringLiteral("autre poste")) ||
                texte.contains(QStringLiteral("autre utilisateur")))
        << texte.toStdString();
    // The object in memory must go back to its former values too; otherwise the account would show
    // a change that the table does not hold.
    EXPECT_EQ(servi->REPAS_TYPE_ID, sandwich.id);
    EXPECT_EQ(servi->DATE_REPAS, Day(2024, 11, 4));
    EXPECT_TRUE(Stored(false, eleve->ELEVE_ID, Day(2024, 12, 2)).isEmpty());
    // A refused write must not withdraw anything, or the platform would lose a meal that the table
    // still holds.
    EXPECT_TRUE(appels.retraits.isEmpty());
}

// A deletion: logged and deleted together, withdrawn from the platform when
// reserved; refused, unselected or failed, nothing changes.
TEST_F(SaisieRepasDb, DeletionIsLoggedAndNothingChangesWhenRefused)
{
    TRepasEleves *annee = ecole->GetRepasEleves();
    const TCompteSaisieRepas compte = Compte(eleve);
    TRepasEleve *servi = nullptr, *reserve = nullptr;
    {
        ScriptedMessageResponder vues;
        servi = AjouteRepasSaisi(compte, {Type(repas), Day(2025, 1, 20)}).Repas;
        reserve = AjouteRepasSaisi(compte, {Type(sandwich), Day(2025, 1, 21), {}, true}).Repas;
        ASSERT_TRUE(servi && reserve);
    }
    const int lignes = CountRows();
    const auto journal = [] { return Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE_SUPPRIMER")); };
    const int journalAvant = journal();
    {
        // Ok answers the warning for the missing selection, No the confirmation for servi.
        ScriptedMessageResponder vues{MessageAnswer::Ok, MessageAnswer::No};
        EXPECT_FALSE(SupprimeRepasSaisi(compte, nullptr));
        EXPECT_FALSE(SupprimeRepasSaisi(compte, servi));
        EXPECT_EQ(vues.Shown()[0].text, QStringLiteral("Veuillez sélectionner un repas."));
        EXPECT_EQ(CountRows(), lignes);
        EXPECT_EQ(journal(), journalAvant);
    }
    {
        // The log cannot be written: the meal stays, in the database and in the account.
        Exec(QStringLiteral("ALTER TABLE REPAS_ELEVE_SUPPRIMER RENAME TO REPAS_ELEVE_SUPPRIMER_X"));
        // Yes confirms the deletion, Ok closes the error message raised when the log fails.
        ScriptedMessageResponder vues{MessageAnswer::Yes, MessageAnswer::Ok};
        EXPECT_FALSE(SupprimeRepasSaisi(compte, servi));
        Exec(QStringLiteral("ALTER TABLE REPAS_ELEVE_SUPPRIMER_X RENAME TO REPAS_ELEVE_SUPPRIMER"));
        EXPECT_EQ(vues.Shown().size(), 2);
        // The log and the deletion succeed or fail as one: no meal may disappear without its
        // trace.
        EXPECT_EQ(CountRows(), lignes);
        // The same object is still in the account, so servi can be deleted for good further down.
        EXPECT_TRUE(pupilRows->Items.contains(servi));
        EXPECT_FALSE(pupilRows->IsModified());
    }
    appels.retraits.clear();
    appels.soldes = 0;
    ScriptedMessageResponder vues{MessageAnswer::Yes, MessageAnswer::Yes};
    // The ids are copied first, because the rows leave the account when deleted and must not be
    // read afterwards.
    const int idServi = servi->Id, idReserve = reserve->Id;
    ASSERT_TRUE(SupprimeRepasSaisi(compte, servi));
    // Deleting a served meal makes no withdrawal, unlike modifying one. Only the reservation
    // deleted next reaches the platform, while the balance is sent after both.
    EXPECT_TRUE(appels.retraits.isEmpty());
    ASSERT_TRUE(SupprimeRepasSaisi(compte, reserve));
    EXPECT_EQ(appels.retraits, QStringList{QStringLiteral("%1@2025-01-21").arg(sandwich.id)});
    EXPECT_EQ(appels.soldes, 2);
    EXPECT_EQ(CountRows(), lignes - 2);
    // The copies in the year's collection must go too, or the year would still show deleted meals.
    EXPECT_EQ(annee->FindById(idServi), nullptr);
    EXPECT_EQ(annee->FindById(idReserve), nullptr);
    EXPECT_EQ(pupilRows->Count(), 0);

    // The log: the meal's values, the user, teacher 0, the workstation.
    EXPECT_EQ(journal(), journalAvant + 2);
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT * FROM REPAS_ELEVE_SUPPRIMER WHERE REPAS_ELEVE_ID = :i"));
    q.ParamByName(QStringLiteral("i")).SetAsInteger(idServi);
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger(), eleve->ELEVE_ID);
    EXPECT_EQ(q.FieldByName(QStringLiteral("REPAS_TYPE_ID")).AsInteger(), repas.id);
    EXPECT_EQ(q.FieldByName(QStringLiteral("COUT")).AsCurrency(), repas.montant);
    EXPECT_EQ(q.FieldByName(QStringLiteral("CODE_USER")).AsString(), QStringLiteral("SECR"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("PROF_ID")).AsInteger(), 0);
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOM_MACHINE")).AsString(), GetComputerNameStr());
    EXPECT_EQ(q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).AsInteger(), kYear);
}

// A missing counter: told once, nothing written, nothing sent.
TEST_F(SaisieRepasDb, MissingCounterWritesNothing)
{
    for (const char *compteur : {"REPAS_ELEVE", "NUMERO_COMMANDE_REPAS"}) {
        SCOPED_TRACE(compteur);
        // The counter is removed from both tables that can hold it, under upper-cased names, so
        // the case of the stored name does not matter.
        Exec(QStringLiteral("DELETE FROM COUNTERS WHERE UPPER(TABLE_NAME) = '%1'")
                 .arg(QLatin1String(compteur)));
        Exec(QStringLiteral("DELETE FROM COMPTEUR_FONCTIONEL WHERE UPPER(NOM) = '%1'")
                 .arg(QLatin1String(compteur)));
        ScriptedMessageResponder vues{MessageAnswer::Ok, MessageAnswer::Ok};
        const TCompteSaisieRepas compte = Compte(eleve);
        // A reservation is used on purpose: had the operation gone on without its numbers, the
        // send would show in envois.
        EXPECT_EQ(AjouteRepasSaisi(compte, {Type(repas), Day(2025, 1, 20), {}, true}).Repas, nullptr);
        EXPECT_FALSE(vues.Shown().isEmpty());
        // An absolute zero is right here, because nothing adds a meal before the counters are
        // removed.
        EXPECT_EQ(CountRows(), 0);
        EXPECT_EQ(pupilRows->Count(), 0);
        EXPECT_TRUE(appels.envois.isEmpty());
        EXPECT_EQ(appels.soldes, 0);
    }
}

// A user who may not change meals: each step is refused with its message,
// nothing is written and the platform is not called.
TEST_F(SaisieRepasDb, ReadOnlyUserChangesNothing)
{
    const TCompteSaisieRepas compte = Compte(eleve);
    TRepasEleve *r = nullptr;
    {
        ScriptedMessageResponder vues;
        // Added while the user still has his rights, so that the modify and the deletion have a
        // meal to work on.
        r = AjouteRepasSaisi(compte, {Type(repas), Day(2025, 1, 20), {}, true}).Repas;
        ASSERT_NE(r, nullptr);
    }
    // Empties the recorder in place. Its address does not change, so the callbacks already held by
    // compte keep recording into it.
    appels = {};
    // CurrentUser is global. It is put back before the assertions, since a failed ASSERT leaves
    // the test at once and would pass the restricted user on to the next one.
    const TUser avant = CurrentUser;
    CurrentUser = UtilisateurTousDroits();
    // Every other right is granted first, so the refusals can come only from this one.
    CurrentUser.DroitModification = false;
    const int lignes = CountRows();
    // Four answers for three operations: the addition and the modify are each refused with one
    // message, while the deletion asks for confirmation first and is refused after the Yes. That
    // question is textes[2], which is why it is not compared with the refusal text.
    ScriptedMessageResponder vues{MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Yes,
                                  MessageAnswer::Ok};
    EXPECT_EQ(AjouteRepasSaisi(compte, {Type(repas), Day(2025, 1, 21), {}, true}).Repas, nullptr);
    EXPECT_EQ(ModifieRepasSaisi(compte, {Type(sandwich), Day(2025, 1, 22), {}, true}, r).Repas, nullptr);
    EXPECT_FALSE(SupprimeRepasSaisi(compte, r));
    CurrentUser = avant;
    const QStringList textes = Textes(vues);
    ASSERT_EQ(textes.size(), 4);
    EXPECT_EQ(textes[0], kRefusDroit);
    EXPECT_EQ(textes[1], kRefusDroit);
    EXPECT_EQ(textes[3], kRefusDroit);
    EXPECT_EQ(CountRows(), lignes);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE_SUPPRIMER")), 0);
    EXPECT_EQ(pupilRows->Count(), 1);
    // The refused modify asked for a sandwich; the meal in memory must still be the hot meal.
    EXPECT_EQ(r->REPAS_TYPE_ID, repas.id);
    EXPECT_FALSE(pupilRows->IsModified());
    EXPECT_TRUE(appels.envois.isEmpty() && appels.retraits.isEmpty());
    EXPECT_EQ(appels.soldes, 0);
}
