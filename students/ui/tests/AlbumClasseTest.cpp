// The class photo wall, its album and the card printer choice, on the demo
// school docked by a real main window.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "documents/ReportFields.h"
#include "documents/tests/PrintableArea.h"
#include "documents/ui/ReportTreeItems.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "platform/report/ReportEngine.h"
#include "shell/CadrePhoto.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "students/DemoPhotos.h"
#include "students/ui/Frm_ChoixImprimanteCarte.h"
#include "students/ui/Frm_Classe.h"
#include "students/ui/Frm_Etudiant.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSettings>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <memory>

namespace albumtest {

// ---- the wall's layout

struct DispositionCas
{
    int nombre;
    int largeur;
    // The expected number of frames in each row from top to bottom, empty when there is nothing to
    // place.
    QList<int> parRang;
};

// Turns a list of positions into the number of frames in each row. A row is a run of equal y
// values, so the positions must come row by row: y values 0, 0, 150 give {2, 1}, but 0, 150, 0
// would give three rows.
QList<int> ParRang(const QList<QPoint> &positions)
{
    QList<int> rangs;
    // No row may start at this value. Were it 0, the first frame, at y 0, would open no row and
    // last() would be called on an empty list.
    int y = -1;
    for (const QPoint &p : positions) {
        if (p.y() != y) {
            rangs.append(0);
            y = p.y();
        }
        ++rangs.last();
    }
    return rangs;
}

// 702 is the exact width for six frames and 701 drops to five, so 13 frames go from 6, 6, 1 to 5,
// 5, 3. A width of 40 is less than a single frame, yet each row still takes one, and no frames
// give no positions.
TEST(DispositionAlbumTest, FramesPerRowFollowTheWidth)
{
    const QSize cadre(99, 130);
    // Six frames need 18 + 6 x (99 + 18) - 18 = 702.
    const DispositionCas cas[] = {
        {13, 702, {6, 6, 1}}, {13, 701, {5, 5, 3}}, {13, 760, {6, 6, 1}},
        {3, 40, {1, 1, 1}},   {0, 702, {}},         {6, 702, {6}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(QString("%1 frames in %2").arg(c.nombre).arg(c.largeur).toStdString());
        const QList<QPoint> p = DispositionAlbum(c.nombre, cadre, c.largeur);
        ASSERT_EQ(p.size(), c.nombre);
        EXPECT_EQ(ParRang(p), c.parRang);
    }
    // The sixth frame starts at 18 + 585 = 603 and ends at 603 + 99 = 702, flush with the right
    // edge. Rows are 150 apart, the frame's height of 130 plus a gap of 20, so frame 13 is alone
    // on the third row at y 300.
    const QList<QPoint> p = DispositionAlbum(13, cadre, 702);
    EXPECT_EQ(p[0], QPoint(18, 0));
    EXPECT_EQ(p[5], QPoint(18 + 5 * 117, 0));
    EXPECT_EQ(p[6], QPoint(18, 150));
    EXPECT_EQ(p[12], QPoint(18, 300));
}

TEST(CadrePhotoTest, LongNamesAreCutWithTheFullTextAsHint)
{
    // Thirteen characters are the longest caption shown whole. From fourteen on, the first twelve
    // are kept and three dots follow. The hint is filled only when something was cut, so the first
    // two rows expect an empty one.
    const struct
    {
        const char *texte, *affiche, *hint;
    } cas[] = {
        {"DUPONT", "DUPONT", ""},
        {"ABCDEFGHIJKLM", "ABCDEFGHIJKLM", ""},                 // 13 characters
        {"ABCDEFGHIJKLMN", "ABCDEFGHIJKL...", "ABCDEFGHIJKLMN"}, // 14
    };
    for (const auto &c : cas) {
        TCadrePhoto cadre;
        cadre.SetCaption(QString::fromUtf8(c.texte));
        EXPECT_EQ(cadre.CaptionAffichee(), QString::fromUtf8(c.affiche));
        EXPECT_EQ(cadre.toolTip(), QString::fromUtf8(c.hint));
    }
    TCadrePhoto cadre;
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    cadre.AssignBitmap(image);
    EXPECT_FALSE(cadre.Bitmap().isNull());
    // A null image takes the picture away again. The size check below then shows that neither the
    // 10 x 10 picture nor its removal resized the frame.
    cadre.AssignBitmap(QImage());
    EXPECT_TRUE(cadre.Bitmap().isNull());
    EXPECT_EQ(cadre.size(), QSize(TCadrePhoto::kLargeur, TCadrePhoto::kHauteur));
}

// ---- the card printer choice

TEST(ChoixImprimanteCarteTest, CardPrinterFirstElseTheDefaultAndTheResults)
{
    // QSettings outlives the process, so a value left by an earlier run would steer the cases that
    // expect no setting.
    QSettings().remove(QStringLiteral("Deploiement/ImprimanteCartes"));
    // The printer source is shared by the whole program. The guard puts it back however the test
    // ends, so no later dialog sees the made-up printers or calls a lambda whose captured case is
    // gone.
    const auto remet = qScopeGuard([] {
        SourceImprimantes() = nullptr;
        QSettings().remove(QStringLiteral("Deploiement/ImprimanteCartes"));
    });
    // With no setting, the first name that matches the built-in card printer name wins over the
    // default, even when a second one matches. The match is case-sensitive: the lower-case name in
    // the third row falls back to the default. The last row has the setting supply the name to
    // look for.
    const struct
    {
        QStringList noms;
        QString parDefaut, reglage, attendue;
    } cas[] = {
        {{"Bureau", "Evolis Primacy", "Evolis Zenius"}, "Bureau", "", "Evolis Primacy"},
        {{"Bureau", "Couloir"}, "Couloir", "", "Couloir"},
        {{"Bureau", "evolis minuscule"}, "Bureau", "", "Bureau"},
        {{"Bureau", "Zebra ZC300", "Evolis"}, "Bureau", "Zebra", "Zebra ZC300"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.attendue.toStdString());
        // An empty entry stands for an absent setting, so the key is removed instead of being
        // stored as an empty string. It also clears what the row before may have stored.
        if (c.reglage.isEmpty())
            QSettings().remove(QStringLiteral("Deploiement/ImprimanteCartes"));
        else
            QSettings().setValue(QStringLiteral("Deploiement/ImprimanteCartes"), c.reglage);
        // This has to be in place before the dialog is constructed, since the combo box is
        // expected to be filled straight after construction.
        SourceImprimantes() = [&c] { return TListeImprimantes{c.noms, c.parDefaut}; };
        TFrmChoixImprimanteCarte dlg;
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Impression de la carte d'étudiant"));
        EXPECT_EQ(dlg.cmbImprimantes->count(), c.noms.size());
        EXPECT_EQ(dlg.ImprimanteChoisie(), c.attendue);
    }

    SourceImprimantes() = [] { return TListeImprimantes{{"Bureau", "Couloir"}, "Bureau"}; };
    // The cancel row comes first on purpose of the check: after the OK row the current printer is
    // already "Couloir", and a cancel that wrongly stored the choice would then go unnoticed.
    const struct
    {
        bool ok;
        int resultat;
        QString courante;
    } boutons[] = {{false, 2, QString()}, {true, 1, QStringLiteral("Couloir")}};
    for (const auto &b : boutons) {
        TFrmChoixImprimanteCarte dlg;
        dlg.cmbImprimantes->setCurrentIndex(1);
        const QString avant = ImprimanteCarteCourante();
        // ShowModal hands the dialog to this handler instead of waiting for a user. The handler
        // clicks one button and returns the dialog's own result, 1 for PNGButton1 and 2 for
        // PNGButton2. The cast holds because dlg is the only dialog shown while the handler is in
        // place.
        ScopedModalHandler modal([&](QDialog &d) {
            auto &choix = static_cast<TFrmChoixImprimanteCarte &>(d);
            (b.ok ? choix.PNGButton1 : choix.PNGButton2)->click();
            return choix.result();
        });
        EXPECT_EQ(ShowModal(dlg), b.resultat);
        EXPECT_EQ(ImprimanteCarteCourante(), b.ok ? b.courante : avant);
    }
}

// ---- on the demo school

struct DemoSchemaFirst
{
    // Being a base class, this runs before any member of the fixture is built, so the schema is
    // registered by the time env and school are constructed.
    DemoSchemaFirst() { RegisterDemoSchema(); }
};

// Records the print offers (6027) that reach the program's windows.
class OffresRecues : public QObject
{
public:
    // Registration makes this object a receiver of the program's window messages, so a test must
    // create it before it triggers the offer it wants to see.
    OffresRecues() { RegisterMessageReceiver(this); }
    QList<TPrintOfferMessage> offres;

protected:
    void customEvent(QEvent *event) override
    {
        // FromEvent gives null for other kinds of message, which are ignored. The offer is stored
        // as a copy because the event need not outlive its delivery.
        if (const TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(event))
            offres.append(*o);
    }
};

// Shared setup for the tests that need the demo school. Construction prepares the data and the
// module command but opens no window: a test first calls MakeMain, then DockOnClass, which sets
// form. Data that the wall must show when it is first built, such as photos, has to be saved
// before docking.
class AlbumFixture : private DemoSchemaFirst, public ::testing::Test
{
protected:
    AlbumFixture() : school(BuildSchoolFixture())
    {
        GlobalParams.ANNEE = school.year;
        RegisterEtudiantCommand();
    }
    // The window goes while the data and the registered command still exist. form is only borrowed
    // from it, so it is cleared first, and the command is withdrawn once no window can use it.
    ~AlbumFixture() override
    {
        form = nullptr;
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnInfo"));
    }

    // A login of kind Refuse is replaced by an ordinary user, whose row is inserted first so that
    // the session has a matching account. Any other login is used as given. The session is started
    // before the window is constructed with the same login.
    void MakeMain(TLoginResult login = {})
    {
        if (login.Kind == TLoginKind::Refuse) {
            InsertUser(*DataModule1->DBItm,
                       {QStringLiteral("SECRETAIRE"), QStringLiteral("-"), 1, QStringLiteral("1")});
            login.Kind = TLoginKind::Utilisateur;
            login.Code = QStringLiteral("SECRETAIRE");
        }
        StartSession(login);
        main = std::make_unique<TFrmMain>(login);
        main->resize(1200, 800);
        main->show();
    }

    // The first class node of the tree, selected; the album docked by the
    // information command.
    void DockOnClass(TClasse *classe)
    {
        QTreeWidgetItem *noeud = nullptr;
        for (QTreeWidgetItemIterator it(main->tvArbreItm); *it && !noeud; ++it)
            if (NodeClasse(*it) == classe)
                noeud = *it;
        ASSERT_NE(noeud, nullptr);
        main->tvArbreItm->setCurrentItem(noeud);
        main->ReplaySelection();
        // The module's tab is shown before its button is looked up in barModule. Triggering that
        // button is what docks the form, so DockedForm is read only afterwards, and the cast gives
        // null if another kind of form was docked.
        AfficheOngletModule(*main, kModuleSignaletique);
        QAction *command = main->barModule->findChild<QAction *>(QStringLiteral("btnInfo"));
        ASSERT_NE(command, nullptr);
        command->trigger();
        form = qobject_cast<TFrmClasse *>(main->DockedForm());
        ASSERT_NE(form, nullptr);
    }

    // The classes of the year, largest first.
    QList<TClasse *> Classes() const
    {
        QList<TClasse *> classes;
        TEcole *ecole = main->Ecole();
        for (int i = 0; i < ecole->NbClasses(); ++i)
            classes.append(ecole->GetClasse(i));
        // The sort is stable, so classes of equal size keep the school's order and repeated calls
        // agree on which is first. Size counts every pupil on the list, including those who left.
        std::stable_sort(classes.begin(), classes.end(),
                         [](TClasse *a, TClasse *b) { return a->NbEleves() > b->NbEleves(); });
        return classes;
    }

    // Counts the pupils not marked as having left, which is the number of frames expected while
    // left pupils are hidden.
    static int Presents(const TClasse *classe)
    {
        int n = 0;
        for (int i = 0; i < classe->NbEleves(); ++i)
            n += classe->GetEleve(i)->FlgSortie ? 0 : 1;
        return n;
    }

    // sendEvent delivers at once and does not take ownership, so the message can live on the stack
    // and a test can check the form on the next line.
    void Envoie(TWindowMessage &m) { QCoreApplication::sendEvent(form, &m); }
    void ChoisitClasse(TClasse *classe)
    {
        TWindowMessage m(MSG_CLASSE_SELECTIONNEE, 0, TWindowMessage::FromPointer(classe));
        Envoie(m);
    }

    // Declared first, so it is built before the other members and destroyed after them.
    GlobalsSnapshot globals;
    // Must stay above school, whose initialiser builds the demo data: members are built in
    // declaration order, whatever the constructor's list says.
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
    TFrmClasse *form = nullptr;
};

TEST_F(AlbumFixture, InformationOnAClassDocksTheWallOfItsPresentPupils)
{
    MakeMain();
    TClasse *classe = Classes().value(0);
    ASSERT_NE(classe, nullptr);
    // The wall leaves out pupils who have left, so its first frame belongs to the first present
    // pupil, not necessarily to pupil 0.
    TEleve *premier = nullptr;
    for (int i = 0; i < classe->NbEleves() && !premier; ++i)
        if (!classe->GetEleve(i)->FlgSortie)
            premier = classe->GetEleve(i);
    ASSERT_NE(premier, nullptr);
    QImage photo(108, 144, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    ASSERT_TRUE(premier->SavePhoto(photo, true));

    DockOnClass(classe);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Informations Classe"));
    ASSERT_EQ(form->Cadres().size(), Presents(classe));
    ASSERT_NE(GlobalVar.ElevesGroupe, nullptr);
    EXPECT_EQ(GlobalVar.ElevesGroupe->Count(), Presents(classe));
    TCadrePhoto *cadre = form->Cadres().constFirst();
    EXPECT_EQ(cadre->Caption(), premier->GetNomMajuscule());
    EXPECT_EQ(cadre->Caption2(), premier->PRENOM);
    EXPECT_FALSE(cadre->Bitmap().isNull());
    // Only one photo was saved, so a picture in any other frame would mean it was given to the
    // wrong pupil.
    for (int i = 1; i < form->Cadres().size(); ++i)
        EXPECT_TRUE(form->Cadres().at(i)->Bitmap().isNull()) << i;
    EXPECT_EQ(form->sbAlbum->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(AlbumFixture, WallRebuiltOnlyForANewClassOrAChangedDisplayOfLeftPupils)
{
    ASSERT_FALSE(school.leftIds.isEmpty());
    MakeMain();
    // A class with a pupil who left has fewer present pupils than listed ones, so switching their
    // display really changes the number of frames.
    TClasse *avecSortis = main->Ecole()->GetEleveById(school.leftIds.first())->Classe;
    ASSERT_NE(avecSortis, nullptr);
    TClasse *autre = nullptr;
    for (TClasse *k : Classes())
        if (k != avecSortis && k->NbEleves() > 0 && !autre)
            autre = k;
    ASSERT_NE(autre, nullptr);
    DockOnClass(avecSortis);
    ASSERT_EQ(form->Cadres().size(), Presents(avecSortis));

    // The steps run in order and each starts from the wall the previous one left. Only a change of
    // class or of the left-pupils switch since that step may rebuild it.
    const struct
    {
        const char *etape;
        TClasse *classe;
        bool sortis;
        bool reconstruit;
        int cadres;
    } etapes[] = {
        {"same class again", avecSortis, false, false, Presents(avecSortis)},
        {"left pupils shown", avecSortis, true, true, avecSortis->NbEleves()},
        {"same again with them", avecSortis, true, false, avecSortis->NbEleves()},
        {"another class", autre, true, true, autre->NbEleves()},
        {"back, left pupils hidden", avecSortis, false, true, Presents(avecSortis)},
    };
    for (const auto &e : etapes) {
        SCOPED_TRACE(e.etape);
        ASSERT_FALSE(form->Cadres().isEmpty());
        // QPointer turns null when its object is destroyed, so it tells a rebuilt wall from a kept
        // one even when both have the same number of frames.
        QPointer<TCadrePhoto> avant = form->Cadres().constFirst();
        GlobalVar.AfficherSortis = e.sortis;
        ChoisitClasse(e.classe);
        EXPECT_EQ(avant.isNull(), e.reconstruit);
        EXPECT_EQ(form->Cadres().size(), e.cadres);
    }

    // A pupil's selection is his class's.
    TEleve *eleve = autre->GetEleve(0);
    // Carries the pupil first and his class second. The last step left the class and the switch
    // different from this selection's, so the wall is rebuilt for the class with its left pupils
    // hidden.
    TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(eleve), TWindowMessage::FromPointer(autre));
    Envoie(m);
    EXPECT_EQ(form->EleveSelectionne(), eleve);
    EXPECT_EQ(form->Cadres().size(), Presents(autre));
}

// A teacher group's pupils: the wall follows the group's first pupil, and
// hides for an empty group.
TEST_F(AlbumFixture, TeacherGroupWallFollowsItsFirstPupil)
{
    MakeMain();
    const QList<TClasse *> classes = Classes();
    DockOnClass(classes[0]);
    TListeEleves groupe;
    GlobalVar.ElevesGroupe = &groupe;
    // Declared after groupe, so it runs before groupe is destroyed and the global never points at
    // a dead list.
    const auto remet = qScopeGuard([] { GlobalVar.ElevesGroupe = nullptr; });
    auto remplit = [&](TClasse *classe, int nombre) {
        groupe.Lignes.clear();
        for (int i = 0; i < nombre && i < classe->NbEleves(); ++i)
            groupe.Lignes.append({QString(), classe->GetEleve(i)});
    };
    // The first pupil alone decides on a rebuild. Going from two to three pupils of the same class
    // keeps the old frames, which is why the frame count is checked only after a rebuild. An empty
    // group hides the wall but does not destroy its frames.
    const struct
    {
        const char *etape;
        TClasse *classe;
        int nombre;
        bool reconstruit;
        bool visible;
    } etapes[] = {
        {"a group", classes[1], 2, true, true},
        {"the same first pupil", classes[1], 3, false, true},
        {"another group", classes[0], 3, true, true},
        {"an empty group", classes[0], 0, false, false},
    };
    for (const auto &e : etapes) {
        SCOPED_TRACE(e.etape);
        QPointer<TCadrePhoto> avant = form->Cadres().value(0);
        ASSERT_FALSE(avant.isNull());
        remplit(e.classe, e.nombre);
        TWindowMessage m(MSG_GROUPE_SELECTIONNE);
        Envoie(m);
        EXPECT_EQ(avant.isNull(), e.reconstruit);
        EXPECT_EQ(form->sbAlbum->isVisible(), e.visible);
        if (e.reconstruit)
            EXPECT_EQ(form->Cadres().size(), e.nombre);
    }
}

TEST_F(AlbumFixture, AlbumDataForClassesAndForChosenPupils)
{
    MakeMain();
    // The class of a pupil who left first: he is not printed.
    QList<TClasse *> classes = Classes();
    ASSERT_GE(classes.size(), 2);
    ASSERT_FALSE(school.leftIds.isEmpty());
    TClasse *avecSortis = main->Ecole()->GetEleveById(school.leftIds.first())->Classe;
    classes.removeAll(avecSortis);
    classes.prepend(avecSortis);
    // Makes sure the first section really has someone to leave out; otherwise the filter would go
    // untested.
    ASSERT_LT(Presents(classes[0]), classes[0]->NbEleves());
    QTreeWidget arbre;

    ConstruitArbreAlbum(&arbre, {classes[0], classes[1]}, {});
    ASSERT_EQ(arbre.topLevelItemCount(), 2);
    for (int k = 0; k < 2; ++k) {
        QTreeWidgetItem *section = arbre.topLevelItem(k);
        EXPECT_EQ(ReportFieldValue(ReportItemFields(section), QStringLiteral("NomRapport")),
                  QStringLiteral("Album photos classe - ") + classes[k]->GetLibelle());
        const int n = Presents(classes[k]);
        // Rounds up to whole rows of six: 12 pupils give 17 / 6 = 2 rows and 13 give 18 / 6 = 3.
        ASSERT_EQ(section->childCount(), (n + 5) / 6);
        // The pupils in class order, six a row, spaces past the last.
        QList<TEleve *> presents;
        for (int i = 0; i < classes[k]->NbEleves(); ++i)
            if (!classes[k]->GetEleve(i)->FlgSortie)
                presents.append(classes[k]->GetEleve(i));
        for (int i = 0; i < section->childCount() * 6; ++i) {
            const QStringList champs = ReportItemFields(section->child(i / 6));
            // The first place in a row has no number in its field names and the others run from 2
            // to 6. Place 8 is in row 1 with 8 % 6 = 2, so its name is in NomEleve3.
            const QString s = i % 6 ? QString::number(i % 6 + 1) : QString();
            SCOPED_TRACE(QString("class %1 place %2").arg(k).arg(i).toStdString());
            if (i < n) {
                EXPECT_EQ(ReportFieldValue(champs, "NomEleve" + s), presents[i]->GetNomMajuscule());
                EXPECT_EQ(ReportFieldValue(champs, "PrenomEleve" + s), presents[i]->PRENOM);
                EXPECT_EQ(ReportFieldValue(champs, "Grille" + s), presents[i]->GRILLE_CODE);
            } else {
                for (const char *nom : {"NomEleve", "PrenomEleve", "Grille"})
                    EXPECT_EQ(ReportFieldValue(champs, nom + s), QStringLiteral(" ")) << nom;
            }
        }
    }

    // Chosen pupils of two classes: one section, the class beside the grid.
    const QList<TClasse *> grandes = Classes(); // at least four pupils each
    // Four pupils of one class and three of another make seven: a full row that crosses from one
    // class to the other, and a second row with a single pupil.
    QList<TEleve *> choisis;
    for (int i = 0; i < 4 && i < grandes[0]->NbEleves(); ++i)
        choisis.append(grandes[0]->GetEleve(i));
    for (int i = 0; i < 3 && i < grandes[1]->NbEleves(); ++i)
        choisis.append(grandes[1]->GetEleve(i));
    ASSERT_EQ(choisis.size(), 7);
    QImage photo(108, 144, QImage::Format_RGB32);
    photo.fill(Qt::green);
    ASSERT_TRUE(choisis[6]->SavePhoto(photo, true));
    // The same tree is used again, and the single section expected below shows that the two class
    // sections were replaced, not added to.
    ConstruitArbreAlbum(&arbre, {}, choisis);
    ASSERT_EQ(arbre.topLevelItemCount(), 1);
    QTreeWidgetItem *section = arbre.topLevelItem(0);
    EXPECT_EQ(ReportFieldValue(ReportItemFields(section), QStringLiteral("NomRapport")),
              QStringLiteral("Album photos élèves"));
    ASSERT_EQ(section->childCount(), 2);
    const QStringList ligne1 = ReportItemFields(section->child(0));
    // Place 5 is choisis[4], the first pupil of the second class, so the label must change class
    // in the middle of the row.
    EXPECT_EQ(ReportFieldValue(ligne1, "Grille5"),
              grandes[1]->GetLibelle() + QStringLiteral(" - ") + choisis[4]->GRILLE_CODE);
    EXPECT_EQ(ReportFieldValue(ligne1, "Grille"),
              grandes[0]->GetLibelle() + QStringLiteral(" - ") + choisis[0]->GRILLE_CODE);
    const QStringList ligne2 = ReportItemFields(section->child(1));
    EXPECT_EQ(ReportFieldValue(ligne2, "NomEleve"), choisis[6]->GetNomMajuscule());
    EXPECT_EQ(ReportFieldValue(ligne2, "NomEleve2"), QStringLiteral(" "));
    EXPECT_EQ(ReportFieldValue(ligne2, "Grille6"), QStringLiteral(" "));
    // The photo of the second row's first place only.
    EXPECT_FALSE(AlbumPhotoVue(section->child(1), "Picture1").isNull());
    // Places without a pupil, and names that are no place of the row, both give a null image.
    for (const char *vue : {"Picture2", "Picture6", "Picture7", "Logo"})
        EXPECT_TRUE(AlbumPhotoVue(section->child(1), vue).isNull()) << vue;
    EXPECT_TRUE(AlbumPhotoVue(section->child(0), "Picture1").isNull());
}

TEST_F(AlbumFixture, PrintOfferAndChoiceReachThePreviewButNotForATeacher)
{
    MakeMain();
    const QList<TClasse *> classes = Classes();
    DockOnClass(classes[0]);
    OffresRecues recues;
    TWindowMessage demande(MSG_IMPRESSION);
    Envoie(demande);
    ASSERT_EQ(recues.offres.size(), 1);
    const TPrintOfferMessage &offre = recues.offres[0];
    EXPECT_TRUE(offre.ChooseClasses);
    EXPECT_TRUE(offre.ChooseStudents);
    EXPECT_FALSE(offre.ChoosePeriod);
    EXPECT_FALSE(offre.ChooseTeachers);
    EXPECT_TRUE(offre.Reports.isEmpty());
    EXPECT_EQ(offre.Sender, form);

    // Stays at -1 if the preview is never reached, which the check for more than 0 pages then
    // catches.
    int pages = -1;
    SetReportPreviewHandler([&](TReportDocument &document) {
        pages = static_cast<int>(document.Pages().size());
        return true;
    });
    const auto remet = qScopeGuard([] { SetReportPreviewHandler(nullptr); });
    TPrintChoiceMessage choix;
    // Each entry pairs a class's key with its pointer, and the printed sections follow this order.
    choix.Selection = {{classes[0]->CleClasse, classes[0]}, {classes[1]->CleClasse, classes[1]}};
    Envoie(choix);
    EXPECT_GT(pages, 0);
    ASSERT_EQ(form->ArbreImpression->topLevelItemCount(), 2);
    EXPECT_EQ(form->ArbreImpression->topLevelItem(1)->childCount(), (Presents(classes[1]) + 5) / 6);

    // A teacher's window asks; the album stays silent.
    form = nullptr;
    main.reset();
    TLoginResult prof;
    prof.Kind = TLoginKind::Professeur;
    prof.Code = QStringLiteral("prof");
    prof.ProfesseurId = school.teacherIds.value(0);
    MakeMain(prof);
    // Built directly on the teacher's window instead of through the information command, so the
    // school has to be set by hand and the request is sent to this object, not through form.
    TFrmClasse album(main.get());
    album.SetEcole(main->Ecole());
    // Drops the offer received from the first window, so that only one caused by the teacher's
    // request could be counted.
    recues.offres.clear();
    TWindowMessage encore(MSG_IMPRESSION);
    QCoreApplication::sendEvent(&album, &encore);
    EXPECT_TRUE(recues.offres.isEmpty());
}

// The album of two classes for the demo school: each class from a new page
// under its title, the school and the year, every present pupil's name, a
// page number on every page, all within the margins.
TEST_F(AlbumFixture, PrintedAlbumIsLaidOut)
{
    MakeMain();
    GlobalParams.NOM_ECOLE = QStringLiteral("Institut des Deux Rives");
    const QList<TClasse *> classes = Classes();
    ASSERT_GE(classes.size(), 2);
    DockOnClass(classes[0]);
    std::vector<TReportPage> pages;
    SetReportPreviewHandler([&](TReportDocument &document) {
        // The pages are copied out so that they can be examined after the preview call has
        // returned.
        pages = document.Pages();
        return true;
    });
    const auto remet = qScopeGuard([] { SetReportPreviewHandler(nullptr); });
    TPrintChoiceMessage choix;
    choix.Selection = {{classes[0]->CleClasse, classes[0]}, {classes[1]->CleClasse, classes[1]}};
    Envoie(choix);
    ASSERT_GE(pages.size(), 2u);
    // Joins a page's text items in their stored order with single spaces, so a title made of
    // several items can be compared as one string.
    auto texte = [](const TReportPage &page) -> QString {
        QStringList runs;
        for (const TPageItem &item : page.items)
            if (item.kind == TPageItemKind::Text)
                runs << item.text;
        return runs.join(QLatin1Char(' ')).simplified();
    };
    QString tout;
    int debuts = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        const QString t = texte(pages[p]);
        EXPECT_TRUE(t.contains(QStringLiteral("Page %1 / %2").arg(p + 1).arg(pages.size()))) << t.toStdString();
        EXPECT_FALSE(t.contains(QLatin1Char('['))) << t.toStdString();
        // A page counts as a start only when its text begins with school, year and this class's
        // title. The total of exactly 2 means one start for each class: a class running onto a
        // further page must not open it the same way.
        for (const TClasse *classe : {classes[0], classes[1]})
            if (t.startsWith(GlobalParams.NOM_ECOLE + QStringLiteral(" Année Scolaire ") +
                             main->Ecole()->GetLibelleAnneeScolaire() + QStringLiteral(" Album photos classe - ") +
                             classe->GetLibelle()))
                ++debuts;
        tout += t + QLatin1Char(' ');
    }
    EXPECT_EQ(debuts, 2) << tout.toStdString();
    for (const TClasse *classe : {classes[0], classes[1]})
        for (int i = 0; i < classe->NbEleves(); ++i)
            if (const TEleve *e = classe->GetEleve(i); !e->FlgSortie)
                EXPECT_TRUE(tout.contains(e->GetNomMajuscule() + QLatin1Char(' ') + e->PRENOM))
                    << e->GetNomMajuscule().toStdString();
    // The printable area leaves 36 on each side, hence 72 off the width and the height. Any text
    // reaching outside it is listed in the failure message.
    const QStringList dehors = TextsOutside(pages, [](const TReportPage &page) {
        return QRectF(36, 36, page.size.width() - 72, page.size.height() - 72);
    });
    EXPECT_TRUE(dehors.isEmpty()) << dehors.join(QLatin1Char('\n')).toStdString();
}

// The demo pupils' portraits: one each, the prepared size, readable; a
// second pass adds nothing.
TEST_F(AlbumFixture, DemoPhotosOnePerPupilAtTheStoredSize)
{
    QElapsedTimer chrono;
    chrono.start();
    EXPECT_EQ(AjoutePhotosDemo(school.studentIds), school.studentIds.size());
    EXPECT_LT(chrono.elapsed(), 5000);
    EXPECT_EQ(AjoutePhotosDemo(school.studentIds), 0);
    TQuery q(DataModule1->DBItm);
    // Rows and distinct pupils both equal the number of pupils, so each has exactly one photo: a
    // duplicate would raise only the first count, and a missing pupil would lower the second.
    q.SQL().Add(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT ELEVE_ID) FROM PHOTO_ELEVE"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), school.studentIds.size());
    EXPECT_EQ(q.Fields(1).AsInteger(), school.studentIds.size());
    MakeMain();
    for (int id : {school.studentIds.first(), school.studentIds.last()}) {
        QImage photo;
        const TEleve *eleve = main->Ecole()->GetEleveById(id);
        ASSERT_NE(eleve, nullptr);
        ASSERT_TRUE(eleve->GetPhoto(photo)) << id;
        EXPECT_EQ(photo.size(), QSize(108, 144));
    }
    // Two pupils do not get the same picture.
    EXPECT_NE(PortraitDemo("A", "B", 1), PortraitDemo("A", "B", 2));
}

// The album of the demo school's largest class, with the demo portraits,
// kept as a picture of the build.
TEST_F(AlbumFixture, Screenshot)
{
    // The portraits are added before the window exists, so the wall finds them when docking builds
    // it.
    AjoutePhotosDemo(school.studentIds);
    MakeMain();
    DockOnClass(Classes().value(0));
    // Lets pending layout and paint events run, so the window is settled before it is grabbed.
    QCoreApplication::processEvents();
    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dossier));
    const QString fichier = dossier + QStringLiteral("/album.png");
    ASSERT_TRUE(main->grab().save(fichier));
    EXPECT_GT(QFileInfo(fichier).size(), 0);
}

} // namespace albumtest
