/*
 * Checks the rules of sanction entry at two levels. The plain tests feed date and time texts and
 * refusal conditions straight to the free functions, with no database. The fixture tests save a
 * fact holding one sanction with two planned entries, then aggravate or postpone it. They judge
 * the result through a second registry built afterwards, which shows what was stored rather than
 * what is still in memory. The fixture's schemas have to be registered before its data module is
 * constructed, so the order of bases and members matters.
 */
#include "discipline/SanctionSaisie.h"
#include "absences/AbsencesSchema.h"
#include "core/Database.h"
#include "discipline/Class_Discipline.h"
#include "discipline/Classe_TypeSanction.h"
#include "discipline/DisciplineSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

TEST(SanctionSaisie, ScheduleCellsAcceptEmptyOrValidTexts)
{
    struct Cas
    {
        int colonne;
        const char *texte;
        bool valide;
    };
    // Blank cells pass, including the bare mask "  :  " of a time column. A date must exist in the
    // calendar, so 31/02/2025 is refused, and it must use slashes. Times stop before 24:00 and
    // minutes before 60, while "14:" passes with its minutes left out. The chControleur column
    // takes free text.
    const Cas cas[] = {{chDate, "", true},        {chDate, "18/11/2024", true},
                       {chDate, "1/2/25", true},  {chDate, "31/02/2025", false},
                       {chDate, "demain", false}, {chDate, "18-11-2024", false},
                       {chDebut, "", true},       {chDebut, "  :  ", true},
                       {chDebut, "8:05", true},   {chDebut, "14:", true},
                       {chFin, "24:00", false},   {chFin, "12:60", false},
                       {chFin, "midi", false},    {chControleur, "n'importe", true}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.texte) + " / colonne " + std::to_string(c.colonne));
        EXPECT_EQ(CelluleHoraireValide(c.colonne, QString::fromUtf8(c.texte)), c.valide);
    }
    // A valid cell must also read back to a definite value: "14:" becomes 14:00, and the bare mask
    // succeeds with a zero time instead of failing.
    TDateTime h;
    ASSERT_TRUE(LitHeureHoraire(QStringLiteral("14:"), h));
    EXPECT_EQ(TexteHeureHoraire(h), QStringLiteral("14:00"));
    ASSERT_TRUE(LitHeureHoraire(QStringLiteral("  :  "), h));
    EXPECT_TRUE(h.IsZero()) << "an empty start time reads as 0";
    TDateTime j;
    // The day comes first and a two-digit year lands in this century, so "1/2/25" is 1 February
    // 2025.
    ASSERT_TRUE(LitDateHoraire(QStringLiteral("1/2/25"), j));
    EXPECT_EQ(TexteDateHoraire(j), QStringLiteral("01/02/2025"));
}

TEST(SanctionSaisie, RefusalsOfTheSanctionAndOfTheAggravation)
{
    const QString obligatoire =
        QStringLiteral("La sanction attribuée et une date de sanction sont des informations obligatoires");
    struct Cas
    {
        const char *libelle;
        const char *famille;
        bool date;
        bool refuse;
    };
    // The date is required by the family "Retenue" and not by an empty family, which is why
    // "Réprimande orale" passes without one. A missing label is refused even when a date is given.
    const Cas cas[] = {{"Réprimande orale", "", false, false},
                       {"Retenue 1H", "Retenue", false, true},
                       {"Retenue 1H", "Retenue", true, false},
                       {"", "", true, true}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.libelle);
        EXPECT_EQ(RefusSanction(QString::fromUtf8(c.libelle), QString::fromUtf8(c.famille), c.date),
                  c.refuse ? obligatoire : QString());
    }
    const QString motif = QStringLiteral(
        "Le motif, la sanction attribuée et une date de sanction sont des informations obligatoires.");
    // Aggravation needs a date whatever the type's family.
    EXPECT_EQ(RefusAggravation(QStringLiteral("Absent"), QStringLiteral("Réprimande orale"), false), motif);
    // A reason made of blanks counts as missing, although the sanction and the date are both
    // present.
    EXPECT_EQ(RefusAggravation(QStringLiteral("  "), QStringLiteral("Retenue 2H"), true), motif);
    EXPECT_EQ(RefusAggravation(QStringLiteral("Absent"), QStringLiteral("Retenue 2H"), true), QString());
}

// Used as the first base class, so its constructor registers both schemas before the fixture's
// TestDataModule member is built.
struct SaisieSchemas
{
    SaisieSchemas()
    {
        RegisterAbsencesSchema();
        RegisterDisciplineSchema();
    }
};

// Bounds of the year given to every registry here; a fact dated after 4 July 2025 falls outside
// them.
const TDateTime kSaisiePremier = TDateTime::EncodeDate(2024, 8, 26);
const TDateTime kSaisieDernier = TDateTime::EncodeDate(2025, 7, 4);
constexpr int kSaisieEleve = 502;

// Starts each test with one saved fact of 12 November 2024, whose sanction has two open entries,
// on 18 and 20 November. The tests reach the fact and the sanction through plain pointers that the
// fixture does not delete.
class SanctionAggravee : private SaisieSchemas, public ::testing::Test
{
protected:
    void SetUp() override
    {
        registre = Registre();
        fait = new TFaitDiscipline;
        fait->DateFait = TDateTime::EncodeDate(2024, 11, 12);
        fait->SetResume(QStringLiteral("Insolence"));
        fait->NomProfesseur = QStringLiteral("M. Lambert");
        registre->Add(fait);
        sanction = new TSanction;
        sanction->Libelle = QStringLiteral("Retenue 1H");
        fait->AddSanction(sanction);
        for (int jour : {18, 20}) {
            auto *h = new THoraireSanction;
            h->DateSanction = TDateTime::EncodeDate(2024, 11, jour);
            h->HeureDebut = TDateTime::EncodeTime(13, 30, 0);
            sanction->AddHoraireSanction(h);
        }
        ASSERT_TRUE(registre->Save());
    }
    // Each call builds a new registry for the same pupil and year, so a test can compare stored
    // data with the objects it has just changed.
    std::unique_ptr<TRegistreDiscipline> Registre()
    {
        return std::make_unique<TRegistreDiscipline>(kSaisieEleve, kSaisiePremier, kSaisieDernier, &types,
                                                     false);
    }
    static int Nombre(const QString &sql) { return FirstValue(sql).toInt(); }
    // Gives the replacement sanction a single entry, on 27 November 2024, so a successful
    // aggravation leaves exactly one entry open.
    static std::unique_ptr<TSanction> Nouvelle()
    {
        auto s = std::make_unique<TSanction>();
        s->Libelle = QStringLiteral("Retenue 2H");
        auto *h = new THoraireSanction;
        h->DateSanction = TDateTime::EncodeDate(2024, 11, 27);
        s->AddHoraireSanction(h);
        return s;
    }
    int Ouvertes() const
    {
        // In SQL, NULL <> '1' is not true, so entries whose REALISE is NULL need their own test to
        // be counted as open. The count covers the whole table.
        return Nombre(QStringLiteral("SELECT COUNT(*) FROM SANCTION_PLANIFICATION WHERE REALISE IS NULL "
                                     "OR REALISE <> '1'"));
    }

    // Members are destroyed in reverse order: the registry goes first, then the types it points
    // to, then the data module.
    TestDataModule env;
    TTypeSanctions types;
    std::unique_ptr<TRegistreDiscipline> registre;
    TFaitDiscipline *fait = nullptr;
    TSanction *sanction = nullptr;
};

TEST_F(SanctionAggravee, ClosesTheOpenEntriesAndRecordsTheNewFact)
{
    THoraireSanction *entree = sanction->GetHoraireSanctionNext();
    ASSERT_NE(entree, nullptr);
    // Just the summary is filled in. The date and the teacher checked below must therefore come
    // from the aggravated entry of 18 November and from the old fact.
    auto nouveau = std::make_unique<TFaitDiscipline>();
    nouveau->SetResume(QStringLiteral("Absent à la retenue"));
    TFaitDiscipline *cree =
        AggraveSanction(*registre, fait, sanction, entree, std::move(nouveau), Nouvelle());
    ASSERT_NE(cree, nullptr);

    auto relu = Registre();
    ASSERT_EQ(relu->Count(), 2);
    TFaitDiscipline *aggrave = relu->FindFaitById(cree->Id);
    ASSERT_NE(aggrave, nullptr);
    EXPECT_TRUE(aggrave->GetIsAgravation());
    EXPECT_EQ(aggrave->DateFait, TDateTime::EncodeDate(2024, 11, 18));
    EXPECT_EQ(aggrave->NomProfesseur, QStringLiteral("M. Lambert"));
    ASSERT_NE(aggrave->GetSanction(), nullptr);
    EXPECT_EQ(aggrave->GetSanction()->Libelle, QStringLiteral("Retenue 2H"));
    EXPECT_TRUE(relu->FindFaitById(fait->Id)->GetSanction()->GetIsRealise());
    EXPECT_EQ(Ouvertes(), 1) << "only the new sanction's entry is open";
}

// A failure between closing the old entries and writing the new fact, or a
// new fact dated outside the year, leaves the database and the entries as before.
TEST_F(SanctionAggravee, FailureLeavesEverythingAsBefore)
{
    const int faits = Nombre(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE"));
    const int sanctions = Nombre(QStringLiteral("SELECT COUNT(*) FROM SANCTION_DISCIPLINE"));
    ASSERT_EQ(Ouvertes(), 2);
    THoraireSanction *entree = sanction->GetHoraireSanctionNext();

    // The last argument is a callable run midway, and throwing from it simulates the breakdown.
    // The new fact and sanction are handed over by unique_ptr, so each attempt needs fresh ones.
    EXPECT_THROW(AggraveSanction(*registre, fait, sanction, entree, std::make_unique<TFaitDiscipline>(),
                                 Nouvelle(), [] { throw std::runtime_error("panne"); }),
                 std::runtime_error);
    EXPECT_EQ(Ouvertes(), 2);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE")), faits);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM SANCTION_DISCIPLINE")), sanctions);
    EXPECT_FALSE(sanction->GetIsRealise()) << "the entries are open again";
    EXPECT_EQ(registre->Count(), 1);

    // The same aggravation, then taken, writes it once.
    ASSERT_NE(
        AggraveSanction(*registre, fait, sanction, entree, std::make_unique<TFaitDiscipline>(), Nouvelle()),
        nullptr);
    EXPECT_EQ(Nombre(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE")), faits + 1);
    EXPECT_EQ(Ouvertes(), 1);

    // Outside the year: refused before anything is closed.
    auto relu = Registre();
    // The id of the new fact was not kept, so it is found by its aggravation flag.
    TFaitDiscipline *aggrave = nullptr;
    for (int i = 0; i < relu->Count(); ++i)
        if (relu->GetItem(i)->GetIsAgravation())
            aggrave = relu->GetItem(i);
    ASSERT_NE(aggrave, nullptr);
    THoraireSanction *hors = aggrave->GetSanction()->GetHoraireSanctionNext();
    // The move is made in memory and not saved. The new fact would take this date, 20 August 2025,
    // which lies past the year's end of 4 July.
    hors->DateSanction = TDateTime::EncodeDate(2025, 8, 20);
    EXPECT_THROW(AggraveSanction(*relu, aggrave, aggrave->GetSanction(), hors,
                                 std::make_unique<TFaitDiscipline>(), Nouvelle()),
                 EFaitDisciplineHorsDate);
    EXPECT_FALSE(aggrave->GetSanction()->GetIsRealise());
    EXPECT_EQ(Ouvertes(), 1);
}

TEST_F(SanctionAggravee, PostponementMovesTheNextEntry)
{
    THoraireSanction *entree = sanction->GetHoraireSanctionNext();
    // The entry of 18 November moves to 2 December with no start time and an end at 15:00.
    ReporteHoraire(*registre, fait, entree, TDateTime::EncodeDate(2024, 12, 2), TDateTime(),
                   TDateTime::EncodeTime(15, 0, 0));
    auto relu = Registre();
    TSanction *s = relu->FindFaitById(fait->Id)->GetSanction();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->NiveauReport, 1);
    // The entry of 20 November is still in the sanction, so the moved one is looked up by its new
    // date rather than by position.
    THoraireSanction *deplace = nullptr;
    for (int i = 0; i < s->GetTotalHorairePlanifie(); ++i)
        if (s->GetHoraire(i)->DateSanction == TDateTime::EncodeDate(2024, 12, 2))
            deplace = s->GetHoraire(i);
    ASSERT_NE(deplace, nullptr);
    EXPECT_TRUE(deplace->HeureDebut.IsZero()) << "an empty start time is stored as 0";
    EXPECT_EQ(TexteHeureHoraire(deplace->HeureFin), QStringLiteral("15:00"));

    // Postponement and aggravation refuse a sanction without any open entry.
    EXPECT_EQ(RefusSanctionRealisee(s), QString());
    // A sanction without entries is treated like a finished one. The reloaded sanction first gets
    // an empty answer, then the refusal once ValideAgravation has closed its entries.
    TSanction sansHoraire;
    EXPECT_EQ(RefusSanctionRealisee(&sansHoraire), QStringLiteral("Cette sanction a déjà été effectuée."));
    s->ValideAgravation();
    EXPECT_EQ(RefusSanctionRealisee(s), QStringLiteral("Cette sanction a déjà été effectuée."));
}

} // namespace
