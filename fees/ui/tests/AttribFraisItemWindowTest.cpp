// "Attribution des frais adaptatifs" docked from the fee tab: the class
// received from the tree, ticks by day, closed days, quantities, pupils who
// left, a teacher's fees and the wheel.

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "fees/GrilleAdaptative.h"
#include "fees/ui/Frm_AttribFraisItem.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>

#include <memory>
#include <optional>

namespace {

// The fixture school, the fees and the temporary TEcole all carry this year, and the days used by
// the tests (8, 12 and 13 October 2024) lie in it.
constexpr int kAnneeAf = 2024;

// Counts the stored rows of an item straight from the database, all pupils and all days together,
// so a check does not depend on what the grid displays. Ticks on two different days therefore add
// up: three pupils on the 8th and one on the 12th give 4.
int AfwLignes(int itemId)
{
    return FirstValue(
               QStringLiteral("SELECT COUNT(*) FROM FRAIS_ITEM_ELEVE WHERE FRAIS_ITEM_ID = %1").arg(itemId))
        .toInt();
}

// sendEvent delivers at once, so the window has finished handling the message on return and the
// event can live on the stack. The class travels as a bare pointer and stays null for the group
// message, whose pupils come from GlobalVar.ElevesGroupe.
void AfwEnvoie(QWidget *w, TMessageFenetre message, TClasse *classe = nullptr)
{
    TWindowMessage m(message, 0, TWindowMessage::FromPointer(classe));
    QCoreApplication::sendEvent(w, &m);
}

// The constructor stores one school and three adaptive fees in the database; each test then opens
// a main window, which has its own TEcole, and works on the docked form. Nothing is docked until a
// test calls Ouvre() or opens a session itself.
class FenetreAttribFraisItem : public ::testing::Test
{
protected:
    FenetreAttribFraisItem()
    {
        // The schema modules are registered before the data module is created, and so before the
        // first row is saved.
        RegisterDemoSchema();
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
        // Sixty pupils, because the wheel test needs a group longer than the twenty rows that must
        // stay shown.
        school = BuildSchoolFixture({60, 0, kAnneeAf});
        professeur = school.teacherIds.at(1);
        // This school object lasts only as long as the constructor. The window works with
        // main->Ecole(), so the tests see just what the Save() calls wrote.
        TEcole e(QStringLiteral("0"), kAnneeAf, QString(), false, TDateTime(), std::nullopt, false);
        TAllFrais *frais = e.GetAllFrais();
        auto fee = [&](const char *libelle, int adaptatif) {
            auto *f = new TFrais;
            f->LIBELLE = QString::fromUtf8(libelle);
            f->TYPE_FRAIS = kFraisAdaptatif;
            f->TYPE_ADAPTATIF = adaptatif;
            f->ANNEE_SCOLAIRE = kAnneeAf;
            return frais->Add(f);
        };
        TFrais *garderie = fee("Garderie", kAdaptatifPointage);
        TFrais *fournitures = fee("Fournitures", kAdaptatifCatalogue);
        TFrais *piscine = fee("Piscine", kAdaptatifPointage);
        // Piscine is the one fee naming the teacher, and in slot 4 rather than the first, so a
        // filter that looked at slot 0 alone would miss it.
        piscine->PROF_ID[4] = professeur;
        // The fees are saved before any item is built, since each item copies the Id of its fee
        // into FRAIS_PARENT_ID.
        EXPECT_TRUE(frais->Save());
        auto item = [&](int feeId, const char *libelle, std::int64_t cents) {
            auto *i = new TFraisItem;
            i->FRAIS_PARENT_ID = feeId;
            i->LIBELLE = QString::fromUtf8(libelle);
            // A raw Currency counts ten-thousandths, hence the factor 100: 250 cents become 25000
            // raw, that is 2.5, which the grid heading shows as "2,5€".
            i->PRIX = Currency::FromRaw(cents * 100);
            return e.GetFraisItems()->Add(i);
        };
        TFraisItem *soir = item(garderie->Id, "Soir", 200);
        TFraisItem *cahier = item(fournitures->Id, "Cahier", 250);
        item(fournitures->Id, "Stylo", 100);
        item(piscine->Id, "Bassin", 300);
        EXPECT_TRUE(e.GetFraisItems()->Save());
        // Ids are kept instead of the item pointers, because the school object they were added to
        // ends with this constructor.
        soirId = soir->Id;
        cahierId = cahier->Id;
        // Both globals outlive a test. They are copied before Ouvre() or a test changes them, and
        // the destructor puts them back so the next test starts from the same values.
        saved = GlobalParams;
        savedSortis = GlobalVar.AfficherSortis;
        // The command must be installed before a session opens, as the tests look for its button
        // in the module bar of the new main window.
        InstallAttribFraisItemCommand();
    }
    ~FenetreAttribFraisItem() override
    {
        // The main window goes first, while the commands, the global parameters and the database
        // its docked form works with are still in place.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnAttribFraisItem"));
        UnregisterModuleCommand(QStringLiteral("btnAttribFraisItemProfesseur"));
        GlobalParams = saved;
        GlobalVar.AfficherSortis = savedSortis;
        // A test points this at a list on its own stack. Clearing it here covers a test that
        // stopped at a failed ASSERT before its own reset.
        GlobalVar.ElevesGroupe = nullptr;
        CurrentUser = TUser();
    }

    // Returns the docked form, or null when the button is missing or another form is docked, so
    // callers must check it. It uses EXPECT because gtest's ASSERT macros cannot be used in a
    // function returning a value. As a side effect it fills `classe`.
    TFrmAttribFraisItem *Ouvre()
    {
        // Set before the session opens, since the button is expected to be visible as soon as the
        // window exists.
        GlobalParams.FRAIS_ADAP = true;
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Frais Scolaire")), QSize(1300, 850));
        QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnAttribFraisItem"));
        EXPECT_NE(commande, nullptr);
        if (!commande)
            return nullptr;
        EXPECT_TRUE(commande->isVisible());
        commande->trigger();
        QCoreApplication::processEvents();
        auto *f = qobject_cast<TFrmAttribFraisItem *>(main->DockedForm());
        // A class with a pupil who left.
        for (int i = 0; f && i < main->Ecole()->NbClasses() && !classe; ++i)
            for (int id : school.leftIds)
                if (main->Ecole()->GetClasse(i)->GetEleveById(id))
                    classe = main->Ecole()->GetClasse(i);
        return f;
    }

    // setCurrentIndex does not emit QComboBox::activated, which Qt keeps for choices made by the
    // user, so the signal is sent by hand. Index 0 is the prompt and -1 means not found; both are
    // rejected.
    static void ChoisitFrais(TFrmAttribFraisItem *f, const QString &libelle)
    {
        const int at = f->cmbFraisAdaptatif->findText(libelle);
        ASSERT_GT(at, 0);
        f->cmbFraisAdaptatif->setCurrentIndex(at);
        Q_EMIT f->cmbFraisAdaptatif->activated(at);
    }

    // The click goes to the viewport, the widget that receives an item view's mouse events;
    // visualRect already gives its coordinates.
    static void Clic(TFrmAttribFraisItem *f, int row, int column)
    {
        const QRect r = f->hgAdaptatif->visualRect(f->hgAdaptatif->model()->index(row, column));
        QTest::mouseClick(f->hgAdaptatif->viewport(), Qt::LeftButton, {}, r.center());
    }

    TQuioGlobalParams saved;
    bool savedSortis = false;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
    // A class of main->Ecole() with at least one pupil who left. Ouvre() sets it; it is null until
    // then and must not be used once `main` is gone.
    TClasse *classe = nullptr;
    int professeur = 0;
    int soirId = 0, cahierId = 0;
};

// A daily fee: ticks by click, "Tout cocher", a Saturday closed with its
// tick still shown; pupils who left only on demand.
TEST_F(FenetreAttribFraisItem, DailyFeeTicksClosedDaysAndPupilsWhoLeft)
{
    // No answer is scripted, as this scenario must not raise a message box; the last line checks
    // it.
    ScriptedMessageResponder boxes;
    TFrmAttribFraisItem *f = Ouvre();
    ASSERT_NE(f, nullptr);
    ASSERT_NE(classe, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Attribution des frais adaptatifs"));
    EXPECT_EQ(f->cmbFraisAdaptatif->itemText(0), QStringLiteral("Choisissez votre frais"));
    // The prompt plus the three fees: without a teacher the list is not filtered.
    EXPECT_EQ(f->cmbFraisAdaptatif->count(), 4);

    AfwEnvoie(f, MSG_CLASSE_SELECTIONNEE, classe);
    // False leaves out the pupils who left, so `presents` is smaller than classe->NbEleves(), as
    // checked at the end.
    const int presents = int(TGrilleAdaptative::ElevesDeClasse(*classe, false).size());
    ASSERT_EQ(f->hgAdaptatif->rowCount(), presents);
    ASSERT_GE(presents, 3);
    EXPECT_EQ(f->hgAdaptatif->rowHeight(0), TFrmAttribFraisItem::kHauteurLigne);
    EXPECT_EQ(f->hgAdaptatif->headerText(0), QStringLiteral("Nom et prénom de l'élève"));
    EXPECT_NE(f->hgAdaptatif->cellAttributes(0, 0).background,
              f->hgAdaptatif->cellAttributes(1, 0).background);

    ChoisitFrais(f, QStringLiteral("Garderie"));
    f->dtpJour->setDate(QDate(2024, 10, 8));
    EXPECT_EQ(f->hgAdaptatif->columnCount(), 2);
    EXPECT_EQ(f->hgAdaptatif->headerText(1), QStringLiteral("Présence"));
    EXPECT_FALSE(f->dtpJour->isHidden());
    EXPECT_EQ(f->lblCompte->text(), QStringLiteral("0 élève concerné"));
    // The cache key identifies the image data. The key of an unticked cell serves as the
    // reference: a different key means ticked, the same key unticked.
    const qint64 vide = f->hgAdaptatif->cellImage(0, 1).cacheKey();

    Clic(f, 0, 1);
    EXPECT_EQ(f->lblCompte->text(), QStringLiteral("1 élève concerné"));
    EXPECT_NE(f->hgAdaptatif->cellImage(0, 1).cacheKey(), vide);
    Clic(f, 0, 0); // the name column ticks nothing, nor is selected
    EXPECT_FALSE(f->hgAdaptatif->selectionModel()->isSelected(f->hgAdaptatif->model()->index(0, 0)));
    EXPECT_EQ(AfwLignes(soirId), 1);
    // Row 0 is already ticked. The expected total is `presents` and not one more, so ticking
    // everybody must not add a second row for that pupil.
    f->btnAllCheck->click();
    EXPECT_EQ(AfwLignes(soirId), presents);
    EXPECT_EQ(f->lblCompte->text(), QStringLiteral("%1 élèves concernés").arg(presents));

    // A Saturday: closed, its tick shown.
    f->dtpJour->setDate(QDate(2024, 10, 12));
    Clic(f, 1, 1);
    EXPECT_EQ(AfwLignes(soirId), presents); // nothing: the grid is closed
    EXPECT_FALSE(f->hgAdaptatif->isEnabled());
    EXPECT_FALSE(f->btnAllCheck->isEnabled());
    {
        // The window refuses ticks on a closed day, so a separate grid object on the same school
        // writes one. The fee, pupils and day must be set before Bascule(1), which ticks the
        // second pupil of that list for that day.
        TGrilleAdaptative g(*main->Ecole(), 0);
        g.ChoisitFrais(main->Ecole()->GetAllFrais()->GetFraisById(
            f->cmbFraisAdaptatif->itemData(f->cmbFraisAdaptatif->currentIndex()).toInt()));
        g.SetEleves(TGrilleAdaptative::ElevesDeClasse(*classe, false));
        g.SetJour(TDateTime::EncodeDate(2024, 10, 12));
        ASSERT_TRUE(g.Bascule(1));
    }
    // Setting the date already shown would emit no change, so the test goes to the Sunday and back
    // to make the window read the new tick.
    f->dtpJour->setDate(QDate(2024, 10, 13));
    f->dtpJour->setDate(QDate(2024, 10, 12));
    EXPECT_EQ(f->lblCompte->text(), QStringLiteral("1 élève concerné"));
    EXPECT_NE(f->hgAdaptatif->cellImage(1, 1).cacheKey(), vide);
    EXPECT_EQ(f->hgAdaptatif->cellImage(0, 1).cacheKey(), vide);

    f->dtpJour->setDate(QDate(2024, 10, 8));
    f->btnAllNoCheck->click();
    // Unticking all acts on the displayed day alone: the rows of the 8th go and the single one of
    // the 12th remains.
    EXPECT_EQ(AfwLignes(soirId), 1); // the Saturday's

    GlobalVar.AfficherSortis = true;
    // The class is sent again so that the pupil list is rebuilt with the new setting. The chosen
    // fee survives this, as the two columns show.
    AfwEnvoie(f, MSG_CLASSE_SELECTIONNEE, classe);
    EXPECT_EQ(f->hgAdaptatif->rowCount(), classe->NbEleves());
    EXPECT_GT(classe->NbEleves(), presents);
    EXPECT_EQ(f->hgAdaptatif->columnCount(), 2);
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

// A quantity fee: a column per item, typed numbers stored, cleared and
// refused; the count of pupils with a quantity.
TEST_F(FenetreAttribFraisItem, QuantityFeeTypedClearedRefused)
{
    ScriptedMessageResponder boxes;
    TFrmAttribFraisItem *f = Ouvre();
    ASSERT_NE(f, nullptr);
    ASSERT_NE(classe, nullptr);
    AfwEnvoie(f, MSG_CLASSE_SELECTIONNEE, classe);
    ChoisitFrais(f, QStringLiteral("Fournitures"));
    // The name column plus one column for each item of Fournitures, Cahier and Stylo.
    ASSERT_EQ(f->hgAdaptatif->columnCount(), 3);
    EXPECT_EQ(f->hgAdaptatif->headerText(1), QStringLiteral("Cahier (2,5€)"));
    EXPECT_TRUE(f->dtpJour->isHidden());
    EXPECT_TRUE(f->btnAllCheck->isHidden());
    EXPECT_TRUE(f->hgAdaptatif->isColumnReadOnly(0));

    EXPECT_TRUE(f->hgAdaptatif->commitCellText(0, 1, QStringLiteral("3")));
    EXPECT_EQ(f->hgAdaptatif->cellText(0, 1), QStringLiteral("3"));
    EXPECT_EQ(AfwLignes(cahierId), 1);
    // The stored cost is quantity times price: 3 x 2.50 = 7.5.
    EXPECT_EQ(
        FirstValue(
            QStringLiteral("SELECT COUT_TOTAL FROM FRAIS_ITEM_ELEVE WHERE FRAIS_ITEM_ID = %1").arg(cahierId))
            .toDouble(),
        7.5);
    EXPECT_FALSE(f->hgAdaptatif->commitCellText(0, 1, QStringLiteral("3a")));
    EXPECT_EQ(f->hgAdaptatif->cellText(0, 1), QStringLiteral("3"));
    EXPECT_TRUE(f->hgAdaptatif->commitCellText(1, 1, QStringLiteral("2")));
    EXPECT_EQ(f->lblCompte->text(), QStringLiteral("2 élèves concernés"));
    // An empty text removes the stored row instead of keeping a zero. Two pupils had a quantity of
    // Cahier, so one row is left, that of row 1.
    EXPECT_TRUE(f->hgAdaptatif->commitCellText(0, 1, QString()));
    EXPECT_EQ(f->hgAdaptatif->cellText(0, 1), QString());
    EXPECT_EQ(AfwLignes(cahierId), 1);
    EXPECT_EQ(f->lblCompte->text(), QStringLiteral("1 élève concerné"));

    // Shown again: the stored quantity is read back.
    f->hide();
    f->show();
    ChoisitFrais(f, QStringLiteral("Fournitures"));
    EXPECT_EQ(f->hgAdaptatif->cellText(1, 1), QStringLiteral("2"));
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

// A teacher sees the fees naming him; the wheel moves one row, the last
// twenty rows stay shown.
TEST_F(FenetreAttribFraisItem, TeacherFeesAndTheWheel)
{
    ScriptedMessageResponder boxes;
    TFrmAttribFraisItem *f = Ouvre();
    ASSERT_NE(f, nullptr);
    // A second window, created directly and not docked, shares the school of the main one but is
    // given a teacher id, which limits its fee list.
    TFrmAttribFraisItem prof;
    prof.Init(main->Ecole(), professeur, classe);
    prof.resize(900, 700);
    prof.show();
    ASSERT_EQ(prof.cmbFraisAdaptatif->count(), 2);
    EXPECT_EQ(prof.cmbFraisAdaptatif->itemText(1), QStringLiteral("Piscine"));
    EXPECT_EQ(prof.hgAdaptatif->rowCount(), int(TGrilleAdaptative::ElevesDeClasse(*classe, false).size()));

    // The whole school as a group: 60 rows.
    TListeEleves groupe;
    for (int id : school.studentIds)
        if (TEleve *e = main->Ecole()->GetEleveById(id))
            groupe.Lignes.append({e->GetNomPrenom(), e});
    // The group includes pupils who left, so they must be displayed for the list to reach its full
    // length.
    GlobalVar.AfficherSortis = true;
    // The global holds the address of a local list: it has to be cleared before this test returns.
    GlobalVar.ElevesGroupe = &groupe;
    AfwEnvoie(f, MSG_GROUPE_SELECTIONNE);
    const int n = f->hgAdaptatif->rowCount();
    ASSERT_GE(n + 1, 21);
    // TopRow() counts from 1, so an unscrolled grid gives 1. A delta of 120 is one wheel notch,
    // positive upwards, and has no effect at the top.
    EXPECT_EQ(f->TopRow(), 1);
    f->Molette(120);
    EXPECT_EQ(f->TopRow(), 1);
    f->Molette(-120);
    EXPECT_EQ(f->TopRow(), 2);
    // More notches than there are rows, so the grid must run into its lower limit.
    for (int i = 0; i < n + 5; ++i)
        f->Molette(-120);
    // Never below the row count minus 20, nor past what the view can show.
    const int bas = std::min(n + 1 - 20, f->hgAdaptatif->verticalScrollBar()->maximum() + 1);
    EXPECT_EQ(f->TopRow(), bas);
    EXPECT_GT(bas, 2);
    f->Molette(120);
    EXPECT_EQ(f->TopRow(), bas - 1);

    // Going back to a class takes the window off the group before the pointer to the local list is
    // cleared.
    AfwEnvoie(f, MSG_CLASSE_SELECTIONNEE, classe);
    GlobalVar.ElevesGroupe = nullptr;
    ChoisitFrais(f, QStringLiteral("Garderie"));
    f->dtpJour->setDate(QDate(2024, 10, 8));
    Clic(f, 0, 1);
    Clic(f, 2, 1);
    EXPECT_TRUE(boxes.Shown().isEmpty());
#ifdef QUIO_SCREENSHOT_DIR
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/attribfraisitem.png")));
#endif
}

// A teacher's session docks the window from his own tab with his fees only.
TEST_F(FenetreAttribFraisItem, DockedFromTheTeacherTab)
{
    ScriptedMessageResponder boxes;
    GlobalParams.FRAIS_ADAP = true;
    main =
        OuvreSessionProfesseur(QStringLiteral("PROF"), professeur, QStringLiteral("Prof"), QSize(1200, 800));
    // The teacher's tab has its own command; the one of the fee tab must not appear there.
    EXPECT_EQ(main->barModule->findChild<QAction *>(QStringLiteral("btnAttribFraisItem")), nullptr);
    QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnAttribFraisItemProfesseur"));
    ASSERT_NE(commande, nullptr);
    commande->trigger();
    QCoreApplication::processEvents();
    auto *f = qobject_cast<TFrmAttribFraisItem *>(main->DockedForm());
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->Grille(), nullptr);
    // The teacher id has to reach the grid object itself, since the fee list depends on it: the
    // prompt and Piscine, and no other fee.
    EXPECT_EQ(f->Grille()->ProfesseurId(), professeur);
    ASSERT_EQ(f->cmbFraisAdaptatif->count(), 2);
    EXPECT_EQ(f->cmbFraisAdaptatif->itemText(1), QStringLiteral("Piscine"));
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

} // namespace
