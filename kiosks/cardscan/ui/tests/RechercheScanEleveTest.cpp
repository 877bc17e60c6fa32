// The card-scan kiosk's touch search: years, classes and pages of photos for
// the pupils, staff types and pages of photos for the staff, the chosen
// person served as a card would be, and "Précédent" back from the meal page.
#include "kiosks/cardscan/ui/tests/ScanEleveFixture.h"

#include "kiosks/ui/PagesBoutons.h"
#include "platform/TFileTable.h"
#include "shell/CadrePhoto.h"

#include <QLabel>

namespace {

// Drives the real window with mouse clicks and checks the screen number, the frames shown and the
// meals stored. Large groups are made by appending rows to the kiosk's own tables once the window
// is open; the pages read those tables when touched, so the new rows appear without a restart.
// Helpers find a grid button by caption and list a page's names in frame order, so a position in
// that list can be used to touch the matching frame. The tests cover paging, the way back, serving
// a pupil or staff member, and a card read during a search.
class RechercheScanEleve : public ScanEleveFenetre
{
protected:
    // A class of `n` pupils of year 3 put in the kiosk's tables, beside the
    // school's: the pages are cut from the tables, whatever their origin.
    static void GrandeClasse(TFrmScanEleve &w, int n)
    {
        TFileTable &classes = w.Controleur().Cache().Classes();
        classes.Append();
        classes.SetValue(QStringLiteral("NOM"), QStringLiteral("3Z"));
        // The level puts the class under "3e année", and the ID below is what each pupil's
        // CLASSE_ID refers to; both must match for the pupils to be found.
        classes.SetValue(QStringLiteral("NIVEAU"), 3);
        classes.SetValue(QStringLiteral("ID"), QStringLiteral("SITE-3Z"));
        classes.Post();
        TFileTable &eleves = w.Controleur().Cache().Eleves();
        for (int i = 1; i <= n; ++i) {
            eleves.Append();
            eleves.SetValue(QStringLiteral("ID"), 900000 + i);
            // Padded to two digits so that the names sort like the numbers: ELEVE09 comes before
            // ELEVE10, and the first name of each page can be foretold.
            eleves.SetValue(QStringLiteral("NOM"), QStringLiteral("ELEVE%1").arg(i, 2, 10, QLatin1Char('0')));
            eleves.SetValue(QStringLiteral("PRENOM"), QStringLiteral("Prénom"));
            eleves.SetValue(QStringLiteral("CLASSE"), QStringLiteral("3Z"));
            eleves.SetValue(QStringLiteral("MATRICULE"), QStringLiteral("Z%1").arg(i));
            eleves.SetValue(QStringLiteral("CLASSE_ID"), QStringLiteral("SITE-3Z"));
            eleves.SetValue(QStringLiteral("BALANCE"), 10.0);
            eleves.Post();
        }
    }

    static TButtonEx *BoutonGrille(TGrilleBoutons *grille, const QString &caption)
    {
        for (TButtonEx *b : grille->Boutons())
            if (b->Caption() == caption)
                return b;
        // Records the failure without leaving the test, as ASSERT macros cannot be used in a
        // function that returns a value. The null result makes ToucheGrille skip its click.
        ADD_FAILURE() << "no grid button " << caption.toStdString();
        return nullptr;
    }
    // A missing button has already been reported by BoutonGrille, so the test goes on to its next
    // check and fails there on the screen number.
    static void ToucheGrille(TGrilleBoutons *grille, const QString &caption)
    {
        if (TButtonEx *b = BoutonGrille(grille, caption))
            QTest::mouseClick(b, Qt::LeftButton);
    }
    static QStringList NomsPage(TPagePhotos *page)
    {
        QStringList noms;
        for (TCadrePhoto *c : page->Cadres())
            noms << c->Caption();
        return noms;
    }

    // The class of the kiosk's table that holds this pupil.
    static QString ClasseDe(TFrmScanEleve &w, const QString &matricule)
    {
        TFileTable &eleves = w.Controleur().Cache().Eleves();
        // The first row with this card number decides; an unknown number gives an empty string,
        // which the caller has to check.
        for (int r = 0; r < eleves.RecordCount(); ++r)
            if (eleves.AsString(r, QStringLiteral("MATRICULE")) == matricule)
                return eleves.AsString(r, QStringLiteral("CLASSE_ID"));
        return {};
    }
};

// Walks down the whole class, back up, through a choice, and out by "Précédent" and "Annuler".
TEST_F(RechercheScanEleve, AClassOf45PupilsShowsThreePagesOf21And21And3)
{
    Mode(0);
    auto w = Ouvre();
    GrandeClasse(*w, 45);
    QTest::mouseClick(w->btnRecherche, Qt::LeftButton);
    ASSERT_EQ(w->Screen(), 11);
    Touche(*w, QStringLiteral("Elèves"));
    ASSERT_EQ(w->Screen(), 2);
    QStringList annees;
    for (TButtonEx *b : w->grilleAnnees->Boutons())
        annees << b->Caption();
    EXPECT_EQ(annees,
              QStringList({QStringLiteral("1ere année"), QStringLiteral("2e année"),
                           QStringLiteral("3e année"), QStringLiteral("4e année"), QStringLiteral("5e année"),
                           QStringLiteral("6e année"), QStringLiteral("7e année")}));
    // Six years to a row, the seventh on the next.
    EXPECT_EQ(w->grilleAnnees->Boutons().at(5)->pos(), QPoint(650, 100));
    // Buttons are 120 pixels apart from (50, 100): the sixth stands at 50 + 5 * 120 = 650, and the
    // seventh returns to x = 50 one row lower, at 100 + 120 = 220.
    EXPECT_EQ(w->grilleAnnees->Boutons().at(6)->pos(), QPoint(50, 220));

    ToucheGrille(w->grilleAnnees, QStringLiteral("3e année"));
    ASSERT_EQ(w->Screen(), 3);
    ToucheGrille(w->grilleClasses, QStringLiteral("3Z"));
    ASSERT_EQ(w->Screen(), 4);
    EXPECT_EQ(w->lblClasseEleve->text(), QStringLiteral("Classe: 3Z"));

    // What each page must show: its number, its count of frames, its first name, and whether "bas"
    // is still visible.
    struct Page
    {
        int numero;
        int cadres;
        QString premier;
        bool bas;
    };
    // First names follow from 21 a page: page 2 starts at pupil 22 and page 3 at 43, leaving 45 -
    // 42 = 3 frames.
    const Page pages[] = {
        {1, 21, QStringLiteral("ELEVE01"), true},
        {2, 21, QStringLiteral("ELEVE22"), true},
        {3, 3, QStringLiteral("ELEVE43"), false},
    };
    for (const Page &p : pages) {
        SCOPED_TRACE(p.numero);
        // Page 1 is already on screen after the class was touched, so only the later pages need a
        // click.
        if (p.numero > 1)
            QTest::mouseClick(w->btnBas, Qt::LeftButton);
        EXPECT_EQ(w->PageEleves(), p.numero);
        const QStringList noms = NomsPage(w->photosEleves);
        ASSERT_EQ(noms.size(), p.cadres);
        EXPECT_EQ(noms.first(), p.premier);
        // "haut" is expected on every page, the first included, where it is shown but disabled;
        // "bas" disappears on the last.
        EXPECT_TRUE(w->btnHaut->isVisible());
        EXPECT_EQ(w->btnBas->isVisible(), p.bas);
        EXPECT_FALSE(w->btnValideRecherche->isEnabled());
    }
    // Seven frames a row, 170 pixels between rows.
    EXPECT_EQ(w->photosEleves->Cadres().at(2)->pos(), QPoint(290, 100));
    QTest::mouseClick(w->btnHaut, Qt::LeftButton);
    EXPECT_EQ(w->PageEleves(), 2);
    EXPECT_EQ(NomsPage(w->photosEleves).first(), QStringLiteral("ELEVE22"));

    // A frame chosen shows "Sélectionné" and opens "valider"; a page turned closes it.
    QTest::mouseClick(w->photosEleves->Cadres().at(4), Qt::LeftButton);
    // Frame 4 of page 2 is ELEVE26, so the choice is made on a page where frame position and list
    // position differ.
    EXPECT_TRUE(w->photosEleves->Cadres().at(4)->StatusVisible());
    EXPECT_EQ(w->photosEleves->Cadres().at(4)->Status(), QStringLiteral("Sélectionné"));
    EXPECT_TRUE(w->btnValideRecherche->isEnabled());
    // Turning from page 2 to page 1 has to drop the choice, or "valider" would serve a pupil no
    // longer on screen.
    QTest::mouseClick(w->btnHaut, Qt::LeftButton);
    EXPECT_EQ(w->PageEleves(), 1);
    EXPECT_FALSE(w->btnValideRecherche->isEnabled());

    // "Précédent" goes back to the classes, then to the years; "Annuler" home.
    Touche(*w, QStringLiteral("Précédent"));
    EXPECT_EQ(w->Screen(), 3);
    Touche(*w, QStringLiteral("Précédent"));
    EXPECT_EQ(w->Screen(), 2);
    Touche(*w, QStringLiteral("Annuler"));
    EXPECT_EQ(w->Screen(), 0);
    // Leaving by "Annuler" empties the grids, so an empty year grid shows that the search was
    // really closed and not just hidden.
    EXPECT_TRUE(w->grilleAnnees->Boutons().isEmpty());
}

// Fewer pupils than one page holds: 1 * 21 < 20 is false, so "bas" is visible but disabled, and
// the click must change neither the page number nor the frames.
TEST_F(RechercheScanEleve, AClassOfTwentyShowsBothArrowsOnItsOnlyPageAndBasLeadsNowhere)
{
    Mode(0);
    auto w = Ouvre();
    GrandeClasse(*w, 20);
    QTest::mouseClick(w->btnRecherche, Qt::LeftButton);
    Touche(*w, QStringLiteral("Elèves"));
    ToucheGrille(w->grilleAnnees, QStringLiteral("3e année"));
    ToucheGrille(w->grilleClasses, QStringLiteral("3Z"));
    ASSERT_EQ(w->Screen(), 4);
    EXPECT_EQ(NomsPage(w->photosEleves).size(), 20);
    EXPECT_TRUE(w->btnHaut->isVisible());
    EXPECT_TRUE(w->btnBas->isVisible());
    QTest::mouseClick(w->btnBas, Qt::LeftButton);
    EXPECT_EQ(w->PageEleves(), 1);
    EXPECT_EQ(NomsPage(w->photosEleves).size(), 20);
}

TEST_F(RechercheScanEleve, AChosenPupilIsServedAsACardAndPrecedentOfTheMealPageComesBack)
{
    Mode(1);
    auto w = Ouvre();
    const QString classe = ClasseDe(*w, matricules[0]);
    ASSERT_FALSE(classe.isEmpty());
    // Level and name are looked up in the kiosk's table because the test goes through the same
    // buttons as a user, and those are found by caption. Level 0 means the class was not found,
    // which the check after the loop catches.
    int niveau = 0;
    QString nomClasse;
    TFileTable &classes = w->Controleur().Cache().Classes();
    for (int r = 0; r < classes.RecordCount(); ++r)
        if (classes.AsString(r, QStringLiteral("ID")) == classe) {
            niveau = classes.Value(r, QStringLiteral("NIVEAU")).toInt();
            nomClasse = classes.AsString(r, QStringLiteral("NOM"));
        }
    ASSERT_GE(niveau, 1);

    QTest::mouseClick(w->btnRecherche, Qt::LeftButton);
    Touche(*w, QStringLiteral("Elèves"));
    // The grid's captions come from the same LibelleAnnee, so the text matches for any level from
    // 1 to 7.
    ToucheGrille(w->grilleAnnees, LibelleAnnee(niveau));
    ToucheGrille(w->grilleClasses, nomClasse);
    ASSERT_EQ(w->Screen(), 4);
    // Only the first page is searched, so the pupil has to be among the first 21 of the class. A
    // missing name gives -1, stopped by the next check before it is used as an index.
    const int index = int(NomsPage(w->photosEleves).indexOf(noms[0]));
    ASSERT_GE(index, 0);
    QTest::mouseClick(w->photosEleves->Cadres().at(index), Qt::LeftButton);
    Touche(*w, QStringLiteral("valider"));
    ASSERT_EQ(w->Screen(), 5);
    EXPECT_EQ(w->lblNomRepas->text(), noms[0]);
    EXPECT_TRUE(w->btnPrecedentChoixRepas->isVisible());

    Touche(*w, QStringLiteral("Précédent"));
    ASSERT_EQ(w->Screen(), 4);
    // Coming back redraws the class through ShowElevesClasse, which drops the choice; the pupil
    // has to be touched again before "valider" works.
    EXPECT_FALSE(w->btnValideRecherche->isEnabled());
    QTest::mouseClick(w->photosEleves->Cadres().at(index), Qt::LeftButton);
    Touche(*w, QStringLiteral("valider"));
    ASSERT_EQ(w->Screen(), 5);
    // The first "valider" only opened the meal page; this one, on the meal page itself, records
    // the meal.
    Touche(*w, QStringLiteral("valider"));
    EXPECT_EQ(w->Screen(), 0);
    const auto rows = Today(pupils[0]);
    // One row in all: the first visit to the meal page, left by "Précédent", must not have stored
    // anything.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].typeId, repas.id);
}

TEST_F(RechercheScanEleve, StaffAreFoundByTypeThenPhotoInPagesAndServedInModeZero)
{
    Mode(0);
    auto w = Ouvre();
    const int type = school.staffTypeIds.first();
    const auto deType = w->Controleur().Cache().PersonnelsType(type);
    ASSERT_FALSE(deType.isEmpty());
    // Taken before the rows are added. The test later touches frame 0 and expects this same
    // member, so the additions must not come ahead of him in the list.
    const TPersonnelCds membre = deType.first();
    // Members of the type put in the kiosk's table up to 25 in all.
    TFileTable &personnels = w->Controleur().Cache().Personnels();
    // Tops the type up to 25 so that page 2 holds 25 - 21 = 4. A type with 2 members gets 23 more;
    // one that already had over 25 would break the counts below.
    const int ajoutes = 25 - int(deType.size());
    for (int i = 1; i <= ajoutes; ++i) {
        personnels.Append();
        personnels.SetValue(QStringLiteral("ID"), 800000 + i);
        personnels.SetValue(QStringLiteral("NOM"), QStringLiteral("MEMBRE%1").arg(i));
        personnels.SetValue(QStringLiteral("PRENOM"), QStringLiteral("Prénom"));
        personnels.SetValue(QStringLiteral("MATRICULE"), QStringLiteral("M%1").arg(i));
        personnels.SetValue(QStringLiteral("TYPE_PERSONNEL"), type);
        personnels.Post();
    }

    QTest::mouseClick(w->btnRecherche, Qt::LeftButton);
    Touche(*w, QStringLiteral("Personnels"));
    ASSERT_EQ(w->Screen(), 12);
    QList<int> types;
    for (TButtonEx *b : w->grilleTypesPersonnel->Boutons()) {
        types << b->Tag;
        // Every type shown is one some member has.
        EXPECT_FALSE(w->Controleur().Cache().PersonnelsType(b->Tag).isEmpty()) << b->Caption().toStdString();
    }
    ASSERT_TRUE(types.contains(type));
    // The Tags were collected in button order, so the position of the type's id is also that of
    // its button.
    QTest::mouseClick(w->grilleTypesPersonnel->Boutons().at(int(types.indexOf(type))), Qt::LeftButton);
    ASSERT_EQ(w->Screen(), 13);
    EXPECT_EQ(NomsPage(w->photosPersonnel).size(), 21);
    EXPECT_TRUE(w->btnBasPersonnel->isVisible());
    QTest::mouseClick(w->btnBasPersonnel, Qt::LeftButton);
    EXPECT_EQ(w->PagePersonnels(), 2);
    EXPECT_EQ(NomsPage(w->photosPersonnel).size(), 4);
    EXPECT_FALSE(w->btnBasPersonnel->isVisible());
    QTest::mouseClick(w->btnHautPersonnel, Qt::LeftButton);
    // Back on page 1 before choosing, because frame 0 is the expected member only there.
    ASSERT_EQ(w->PagePersonnels(), 1);

    QTest::mouseClick(w->photosPersonnel->Cadres().at(0), Qt::LeftButton);
    EXPECT_TRUE(w->btnValiderPersonnel->isEnabled());
    Touche(*w, QStringLiteral("valider"));
    EXPECT_EQ(w->Screen(), 0);
    EXPECT_EQ(w->PagePersonnels(), 1);
    const auto rows = Stored(true, membre.Id, Day(2025, 1, 15));
    ASSERT_EQ(rows.size(), 1);
    // A staff meal carries 0 as its pupil id, which tells it from a pupil's row.
    EXPECT_EQ(rows[0].eleveId, 0);
    EXPECT_EQ(w->lblNom->text(), membre.Nom);
    // Mode 0: the pages are done with.
    EXPECT_TRUE(w->photosPersonnel->Cadres().isEmpty());
}

// The search is left open on the years when the card is read, so both effects show: the window
// returns home with the grid emptied, and the card's holder gets one meal without any touch.
TEST_F(RechercheScanEleve, ACardReadWhileSearchingDropsTheSearchAndServesItsHolder)
{
    Mode(0);
    auto w = Ouvre();
    QTest::mouseClick(w->btnRecherche, Qt::LeftButton);
    Touche(*w, QStringLiteral("Elèves"));
    ASSERT_EQ(w->Screen(), 2);
    Scan(w.get(), matricules[1]);
    EXPECT_EQ(w->Screen(), 0);
    EXPECT_TRUE(w->grilleAnnees->Boutons().isEmpty());
    EXPECT_EQ(Today(pupils[1]).size(), 1);
    EXPECT_EQ(w->lblNom->text(), noms[1]);
}

} // namespace
