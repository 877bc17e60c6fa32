// The main window on the years around a closing: the closed year shows its
// archived absences and facts and refuses every write through the rights
// check, the current year writes, the pre-enrolment year comes by grid.
#include "absences/tests/AbsencesFixture.h"
#include "core/Droits.h"
#include "discipline/Class_Discipline.h"
#include "discipline/DisciplineSchema.h"
#include "discipline/tests/DisciplineFixture.h"
#include "discipline/ui/Frm_Discipline2.h"
#include "discipline/ui/tests/OuvertureFenetres.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TableRows.h"

#include <QTreeWidgetItemIterator>

#include <functional>

namespace {

// A free function because the fixture hands its address to the base class, which is constructed
// before the fixture's own body runs.
void SchemaDiscipline()
{
    RegisterDisciplineSchema();
}

// Every table the writes below could touch.
QList<QStringList> Tables()
{
    // Live and archive tables are read together, so comparing two results with == also shows a row
    // that moved from one to the other.
    QList<QStringList> t;
    for (const char *table : {"ABSENCES", "ARCHIVES_ABSENCES", "ABSENCE_SUPPRIMEE", "FAIT_DISCIPLINE",
                              "ARCHIVES_FAIT_DISCIPLINE", "SANCTION_DISCIPLINE"})
        t << TableRows(QLatin1String(table));
    return t;
}

// Flattens the tree into "date|summary" lines in display order, such as "09/12/2024|Insolence".
// The const_cast is there because the iterator takes a non-const tree; the items are only read.
QStringList Textes(const QTreeWidget *t)
{
    QStringList r;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(t)); *it; ++it)
        r << (*it)->text(0) + QLatin1Char('|') + (*it)->text(1);
    return r;
}

// 2024 closed with the pupil's absences and facts, his rows of 2025 and
// 2026 (the school pre-enrols), an absence and a fact of 2025.
class AnneeCloturee : public AbsencesDb
{
protected:
    // The order of the steps is the scenario: fill 2024, note its figures while it is open, close
    // it, add the pupil's later years, then write the 2025 rows. Moving the last two inserts above
    // the closing would put them at a different point of the story.
    AnneeCloturee() : AbsencesDb({12, 0, kYear}, &SchemaDiscipline)
    {
        InstallDiscipline2Command();
        // The closing starts from this year; the first test then checks that the parameter has
        // moved on to kYear + 1.
        GlobalParams.ANNEE = kYear;
        eleve = school.studentIds.at(0);
        AddPeriods(eleve, Day(2024, 11, 12), {1, 2, 3, 4, 5}, kAbsent);
        AddPeriods(eleve, Day(2024, 11, 14), {6, 7, 8}, kAbsent);
        Fait(Day(2024, 10, 3), QStringLiteral("Bavardages"));
        Fait(Day(2024, 12, 9), QStringLiteral("Insolence"));
        {
            // These figures are taken before the closing and kept in members, to be compared with
            // what the archives give back later. The block also releases this school before the
            // next rows are inserted.
            const auto ouverte = LoadYear();
            TEleve *e = ouverte->GetEleveById(eleve);
            absentOuverte = e->CountAbsentHalfDays();
            joursOuverte =
                e->GetAbsences()->GetLignesJours(ouverte->GetDateDebutAnnee(), ouverte->GetDateFinAnnee());
            ouverte->ClotureAnnee();
        }
        // Copies the enrolments of kYear into the two following years. Adding annee * 100 keeps
        // the keys apart: ETUDE_ID 5 becomes 202505 for 2025 and 202605 for 2026. Source ids
        // spread over 100 or more could collide, as 105 in 2025 also gives 202605. The WHERE stays
        // on kYear so that the second pass doesn't copy the first one's rows.
        for (int annee : {kYear + 1, kYear + 2})
            ExecSql(
                QStringLiteral("INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, "
                               "GRILLE_CODE, SOUS_CLASSE, CODE_IMPLANTATION, INSCRIPTION_DATE) SELECT "
                               "ETUDE_ID + %1, ELEVE_ID, %2, CLASSE_CODE, GRILLE_CODE, SOUS_CLASSE, "
                               "CODE_IMPLANTATION, INSCRIPTION_DATE FROM ETUDES WHERE ANNEE_SCOLAIRE = %3")
                    .arg(annee * 100)
                    .arg(annee)
                    .arg(kYear));
        // Recorded after the closing, so the current year has an absence and a fact of its own to
        // change.
        AddPeriods(eleve, Day(2025, 10, 7), {1, 2}, kAbsent);
        Fait(Day(2025, 10, 8), QStringLiteral("Retard"));
    }
    ~AnneeCloturee() override
    {
        // The window goes before its command is unregistered.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnDiscipline"));
    }

    void Fait(TDateTime jour, const QString &resume)
    {
        AddDisciplineFact({eleve, jour, TDateTime(), resume, QString(), QString(), QString(),
                           QStringLiteral("Mme Dubois"), QString(), QString()});
    }

    std::unique_ptr<TFrmMain> main;
    int eleve = 0;
    int absentOuverte = 0;
    QStringList joursOuverte;
};

TEST_F(AnneeCloturee, TheClosedYearReadsItsArchivesAndRefusesWritesTheCurrentYearWrites)
{
    ASSERT_EQ(GlobalParams.ANNEE, kYear + 1);
    ASSERT_GT(absentOuverte, 0);
    auto *w = OuvreFenetreDiscipline<TFrmDiscipline2>(main, QStringLiteral("SECR"), "btnDiscipline",
                                                      QSize(1200, 800));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(main->Ecole()->AnneeScolaire, kYear + 1);

    // Each write as the windows make it, on the pupil the tree gives them.
    const struct
    {
        const char *nom;
        // Takes the pupil at call time, because the selection gives another object after a change
        // of year. The second entry leaves the day unused.
        std::function<void(TEleve &, TDateTime jour)> ecrit;
    } ecritures[] = {
        {"absence effacée",
         [](TEleve &e, TDateTime jour) {
             TAbsences *absences = e.GetAbsences();
             // A failed ASSERT only leaves the lambda, not the test. Both days used hold period 1,
             // the one cleared below: 2024 has 1 to 5, 2025 has 1 and 2.
             ASSERT_NE(absences->GetDay(jour), nullptr);
             absences->ClearPeriod(1, false, jour, 0);
         }},
        {"fait supprimé",
         [](TEleve &e, TDateTime) {
             TRegistreDiscipline *r = e.GetRegistreDiscipline();
             ASSERT_GT(r->Count(), 0);
             // The deletion is followed by Save, and the two together make up the write under
             // test.
             r->Delete(r->GetItem(0));
             r->Save();
         }},
    };
    // The facts are listed latest first, which is the order expected in the window: 9 December
    // before 3 October.
    const struct
    {
        int annee;
        bool passee;
        TDateTime jourAbsence;
        QStringList faits;
    } annees[] = {
        {kYear,
         true,
         Day(2024, 11, 12),
         {QStringLiteral("09/12/2024|Insolence"), QStringLiteral("03/10/2024|Bavardages")}},
        {kYear + 1, false, Day(2025, 10, 7), {QStringLiteral("08/10/2025|Retard")}},
    };
    for (const auto &a : annees) {
        SCOPED_TRACE(a.annee);
        main->ChangeAnnee(a.annee);
        // The school and the pupil are fetched again after the change of year; pointers from the
        // previous pass must not be reused.
        TEcole *ecole = main->Ecole();
        ASSERT_EQ(ecole->AnneeScolaire, a.annee);
        EXPECT_EQ(ecole->AnneePassee, a.passee);
        EXPECT_FALSE(ecole->ParGrille);
        ASSERT_TRUE(SelectionneEleveArbre(*main, eleve));
        TEleve *e = main->EleveSelectionne();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(w->EleveCourant(), e);
        EXPECT_EQ(Textes(w->LstRegistre), a.faits);
        // Reading the closed year must give the half-days and day lines noted while it was still
        // open.
        if (a.passee) {
            EXPECT_EQ(e->CountAbsentHalfDays(), absentOuverte);
            EXPECT_EQ(e->GetAbsences()->GetLignesJours(ecole->GetDateDebutAnnee(), ecole->GetDateFinAnnee()),
                      joursOuverte);
        }
        for (const auto &ecriture : ecritures) {
            SCOPED_TRACE(ecriture.nom);
            // Taken anew before each write, so in the current year the fact's deletion is compared
            // with the state left by the absence's and not credited with its change.
            const QList<QStringList> avant = Tables();
            if (a.passee) {
                try {
                    ecriture.ecrit(*e, a.jourAbsence);
                    // Reached only if the write returns without throwing; an exception of another
                    // type would fail the test as well.
                    ADD_FAILURE() << "written in a closed year";
                } catch (const EDroitRefuse &refus) {
                    EXPECT_EQ(refus.Message(), kRefusDroit);
                }
                // The message alone isn't enough: a refusal that came after part of the write
                // would show here.
                EXPECT_EQ(Tables(), avant);
            } else {
                ecriture.ecrit(*e, a.jourAbsence);
                EXPECT_NE(Tables(), avant);
            }
        }
    }
    // The refusals arrive as exceptions, so no message box may have appeared along the way.
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

// The years after the current one are the pre-enrolment's: by grid while
// the school takes pre-enrolments; the others by sub-class.
TEST_F(AnneeCloturee, ThePreEnrolmentYearIsGroupedByGrid)
{
    // (1 << 15) - 1 is 32767, the fifteen low bits set.
    main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                  ModuleIndex(QStringLiteral("Discipline")));
    // The year after next is tried with and without pre-enrolments; the other two years have the
    // option on, to show that it doesn't change their grouping.
    const struct
    {
        int annee;
        bool preinscriptions;
        bool parGrille;
    } cas[] = {
        {kYear + 2, true, true}, {kYear + 2, false, false}, {kYear + 1, true, false}, {kYear, true, false}};
    for (const auto &c : cas) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.annee).arg(c.preinscriptions).toStdString());
        // Set before the change of year, so that the school loaded there is built under this
        // option.
        GlobalParams.MD_PREINSC = c.preinscriptions;
        main->ChangeAnnee(c.annee);
        TEcole *ecole = main->Ecole();
        ASSERT_EQ(ecole->AnneeScolaire, c.annee);
        EXPECT_EQ(ecole->ParGrille, c.parGrille);
        EXPECT_EQ(ecole->AnneePassee, c.annee < kYear + 1);
        ASSERT_GT(ecole->NbClasses(), 0);
        int distinctes = 0; // classes whose two keys differ
        for (int i = 0; i < ecole->NbClasses(); ++i) {
            const TClasse *classe = ecole->GetClasse(i);
            const QString debut = classe->CodeImplantation + classe->ClasseCode;
            // Implantation and class code come first in both groupings; only the last part of the
            // key changes, grid code or sub-class.
            EXPECT_EQ(classe->CleClasse, debut + (c.parGrille ? classe->GrilleCode : classe->SousClasse));
            distinctes += classe->GrilleCode != classe->SousClasse;
        }
        // If the two codes were equal in all classes, the key comparison above would pass under
        // either grouping and prove nothing.
        EXPECT_GT(distinctes, 0);
        // The pupil is found in all three years because the fixture copied his enrolment.
        EXPECT_NE(ecole->GetEleveById(eleve), nullptr);
    }
}

} // namespace
