// The staff entry dossiers and staff absences windows, over their example rows.

#include "model/school/Class_Personnel.h"
#include "organisation/ui/Frm_PersonnelAbsenceIndividuelle.h"
#include "organisation/ui/Frm_PersonnelEntreeDossier.h"
#include "shell/WindowMessages.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The given column of each row, in order, joined by "|".
QString ColonneExemples(const QTreeWidget *grid, int column)
{
    // The rows are read in display order and an empty grid gives an empty text, so one comparison
    // checks the count, the order and the content of a column. Three rows come out as "a|b|c".
    QStringList out;
    for (int i = 0; i < grid->topLevelItemCount(); ++i)
        out << grid->topLevelItem(i)->text(column);
    return out.join(QLatin1Char('|'));
}

// Gives the state image of each row in the same joined form as ColonneExemples, so "1|0|0" lines
// up name by name with the three names. The number comes from the window's own ImageEtat, which
// spares the test from knowing where the row keeps it.
QString EtatsExemples(const QTreeWidget *grid)
{
    QStringList out;
    for (int i = 0; i < grid->topLevelItemCount(); ++i)
        out << QString::number(TFrmPersonnelEntreeDossier::ImageEtat(grid->topLevelItem(i)));
    return out.join(QLatin1Char('|'));
}

int CochesExemples(const QTreeWidget *grid)
{
    // Each comparison adds 1 or 0, so a partly ticked row would count as not ticked.
    int n = 0;
    for (int i = 0; i < grid->topLevelItemCount(); ++i)
        n += grid->topLevelItem(i)->checkState(TFrmPersonnelEntreeDossier::colCoche) == Qt::Checked;
    return n;
}

// Starts each case from a new window with both entries ticked, then calls the click handler of
// each entry the case wants off. One call has to untick the entry as well as rebuild the rows,
// since the test never sets the check itself.
TEST(PersonnelEntreeDossier, TheFilterEntriesChooseWhichExampleRowsAreShown)
{
    // The four combinations of the two entries. enOrdre keeps the rows of image 0 and incomplets
    // the one of image 1: with only incomplets on, Verhaegen Julie alone remains, and with both
    // off the grid is empty.
    const struct
    {
        bool enOrdre, incomplets;
        const char *noms;
        const char *etats;
    } cases[] = {
        {true, true, "Verhaegen Julie|Dumont Pierre|Lambert Sofia", "1|0|0"},
        {true, false, "Dumont Pierre|Lambert Sofia", "0|0"},
        {false, true, "Verhaegen Julie", "1"},
        {false, false, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.noms);
        // A new window for each case, because the handlers toggle: a window left over from the
        // case before would start with its entries already changed.
        TFrmPersonnelEntreeDossier form;
        ASSERT_TRUE(form.mnuJustifie->isChecked());
        ASSERT_TRUE(form.mnuInjustifie->isChecked());
        form.FormShow();
        // The rows exist only once FormShow has run, and an assertion on all three before
        // filtering shows that the later absence of a row is the filter's doing.
        ASSERT_EQ(form.tgDossiers->topLevelItemCount(), 3);
        if (!c.enOrdre)
            form.mnuJustifieClick();
        if (!c.incomplets)
            form.mnuInjustifieClick();
        EXPECT_EQ(form.mnuJustifie->isChecked(), c.enOrdre);
        EXPECT_EQ(form.mnuInjustifie->isChecked(), c.incomplets);
        // In the last case no row is left; the joined text is then a null QString, which compares
        // equal to the empty one expected.
        EXPECT_EQ(ColonneExemples(form.tgDossiers, TFrmPersonnelEntreeDossier::colNomPrenom),
                  QString::fromLatin1(c.noms));
        EXPECT_EQ(EtatsExemples(form.tgDossiers), QString::fromLatin1(c.etats));
    }
    TFrmPersonnelEntreeDossier form;
    form.FormShow();
    EXPECT_EQ(form.tgDossiers->topLevelItem(0)->text(TFrmPersonnelEntreeDossier::colCommentaires),
              QStringLiteral("4 documents manquants"));
    // Ticked again, the entry brings its rows back, once.
    form.mnuJustifieClick();
    // The first call hides the two rows of image 0 and the second brings them back: 3, then 1,
    // then 3. Rows added without clearing the grid would show up here as a larger count.
    form.mnuJustifieClick();
    EXPECT_EQ(form.tgDossiers->topLevelItemCount(), 3);
}

// Uses real button clicks, so the connections are tested along with the handlers.
TEST(PersonnelEntreeDossier, SelectAllAndNoneTickEveryRow)
{
    TFrmPersonnelEntreeDossier form;
    form.FormShow();
    EXPECT_EQ(CochesExemples(form.tgDossiers), 0);
    form.btnSelectAll->click();
    EXPECT_EQ(CochesExemples(form.tgDossiers), 3);
    form.btnSelectNone->click();
    EXPECT_EQ(CochesExemples(form.tgDossiers), 0);
    // One row is ticked by hand first: the button must set every row, since toggling them would
    // leave 2 ticked instead of 3.
    form.tgDossiers->topLevelItem(1)->setCheckState(TFrmPersonnelEntreeDossier::colCoche, Qt::Checked);
    form.btnSelectAll->click();
    EXPECT_EQ(CochesExemples(form.tgDossiers), 3);
}

// FormShow is never called here: the message alone fills the window. The member is a plain local
// object, and the pointer comparison shows that the window keeps the address it was sent and not a
// copy.
TEST(PersonnelAbsenceIndividuelle, TheSelectedMemberNamesTheWindowAndShowsTheExamples)
{
    TFrmPersonnelAbsenceIndividuelle form;
    EXPECT_EQ(form.tgDossiers->topLevelItemCount(), 0);
    EXPECT_TRUE(form.lblNom->text().isEmpty());

    TPersonnel membre;
    membre.Nom = QStringLiteral("Renard");
    membre.Prenom = QStringLiteral("Élise");
    TWindowMessage choisi(MSG_PERSONNEL_SELECTIONNE, TWindowMessage::FromPointer(&membre));
    // The expectations follow at once with no event loop in between, so the message has to be
    // delivered synchronously, and to a window that has not been shown.
    SendToAllWindows(choisi);
    EXPECT_EQ(form.Personnel(), &membre);
    EXPECT_EQ(form.lblNom->text(), QStringLiteral("Renard Élise"));
    EXPECT_EQ(ColonneExemples(form.tgDossiers, TFrmPersonnelAbsenceIndividuelle::colTypeAbsence),
              QStringLiteral("Maladie|Maladie|Accident de travail"));
    EXPECT_EQ(ColonneExemples(form.tgDossiers, TFrmPersonnelAbsenceIndividuelle::colTotJour),
              QStringLiteral("8|1|21"));
    EXPECT_EQ(ColonneExemples(form.tgDossiers, TFrmPersonnelAbsenceIndividuelle::colTotJourOuv),
              QStringLiteral("5|1|15"));
    EXPECT_EQ(TFrmPersonnelAbsenceIndividuelle::ImageEtat(form.tgDossiers->topLevelItem(0)),
              TFrmPersonnelAbsenceIndividuelle::kImageIncomplet);

    // No member, or another message: nothing changes.
    form.tgDossiers->topLevelItem(0)->setCheckState(TFrmPersonnelAbsenceIndividuelle::colCoche, Qt::Checked);
    // The tick just put on the first row serves as a marker: rows rebuilt by either of the next
    // two messages would lose it, even if their texts came out the same.
    TWindowMessage aucun(MSG_PERSONNEL_SELECTIONNE, 0);
    SendToAllWindows(aucun);
    TPersonnel autre;
    autre.Nom = QStringLiteral("Autre");
    // Carries a valid member under the group message, so only the message's number can tell the
    // window to ignore it.
    TWindowMessage groupe(MSG_GROUPE_PERSONNEL_SELECTIONNE, TWindowMessage::FromPointer(&autre));
    SendToAllWindows(groupe);
    EXPECT_EQ(form.Personnel(), &membre);
    EXPECT_EQ(form.lblNom->text(), QStringLiteral("Renard Élise"));
    ASSERT_EQ(form.tgDossiers->topLevelItemCount(), 3);
    EXPECT_EQ(form.tgDossiers->topLevelItem(0)->checkState(TFrmPersonnelAbsenceIndividuelle::colCoche), Qt::Checked);

    // Its filter entries and selection buttons do nothing yet.
    form.mnuJustifie->trigger();
    form.btnSelectNone->click();
    EXPECT_EQ(form.tgDossiers->topLevelItemCount(), 3);
    EXPECT_EQ(form.tgDossiers->topLevelItem(0)->checkState(TFrmPersonnelAbsenceIndividuelle::colCoche), Qt::Checked);
}

} // namespace
