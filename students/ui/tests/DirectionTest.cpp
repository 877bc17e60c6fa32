// The head's summary and the CEFA head count, docked by the Direction tab's
// commands on the demo school.

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/tests/TestCases.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "students/ComptageAges.h"
#include "students/DemoPhotos.h"
#include "students/SyntheseDirection.h"
#include "students/ui/Frm_Calcul.h"
#include "students/ui/Frm_Direction.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>

namespace directiontest {

// Base classes are constructed in the order they are listed and before any member, so inheriting
// from this type registers the demo schema before the fixture's env and school are built.
struct DemoSchemaFirst
{
    DemoSchemaFirst() { RegisterDemoSchema(); }
};

class DirectionFixture : private DemoSchemaFirst, public ::testing::Test
{
protected:
    // The school is built in the initialiser list, after globals and env because of the
    // declaration order. The window is opened in the body, when the school year is known.
    DirectionFixture() : school(BuildSchoolFixture({24, 0, 0}))
    {
        GlobalParams.ANNEE = school.year;
        // The commands are registered before the session opens, since the tests look for their
        // actions in the window's module bar.
        RegisterDirectionCommands();
        // The index serves twice: as the module to open, and shifted into a mask with that single
        // bit set. An index of 3 would give the mask 8.
        const int module = ModuleIndex(QStringLiteral("Direction"));
        main = OuvreSessionPrincipale(QStringLiteral("DIRECTION"), 1 << module, module, QSize(1200, 800));
    }
    ~DirectionFixture() override
    {
        // Without this reset the window would be destroyed only after the body of the destructor,
        // when the hooks are already emptied and the commands already unregistered.
        main.reset();
        // The hooks are shared by the whole program, so lambdas left here would still answer in
        // the next test.
        SyntheseDirectionHooks() = {};
        UnregisterDirectionCommands();
    }

    // Triggers a command as the user would, found by its object name, and returns the form then
    // docked. A missing action is reported with EXPECT, because ASSERT cannot be used in a
    // function that returns a value; callers get nullptr and must check it.
    QWidget *Commande(const QString &nom, const QString &libelle)
    {
        QAction *command = main->barModule->findChild<QAction *>(nom);
        EXPECT_NE(command, nullptr) << nom.toStdString();
        if (!command)
            return nullptr;
        EXPECT_EQ(command->text(), libelle);
        command->trigger();
        return main->DockedForm();
    }

    // The summary docked with that pupil (the first present one by default)
    // selected in the tree.
    TFrmDirection *Synthese(int eleveId = 0)
    {
        // The pupil is made the current item before the command is triggered, so the summary opens
        // on that selection. An id of 0 stands for the first pupil who has not left.
        QTreeWidgetItem *noeud =
            SelectionneEleveArbre(main->tvArbreItm, eleveId ? eleveId : PremierPresent(), true);
        EXPECT_NE(noeud, nullptr);
        if (noeud)
            main->tvArbreItm->setCurrentItem(noeud);
        // The cast gives nullptr when no form is docked or when it is of another type, which is
        // why each test asserts the pointer before using it.
        return qobject_cast<TFrmDirection *>(
            Commande(QStringLiteral("btnDossiersScolaires"), QStringLiteral("Dossiers Scolaires")));
    }

    // Follows the order of studentIds and skips those who have left. It returns 0 if nobody
    // remains, the same value that Synthese takes as "no pupil given".
    int PremierPresent() const
    {
        for (int id : school.studentIds)
            if (!school.leftIds.contains(id))
                return id;
        return 0;
    }

    TEleve *Eleve(int id) const { return main->Ecole()->GetEleveById(id); }

    // Sends the selection message straight to one window, without touching the tree. sendEvent
    // returns only after the message has been handled and does not take ownership, so the message
    // can live on the stack. A null pupil is sent with a null class.
    void Envoie(QWidget *fenetre, TEleve *eleve)
    {
        TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(eleve),
                         TWindowMessage::FromPointer(eleve ? eleve->Classe : nullptr));
        QCoreApplication::sendEvent(fenetre, &m);
    }

    // The order of these members matters: globals is constructed first and destroyed last, env
    // exists before school is built, and main comes after the data it shows.
    GlobalsSnapshot globals;
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
};

TEST_F(DirectionFixture, CommandsDockTheSummaryOnTheSelectionAndTheHeadCount)
{
    TFrmDirection *direction = Synthese();
    ASSERT_NE(direction, nullptr);
    EXPECT_EQ(direction->windowTitle(), QStringLiteral("Dossier Scolaire Individuel"));
    TEleve *eleve = Eleve(PremierPresent());
    ASSERT_NE(eleve, nullptr);
    EXPECT_EQ(direction->EleveAffiche(), eleve);
    EXPECT_EQ(direction->lblNom->text(), eleve->GetNomMajuscule() + QLatin1Char(' ') + eleve->PRENOM);
    EXPECT_EQ(direction->lblClasse->text(), eleve->Classe->GetLibelle());
    EXPECT_EQ(direction->lblAge->text(), QString::number(eleve->GetAge()) + QStringLiteral(" ans"));

    // The second command docks another form in the same place, so direction is not used from here
    // on.
    auto *calcul = qobject_cast<TFrmCalcul *>(
        Commande(QStringLiteral("btnComptageCEFA"), QStringLiteral("Comptage CEFA")));
    ASSERT_NE(calcul, nullptr);
    EXPECT_EQ(calcul->wzCalcul->lblTitre->text(), QStringLiteral("Statistiques Globales"));
    EXPECT_EQ(calcul->lblRemarque->text(), QStringLiteral("(*) calculé au 31/12/%1").arg(school.year));
    // The expected total is added up from the fixture's own class list, independently of the age
    // count that fills the grid.
    int presents = 0;
    for (const SchoolFixtureClass &c : school.classList)
        presents += c.present;
    const QTableWidget *grille = calcul->grdCalcul;
    // Rows 1 to 4 hold the age bands and row 5 the totals. Column 0 is the label, followed by
    // boys, girls and their sum.
    ASSERT_EQ(grille->rowCount(), 6);
    ASSERT_EQ(grille->columnCount(), 4);
    EXPECT_EQ(grille->item(5, 0)->text(), QStringLiteral("TOTAUX"));
    EXPECT_EQ(grille->item(5, 3)->text().toInt(), presents);
    int parLignes = 0;
    for (int l = 1; l <= 4; ++l) {
        EXPECT_EQ(grille->item(l, 3)->text().toInt(),
                  grille->item(l, 1)->text().toInt() + grille->item(l, 2)->text().toInt())
            << l;
        parLignes += grille->item(l, 3)->text().toInt();
    }
    EXPECT_EQ(parLignes, presents);
    // Each count in its own cell: boys, girls, then the row's total.
    const TComptageAges attendu = CompteParAge(*main->Ecole());
    // Both totals must be above zero, otherwise swapped or empty columns could compare 0 with 0
    // and pass unnoticed.
    EXPECT_GT(attendu.TotalGarcons(), 0);
    EXPECT_GT(attendu.TotalFilles(), 0);
    for (int t = 0; t < kNbTranchesAge; ++t) {
        // The label function counts the bands from 1 while Garcons and Filles count from 0, and
        // the grid has a row above the first band. Band t = 0 is therefore label 1 in row 1.
        EXPECT_EQ(grille->item(t + 1, 0)->text(), LibelleTrancheAge(t + 1));
        EXPECT_EQ(grille->item(t + 1, 1)->text().toInt(), attendu.Garcons(t)) << t;
        EXPECT_EQ(grille->item(t + 1, 2)->text().toInt(), attendu.Filles(t)) << t;
    }
    EXPECT_EQ(grille->item(5, 1)->text().toInt(), attendu.TotalGarcons());
    EXPECT_EQ(grille->item(5, 2)->text().toInt(), attendu.TotalFilles());
}

// The four reported panels for a pupil with and without absences, letters,
// discipline and report card, as the hooks report them.
TEST_F(DirectionFixture, PanelsFollowWhatThePupilHas)
{
    TFrmDirection *direction = Synthese();
    ASSERT_NE(direction, nullptr);
    TEleve *eleve = Eleve(PremierPresent());
    ASSERT_NE(eleve, nullptr);
    // Both documents are logged once, before the cases, because each case expects exactly two
    // lines in the letter list. They are added oldest first, so the newest-first order checked at
    // the end cannot come from insertion order.
    ASSERT_TRUE(eleve->AjouteDocumentStatut(QStringLiteral("Convocation"), tcLettre, 0, 7,
                                            TDateTime::EncodeDate(2024, 10, 3)));
    ASSERT_TRUE(eleve->AjouteDocumentStatut(QStringLiteral("Absent ce matin"), tcSms, 200, 9,
                                            TDateTime::EncodeDate(2024, 11, 4)));

    struct Cas
    {
        const char *nom;
        // Receives hooks that have just been emptied, so a case fills only those it needs.
        std::function<void(TSyntheseDirectionHooks &)> prepare;
        QString absences, discipline, bulletin; // captions
        QString texteAbsences, texteDiscipline, texteBulletin;
    };
    const Cas cas[] = {
        {"no hook filled: empty panels under their captions", [](TSyntheseDirectionHooks &) {}, "Absences",
         "Discipline", "Bulletin", "", "", ""},
        {"nothing recorded",
         [](TSyntheseDirectionHooks &h) {
             // A hook that reports zeros differs from a missing hook: the caption then says that
             // there is nothing, and the absence text lists its four counts as 0. An empty
             // optional for the report card looks the same as no hook, a bare caption with no
             // text.
             h.Absences = [](TEleve &) { return TSyntheseAbsences{}; };
             h.Discipline = [](TEleve &) { return TSyntheseDiscipline{}; };
             h.Bulletin = [](TEleve &) { return std::optional<TSyntheseBulletin>(); };
         },
         "Absences   -   Aucune absence injustifée", "Disciplines    -   auncun fait disciplinaire consigné",
         "Bulletin",
         "Nombre total de demi-jours non justifiés : 0<BR>Nombre total de demi-jours d'absences : 0<BR>"
         "Nombre total de retard : 0<BR>Nombre total de mot d'excuses : 0",
         "", ""},
        {"one of each",
         [](TSyntheseDirectionHooks &h) {
             // The values are, in order, unjustified half days, all half days, late arrivals and
             // excuse notes. The caption uses the first one, and 1 selects the singular wording.
             h.Absences = [](TEleve &) { return TSyntheseAbsences{1, 3, 2, 1}; };
             h.Discipline = [](TEleve &) {
                 return TSyntheseDiscipline{1, QStringLiteral("Bavardage"), std::nullopt};
             };
             h.Bulletin = [](TEleve &) {
                 // The average is shown with one decimal and the subjects with two, so 62.46
                 // becomes 62.5% and 75 becomes 75.00%.
                 return std::optional<TSyntheseBulletin>(
                     TSyntheseBulletin{62.46, {{QStringLiteral("Français"), 75, false}}});
             };
         },
         "Absences   -   1 demi-jour non justifié", "Disciplines    -   1 fait disciplinaire consigné",
         "Bulletin   -   Moyenne : 62.5%",
         "Nombre total de demi-jours non justifiés : 1<BR>Nombre total de demi-jours d'absences : 3<BR>"
         "Nombre total de retard : 2<BR>Nombre total de mot d'excuses : 1",
         "Dernier fait consigné : Bavardage<BR><BR>",
         "<FONT face=\"Tahoma\">Français : <B>75.00%</B> </FONT><BR>"},
        {"several, a sanction due, failed subjects first",
         [](TSyntheseDirectionHooks &h) {
             h.Absences = [](TEleve &) { return TSyntheseAbsences{4, 6, 0, 2}; };
             h.Discipline = [](TEleve &) {
                 // Half a day is added to the sanction's date to give it a time of day; the panel
                 // must still show the date alone, 07/02/2025.
                 return TSyntheseDiscipline{3, QStringLiteral("Insolence"),
                                            TSyntheseSanction{QStringLiteral("Retenue"),
                                                              QStringLiteral("Local 12"),
                                                              TDateTime::EncodeDate(2025, 2, 7) + 0.5}};
             };
             h.Bulletin = [](TEleve &) {
                 // Math is given second but marked as failed, so it must come out first and in
                 // red: 41.50% before the 75.00% of Français.
                 return std::optional<TSyntheseBulletin>(TSyntheseBulletin{
                     48, {{QStringLiteral("Français"), 75, false}, {QStringLiteral("Math"), 41.5, true}}});
             };
         },
         "Absences   -   4 demi-jours non justifiés", "Disciplines    -   3 faits disciplinaires consignés",
         "Bulletin   -   Moyenne : 48.0%",
         "Nombre total de demi-jours non justifiés : 4<BR>Nombre total de demi-jours d'absences : 6<BR>"
         "Nombre total de retard : 0<BR>Nombre total de mot d'excuses : 2",
         "Dernier fait consigné : Insolence<BR><BR>Sanction Attribuée : Retenue Local 12<BR>à effectuer le : "
         "07/02/2025",
         "<FONT face=\"Tahoma\">Math : <FONT color=\"#FF0000\" > <B>41.50%</B> </FONT><BR>"
         "Français : <B>75.00%</B> </FONT><BR>"},
    };
    for (const Cas &c : cas) {
        // Emptying the hooks first keeps a case from inheriting those of the previous one. The
        // same pupil is then sent again, which must make the form ask the hooks anew even though
        // he is already shown.
        SyntheseDirectionHooks() = {};
        c.prepare(SyntheseDirectionHooks());
        Envoie(direction, eleve);
        EXPECT_EQ(direction->PanAbsence->Titre(), c.absences) << c.nom;
        EXPECT_EQ(direction->PanDiscipline->Titre(), c.discipline) << c.nom;
        EXPECT_EQ(direction->PanBulletin->Titre(), c.bulletin) << c.nom;
        EXPECT_EQ(direction->PanAbsence->Texte(), c.texteAbsences) << c.nom;
        EXPECT_EQ(direction->PanDiscipline->Texte(), c.texteDiscipline) << c.nom;
        EXPECT_EQ(direction->PanBulletin->Texte(), c.texteBulletin) << c.nom;
        // The letters come from the pupil's own log whatever the hooks.
        ASSERT_EQ(direction->lstDocuments->topLevelItemCount(), 2) << c.nom;
    }
    // Newest first, the picture by route and status.
    const QTreeWidgetItem *sms = direction->lstDocuments->topLevelItem(0);
    const QTreeWidgetItem *lettre = direction->lstDocuments->topLevelItem(1);
    EXPECT_EQ(sms->text(0), QStringLiteral("Absent ce matin"));
    EXPECT_EQ(sms->text(1), QStringLiteral("04/11/2024"));
    // The number kept under the user role tells the two pictures apart, 12 for the text message
    // and 11 for the letter.
    EXPECT_EQ(sms->data(0, Qt::UserRole).toInt(), 12);
    EXPECT_EQ(lettre->text(0), QStringLiteral("Convocation"));
    EXPECT_EQ(lettre->text(1), QStringLiteral("03/10/2024"));
    EXPECT_EQ(lettre->data(0, Qt::UserRole).toInt(), 11);

    // Another pupil without letters: the list is emptied.
    TEleve *autre = nullptr;
    // The assignment stands last in the condition, so autre is set only for a present pupil other
    // than the first, and the loop stops at the first id that resolves. The assertion below
    // catches a school with no such pupil.
    for (int id : school.studentIds)
        if (id != eleve->ELEVE_ID && !school.leftIds.contains(id) && (autre = Eleve(id)))
            break;
    ASSERT_NE(autre, nullptr);
    Envoie(direction, autre);
    EXPECT_EQ(direction->lstDocuments->topLevelItemCount(), 0);
}

TEST_F(DirectionFixture, PupilTextsAreShownAsTyped)
{
    TFrmDirection *direction = Synthese();
    ASSERT_NE(direction, nullptr);
    TEleve *eleve = Eleve(PremierPresent());
    ASSERT_NE(eleve, nullptr);
    eleve->NOM = QStringLiteral("<b>Dupont & Fils</b>");
    eleve->PRENOM = QStringLiteral("Zoé<");
    SyntheseDirectionHooks().Discipline = [](TEleve &) {
        // The sanction carries an empty date, so the expected text ends right after "à effectuer
        // le : " with nothing behind it.
        return TSyntheseDiscipline{
            1, QStringLiteral("a < b & c > d"),
            TSyntheseSanction{QStringLiteral("<i>Retenue</i>"), QStringLiteral("A&B"), {}}};
    };
    SyntheseDirectionHooks().Bulletin = [](TEleve &) {
        return std::optional<TSyntheseBulletin>(
            TSyntheseBulletin{50, {{QStringLiteral("Math & <Sciences>"), 50}}});
    };
    Envoie(direction, eleve);
    // The name label is plain text and can show the characters as they are. The panels are rich
    // text, so the same kind of input has to be escaped there, or "<i>" would be taken as markup.
    EXPECT_EQ(direction->lblNom->textFormat(), Qt::PlainText);
    EXPECT_EQ(direction->lblNom->text(), eleve->GetNomMajuscule() + QStringLiteral(" Zoé<"));
    EXPECT_EQ(direction->PanDiscipline->lblTexte->textFormat(), Qt::RichText);
    EXPECT_EQ(direction->PanDiscipline->Texte(),
              QStringLiteral("Dernier fait consigné : a &lt; b &amp; c &gt; d<BR><BR>Sanction Attribuée : "
                             "&lt;i&gt;Retenue&lt;/i&gt; A&amp;B<BR>à effectuer le : "));
    EXPECT_EQ(
        direction->PanBulletin->Texte(),
        QStringLiteral("<FONT face=\"Tahoma\">Math &amp; &lt;Sciences&gt; : <B>50.00%</B> </FONT><BR>"));
}

// Another pupil releases the shown one's report cards and absence
// registers; a year change forgets him untouched and empties the panels.
TEST_F(DirectionFixture, CachesReleasedOnChangeAndYearChangeEmpties)
{
    TFrmDirection *direction = Synthese();
    ASSERT_NE(direction, nullptr);
    TEleve *premier = direction->EleveAffiche();
    ASSERT_NE(premier, nullptr);
    // Puts a dummy string into both cache slots. Its content does not matter, since the test only
    // looks at whether a slot is empty.
    const auto remplit = [](TEleve *e) {
        for (TCacheEleve c : {TCacheEleve::Bulletins, TCacheEleve::Absences})
            e->Cache.Slot(c).GetOrCreate<std::string>([] { return std::make_unique<std::string>("x"); });
    };
    remplit(premier);
    Envoie(direction, premier); // the same pupil again: kept
    EXPECT_FALSE(premier->Cache.IsEmpty(TCacheEleve::Absences));
    TEleve *autre = nullptr;
    for (int id : school.studentIds)
        if (id != premier->ELEVE_ID && !school.leftIds.contains(id) && (autre = Eleve(id)))
            break;
    ASSERT_NE(autre, nullptr);
    Envoie(direction, autre);
    EXPECT_TRUE(premier->Cache.IsEmpty(TCacheEleve::Bulletins));
    EXPECT_TRUE(premier->Cache.IsEmpty(TCacheEleve::Absences));
    EXPECT_EQ(direction->EleveAffiche(), autre);

    SyntheseDirectionHooks().Absences = [](TEleve &) { return TSyntheseAbsences{2, 2, 0, 0}; };
    // The panels are filled before the year change, so that finding them empty afterwards proves
    // they were cleared and not that they never held anything.
    Envoie(direction, autre);
    ASSERT_FALSE(direction->lblNom->text().isEmpty());
    remplit(autre);
    TWindowMessage annee(MSG_ANNEE_CHANGEE, school.year);
    QCoreApplication::sendEvent(direction, &annee);
    EXPECT_EQ(direction->EleveAffiche(), nullptr);
    // The slots filled just before are still full: on a year change the form drops its pointer to
    // the pupil without releasing his caches, unlike on a change of pupil.
    EXPECT_FALSE(autre->Cache.IsEmpty(TCacheEleve::Absences));
    for (const QLabel *l : {direction->lblNom, direction->lblClasse, direction->lblAge})
        EXPECT_TRUE(l->text().isEmpty()) << l->objectName().toStdString();
    // The absence hook is still set and would report 2 half days, so the bare caption shows that
    // no hook result is displayed without a pupil.
    EXPECT_EQ(direction->PanAbsence->Titre(), QStringLiteral("Absences"));
    EXPECT_TRUE(direction->PanAbsence->Texte().isEmpty());
    EXPECT_EQ(direction->lstDocuments->topLevelItemCount(), 0);
}

// The summary of a demo pupil, kept as a picture of the build.
TEST_F(DirectionFixture, Screenshot)
{
    SyntheseDirectionHooks().Absences = [](TEleve &) { return TSyntheseAbsences{3, 7, 2, 1}; };
    SyntheseDirectionHooks().Discipline = [](TEleve &) {
        return TSyntheseDiscipline{2, QStringLiteral("Usage du téléphone en classe"),
                                   TSyntheseSanction{QStringLiteral("Retenue"), QStringLiteral("Local 12"),
                                                     TDateTime::EncodeDate(2025, 2, 7)}};
    };
    AjoutePhotosDemo(school.studentIds);
    // A secondary pupil, as the head of a secondary school reads him.
    int secondaire = 0;
    // The loop runs through the whole list, but the test on secondaire keeps the first match. If
    // there is none it stays 0, and Synthese falls back to the first present pupil.
    for (int id : school.studentIds)
        if (const TEleve *e = Eleve(id);
            !secondaire && e && e->Classe && !e->Classe->IsFondamental() && !school.leftIds.contains(id))
            secondaire = id;
    TFrmDirection *direction = Synthese(secondaire);
    ASSERT_NE(direction, nullptr);
    TEleve *eleve = direction->EleveAffiche();
    ASSERT_NE(eleve, nullptr);
    ASSERT_TRUE(eleve->AjouteDocumentStatut(QStringLiteral("Convocation des parents"), tcLettre, 0, 1,
                                            TDateTime::EncodeDate(2024, 10, 3)));
    // The letter was logged after the summary was docked, so the selection is replayed to bring it
    // into the list. Pending events are then processed so that the window is up to date before it
    // is grabbed.
    main->ReplaySelection();
    QCoreApplication::processEvents();
    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    // mkpath also succeeds when the folder already exists, so repeated runs simply write the
    // picture again.
    ASSERT_TRUE(QDir().mkpath(dossier));
    const QString fichier = dossier + QStringLiteral("/direction.png");
    ASSERT_TRUE(main->grab().save(fichier));
    // The picture itself is not compared; the test checks only that a file with some content was
    // written.
    EXPECT_GT(QFileInfo(fichier).size(), 0);
}

} // namespace directiontest
