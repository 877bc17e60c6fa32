/*
 * Exercises a pupil's discipline register against a test database: facts, their sanction and its
 * planned days, document numbers, rights and late arrivals. The usual path is to fill a register,
 * call Save, then build a second one with the fixture's Registre and compare what it reads back.
 * Direct SQL prepares rows the register would not write itself and checks columns and counters it
 * does not expose. Tests share the pupil, the year's bounds and the fixture's sanction types,
 * which the registers refer to by pointer. Objects made with new are handed over to a register,
 * fact or sanction, and the tests do not delete them.
 */
#include "absences/AbsencesSchema.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "discipline/Class_Discipline.h"
#include "discipline/Classe_TypeSanction.h"
#include "discipline/DisciplineSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A type of its own so that it can serve as a base class and run before the fixture's members are
// built.
struct RegistreSchemas
{
    RegistreSchemas()
    {
        RegisterAbsencesSchema();
        RegisterDisciplineSchema();
    }
};

TDateTime RegJour(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

// The bounds given to the registers in these tests. Both days belong to the year.
const TDateTime kPremier = RegJour(2024, 8, 26);
const TDateTime kDernier = RegJour(2025, 7, 4);
constexpr int kEleve = 501;

// Bases are built in the order listed and before members, so RegistreSchemas registers the tables
// before env is constructed. Making it a member after env would reverse that order.
class RegistreDiscipline : private RegistreSchemas, public ::testing::Test
{
protected:
    // Each call gives a separate register over the same database, which is how the tests see what
    // was really saved. It keeps the address of types, so it must not outlive the fixture. The
    // last argument is false for the current year; the rights test passes true for an archived
    // one.
    std::unique_ptr<TRegistreDiscipline> Registre(int eleve = kEleve)
    {
        return std::make_unique<TRegistreDiscipline>(eleve, kPremier, kDernier, &types, false);
    }
    // QVariant turns NULL or text that is no number into 0, so an expected 0 also covers a counter
    // that has no value yet.
    static int Nombre(const QString &sql) { return FirstValue(sql).toInt(); }
    // Returns a fact that nobody owns yet; the caller passes it straight to Add. Its time,
    // document and sanction are left unset.
    static TFaitDiscipline *NouveauFait(TDateTime jour, const QString &resume)
    {
        auto *f = new TFaitDiscipline;
        f->DateFait = jour;
        f->SetResume(resume);
        return f;
    }
    // Returns a day without hours, to be handed to a sanction. DateSanction is the day alone.
    static THoraireSanction *Seance(TDateTime jour, bool realise)
    {
        auto *h = new THoraireSanction;
        h->DateSanction = jour;
        h->Realise = realise;
        return h;
    }

    // Declared before types, so it is built first and destroyed last.
    TestDataModule env;
    TTypeSanctions types;
};

// The first and last day of the year are taken, a day beyond either is
// refused with the French message and leaves the register as it was.
TEST_F(RegistreDiscipline, DateOfAFactWithinTheYearBothDaysIncluded)
{
    struct Cas
    {
        const char *nom;
        TDateTime jour;
        bool accepte;
    };
    // The refused days are 25 August 2024 and 5 July 2025, one day beyond each bound.
    const Cas cas[] = {{"premier jour", kPremier, true},
                       {"dernier jour", kDernier, true},
                       {"veille du premier", kPremier - 1, false},
                       {"lendemain du dernier", kDernier + 1, false}};
    auto registre = Registre();
    int attendus = 0;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        auto fait = std::make_unique<TFaitDiscipline>();
        fait->DateFait = c.jour;
        if (c.accepte) {
            // The register becomes the owner here, so the unique_ptr has to let go.
            registre->Add(fait.release());
            ++attendus;
        } else {
            try {
                // A refused fact stays with the caller. Passing get() keeps the unique_ptr as
                // owner, which frees the fact after the exception; a register that kept or deleted
                // it would cause a double free.
                registre->Add(fait.get());
                ADD_FAILURE() << "accepted";
            } catch (const EFaitDisciplineHorsDate &e) {
                EXPECT_EQ(e.Message(),
                          QStringLiteral(
                              "La date du fait est en dehors des limites de l'année scolaire en cours."));
            }
        }
        // Runs 1, 2, 2, 2 over the four cases: a refusal must leave no trace in the list.
        EXPECT_EQ(registre->Count(), attendus);
    }
}

// Bad input is refused before anything is written: an annex count that is
// no whole number, and a fact moved out of the year after it was added; the
// document number of a refused save is not drawn.
TEST_F(RegistreDiscipline, BadInputWritesNothingAndDrawsNoNumber)
{
    auto registre = Registre();
    TFaitDiscipline *fait = registre->Add(NouveauFait(RegJour(2024, 10, 3), QStringLiteral("Insolence")));
    struct Cas
    {
        const char *texte;
        bool accepte;
        int nombre;
    };
    // The cases run on one fact, so order matters: the three refusals must leave the count at 0, "
    // 3 " is read without its spaces, and the empty text then brings 3 back to 0.
    const Cas annexes[] = {
        {"1.5", false, 0}, {"deux", false, 0}, {"-1", false, 0}, {" 3 ", true, 3}, {"", true, 0}};
    for (const Cas &c : annexes) {
        SCOPED_TRACE(c.texte);
        QString message;
        EXPECT_EQ(fait->SetNombreAnnexes(QString::fromUtf8(c.texte), message), c.accepte);
        EXPECT_EQ(fait->NbAnnexes, c.nombre);
        // The message doubles as the sign of refusal: filled when the text is refused, empty when
        // it is accepted.
        EXPECT_EQ(message.isEmpty(), c.accepte);
        if (!c.accepte)
            EXPECT_TRUE(message.contains(QStringLiteral("nombre entier"))) << message.toStdString();
    }

    fait->Document = QStringLiteral("Demande de sanction");
    // Asks for a document number at the next save, which is what would move the DS counter.
    fait->NumeroADonner = true;
    // Set directly on the fact, so the check made by Add does not see it. Save has to test the
    // date again, before it draws any number.
    fait->DateFait = kDernier + 1;
    EXPECT_THROW(registre->Save(), EFaitDisciplineHorsDate);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE")), 0);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COMPTEUR FROM DOCUMENT_DISCIPLINE WHERE DOC_CODE = 'DS'")), 0);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'FAIT'")), 0);
    EXPECT_EQ(registre->Count(), 1) << "the user's fact is kept to be corrected";

    // The same fact is corrected in place and saved by the same register. The suffix -1 below
    // shows that the refused attempt used up no number.
    fait->DateFait = kDernier;
    ASSERT_TRUE(registre->Save());
    EXPECT_TRUE(fait->NumDocument.startsWith(QStringLiteral("DS"))) << fait->NumDocument.toStdString();
    EXPECT_TRUE(fait->NumDocument.endsWith(QStringLiteral("-1"))) << fait->NumDocument.toStdString();
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT NUM_DOCUMENT FROM FAIT_DISCIPLINE")).toString(),
              fait->NumDocument);
}

// Everything a fact carries comes back after a reload, newest first by day
// and then by time, with the writing conventions: blank texts NULL, the
// earlier summary column emptied, a new sanction carried out ("1") whatever
// its days say.
TEST_F(RegistreDiscipline, SavedFactsComeBackInOrderWithTheirSanctionAndDays)
{
    auto registre = Registre();
    // Added as morning, evening, then an older day, while the expected reading is evening,
    // morning, older: 16:40 comes ahead of 8:15 on the same day.
    TFaitDiscipline *matin = registre->Add(NouveauFait(RegJour(2024, 11, 12), QStringLiteral("Matin")));
    matin->HeureFait = TDateTime::EncodeTime(8, 15, 0);
    TFaitDiscipline *soir = registre->Add(NouveauFait(RegJour(2024, 11, 12), QStringLiteral("Soir")));
    soir->HeureFait = TDateTime::EncodeTime(16, 40, 0);
    soir->SetDetail(QStringLiteral("Bagarre dans la cour"));
    soir->NomProfesseur = QStringLiteral("M. Lambert");
    soir->Local = QStringLiteral("B12");
    soir->ProfID = 7;
    soir->Cours = QStringLiteral("Français");
    soir->Temoins = QStringLiteral("Léa, Tom");
    soir->TemoignageEleve = QStringLiteral("Je n'ai rien fait.");
    soir->TemoignagePersonnel = QStringLiteral("Il a poussé.");
    soir->Annexe = QStringLiteral("Photo");
    soir->NbAnnexes = 1;
    soir->SanctionProposee = QStringLiteral("Retenue 1H");
    soir->ValidProvi = TDateTime::EncodeDateTime(2024, 11, 13, 10, 5, 0, 0);
    soir->TypeRapport = 1;
    // Replaces B12 by spaces, to check below that a text of blanks is stored as NULL.
    soir->Local = QStringLiteral("   ");
    registre->Add(NouveauFait(RegJour(2024, 9, 2), QStringLiteral("Ancien")));
    auto *sanction = new TSanction;
    sanction->Libelle = QStringLiteral("Retenue 2H");
    sanction->Lieu = QStringLiteral("à l'école");
    ASSERT_TRUE(soir->AddSanction(sanction));
    // The later day is added first, so the reading order 18 then 20 November has to come from
    // sorting. One day is open and one done, which makes the sanction's own flag below independent
    // of them.
    sanction->AddHoraireSanction(Seance(RegJour(2024, 11, 20), false));
    sanction->AddHoraireSanction(Seance(RegJour(2024, 11, 18), true));
    ASSERT_TRUE(registre->Save());

    auto relu = Registre();
    ASSERT_EQ(relu->Count(), 3);
    EXPECT_EQ(relu->GetItem(0)->GetResume(), QStringLiteral("Soir"));
    EXPECT_EQ(relu->GetItem(1)->GetResume(), QStringLiteral("Matin"));
    EXPECT_EQ(relu->GetItem(2)->GetResume(), QStringLiteral("Ancien"));
    TFaitDiscipline &f = *relu->GetItem(0);
    EXPECT_EQ(f.GetDetail(), QStringLiteral("Bagarre dans la cour"));
    EXPECT_EQ(f.NomProfesseur, QStringLiteral("M. Lambert"));
    EXPECT_EQ(f.ProfID, 7);
    EXPECT_EQ(f.Cours, QStringLiteral("Français"));
    EXPECT_EQ(f.Temoins, QStringLiteral("Léa, Tom"));
    EXPECT_EQ(f.TemoignageEleve, QStringLiteral("Je n'ai rien fait."));
    EXPECT_EQ(f.TemoignagePersonnel, QStringLiteral("Il a poussé."));
    EXPECT_EQ(f.NbAnnexes, 1);
    EXPECT_EQ(f.SanctionProposee, QStringLiteral("Retenue 1H"));
    // Compared with the object still held by the first register, which stays alive until the end
    // of the test.
    EXPECT_EQ(f.ValidProvi, soir->ValidProvi);
    EXPECT_EQ(f.TypeRapport, 1);
    EXPECT_EQ(f.EleveID, kEleve);
    EXPECT_TRUE(FirstValue(QStringLiteral("SELECT LOCAL FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1").arg(f.Id))
                    .isNull());
    // In Qt a null QString equals an empty one, so this holds for NULL as well as for the empty
    // text.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT RESUME_FAIT FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1").arg(f.Id))
            .toString(),
        QString());
    // SendLmv was left alone on this fact, and the column then holds NULL, not "0".
    EXPECT_TRUE(
        FirstValue(QStringLiteral("SELECT FLG_SEND_LMV FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1").arg(f.Id))
            .isNull());

    TSanction *s = f.GetSanction();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Libelle, QStringLiteral("Retenue 2H"));
    EXPECT_EQ(s->Lieu, QStringLiteral("à l'école"));
    EXPECT_TRUE(s->Realise);
    // The family was not set by the test; it is found for the label "Retenue 2H".
    EXPECT_EQ(s->GetFamilleSanction(), QStringLiteral("Retenue"));
    ASSERT_EQ(s->GetTotalHorairePlanifie(), 2);
    EXPECT_EQ(s->GetHoraire(0)->DateSanction, RegJour(2024, 11, 18));
    EXPECT_TRUE(s->GetHoraire(0)->Realise);
    EXPECT_FALSE(s->GetHoraire(1)->Realise);
    // An open day is stored as "0", and its date as text with a midnight time, which the query has
    // to match exactly.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT REALISE FROM SANCTION_PLANIFICATION WHERE DATESANCTION = '%1'")
                       .arg(QStringLiteral("2024-11-20 00:00:00")))
            .toString(),
        QStringLiteral("0"));
}

// The summary and the detail fall back on the earlier columns; emptying one
// empties its earlier column too, written as the empty text.
TEST_F(RegistreDiscipline, SummaryAndDetailFallBackOnTheEarlierColumns)
{
    // A null nouveau means the fact is only read, while an empty one means the text is erased and
    // saved.
    struct Cas
    {
        const char *nom;
        const char *resume, *resumeDefaut, *nouveau;
        const char *lu, *luApres;
    };
    // Two spaces count as blank, so "Ancien" shows through. Once "Récent" is erased the result
    // must be empty: were the earlier column left filled, "Ancien" would come back.
    const Cas cas[] = {
        {"résumé présent", "Récent", "Ancien", nullptr, "Récent", "Récent"},
        {"résumé blanc", "  ", "Ancien", nullptr, "Ancien", "Ancien"},
        {"résumé vidé", "Récent", "Ancien", "", "Récent", ""},
        {"résumé remplacé", "", "Ancien", "Neuf", "Ancien", "Neuf"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case inserts the same identifier 9, so the row of the case before has to go first.
        ExecSql(QStringLiteral("DELETE FROM FAIT_DISCIPLINE"));
        // %2 and %3 are each used twice, so the summary and the detail get the same pair of texts
        // and both fallbacks are tested by one row.
        ExecSql(QStringLiteral(
                    "INSERT INTO FAIT_DISCIPLINE (FAIT_ID, ELEVE_ID, DATE_FAIT, RESUMES, RESUME_FAIT, "
                    "DETAILS, DETAIL_FAIT) VALUES (9, %1, '2024-10-01 00:00:00', '%2', '%3', '%2', '%3')")
                    .arg(kEleve)
                    .arg(QString::fromUtf8(c.resume), QString::fromUtf8(c.resumeDefaut)));
        auto registre = Registre();
        ASSERT_EQ(registre->Count(), 1);
        TFaitDiscipline *f = registre->GetItem(0);
        EXPECT_EQ(f->GetResume(), QString::fromUtf8(c.lu));
        EXPECT_EQ(f->GetDetail(), QString::fromUtf8(c.lu));
        // Tests the pointer, not the text: "" passes and goes through the save.
        if (c.nouveau) {
            f->SetResume(QString::fromUtf8(c.nouveau));
            f->SetDetail(QString::fromUtf8(c.nouveau));
            registre->Modify(f);
            registre->Save();
        }
        auto relu = Registre();
        EXPECT_EQ(relu->GetItem(0)->GetResume(), QString::fromUtf8(c.luApres));
        EXPECT_EQ(relu->GetItem(0)->GetDetail(), QString::fromUtf8(c.luApres));
        EXPECT_EQ(relu->GetItem(0)->GetTexteParent(), QString::fromUtf8(c.luApres));
    }
}

// The next day to carry out and whether the sanction is carried out, from
// its days in date order whatever the order they were added in.
TEST_F(RegistreDiscipline, NextDayAndCarriedOutRule)
{
    struct Cas
    {
        const char *nom;
        QList<std::pair<int, bool>> jours; // day of November, carried out
        int prochain;                      // 0: none
        bool realise;
    };
    // The next day is the earliest open one: 25, 18 and 22 sort to 18 (done), 22, 25, which gives
    // 22. With none open it is the last day, so 25 and 18 both done give 25. Without days there is
    // no next day, and the sanction counts as carried out.
    const Cas cas[] = {
        {"aucun jour", {}, 0, true},
        {"un jour ouvert", {{20, false}}, 20, false},
        {"premier fait, deux ouverts", {{25, false}, {18, true}, {22, false}}, 22, false},
        {"tous faits", {{25, true}, {18, true}}, 25, true},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // Stands alone, outside any fact or register: these rules need only the days in memory.
        TSanction s;
        for (const auto &[jour, realise] : c.jours)
            s.AddHoraireSanction(Seance(RegJour(2024, 11, jour), realise));
        THoraireSanction *h = s.GetHoraireSanctionNext();
        if (c.prochain == 0) {
            EXPECT_EQ(h, nullptr);
            EXPECT_TRUE(s.GetDateSanction().IsZero());
        } else {
            // An ASSERT leaves the test at once, which keeps the lines below from using a null
            // pointer.
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(h->DateSanction, RegJour(2024, 11, c.prochain));
            EXPECT_EQ(s.GetDateSanction(), RegJour(2024, 11, c.prochain));
            EXPECT_GE(s.GetPositionHoraireSanction(h), 1);
        }
        EXPECT_EQ(s.GetIsRealise(), c.realise);
    }
}

// A postponed day moves to its new day and times and stays open; the
// sanction's postponement count rises by one once saved. An aggravation
// closes the open days and makes a new fact flagged "1" with the new
// sanction.
TEST_F(RegistreDiscipline, PostponementAndAggravation)
{
    auto registre = Registre();
    TFaitDiscipline *fait = registre->Add(NouveauFait(RegJour(2024, 10, 7), QStringLiteral("Retard répété")));
    auto *s = new TSanction;
    s->Libelle = QStringLiteral("Retenue 1H");
    fait->AddSanction(s);
    // Kept to follow this very day through the postponement; the second one, 16 October, is there
    // for it to jump over.
    THoraireSanction *a = Seance(RegJour(2024, 10, 9), false);
    s->AddHoraireSanction(a);
    s->AddHoraireSanction(Seance(RegJour(2024, 10, 16), false));
    registre->Save();

    // 0.4 of a day is 9:36. That part must be dropped, since the date is read back below as 23
    // October alone; the hours come from the two separate times.
    fait->ReportSanction(a, RegJour(2024, 10, 23) + 0.4, TDateTime::EncodeTime(13, 0, 0),
                         TDateTime::EncodeTime(14, 0, 0));
    // The same object is moved from index 0 to 1, not replaced by a copy.
    EXPECT_EQ(s->GetHoraire(1), a) << "re-sorted after the other day";
    registre->Save();
    auto relu = Registre();
    TSanction *rs = relu->GetItem(0)->GetSanction();
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->NiveauReport, 1);
    EXPECT_TRUE(relu->GetItem(0)->GetIsSanctionReporte());
    ASSERT_EQ(rs->GetTotalHorairePlanifie(), 2);
    EXPECT_EQ(rs->GetHoraire(1)->DateSanction, RegJour(2024, 10, 23));
    EXPECT_EQ(rs->GetHoraire(1)->HeureDebut.ToTime().hour(), 13);
    EXPECT_FALSE(rs->GetHoraire(1)->Realise);
    EXPECT_EQ(relu->GetItem(0)->RechercheHoraireByDate(RegJour(2024, 10, 23)), rs->GetHoraire(1));
    QList<THoraireSanction *> ouverts;
    relu->RechercheSanctionNonValidee(ouverts);
    // Both 16 and 23 October are still open: a postponement does not carry out the day.
    EXPECT_EQ(ouverts.size(), 2);

    // Without a fact to aggravate nothing is made and rs is left alone, so it can still be used
    // below.
    EXPECT_EQ(relu->AgraveSanction(nullptr, rs, RegJour(2024, 10, 25), QString()), nullptr);
    // Closes the open days of the old sanction. AgraveSanction then creates the fact of 25 October
    // that carries the new one, and both changes go out in the same save.
    rs->ValideAgravation();
    auto *plus = new TSanction;
    plus->Libelle = QStringLiteral("Renvoi 1 Jour");
    TFaitDiscipline *aggrave = relu->AgraveSanction(relu->GetItem(0), plus, RegJour(2024, 10, 25),
                                                    QStringLiteral("Sanction non faite"));
    ASSERT_NE(aggrave, nullptr);
    relu->Save();

    auto final = Registre();
    // The new fact of 25 October comes first, as the list runs newest first, and the original of 7
    // October second.
    ASSERT_EQ(final->Count(), 2);
    EXPECT_TRUE(final->GetItem(0)->GetIsAgravation());
    EXPECT_EQ(final->GetItem(0)->GetSanction()->Libelle, QStringLiteral("Renvoi 1 Jour"));
    EXPECT_FALSE(final->GetItem(1)->GetIsAgravation());
    EXPECT_TRUE(final->GetItem(1)->GetSanction()->GetIsRealise());
    // ouverts still holds the two days found in relu, so an empty list here also shows that the
    // search clears it before filling.
    final->RechercheSanctionNonValidee(ouverts);
    EXPECT_TRUE(ouverts.isEmpty());
}

// Deleting a recapitulative fact frees its grouped facts and takes its
// sanction and the sanction's days with it, all in the one save.
TEST_F(RegistreDiscipline, DeletingAGroupKeepsTheGroupedFactsWithoutParent)
{
    auto registre = Registre();
    TFaitDiscipline *recap =
        registre->Add(NouveauFait(RegJour(2024, 12, 2), QStringLiteral("Récapitulatif")));
    TFaitDiscipline *un = registre->Add(NouveauFait(RegJour(2024, 11, 5), QStringLiteral("Un")));
    TFaitDiscipline *deux = registre->Add(NouveauFait(RegJour(2024, 11, 6), QStringLiteral("Deux")));
    auto *s = new TSanction;
    s->Libelle = QStringLiteral("Retenue 2H");
    recap->AddSanction(s);
    s->AddHoraireSanction(Seance(RegJour(2024, 12, 4), false));
    // Saved before grouping, because the links below need the identifier that recap receives here.
    registre->Save();
    un->FaitParentID = recap->Id;
    deux->FaitParentID = recap->Id;
    registre->Modify(un);
    registre->Modify(deux);
    registre->Save();
    // A fact is a parent only through another fact's FaitParentID; a grouped fact is none, and
    // null is accepted and gives false.
    EXPECT_TRUE(registre->IsFaitHaveEnfant(recap));
    EXPECT_FALSE(registre->IsFaitHaveEnfant(un));
    EXPECT_FALSE(registre->IsFaitHaveEnfant(nullptr));

    // A draft that was never saved can be deleted too, and the count returns to recap, un and
    // deux.
    registre->Delete(registre->Add(NouveauFait(RegJour(2024, 12, 3), QStringLiteral("Brouillon"))));
    EXPECT_EQ(registre->Count(), 3);
    // The fact leaves the list at once, but its rows stay in the database until the save below.
    registre->Delete(recap);
    EXPECT_EQ(registre->Count(), 2);
    registre->Save();
    auto relu = Registre();
    ASSERT_EQ(relu->Count(), 2);
    // 0 means no parent. The grouped facts survive, and no link to the deleted identifier may
    // remain.
    for (int i = 0; i < relu->Count(); ++i)
        EXPECT_EQ(relu->GetItem(i)->FaitParentID, 0);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM SANCTION_DISCIPLINE")), 0);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM SANCTION_PLANIFICATION")), 0);
}

// A database error in the middle of a save (the second new fact's row
// already exists) leaves every table as before and the register re-read.
TEST_F(RegistreDiscipline, FaultMidSaveLeavesTheDatabaseAsBefore)
{
    auto registre = Registre();
    TFaitDiscipline *ancien = registre->Add(NouveauFait(RegJour(2024, 9, 10), QStringLiteral("Ancien")));
    registre->Save();
    // Read after a first save so that the next identifiers can be foretold: the two new facts will
    // draw this value plus 1 and plus 2.
    const int compteur = Nombre(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'FAIT'"));
    // Takes the identifier of the second new fact in advance, so its insert fails after the first
    // one got through. It belongs to pupil 999, which keeps it out of the register and of the
    // counts below.
    ExecSql(QStringLiteral("INSERT INTO FAIT_DISCIPLINE (FAIT_ID, ELEVE_ID, DATE_FAIT, RESUME_FAIT) "
                           "VALUES (%1, 999, '2024-10-01 00:00:00', 'Autre')")
                .arg(compteur + 2));

    // Gives the failing save one of each kind of work to undo: a changed row, a new row, a
    // document number and a sanction.
    ancien->SetResume(QStringLiteral("Modifié"));
    registre->Modify(ancien);
    TFaitDiscipline *a = registre->Add(NouveauFait(RegJour(2024, 10, 1), QStringLiteral("Premier nouveau")));
    a->Document = QStringLiteral("Billet d'exclusion du cours");
    a->NumeroADonner = true;
    auto *s = new TSanction;
    s->Libelle = QStringLiteral("Retenue 1H");
    a->AddSanction(s);
    registre->Add(NouveauFait(RegJour(2024, 9, 30), QStringLiteral("Second nouveau")));
    EXPECT_THROW(registre->Save(), Exception);

    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE WHERE ELEVE_ID = %1").arg(kEleve)),
              1);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT RESUMES FROM FAIT_DISCIPLINE WHERE ELEVE_ID = %1").arg(kEleve))
            .toString(),
        QStringLiteral("Ancien"));
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM SANCTION_DISCIPLINE")), 0);
    // The counters must go back along with the rows, or the next save would skip identifiers and
    // document numbers.
    EXPECT_EQ(Nombre(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'FAIT'")), compteur);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COMPTEUR FROM DOCUMENT_DISCIPLINE WHERE DOC_CODE = 'BE'")), 0);
    // Unlike a refused date, which keeps the user's fact, a database error drops the unsaved facts
    // and changes. The pointers taken before the save are therefore not used again.
    ASSERT_EQ(registre->Count(), 1) << "re-read";
    EXPECT_EQ(registre->GetItem(0)->GetResume(), QStringLiteral("Ancien"));
}

// The save asks for the change right and the discipline module, and an
// archived year's register writes nothing once a user is logged in.
TEST_F(RegistreDiscipline, SaveNeedsTheDisciplineRight)
{
    for (const TUtilisateurDroits &u : UtilisateursDroits()) {
        SCOPED_TRACE(u.nom);
        const bool archive = u.manque == TManqueDroit::AnneePassee;
        // Built by hand because the fixture's Registre fixes the last argument to false. An
        // archived register writes to its own table, chosen below.
        auto registre = std::make_unique<TRegistreDiscipline>(kEleve, kPremier, kDernier, &types, archive);
        registre->Add(NouveauFait(RegJour(2024, 10, 1), QStringLiteral("Droit")));
        const QString table =
            archive ? QStringLiteral("ARCHIVES_FAIT_DISCIPLINE") : QStringLiteral("FAIT_DISCIPLINE");
        // Counted anew for each user, since accepted saves add rows from one turn to the next.
        const int avant = Nombre(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        // Opened after the fact is added and the rows are counted, so the save is the step tried
        // under this user's rights.
        SessionDroits session(u.user);
        // Names the two conditions that apply here beside the change right: the module and the
        // past year.
        if (RefuseAttendu(u.manque, {.module = true, .anneePassee = true})) {
            EXPECT_THROW(registre->Save(), EDroitRefuse);
            EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ") + table), avant);
        } else {
            EXPECT_TRUE(registre->Save());
            EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM ") + table), avant + 1);
        }
    }
}

// Late-arrival levels, platform identifiers and the day the n-th unjustified
// late period was reached (two late periods of one day count twice; a valid
// justification excuses, an invalid one does not).
TEST_F(RegistreDiscipline, LateLevelsAndTheNthUnjustifiedLateDay)
{
    // Validity is the model's: 1 justifies, 2 (a model not valid) does not.
    ExecSql(QStringLiteral("INSERT INTO TYPE_JUSTIF (TYPE_JUSTIF_ID, LIBELLE, VALIDE) VALUES (101, 'Mot', 1)"));
    ExecSql(QStringLiteral("INSERT INTO TYPE_JUSTIF (TYPE_JUSTIF_ID, LIBELLE, VALIDE) VALUES (102, 'Refus', 0)"));
    ExecSql(QStringLiteral("INSERT INTO JUSTIFICATIFS (JUSTIF_ID, TYPE_JUSTIF_ID, VALIDE) VALUES (1, 101, 1)"));
    ExecSql(QStringLiteral("INSERT INTO JUSTIFICATIFS (JUSTIF_ID, TYPE_JUSTIF_ID, VALIDE) VALUES (2, 102, 0)"));
    // The columns are pupil, day, period, absence type and justification. Four rows count for
    // pupil 501: two on 2 October, one on the 5th with the invalid justification, one on the 8th.
    // The 3rd is excused, the 4th is of another type, 20 August lies before the start day, and the
    // last row is for pupil 501 + 276 = 777.
    const char *lignes[] = {
        "(%1, '2024-10-02 00:00:00', 1, 2, NULL)", "(%1, '2024-10-02 00:00:00', 3, 2, NULL)",
        "(%1, '2024-10-03 00:00:00', 1, 2, 1)",    "(%1, '2024-10-04 00:00:00', 2, 1, NULL)",
        "(%1, '2024-10-05 00:00:00', 1, 2, 2)",    "(%1, '2024-10-08 00:00:00', 1, 2, NULL)",
        "(%1, '2024-08-20 00:00:00', 1, 2, NULL)", "(%1 + 276, '2024-10-01 00:00:00', 1, 2, NULL)",
    };
    for (const char *l : lignes)
        ExecSql(QStringLiteral(
                    "INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE, JUSTIF_ID) VALUES ") +
                QString::fromLatin1(l).arg(kEleve));
    // Counting gives 2, 2, 5 and 8 October for the first to the fourth. A fifth does not exist and
    // 0 asks for none, so both give the zero date.
    const std::pair<int, TDateTime> cas[] = {{1, RegJour(2024, 10, 2)}, {2, RegJour(2024, 10, 2)},
                                             {3, RegJour(2024, 10, 5)}, {4, RegJour(2024, 10, 8)},
                                             {5, TDateTime()},          {0, TDateTime()}};
    for (const auto &[n, jour] : cas) {
        SCOPED_TRACE(n);
        EXPECT_EQ(TRegistreDiscipline::GetJourRetardInjustifieAtteint(kEleve, n, kPremier), jour);
    }

    auto registre = Registre();
    // With no fact the level is 0; below, levels 1 and 2 give 2.
    EXPECT_EQ(registre->GetNiveauSanctionRetard(), 0);
    TFaitDiscipline *un = registre->Add(NouveauFait(RegJour(2024, 10, 2), QStringLiteral("Retards 1")));
    un->NiveauRetard = 1;
    TFaitDiscipline *deux = registre->Add(NouveauFait(RegJour(2024, 10, 8), QStringLiteral("Retards 2")));
    deux->NiveauRetard = 2;
    deux->IdLmv = 4321;
    deux->SendLmv = true;
    registre->Save();
    auto relu = Registre();
    EXPECT_EQ(relu->GetNiveauSanctionRetard(), 2);
    EXPECT_TRUE(relu->IsFaitLMVIDExist(4321));
    EXPECT_FALSE(relu->IsFaitLMVIDExist(4322));
    // Index 0 is the fact of 8 October, the newer of the two.
    EXPECT_TRUE(relu->GetItem(0)->SendLmv);
    // The summary is not what this search goes by: the text exists on a fact, yet nothing is
    // found.
    EXPECT_EQ(relu->FindFaitDiscipline(QStringLiteral("Retards 2")), nullptr);
}

// A reduced register holds the chosen facts whatever their day, and says
// whether it already covers another choice.
TEST_F(RegistreDiscipline, ReducedRegisterHoldsTheChosenFacts)
{
    auto registre = Registre();
    QStringList ids;
    for (int jour : {3, 4, 5}) {
        TFaitDiscipline *f =
            registre->Add(NouveauFait(RegJour(2024, 10, jour), QStringLiteral("F%1").arg(jour)));
        // Saved inside the loop because the identifier is needed right after, so ids holds F3, F4
        // and F5 in that order.
        registre->Save();
        ids << QString::number(f->Id);
    }
    // Inserted by SQL, since Add would refuse a day of October 2023.
    ExecSql(QStringLiteral("INSERT INTO FAIT_DISCIPLINE (FAIT_ID, ELEVE_ID, DATE_FAIT, RESUME_FAIT) VALUES "
                           "(900, %1, '2023-10-01 00:00:00', 'Autre année')")
                .arg(kEleve));
    // Leaves out F4. The three others come newest first, F5, F3 and the row of the other year,
    // although they were given in a different order.
    TRegistreDisciplineReduit reduit(kEleve, kPremier, kDernier, &types, false,
                                     {ids.at(0), ids.at(2), QStringLiteral("900")});
    ASSERT_EQ(reduit.Count(), 3);
    EXPECT_EQ(reduit.GetItem(0)->GetResume(), QStringLiteral("F5"));
    EXPECT_EQ(reduit.GetItem(2)->GetResume(), QStringLiteral("Autre année"));
    // True when each asked identifier is held, in whatever order. One that was left out gives
    // false, and so does "90", which is just the beginning of "900": identifiers are compared
    // whole.
    EXPECT_TRUE(reduit.CoversSelection({ids.at(2)}));
    EXPECT_TRUE(reduit.CoversSelection({QStringLiteral("900"), ids.at(0)}));
    EXPECT_FALSE(reduit.CoversSelection({ids.at(1)}));
    EXPECT_FALSE(reduit.CoversSelection({QStringLiteral("90")}));
}

// A day written for a sanction that has no identifier stops the save with
// the French message and writes nothing.
TEST_F(RegistreDiscipline, DayOfASanctionWithoutIdentifierIsRefused)
{
    // Never attached to a fact nor saved, so it has no identifier for the day to refer to.
    TSanction s;
    s.AddHoraireSanction(Seance(RegJour(2024, 10, 9), false));
    try {
        // Saves the list of days directly, without the register's save, which would have written
        // the sanction first.
        s.GetHoraires()->Save();
        ADD_FAILURE() << "written";
    } catch (const EDistributor &e) {
        EXPECT_EQ(e.Message(), ESanctionIncorrecte().Message());
        EXPECT_TRUE(e.Message().startsWith(
            QStringLiteral("Une erreur s'est produite lors du lien vers la sanction.")));
    }
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM SANCTION_PLANIFICATION")), 0);
}

} // namespace
