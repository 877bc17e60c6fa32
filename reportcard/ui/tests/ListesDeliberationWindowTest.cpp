// The class council's lists and the recaps through their list reports: the
// walk the templates print, the boxes of empty prints, and one run holding
// every list in one composite.

#include "reportcard/ModelesListes.h"
#include "reportcard/RecapitulatifsBulletin.h"
#include "reportcard/tests/DeliberationTestBase.h"
#include "reportcard/ui/ImpressionDeliberation.h"
#include "reportcard/ui/ImpressionListes.h"

#include "core/base/Messages.h"
#include "platform/report/ui/Frm_ReportPreview.h"
#include "reportcard/OffreImpression.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "reportcard/ui/Frm_Preview_Bul.h"
#include "shell/WindowMessages.h"

namespace {

// Builds the class council's lists from the fixture's pupils, adds them to a print run and checks
// the bands and values that the prepared reports walk through. AjouteListeDeliberation either adds
// a list to the run and returns true, or shows a message box, adds nothing and returns false. A
// report or composite has to be prepared before its walk is read. The last test goes through the
// window instead and watches the preview with a hook that it clears at the end.
class ListesDeliberationWindowTest : public DeliberationTestBase
{
protected:
    // Reads one named value from each step of the given band, in walk order. A band that was not
    // printed gives an empty list, so a comparison fails cleanly.
    QStringList Valeurs(TReportWalk &walk, const QString &bande, const QString &nom) const
    {
        QStringList v;
        for (const TReportWalkStep &s : walk.StepsOf(bande))
            v << s.Value(nom);
        return v;
    }
};

TEST_F(ListesDeliberationWindowTest, FailureListPrintsOneRecordAPupil)
{
    const QList<TClasse *> classes{Classe(QStringLiteral("3G"))};
    TImpressionDeliberation run;
    ASSERT_TRUE(
        AjouteListeDeliberation(run, ListeEchec70PourcentHeures(contexte, classes, ElevesDe(classes))));
    // Prepare() produces the steps read below; index 0 is the only list added to this run.
    ASSERT_TRUE(run.Report(0).Prepare()) << run.Report(0).ErrorText().toStdString();
    TReportWalk &walk = run.Walk(0);
    QStringList attendus{Eleve("3G.ajourne")->GetNomPrenom(), Eleve("3G.admis")->GetNomPrenom()};
    QStringList noms = Valeurs(walk, QStringLiteral("MasterData1"), QStringLiteral("Nom"));
    // Both sides are sorted because this test is about which pupils appear, not about their order.
    std::sort(attendus.begin(), attendus.end());
    std::sort(noms.begin(), noms.end());
    EXPECT_EQ(noms, attendus);
    QStringList pourcentages = Valeurs(walk, QStringLiteral("MasterData1"), QStringLiteral("Pourcentage"));
    pourcentages.sort();
    EXPECT_EQ(pourcentages, (QStringList{"50%", "55%"}));
    // Guards the at(0) below, which needs at least one header step.
    ASSERT_FALSE(walk.StepsOf(QStringLiteral("EnTete")).isEmpty());
    EXPECT_EQ(walk.StepsOf(QStringLiteral("EnTete")).at(0).Value(QStringLiteral("NomEcole")),
              QStringLiteral("Athénée du Val"));
}

TEST_F(ListesDeliberationWindowTest, HonourListWalksClassGroupsAndPupils)
{
    const QList<TClasse *> classes{Classe(QStringLiteral("3G"))};
    TImpressionDeliberation run;
    ASSERT_TRUE(AjouteListeDeliberation(run, PalmaresParClasse(contexte, classes, ElevesDe(classes))));
    ASSERT_TRUE(run.Report(0).Prepare()) << run.Report(0).ErrorText().toStdString();
    TReportWalk &walk = run.Walk(0);
    // Keeps only the data bands, leaving headers and other bands out, so the nesting can be
    // compared as one flat sequence.
    QStringList bandes;
    for (const TReportWalkStep &s : walk.Steps())
        if (s.band.endsWith(QLatin1String("Data1")))
            bandes << s.band;
    // One class row, then three result groups holding 2, 1 and 1 pupils: 1 + 3 + 4 = 8 entries.
    // Each group comes directly before its own pupils.
    EXPECT_EQ(bandes, (QStringList{"MasterData1", "DetailData1", "SubdetailData1", "SubdetailData1",
                                   "DetailData1", "SubdetailData1", "DetailData1", "SubdetailData1"}));
    // Not sorted, because the order of the groups is part of the result; together with the
    // sequence above it puts the two pupils under "Sont admis(es)".
    EXPECT_EQ(Valeurs(walk, QStringLiteral("DetailData1"), QStringLiteral("TypeResultat")),
              (QStringList{"Sont admis(es)", "Sont ajourné(es)", "Sont refusé(es)"}));
    EXPECT_EQ(Valeurs(walk, QStringLiteral("MasterData1"), QStringLiteral("AvecRestriction")),
              QStringList{"* Avec restrictions"});
    // The star after the first name is the mark explained by the class row's "* Avec
    // restrictions".
    EXPECT_TRUE(Valeurs(walk, QStringLiteral("SubdetailData1"), QStringLiteral("Prenom"))
                    .contains(Eleve("3G.aob")->PRENOM + QStringLiteral("*")));
}

TEST_F(ListesDeliberationWindowTest, EmptyPrintsShowTheirBoxAndPrintNothing)
{
    // One prepared answer for each of the four boxes, in place before the first list is added.
    ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok,
                                    MessageAnswer::Ok};
    const QList<TClasse *> classes{Classe(QStringLiteral("3G"))};
    TImpressionDeliberation run;
    // Four ways of being empty: no class at all, a class without pupils, no pupil ids, and no
    // pupils.
    EXPECT_FALSE(AjouteListeDeliberation(run, RegistreOfficiel(contexte, {}, {})));
    EXPECT_FALSE(AjouteListeDeliberation(run, ListeEchecAnnuel(contexte, classes, {})));
    EXPECT_FALSE(AjouteListeDeliberation(run, CommentairesPeriode(contexte, {}, 1)));
    EXPECT_FALSE(AjouteListeDeliberation(run, ExamensSecondeSession(contexte, {})));
    EXPECT_EQ(run.Count(), 0);
    // An ASSERT, since the loop below indexes the four boxes directly.
    ASSERT_EQ(boites.Shown().size(), 4);
    // Same order as the four calls above; the kind of box is checked as well as its text, because
    // it differs between lists.
    const struct
    {
        MessageKind kind;
        const char *texte;
    } attendus[] = {{MessageKind::Warning, "Veuillez sélectionner une ou plusieurs classes"},
                    {MessageKind::Plain, "Aucun élève concerné n'a été trouvé"},
                    {MessageKind::Information, "Il n'y a aucune information à imprimer"},
                    {MessageKind::Plain, "Aucune information à imprimer"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(boites.Shown().at(i).kind, attendus[i].kind) << i;
        EXPECT_EQ(boites.Shown().at(i).text, QString::fromUtf8(attendus[i].texte)) << i;
    }
}

TEST_F(ListesDeliberationWindowTest, EveryListOfARunJoinsOneComposite)
{
    QList<TClasse *> classes;
    for (const char *c : {"1G", "2G", "3G", "4G", "5G", "6G"})
        classes << Classe(QString::fromLatin1(c));
    const QList<TEleve *> eleves = ElevesDe(classes);
    // Some lists take pupil ids as text and others the pupil objects; both come from the same
    // selection.
    QStringList ids;
    for (TEleve *e : eleves)
        ids << QString::number(e->ELEVE_ID);
    TImpressionDeliberation run;
    // The order matters: the walk at index i is later matched with the list at index i.
    const QList<TListeDeliberation> listes{ListeEchecAnnuel(contexte, classes, eleves),
                                           ListeEchec70PourcentHeures(contexte, classes, eleves),
                                           RegistrePreparatoire(contexte, classes, eleves),
                                           PalmaresParClasse(contexte, classes, eleves),
                                           PalmaresParNiveau(contexte, classes, eleves),
                                           RegistreOfficiel(contexte, classes, eleves),
                                           ListeResultatsCondensee(contexte, classes, eleves),
                                           CommentairesPeriode(contexte, ids, 1),
                                           CommentairesDernierePeriode(contexte, ids),
                                           FeuilleDeRoute(contexte, ids),
                                           ExamensSecondeSession(contexte, eleves)};
    for (const TListeDeliberation &l : listes) {
        SCOPED_TRACE(l.Modele.toStdString());
        // Each list's model must belong to a family known to FamilleModeleListe.
        EXPECT_FALSE(FamilleModeleListe(l.Modele).isEmpty());
        EXPECT_TRUE(AjouteListeDeliberation(run, l));
    }
    // If one list had been refused, the later indexes would no longer match, so the test stops
    // here.
    ASSERT_EQ(run.Count(), listes.size());
    TCompositeReport &composite = run.Composite(QStringLiteral("Délibérations"));
    ASSERT_TRUE(composite.Prepare()) << composite.ErrorText().toStdString();
    // Each list needs at least one page of its own, so 11 lists give 11 pages or more.
    EXPECT_GE(int(composite.Pages().size()), int(listes.size()));
    // The page count alone would not tell which list came out empty; this checks the data band of
    // each one and names its model.
    for (int i = 0; i < run.Count(); ++i)
        EXPECT_FALSE(run.Walk(i).StepsOf(QStringLiteral("MasterData1")).isEmpty())
            << listes.at(i).Modele.toStdString();
}

// The window's members: a list shows its preview with the list's pages, an
// ordinary-view recap entry runs its print, an empty one its box.
TEST_F(ListesDeliberationWindowTest, WindowPrintsAListAndARecapEntry)
{
    TFrmBulletinEleve f;
    // The window gets its school and session directly, without InitBulletin, before any print is
    // asked for.
    f.Ecole = ecole.get();
    f.SessionCourante = 1;
    int montre = 0, pages = 0;
    // Counts the previews and returns at once with a dialog result. A missing preview gives -1
    // pages, which fails the check below.
    TForm2::CrochetAffichage() = [&](TForm2 &apercu) {
        ++montre;
        pages = apercu.Apercu() ? apercu.Apercu()->PageCount() : -1;
        return int(QDialog::Rejected);
    };
    const QList<TClasse *> classes{Classe(QStringLiteral("3G")), Classe(QStringLiteral("4G"))};
    f.PrintRegistreOfficiel(classes, ElevesDe(classes));
    EXPECT_EQ(montre, 1);
    EXPECT_GE(pages, 1);

    TPrintChoiceMessage choix;
    choix.Students << QString::number(fixture.Id(QStringLiteral("3G.admis")));
    // The return value tells whether the entry was handled as a recap, not whether something was
    // printed: the empty print below also returns true.
    EXPECT_TRUE(f.ImprimeRecapitulatif(int(TActionImpression::CommentairesDernierePeriode), 0, choix));
    EXPECT_EQ(montre, 2);
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // Replaces the selection instead of adding to it, so the pupil with comments from the
        // first request is no longer included.
        choix.Students = {QString::number(fixture.Id(QStringLiteral("3G.refuse")))};
        EXPECT_TRUE(f.ImprimeRecapitulatif(int(TActionImpression::CommentairesPeriode), 1, choix));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().at(0).text, QStringLiteral("Il n'y a aucune information à imprimer"));
    }
    // Report cards are not a recap entry, so the call returns false and the preview count stays at
    // 2.
    EXPECT_FALSE(f.ImprimeRecapitulatif(int(TActionImpression::Bulletins), 0, choix));
    EXPECT_EQ(montre, 2);
    // The lambda refers to montre and pages, so it must not outlive this test.
    TForm2::CrochetAffichage() = nullptr;
}

} // namespace
