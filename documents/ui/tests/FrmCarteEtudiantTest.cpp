/*
 * Drives the student card window the way its host does, by sending it selection messages, print
 * requests and print choices, then checks the pages, message boxes, log rows and screen content
 * that come out. The tests share one fixture that owns the window and its preview form and points
 * the window at a school loaded from the test database. Most tests first write layout, exit or
 * pupil data, then send a choice and read what a preview handler captured. The last test goes
 * through the main window instead, opening the card designer and the card window by their toolbar
 * commands.
 */
#include "documents/ui/Frm_CarteEtudiant.h"

#include "core/ConstantLists.h"
#include "documents/ui/Class_Carte.h"
#include "documents/ui/Frm_Carte.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/tests/FrmCarteFixture.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "platform/Schema.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/tests/ShellTestRows.h"

#include <QAction>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QScopeGuard>
#include <QSet>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// The window under test gets plain pointers to the school and the preview form, so both have to
// outlive it. The school is inherited, hence destroyed after the members of this class.
class CardWindow : public CardsDb
{
protected:
    CardWindow()
    {
        // Wide enough a bar code: the narrow bar code's question has its own test.
        SetCardColumn("CODEBAR", "COMPO_LARG", 40);
        frm.SetEcole(ecole.get());
        frm.SetApercu(&apercu);
    }

    // Loads the school again after a test has changed pupils directly by SQL. Pointers and
    // references to pupils or classes of the previous school are dangling afterwards, so callers
    // keep ids and look the pupils up again.
    void Reload()
    {
        // The new school is complete before the assignment destroys the old one. The window still
        // points at the old one until the next statement, so nothing may use the window in
        // between.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kYear, QString(), false, TDateTime(),
                                         std::nullopt, false);
        frm.SetEcole(ecole.get());
    }
    // Selects a pupil as a click in the host's tree would. The event is delivered synchronously,
    // so the message can live on the stack and the window has already reacted when this returns.
    void SelectPupil(TEleve &eleve)
    {
        TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(&eleve),
                         TWindowMessage::FromPointer(eleve.Classe));
        QApplication::sendEvent(&frm, &m);
    }
    // The present pupils of the first class of that level.
    QList<const TEleve *> ClassPupils(bool fondamental, QString *key = nullptr) const
    {
        // Takes the first class of the level with at least two present pupils, because a caller
        // prints two of them by index. The key is written only when such a class is found;
        // otherwise the method throws, so a test never runs on an empty list.
        for (const SchoolFixtureClass &c : school.classList) {
            TClasse *classe = ecole->GetClasseByCodeSousClasse(c.classCode, c.subClass);
            if (!classe || classe->IsFondamental() != fondamental || c.present < 2)
                continue;
            if (key)
                *key = classe->CleClasse;
            QList<const TEleve *> pupils;
            for (int i = 0; i < classe->NbEleves(); ++i)
                if (!classe->GetEleve(i)->FlgSortie)
                    pupils << classe->GetEleve(i);
            return pupils;
        }
        throw Exception(QStringLiteral("Aucune classe de ce niveau."));
    }

    // Present secondary pupils with a matricule, of distinct last names (the
    // pages are read by name).
    QList<const TEleve *> Distinct(int n) const
    {
        // Pupils come back in the order of the fixture's ids. The count is compared only after an
        // addition, so n must be at least 1; too few matches throw instead of returning a short
        // list.
        QList<const TEleve *> found;
        QSet<QString> names;
        for (int id : school.studentIds) {
            const TEleve *e = ecole->GetEleveById(id);
            if (!e || e->FlgSortie || !e->Classe || e->Classe->IsFondamental() ||
                e->MATRICULE.trimmed().isEmpty() || names.contains(e->GetNomMajuscule()))
                continue;
            names.insert(e->GetNomMajuscule());
            found << e;
            if (found.size() == n)
                return found;
        }
        throw Exception(QStringLiteral("Pas assez d'élèves de noms différents."));
    }

    // Declared before the window so that it is destroyed after it, since the window keeps a
    // pointer to it.
    TFrmApercu apercu;
    TFrmCarteEtudiant frm;
};

// 6026: the ten printouts, the classes and the pupils, the selected pupil.
TEST_F(CardWindow, TenPrintoutsAreOfferedWithTheSelectedPupil)
{
    // Records the print offers it receives. The three lists grow together, so the same index in
    // each describes the same offer.
    struct Wizard : QWidget
    {
        QList<QStringList> reports;
        QList<int> selected;
        QList<bool> kinds;
        void customEvent(QEvent *e) override
        {
            if (const TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(e)) {
                reports << o->Reports;
                selected << o->SelectedId;
                // Folds several conditions into one flag: classes and pupils can be chosen,
                // periods and teachers cannot, and the offer comes from the window under test.
                kinds << (o->ChooseClasses && o->ChooseStudents && !o->ChoosePeriod && !o->ChooseTeachers &&
                          o->Sender == parentOf);
            }
        }
        QObject *parentOf = nullptr;
    } wizard;
    wizard.parentOf = &frm;
    TEleve &eleve = PresentPupil(false);
    TWindowMessage request(MSG_IMPRESSION);
    // The same request is sent three times: with nothing selected, with a pupil selected, and
    // after a class has replaced the pupil. The expected ids are therefore 0, the pupil's id, and
    // 0 again, which shows that choosing a class clears the pupil.
    QApplication::sendEvent(&frm, &request);
    SelectPupil(eleve);
    QApplication::sendEvent(&frm, &request);
    TWindowMessage classe(MSG_CLASSE_SELECTIONNEE, 0, TWindowMessage::FromPointer(eleve.Classe));
    QApplication::sendEvent(&frm, &classe);
    QApplication::sendEvent(&frm, &request);

    const QStringList titles = {
        "Imprimer les cartes d'étudiant",
        "Imprimer les cartes d'étudiant avec autorisation de sortie",
        "Imprimer les cartes d'étudiant sans autorisation de sortie",
        "Imprimer les cartes d'étudiant avec autorisations particulières",
        "Impression Carte Xerox - DocuCard - 1 carte par page",
        "Impression Carte Xerox - Membership Card - 1 carte par page",
        "Impression Carte Xerox - Premium NeverTear A4 - 8 carte par page",
        "Impression Carte Xerox - Letter - 6 carte par page",
        "Impression Carte Xerox - Letter - 8 carte par page",
        "Impression Badge plastique sécable en 3 minicartes perforées à droite",
    };
    ASSERT_EQ(wizard.reports.size(), 3);
    for (const QStringList &r : wizard.reports)
        EXPECT_EQ(r, titles);
    EXPECT_EQ(wizard.selected, (QList<int>{0, eleve.ELEVE_ID, 0}));
    EXPECT_EQ(wizard.kinds, (QList<bool>{true, true, true}));
}

// Indexes 1 to 3 keep the pupils of one kind of exit permission; none of
// that kind prints an empty document.
TEST_F(CardWindow, ExitKindsFilterThePrintedPupils)
{
    // Distinct last names are needed because the printed pages are searched by name; two namesakes
    // would make the check of who is absent meaningless.
    const QList<const TEleve *> three = Distinct(3);
    const TEleve &sans = *three[0], &avec = *three[1], &particulier = *three[2];
    // The first pupil gets no exit setting and is expected to count as kind 0, without permission.
    SetExit(avec.ELEVE_ID, 1);
    SetExit(particulier.ELEVE_ID, 2, {QStringLiteral("MIDI")});
    const QStringList all = Ids({&sans, &avec, &particulier});
    const struct
    {
        int report;
        QStringList chosen;
        QList<const TEleve *> printed;
    } cases[] = {
        {0, all, {&sans, &avec, &particulier}},
        {1, all, {&avec}},
        {2, all, {&sans}},
        {3, all, {&particulier}},
        {2, Ids({&avec, &particulier}), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report);
        // The filter shortens the list it is given, so it works on a copy and the case keeps its
        // full choice for the print below.
        QStringList kept = c.chosen;
        if (c.report > 0) {
            // Report index and exit kind are not the same number: report 1 keeps kind 1, report 2
            // keeps kind 0 and report 3 keeps kind 2. Report 0 prints everyone and skips the
            // filter.
            frm.KeepExitKind(c.report == 1 ? 1 : c.report == 2 ? 0 : 2, kept);
            EXPECT_EQ(kept, Ids(c.printed));
        }
        PreviewAnswer preview;
        // The unfiltered choice is sent, so the window has to apply the filter itself while
        // printing.
        SendChoice(frm, c.report, c.chosen);
        // Holds for the last case too, where no chosen pupil matches: the preview still opens,
        // with none of the three names on it.
        EXPECT_EQ(preview.got.shown, 1);
        const QStringList texts = PageTexts(preview.got.pages);
        for (const TEleve *e : {&sans, &avec, &particulier})
            EXPECT_EQ(texts.contains(e->GetNomMajuscule()), c.printed.contains(e)) << e->NOM.toStdString();
    }
}

// With two layouts the fundamental and the other pupils never print
// together; printed cards take the background of the printed pupils' level,
// whoever is shown on screen.
TEST_F(CardWindow, MixedLevelsAreRefusedAndTheLevelGivesTheBackground)
{
    SetParam("PRJ_CAR_FO", QStringLiteral("1"));
    Schema::Ensure(Db());
    for (int flag : {0, 1})
        SetCardColumn("BACKGROUND", "VISIBLE", QStringLiteral("1"), flag);
    // The fixture widened the bar code of the default layout only. The layout with flag 1 needs
    // the same width, or the narrow bar code question could appear among the boxes counted below.
    SetCardColumn("CODEBAR", "COMPO_LARG", 40, 1);
    // Image 1 is the background of the secondary layout and image 4 that of the fundamental one.
    // Plain red and blue make them easy to tell apart on the page, and the 84 by 54 size serves
    // later to count the cards.
    DataModule1->SaveSchoolImage(1, Plain(QSize(84, 54), Qt::red));
    DataModule1->SaveSchoolImage(4, Plain(QSize(84, 54), Qt::blue));
    QString cleFondamental, cleSecondaire;
    const QList<const TEleve *> fondamental = ClassPupils(true, &cleFondamental);
    const QList<const TEleve *> secondaire = ClassPupils(false, &cleSecondaire);
    // A secondary pupil stays on screen during all the cases, so a blue background can only come
    // from the level of the printed pupils.
    SelectPupil(const_cast<TEleve &>(*secondaire.front()));
    ASSERT_TRUE(frm.Background().has_value());

    const QString refus =
        QStringLiteral("Vous ne pouvez pas imprimer simultanément des élèves du fondamental et du "
                       "secondaire si vous utilisez 2 modèles de cartes différentes");
    // The three lists are the arguments of the print choice: single pupils, class keys, and the
    // pupils of those classes. A refused case expects no card; blue stands for the fundamental
    // background.
    const struct
    {
        const char *what;
        const char *prjCarFo;
        QStringList students, classes, classStudents;
        bool refused;
        int cards;
        bool blue;
    } cases[] = {
        {"élèves des deux niveaux",
         "1",
         Ids({secondaire.front(), fondamental.front()}),
         {},
         {},
         true,
         0,
         false},
        {"classes des deux niveaux",
         "1",
         {},
         {cleFondamental, cleSecondaire},
         Ids(fondamental) + Ids(secondaire),
         true,
         0,
         false},
        {"élèves du fondamental", "1", Ids({fondamental[0], fondamental[1]}), {}, {}, false, 2, true},
        {"classe du fondamental",
         "1",
         {},
         {cleFondamental},
         Ids(fondamental),
         false,
         int(fondamental.size()),
         true},
        {"un seul modèle", "0", Ids({secondaire.front(), fondamental.front()}), {}, {}, false, 2, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The window is not rebuilt between cases, so it has to notice the changed parameter when
        // printing. With "0" there is a single layout: the mixed pair prints as two cards on the
        // red background.
        SetParam("PRJ_CAR_FO", QLatin1String(c.prjCarFo));
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        PreviewAnswer preview;
        SendChoice(frm, 0, c.students, c.classes, c.classStudents);
        if (c.refused) {
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown().front().text, refus);
            EXPECT_EQ(preview.got.shown, 0);
            continue;
        }
        EXPECT_TRUE(boxes.Shown().isEmpty());
        ASSERT_EQ(preview.got.shown, 1);
        const QList<QRgb> fonds = BackgroundColours(preview.got.pages);
        ASSERT_FALSE(fonds.isEmpty());
        // Both channels are tested, so a page with neither background fails. Pure red has a blue
        // value of 0 and pure blue a red value of 0, far from the limit of 200.
        EXPECT_EQ(qBlue(fonds.front()) > 200, c.blue);
        EXPECT_EQ(qRed(fonds.front()) > 200, !c.blue);
        int cards = 0;
        // Each card carries one background picture, recognised by its 84 by 54 size, so counting
        // these pictures counts the cards over all pages.
        for (const TReportPage &page : preview.got.pages)
            for (const TPageItem &item : page.items)
                cards += item.kind == TPageItemKind::Picture && item.image.size() == QSize(84, 54);
        EXPECT_EQ(cards, c.cards);
    }
}

// A bar code of 34 mm or less asks before printing; Non prints nothing.
TEST_F(CardWindow, TheNarrowBarcodeQuestion)
{
    const QString question =
        QStringLiteral("La largeur du code à barre est inférieure au minimum requis (35mm).\r\n"
                       "Si vous poursuivez l'impression, les codes seront illisibles.\r\n"
                       "Souhaitez-vous continuer la procédure ?");
    const TEleve &eleve = PresentPupil(false);
    // The cases sit on both sides of the limit: 34 asks and 35 does not. A hidden bar code of 26
    // does not ask either, since nothing unreadable would be printed.
    const struct
    {
        int width;
        const char *visible;
        std::optional<MessageAnswer> answer; // none: not asked
        bool printed;
    } cases[] = {
        {34, "1", MessageAnswer::No, false},
        {26, "1", MessageAnswer::Yes, true},
        {35, "1", std::nullopt, true},
        {26, "0", std::nullopt, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        SetCardColumn("CODEBAR", "COMPO_LARG", c.width);
        SetCardColumn("CODEBAR", "VISIBLE", QLatin1String(c.visible));
        ScriptedMessageResponder boxes;
        // An answer is scripted only where a question is expected; the other cases check that no
        // box was shown.
        if (c.answer)
            boxes.Script(*c.answer);
        PreviewAnswer preview;
        SendChoice(frm, 0, Ids({&eleve}));
        if (c.answer) {
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown().front().text, question);
            EXPECT_EQ(boxes.Shown().front().buttons, MessageButtons::YesNo);
        } else {
            EXPECT_TRUE(boxes.Shown().isEmpty());
        }
        EXPECT_EQ(preview.got.shown, c.printed ? 1 : 0);
        // Checked after every outcome, including a refusal, so the card built for printing must
        // not stay behind under its panel.
        EXPECT_EQ(frm.paninv->findChildren<QFrame *>().size(), 0) << "the printing card is freed";
    }
}

// Four pupils make two badges, the second with its first mini card only; a
// pupil without MATRICULE shows CTI_ID, one without either has no bar code.
TEST_F(CardWindow, MiniBadgesGroupThreePupilsAndHideEmptyCodes)
{
    const TEleve &p1 = PresentPupil(false, 0), &p2 = PresentPupil(false, 1), &p3 = PresentPupil(false, 2),
                 &p4 = PresentPupil(false, 3);
    // The ids are copied now because the reload below destroys the pupils these references point
    // to.
    const int ids[] = {p1.ELEVE_ID, p2.ELEVE_ID, p3.ELEVE_ID, p4.ELEVE_ID};
    Exec(QStringLiteral("UPDATE ELEVES SET MATRICULE = NULL WHERE ELEVE_ID = %1").arg(ids[1]));
    Exec(QStringLiteral("UPDATE ELEVES SET MATRICULE = NULL, CTI_ID = NULL WHERE ELEVE_ID = %1").arg(ids[2]));
    Reload();
    // Looks the pupil up in the reloaded school at each call, so expected values come from the
    // data the window prints.
    auto pupil = [this](int id) { return ecole->GetEleveById(id); };
    QStringList chosen;
    for (int id : ids)
        chosen << QString::number(id);

    struct Shown
    {
        QString title;
        QStringList codes, symbologies, texts;
        QList<int> rotations;
    } shown;
    int previews = 0;
    // Gathers bar codes and texts from all pages in drawing order, which lets the codes be
    // compared as one ordered list.
    SetReportPreviewHandler([&](TReportDocument &document) {
        ++previews;
        shown.title = document.JobTitle();
        for (const TReportPage &page : document.Pages())
            for (const TPageItem &item : page.items) {
                if (item.kind == TPageItemKind::Barcode) {
                    shown.codes << item.barcode.data;
                    shown.symbologies << item.barcode.symbology;
                    shown.rotations << item.barcode.rotation;
                } else if (item.kind == TPageItemKind::Text) {
                    shown.texts << item.text;
                }
            }
        return false;
    });
    // The handler captures local variables by reference. This guard is declared after them, so it
    // removes the handler before they go out of scope, even when an assertion leaves the test
    // early.
    const auto restore = qScopeGuard([] { SetReportPreviewHandler(nullptr); });
    SendChoice(frm, 9, chosen);

    // Three pupils fit on a badge, so four pupils need two: slots 1 to 3 of the first, and slot 1
    // of the second.
    ASSERT_EQ(frm.BadgeTree->topLevelItemCount(), 2);
    const QStringList first = ReportItemFields(frm.BadgeTree->topLevelItem(0));
    const QStringList second = ReportItemFields(frm.BadgeTree->topLevelItem(1));
    EXPECT_TRUE(first.contains(QStringLiteral("Nom3=") + pupil(ids[2])->GetNomMajuscule()));
    EXPECT_TRUE(first.contains(QStringLiteral("Matricule2=") + pupil(ids[1])->CTI_ID));
    // The fields are joined so that the prefix is found whatever value follows it. The third pupil
    // has no code at all, and the field must be left out rather than be empty.
    EXPECT_FALSE(first.join(u'|').contains(QStringLiteral("Matricule3=")));
    EXPECT_EQ(second, (QStringList{QStringLiteral("Nom1=") + pupil(ids[3])->GetNomMajuscule(),
                                   QStringLiteral("Prenom1=") + pupil(ids[3])->PRENOM,
                                   QStringLiteral("Matricule1=") + pupil(ids[3])->MATRICULE}));

    EXPECT_EQ(previews, 1);
    EXPECT_EQ(shown.title, QStringLiteral("Mini Badge Perforé "));
    // Three codes for four pupils: the matricule of the first, the CTI_ID of the second, nothing
    // for the third, the matricule of the fourth.
    EXPECT_EQ(shown.codes,
              (QStringList{pupil(ids[0])->MATRICULE, pupil(ids[1])->CTI_ID, pupil(ids[3])->MATRICULE}));
    EXPECT_EQ(shown.symbologies, QStringList(3, QStringLiteral("Codebar")));
    EXPECT_EQ(shown.rotations, (QList<int>{270, 270, 270}));
    for (int id : ids)
        EXPECT_TRUE(shown.texts.join(u' ').contains(pupil(id)->GetNomMajuscule())) << id;
    EXPECT_EQ(LogCount(), 0) << "badges are not logged";
}

// Cards go into the pupils' logs when the print job of their pages ends,
// one a card; closing the preview unprinted logs nothing.
TEST_F(CardWindow, CardsAreLoggedOnlyOncePrinted)
{
    const QList<const TEleve *> pupils = {&PresentPupil(false, 0), &PresentPupil(false, 1),
                                          &PresentPupil(true, 0)};
    // The logged count is a running total, so the order of the cases matters: 0 after a closed
    // preview, 3 after printing three cards, 6 after printing them again with another report, and
    // still 6 after the last closed preview.
    const struct
    {
        int report;
        bool print;
        int logged;
    } cases[] = {{0, false, 0}, {0, true, 3}, {6, true, 6}, {4, false, 6}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.report) + (c.print ? " imprimé" : " fermé"));
        PreviewAnswer preview(c.print);
        SendChoice(frm, c.report, Ids(pupils));
        EXPECT_EQ(preview.got.shown, 1);
        EXPECT_EQ(LogCount(), c.logged);
    }
    // Two of the four runs were printed, so each pupil ends with two entries, one per card.
    for (const TEleve *e : pupils)
        EXPECT_EQ(LogCount(e->ELEVE_ID), 2);
}

// A selected pupil shows his card; a class hides it. Kept in the build folder.
TEST_F(CardWindow, ScreenshotOfAPupilsCard)
{
    SetCardColumn("BACKGROUND", "VISIBLE", QStringLiteral("1"));
    DataModule1->SaveSchoolImage(1, Plain(QSize(84, 54), QColor(0xDD, 0xEE, 0xFF)));
    TEleve &eleve = PresentPupil(false);
    SetPhoto(eleve.ELEVE_ID, Plain(QSize(99, 132), QColor(0x30, 0x80, 0x30)));
    SetExit(eleve.ELEVE_ID, 1);
    // The window must be shown before the visibility checks, because a child of a hidden window
    // never counts as visible.
    frm.show();
    SelectPupil(eleve);
    ASSERT_TRUE(frm.pantest->isVisible());
    EXPECT_EQ(frm.Eleve(), &eleve);
    QStringList texts;
    for (const QLabel *l : frm.pantest->findChildren<QLabel *>())
        if (l->isVisible())
            texts << l->text();
    EXPECT_TRUE(texts.contains(eleve.GetNomMajuscule()));
    EXPECT_TRUE(texts.contains(eleve.PRENOM));
    EXPECT_TRUE(texts.contains(QStringLiteral("Sortie autorisée")));
    const QImage shot = frm.pantest->grab().toImage();
    // The photo at 1 mm from the corner.
    EXPECT_EQ(shot.pixelColor(30, 30).green() > 100 && shot.pixelColor(30, 30).red() < 80, true);
    const QString dir = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(frm.grab().save(dir + QStringLiteral("/carte-etudiant.png"), "PNG"));

    // Another pupil's card replaces it, one card at a time.
    SelectPupil(const_cast<TEleve &>(PresentPupil(false, 1)));
    // Only direct children are counted: a previous card left in the panel would make this 2.
    EXPECT_EQ(
        frm.pantest->findChildren<QFrame *>(QStringLiteral("panCarte"), Qt::FindDirectChildrenOnly).size(),
        1);
    TWindowMessage classe(MSG_CLASSE_SELECTIONNEE, 0, TWindowMessage::FromPointer(eleve.Classe));
    QApplication::sendEvent(&frm, &classe);
    EXPECT_FALSE(frm.pantest->isVisible());
    EXPECT_EQ(frm.Eleve(), nullptr);
}

// The main window's two commands dock their windows with its year; the
// designer takes the fundamental mode, the card window the tree's pupil.
TEST_F(CardWindow, TheMainWindowsCommands)
{
    // Declared first so that it is destroyed last, after the commands are unregistered.
    GlobalsSnapshot globals;
    RegisterCardCommands();
    // The commands are registered outside this fixture's objects, so they are removed explicitly,
    // even if an assertion ends the test early.
    const auto unregister = qScopeGuard([] {
        UnregisterModuleCommand(QStringLiteral("btnDefinitionCarte"));
        UnregisterModuleCommand(QStringLiteral("btnCartesEtudiants"));
    });
    const struct
    {
        const char *code;
        bool fondamental;
    } cases[] = {{"SECRETAIRE", false}, {"ROVADUVAVO", true}};
    // Each user gets a session and a main window of his own, with the session started before the
    // window is built. The second code is the one expected to open the designer in fundamental
    // mode.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        InsertUser(*DataModule1->DBItm,
                   {QLatin1String(c.code), QStringLiteral("-"), 1 << 5, QStringLiteral("1")});
        TLoginResult login;
        login.Kind = TLoginKind::Utilisateur;
        login.Code = QLatin1String(c.code);
        StartSession(login);
        TFrmMain main(login);
        // Brings the module's tab to the front, then looks for the action by name in the module
        // toolbar. Gives null when the action is not there, which the callers assert against.
        auto command = [&](int module, const char *name) -> QAction * {
            for (int i = 0; i < main.tabModules->count(); ++i)
                if (main.tabModules->tabData(i).toInt() == module)
                    main.tabModules->setCurrentIndex(i);
            return main.barModule->findChild<QAction *>(QLatin1String(name));
        };
        QAction *definition =
            command(int(ModulesDroits.indexOf(QStringLiteral("Etablissement"))), "btnDefinitionCarte");
        ASSERT_NE(definition, nullptr);
        EXPECT_EQ(definition->toolTip(), QStringLiteral("Définition de la carte d'étudiant"));
        definition->trigger();
        auto *designer = qobject_cast<TFrmCarte *>(main.DockedForm());
        ASSERT_NE(designer, nullptr);
        EXPECT_EQ(designer->Fondamental(), c.fondamental);
        EXPECT_EQ(designer->BackgroundImageId(), c.fondamental ? 4 : 1);
        // The docked form must use the main window's own school, which is a different object from
        // the fixture's.
        EXPECT_EQ(designer->Ecole(), main.Ecole());

        // Finds the first tree node that stands for a pupil; the loop stops as soon as one is
        // found.
        QTreeWidgetItem *pupilNode = nullptr;
        for (QTreeWidgetItemIterator it(main.tvArbreItm); *it && !pupilNode; ++it)
            if (NodeEleve(*it))
                pupilNode = *it;
        ASSERT_NE(pupilNode, nullptr);
        // The pupil is selected before the card window is opened, so that window cannot have
        // received the original selection message. It knows the pupil only if the selection is
        // sent again on docking.
        main.tvArbreItm->setCurrentItem(pupilNode);
        QAction *cartes = command(kModuleSignaletique, "btnCartesEtudiants");
        ASSERT_NE(cartes, nullptr);
        EXPECT_EQ(cartes->toolTip(), QStringLiteral("Cartes d'étudiants"));
        cartes->trigger();
        auto *window = qobject_cast<TFrmCarteEtudiant *>(main.DockedForm());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Ecole(), main.Ecole());
        EXPECT_EQ(window->Eleve(), NodeEleve(pupilNode)) << "the tree's selection is replayed";
    }
}

} // namespace
