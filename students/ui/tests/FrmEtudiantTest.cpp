#include "students/ui/tests/EtudiantFixture.h"

#include "students/ui/Etudiant_Divers.h"
#include "students/ui/Etudiant_DonneesGenerales.h"
#include "students/ui/Etudiant_Etudes.h"
#include "students/ui/Etudiant_Responsables.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTreeWidget>

namespace etudianttest {

namespace {

void SendToForm(TFrmEtudiant *form, TMessageFenetre number, qintptr wParam = 0, qintptr lParam = 0)
{
    TWindowMessage m(number, wParam, lParam);
    QCoreApplication::sendEvent(form, &m);
}

// Showing the window again runs what each showing does.
void Reshow(TFrmEtudiant *form)
{
    form->hide();
    form->show();
}

} // namespace

TEST_F(EtudiantFixture, TheCommandDocksTheWindowOnTheSelectedPupil)
{
    MakeMain();
    EXPECT_EQ(form->Ecole(), main->Ecole());
    ASSERT_NE(form->Eleve(), nullptr);
    EXPECT_EQ(form->Eleve()->ELEVE_ID, school.studentIds.value(0));
    EXPECT_EQ(form->edNom->text(), form->Eleve()->NOM);
    EXPECT_EQ(form->edAge->text(), QString::number(form->Eleve()->GetAge()) + QStringLiteral(" ans"));
    EXPECT_EQ(form->pgControl->currentWidget(), form->TabDonneeGenerale);
    // The fees and meals pages wait for their libraries; transport is the
    // debug mode's.
    for (QWidget *hidden : {form->TabFraisScolaires, form->TabRepas, static_cast<QWidget *>(form->TabTransport)})
        EXPECT_FALSE(form->pgControl->isTabVisible(form->pgControl->indexOf(hidden)));
    main->mnuDebug->menuAction()->setVisible(true);
    Reshow(form);
    EXPECT_TRUE(form->pgControl->isTabVisible(form->pgControl->indexOf(form->TabTransport)));
}

// A class leaves only the title strip; the pupil again shows everything, on
// the page that was open. A new year hides everything until a pupil comes.
TEST_F(EtudiantFixture, ClassAndYearMessagesHideThePupilUntilOneIsSelected)
{
    MakeMain();
    ShowPage(form->TabNotes);
    TEleve *pupil = form->Eleve();
    ASSERT_NE(pupil, nullptr);
    SendToForm(form, MSG_CLASSE_SELECTIONNEE, 0, TWindowMessage::FromPointer(pupil->Classe));
    EXPECT_EQ(form->Eleve(), nullptr);
    EXPECT_TRUE(form->panTitre->isVisible());
    EXPECT_FALSE(form->pgControl->isVisible());
    EXPECT_FALSE(form->edNom->isVisible());

    ASSERT_TRUE(SelectInTree(school.studentIds.value(1)));
    EXPECT_TRUE(form->pgControl->isVisible());
    // The documents' data tree stays out of sight when the pupil's controls come back.
    auto *arbre = form->findChild<QTreeWidget *>(QStringLiteral("ArbreImpression"));
    ASSERT_NE(arbre, nullptr);
    EXPECT_FALSE(arbre->isVisible());
    EXPECT_EQ(form->pgControl->currentWidget(), form->TabNotes);
    EXPECT_EQ(form->Eleve()->ELEVE_ID, school.studentIds.value(1));

    // The trees rebuilt: the year's pupils are made anew, the shown one goes.
    SendToForm(form, MSG_ARBRES_RECONSTRUITS);
    EXPECT_EQ(form->Eleve(), nullptr);
    EXPECT_FALSE(form->pgControl->isVisible());
    ASSERT_TRUE(SelectInTree(school.studentIds.value(1)));

    SendToForm(form, MSG_ANNEE_CHANGEE, school.year);
    EXPECT_EQ(form->Eleve(), nullptr);
    EXPECT_EQ(form->Ecole(), main->Ecole());
    EXPECT_FALSE(form->pgControl->isVisible());
    EXPECT_TRUE(form->panTitre->isVisible());
}

// The platform panels need the right 2048, the platform's address and
// version, and the year of ANNEE, at showing and after a change of year.
TEST_F(EtudiantFixture, PlatformPanelsFollowRightsSettingsAndYear)
{
    struct Row
    {
        int autorisation;
        const char *url;
        int version;
        bool anneeCourante;
        bool visible;
    } rows[] = {
        {2048 | 1, "https://plateforme.example", 3, true, true},
        {1, "https://plateforme.example", 3, true, false},
        {2048, "   ", 3, true, false},
        {2048, "https://plateforme.example", 0, true, false},
        {2048, "https://plateforme.example", 3, false, false},
    };
    MakeMain();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.autorisation);
        SCOPED_TRACE(r.url);
        Exec(QStringLiteral("UPDATE UTILISATEUR SET AUTORISATION = %1 WHERE USER_CODE = 'SECRETAIRE'")
                 .arg(r.autorisation));
        GlobalParams.WEB_URL = QString::fromLatin1(r.url);
        GlobalParams.WEB_VERS = r.version;
        GlobalParams.ANNEE = r.anneeCourante ? school.year : school.year + 1;
        Reshow(form);
        EXPECT_EQ(form->PanneauxPlateforme(), r.visible);
        EXPECT_EQ(!form->panLMVResp1->isHidden(), r.visible);
        EXPECT_EQ(!form->panLMVResp2->isHidden(), r.visible);
        SendToForm(form, MSG_ANNEE_CHANGEE, school.year);
        EXPECT_EQ(form->PanneauxPlateforme(), r.visible) << "after 6039";
    }
}

// Which pages take input: a read-only user changes nothing of the pupil;
// in a past year the notes, miscellaneous and exit pages stay closed too.
TEST_F(EtudiantFixture, PagesTakeInputByRightsAndYear)
{
    struct Row
    {
        bool mayChange;
        bool pastYear;
        bool identity, notes;
    } rows[] = {
        {true, false, true, true},
        {false, false, false, false},
        {true, true, true, false},
        {false, true, false, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "mayChange " << r.mayChange << " pastYear " << r.pastYear);
        if (!main)
            MakeMain(true);
        main->Ecole()->LectureSeule = !r.mayChange;
        std::unique_ptr<TEcole> past;
        TEcole *ecole = main->Ecole();
        if (r.pastYear) {
            past = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                            std::nullopt, true);
            past->LectureSeule = !r.mayChange;
            ecole = past.get();
        }
        form->SetEcole(ecole);
        TEleve *pupil = ecole->GetEleveById(school.studentIds.value(2));
        ASSERT_NE(pupil, nullptr);
        Show(pupil);
        for (QWidget *page : {static_cast<QWidget *>(form->TabDonneeGenerale),
                              static_cast<QWidget *>(form->TabAdresse),
                              static_cast<QWidget *>(form->TabResponsable2)})
            EXPECT_EQ(page->isEnabled(), r.identity) << page->objectName().toStdString();
        for (QWidget *page : {static_cast<QWidget *>(form->TabNotes), static_cast<QWidget *>(form->TabDivers),
                              static_cast<QWidget *>(form->TabSortie)})
            EXPECT_EQ(page->isEnabled(), r.notes) << page->objectName().toStdString();
        // The header's name is open in a past year only (the pupil is present).
        EXPECT_EQ(form->edNom->isReadOnly(), !r.pastYear);
        form->SetEcole(main->Ecole());
        Show(main->Ecole()->GetEleveById(school.studentIds.value(2)));
    }
}

TEST(MatriculeAffiche, CheckSuffixBySourceAndYear)
{
    const TQuioGlobalParams saved = GlobalParams;
    const auto restore = qScopeGuard([saved] { GlobalParams = saved; });
    struct Row
    {
        const char *source;
        int year;
        const char *shown;
    } rows[] = {
        {"Siel (ordinaire)", 2010, "12345-26"},
        {"Siel (spécialisé)", 2015, "12345"},
        {"Siel (spécialisé)", 2016, "12345-26"},
        {"QUIO", 2024, "12345"},
    };
    for (const Row &r : rows) {
        GlobalParams.SRCINFELEV = QString::fromUtf8(r.source);
        TEleve e(r.year);
        e.MATRICULE = QStringLiteral("12345");
        EXPECT_EQ(MatriculeAffiche(e), QString::fromLatin1(r.shown)) << r.source << " " << r.year;
    }
}

TEST_F(EtudiantFixture, SexPictureByTheSexCode)
{
    MakeMain();
    TEleve *pupil = form->Eleve();
    ASSERT_NE(pupil, nullptr);
    struct Row
    {
        const char *code;
        bool girl, boy;
    } rows[] = {{"F", true, false}, {"M", false, true}, {"", false, false}, {"X", false, false}};
    for (const Row &r : rows) {
        tInfoEleve info = pupil->GetInfo();
        info.SetSexeType(QString::fromLatin1(r.code));
        pupil->SetInfo(info);
        form->AfficheEleve();
        EXPECT_EQ(!form->imgFille->isHidden(), r.girl) << r.code;
        EXPECT_EQ(!form->imgGarcon->isHidden(), r.boy) << r.code;
    }
}

// The docked window on a demo pupil, kept as a picture of the build.
TEST_F(EtudiantFixture, Screenshot)
{
    MakeMain();
    ShowPage(form->TabEtudes);
    QCoreApplication::processEvents();
    const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/fiche-eleve.png");
    ASSERT_TRUE(main->grab().save(file));
    EXPECT_GT(QFileInfo(file).size(), 0);
}

} // namespace etudianttest
