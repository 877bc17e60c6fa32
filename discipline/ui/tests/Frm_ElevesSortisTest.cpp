// The pupils who left during the day, docked in the main window of a
// logged-in secretary.
#include "discipline/ui/Frm_ElevesSortis.h"
#include "absences/AbsencesSchema.h"
#include "absences/Class_EntreeSortie.h"
#include "core/Database.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineSchema.h"
#include "discipline/ui/tests/OuvertureFenetres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace {

// Checks the window that lists the pupils who left school on a given day, from its opening to a
// change of year. Exits are first written into the day's register, then the window is opened
// docked in the main window and its lists are read back as text. The schemas are registered by a
// base class, so they are known before the fixture's members build the data module and the school.
// The clock is fixed on the afternoon of the day whose exits are written, and that is the day the
// window shows when it opens.
struct SchemaSortis
{
    SchemaSortis()
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterDisciplineSchema();
    }
};

// Bases are constructed before members, so the schema base has run when env and school are built.
// The constructor body comes after both. Keep the schema base if the fixture is reworked:
// registering from the body would be too late for the members.
class FenetreElevesSortis : private SchemaSortis, public ::testing::Test
{
protected:
    FenetreElevesSortis()
    {
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 16, 0, 0));
        // The same 8 is the first argument of the register the test fills, so change the two
        // together.
        DataModule1->SetParameter(QStringLiteral("TOTPERIODE"), QStringLiteral("8"));
        InstallElevesSortisCommand();
    }
    ~FenetreElevesSortis() override
    {
        // As a member, main would outlive this body. It is destroyed here so that the windows go
        // while their command is still registered and the clock still fixed.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnElevesSortis"));
        Clock::Reset();
    }
    int P(int i) const { return school.studentIds.at(i); }
    static TDateTime At(int h, int m) { return TDateTime::EncodeTime(h, m, 0); }
    // A Wednesday permission (type code 6).
    static void PermissionMercredi(int eleveId)
    {
        // Both rows take the fixed id 1 and the second refers to the first, so this is meant to be
        // called once per test, for one pupil.
        TQueryInternal t;
        t.SQL().Add(
            QStringLiteral("INSERT INTO TYPE_SORTIE (TYPE_SORTIE_ID, LIBELLE, CODE_SORTIE, TYPE_SORTIE) "
                           "VALUES (1, 'Mercredi', 'ME', 6)"));
        t.ExecSQL();
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO SORTIE_ELEVE (SORTIE_ELEVE_ID, ELEVE_ID, TYPE_SORTIE_ID) "
                                   "VALUES (1, :iEleve, 1)"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ExecSQL();
    }
    // Gives the texts of one column from top to bottom as displayed, so that a comparison checks
    // the order as well as the content. It reads top-level rows only.
    static QStringList Colonne(QTreeWidget *l, int c)
    {
        QStringList r;
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            r << l->topLevelItem(i)->text(c);
        return r;
    }
    // Reads the pupil from the main window's school, so main must be open before the first call.
    QString Nom(int i) const { return main->Ecole()->GetEleveById(P(i))->GetNomPrenom(); }

    TestDataModule env;
    SchoolFixtureResult school = BuildSchoolFixture({12, 0, 2024});
    ScriptedMessageResponder boxes;
    std::unique_ptr<TFrmMain> main;
    const TDateTime mercredi = TDateTime::EncodeDate(2025, 1, 15);
};

} // namespace

TEST_F(FenetreElevesSortis, ListsFiltersSortingAndTheEmptyTick)
{
    PermissionMercredi(P(0));
    {
        // The register lives in its own scope and is gone before the window opens, so the window
        // has to read the exits for itself. P(0), P(1) and P(5) get an exit hour; P(2) gets a
        // midday exit and return, which belong to the other tab.
        TEntreeSortie reg(8, mercredi);
        reg.SetHeureSortie(P(0), mercredi, At(11, 0));
        reg.SetHeureSortie(P(1), mercredi, At(14, 30));
        reg.SetHeureSortie(P(5), mercredi, At(10, 15));
        reg.SetMidiSortie(P(2), mercredi, At(12, 5));
        reg.SetMidiEntree(P(2), mercredi, At(13, 25));
    }
    auto *w = OuvreFenetreDiscipline<TFrmElevesSortis>(main, QStringLiteral("SECR"), "btnElevesSortis",
                                                       QSize(1200, 700), QStringLiteral("Absences"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Elèves sortis"));
    EXPECT_EQ(w->dtEleveSorti->date(), QDate(2025, 1, 15));
    EXPECT_FALSE(w->btnSms->isEnabled());
    CaptureFenetre(w, QStringLiteral("eleves_sortis.png"));

    // Exceptional exits only: the Wednesday permission hides its holder.
    EXPECT_EQ(w->pgListes->tabText(0), QStringLiteral("Liste des élèves en sortie exceptionnelle"));
    // Three exits were written and P(0) holds the permission, so the rows left are those of P(1)
    // and P(5).
    QStringList noms = Colonne(w->lvSorties, 0);
    EXPECT_EQ(noms.size(), 2);
    EXPECT_FALSE(noms.contains(Nom(0)));
    w->btnTousSortis->click();
    EXPECT_EQ(w->pgListes->tabText(0), QStringLiteral("Liste de tous les élèves sortis"));
    noms = Colonne(w->lvSorties, 0);
    ASSERT_EQ(noms.size(), 3);
    const int i0 = int(noms.indexOf(Nom(0)));
    // indexOf gives -1 for a missing name, and the test must stop before it reads a row that does
    // not exist.
    ASSERT_GE(i0, 0);
    EXPECT_EQ(w->lvSorties->topLevelItem(i0)->text(2), QStringLiteral("11:00"));
    EXPECT_EQ(w->lvSorties->topLevelItem(i0)->text(3), QStringLiteral("Oui"));
    EXPECT_EQ(Colonne(w->lvSorties, 3).count(QStringLiteral("Oui")), 1);

    // Read by class; the class header then sorts descending, then ascending.
    const QStringList classes = Colonne(w->lvSorties, 1);
    QStringList triees = classes;
    std::sort(triees.begin(), triees.end(),
              [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
    EXPECT_EQ(classes, triees);
    // The rows are already ascending by class, so the first call on that column has to reverse
    // them. Pupils of the same class cannot disturb the check, since only the class texts are
    // compared.
    w->TrieSorties(1);
    QStringList inverse = triees;
    std::reverse(inverse.begin(), inverse.end());
    EXPECT_EQ(Colonne(w->lvSorties, 1), inverse);
    w->TrieSorties(1);
    EXPECT_EQ(Colonne(w->lvSorties, 1), triees);

    // Ticking survives a sort; none ticked is refused with a box.
    w->btnToutSelectionner->click();
    w->TrieSorties(2);
    for (int i = 0; i < w->lvSorties->topLevelItemCount(); ++i)
        EXPECT_EQ(w->lvSorties->topLevelItem(i)->checkState(0), Qt::Checked);
    w->btnRienSelectionner->click();
    // The answer is prepared before the click, because the box is shown and answered inside it.
    boxes.Script(MessageAnswer::Ok);
    w->btnEmail->click();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().first().text, QStringLiteral("Veuillez cocher les élèves dans la liste"));

    // The lunch-time tab.
    ASSERT_EQ(w->lvMidi->topLevelItemCount(), 1);
    EXPECT_EQ(w->lvMidi->topLevelItem(0)->text(0), Nom(2));
    EXPECT_EQ(w->lvMidi->topLevelItem(0)->text(2), QStringLiteral("12:05"));
    EXPECT_EQ(w->lvMidi->topLevelItem(0)->text(3), QStringLiteral("13:25"));

    // Another year (6039): the lists are read from the year the main window
    // now holds, never from the freed one; back to this year, they return.
    TWindowMessage autreAnnee(MSG_ANNEE_CHANGEE, 2023);
    // sendEvent returns after the event is handled, so the year and the lists can be checked at
    // once. The same window pointer is used before and after the change.
    QCoreApplication::sendEvent(main.get(), &autreAnnee);
    ASSERT_EQ(main->Ecole()->AnneeScolaire, 2023);
    EXPECT_EQ(w->lvSorties->topLevelItemCount(), 0);
    EXPECT_EQ(w->lvMidi->topLevelItemCount(), 0);
    TWindowMessage retour(MSG_ANNEE_CHANGEE, 2024);
    QCoreApplication::sendEvent(main.get(), &retour);
    // Three rows and not two: the choice of all pupils made with btnTousSortis survives both year
    // changes.
    EXPECT_EQ(w->lvSorties->topLevelItemCount(), 3);
    EXPECT_EQ(w->lvMidi->topLevelItemCount(), 1);

    // Another day: another register, nobody left.
    w->ChangeJour(QDate(2025, 1, 16));
    EXPECT_EQ(w->Registre()->Jour(), TDateTime::EncodeDate(2025, 1, 16));
    EXPECT_EQ(w->lvSorties->topLevelItemCount(), 0);
    EXPECT_EQ(w->lvMidi->topLevelItemCount(), 0);
}
