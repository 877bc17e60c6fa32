// The internships window docked in a logged-in user's main window on the
// small school of 2024: a pupil's internships and their details, the
// refusals, terminations recorded, changed and removed, deletion, and the
// agreement and termination letter produced as Word documents.

#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/PopupButton97.h"
#include "demo/SchoolFixture.h"
#include "documents/Class_ModelesDocuments.h"
#include "documents/DocumentsSchema.h"
#include "documents/tests/DocxFixture.h"
#include "documents/ui/WordMergeRun.h"
#include "internships/Class_Stages.h"
#include "internships/InternshipsSchema.h"
#include "internships/ui/Frm_Convention.h"
#include "internships/ui/Frm_Employeur.h"
#include "internships/ui/Frm_RuptureStage.h"
#include "internships/ui/Frm_Stage.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QToolBar>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace {

// The fixture school and the TStages lists are built for this year, while the clock is frozen in
// the January after it, so the garage internship (September 2024 to June 2025) is under way on the
// tests' "today".
constexpr int kAnneeStages = 2024;

TDateTime JourStage(int a, int m, int j)
{
    return TDateTime::EncodeDate(a, m, j);
}

// Being the first base class of the fixture, it is built before the fixture's constructor body and
// destroyed after all the fixture's members. The schemas are therefore registered before
// TestDataModule is created, and the clock stays fixed until the window and the data are gone.
struct SchemasFenetreStages
{
    SchemasFenetreStages()
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        // With 2024 this gives 15 January 2025 at 10:00. The termination dialog is expected to
        // open on that day, and the pupils' ages are measured against it, so moving the date can
        // change both results.
        Clock::SetFixed(TDateTime::EncodeDateTime(kAnneeStages + 1, 1, 15, 10, 0, 0));
    }
    // The fixed time is global state and would otherwise reach the tests that run afterwards.
    ~SchemasFenetreStages() { Clock::Reset(); }
};

// A garage with its representative, tutor, sector, timetable and a place of
// work; a bakery with none of them. The minor pupil did an internship at
// the bakery, broken off, and is at the garage now; the adult pupil is at
// the garage too; a third pupil has none.
class FenetreStages : private SchemasFenetreStages, public ::testing::Test
{
protected:
    // Stores everything before a window is opened, in the order the references need: models and
    // employers first, then the internships that carry their Ids. Failures are reported with
    // EXPECT because the ASSERT macros return from the function, which a constructor does not
    // allow.
    FenetreStages()
    {
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 40, .year = kAnneeStages});
        // Environment variables belong to the whole process, so the old value is kept here for the
        // destructor to put back.
        savedTemp = qgetenv("TEMP");
        qputenv("TEMP", temp.path().toUtf8());
        // Takes the place of opening the finished file: the text of word/document.xml is appended
        // to documents, so a test can compare what was merged and count how many files were
        // produced. The lambda holds this, so it must be uninstalled before the fixture dies.
        TWordMergeRun::SetResultOpener([this](const QString &file) {
            QFile f(file);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
            documents.append(DocxFixture::Text(*DocxFixture::Read(f.readAll()).Part("word/document.xml")));
            return true;
        });

        // The first pupil who has neither left nor is the adult becomes mineurId, the next one
        // sansStageId, and the rest are passed over. An id stays 0 if too few pupils qualify.
        for (int id : school.studentIds) {
            if (school.leftIds.contains(id) || id == school.adultId)
                continue;
            if (mineurId == 0)
                mineurId = id;
            else if (sansStageId == 0)
                sansStageId = id;
        }
        adulteId = school.adultId;
        profId = school.teacherIds.first();

        TModelesDocuments modeles;
        // The bars keep each placeholder in its own slot of the printed text, so a missing or
        // misplaced value is visible. A blank value comes out as one space: an internship without
        // a termination ends in "| |" before the pupil's name.
        convention =
            AjouteModele(modeles, "Convention de stage", kFamilleContratStage,
                         "[NomEntreprise]|[TuteurEntreprise]|[NomLieuStage]|"
                         "[SecteurActiviteEleveEntreprise]|[GSMParent]|[StageDateDebut]|[DateRupture]|"
                         "[NomEleve]");
        lettre = AjouteModele(modeles, "Lettre de rupture", kFamilleRuptureStage,
                              "Rupture le [DateRupture] chez [NomEntreprise]");
        // Same family as the usable letter, so only the Obsolete flag can keep it out of the
        // termination dialog's list. The flag is set on the object just added, before Save.
        AjouteModele(modeles, "Ancienne lettre", kFamilleRuptureStage, "x")->Obsolete = true;
        EXPECT_TRUE(modeles.Save());
        conventionId = convention->Id;

        // The internship lists below hold pointers to employers, contacts and sectors taken from
        // this list. It is declared before them, so it is destroyed after them.
        TEmployeurs employeurs;
        auto secteur = std::make_unique<TSecteurActivite>();
        secteur->LIBELLE = QStringLiteral("Garages");
        secteur->COMMISSION_PARITAIRE = QStringLiteral("112");
        const TSecteurActivite *garages = employeurs.GetSecteursActivites()->Add(std::move(secteur));
        EXPECT_TRUE(employeurs.GetSecteursActivites()->Save());

        auto g = std::make_unique<TEmployeur>();
        g->NOM = QStringLiteral("Garage Lambert");
        g->RAISON_SOCIALE = QStringLiteral("Lambert SPRL");
        g->LOCALITE = QStringLiteral("Liège");
        // Two days are filled and the others left blank, so the timetable check can tell a value
        // in the right row from one that has slipped to another day.
        g->HOR_LUN_DEB = QStringLiteral("08:00");
        g->HOR_LUN_FIN = QStringLiteral("16:30");
        g->HOR_VEN_DEB = QStringLiteral("08:00");
        g->HOR_VEN_FIN = QStringLiteral("12:00");
        TEmployeur *garage = employeurs.Add(std::move(g));
        garage->GetResponsables()->Add(Contact("Lambert", "Gérant"));
        garage->GetResponsables()->Add(Contact("Marchal", "Chef d'atelier"));
        auto b = std::make_unique<TEmployeur>();
        b->NOM = QStringLiteral("Boulangerie Dumont");
        TEmployeur *boulangerie = employeurs.Add(std::move(b));
        EXPECT_TRUE(employeurs.Save());
        auto l = std::make_unique<TEmployeur>();
        l->NOM = QStringLiteral("Atelier de Herstal");
        // A place of work is an employer record of its own, tied to its parent by Id. That is why
        // the garage is saved before this one is created, and why Save is called a second time.
        l->PARENT_ID = garage->Id;
        TEmployeur *atelier = employeurs.Add(std::move(l));
        EXPECT_TRUE(employeurs.Save());
        // The link refers to the sector saved above and is stored by the garage's own sector list,
        // hence the separate Save after the employers'.
        auto lien = std::make_unique<TSecteurActiviteEntreprise>();
        lien->Secteur = garages;
        garage->GetSecteurs()->Add(std::move(lien));
        EXPECT_TRUE(garage->GetSecteurs()->Save());

        TStages stages(mineurId, kAnneeStages, &employeurs);
        // This internship fills the fields that the details test reads back, and the tutor, place
        // and sector that must not leak into the bakery's agreement.
        auto *s = new TStage;
        s->Employeur = garage;
        s->EMPLOYEUR_ID = garage->Id;
        s->DATE_DEBUT = JourStage(2024, 9, 2);
        s->DATE_FIN = JourStage(2025, 6, 30);
        s->DUREE = 10;
        s->PERIODE_ESSAI_M = 1;
        // A value with a fraction, so that the window's decimal comma can be checked: 150.5 is
        // expected as "150,5".
        s->SALAIRE_MENSUEL = 150.5;
        s->PREMIER_PAIEMENT = JourStage(2024, 10, 1);
        s->NB_HEURE_ENTREPRISE = 24;
        s->NB_HEURE_FORMATION = 12;
        s->PROF_ID = profId;
        // Differs from EMPLOYEUR_ID on purpose: the agreement prints the garage as the company and
        // the workshop as the place.
        s->LIEU_ID = atelier->Id;
        s->DOCS_ID = conventionId;
        // Representative and tutor are two different contacts of the same garage, so swapping them
        // in the window or in the agreement would be noticed.
        s->Representant = garage->FindResponsableByNom(QStringLiteral("Lambert"));
        s->Tuteur = garage->FindResponsableByNom(QStringLiteral("Marchal"));
        s->Secteur = garages;
        stages.Add(s);
        // It has no contact, place, sector or supervisor, and it began before the 2024 year, yet
        // it is expected in the pupil's list. It is already broken off, within its own dates,
        // which gives the list one line with a termination and one without.
        auto *r = new TStage;
        r->Employeur = boulangerie;
        r->EMPLOYEUR_ID = boulangerie->Id;
        r->DATE_DEBUT = JourStage(2023, 9, 4);
        r->DATE_FIN = JourStage(2024, 2, 29);
        r->DOCS_ID = conventionId;
        r->SetRupture(QStringLiteral("Abandon"), JourStage(2024, 1, 10));
        stages.Add(r);
        EXPECT_TRUE(stages.Save());
        // The objects belong to this constructor's working lists; the tests find the internships
        // again by Id in the lists that the window or RuptureStockee loads.
        garageStageId = s->Id;
        boulangerieStageId = r->Id;

        TStages adulte(adulteId, kAnneeStages, &employeurs);
        // Same garage but with no tutor, place or sector set on the internship, so the adult's
        // agreement must leave those blank even though the garage itself has contacts and a
        // sector.
        auto *a = new TStage;
        a->Employeur = garage;
        a->EMPLOYEUR_ID = garage->Id;
        a->DATE_DEBUT = JourStage(2024, 11, 4);
        a->DATE_FIN = JourStage(2025, 3, 28);
        a->DOCS_ID = conventionId;
        adulte.Add(a);
        EXPECT_TRUE(adulte.Save());
    }
    // The window goes first, while the opener and TEMP that it may use are still in place; only
    // then are the global settings put back. The base class resets the clock last.
    ~FenetreStages() override
    {
        main.reset();
        TWordMergeRun::SetResultOpener({});
        qputenv("TEMP", savedTemp);
    }

    static std::unique_ptr<TResponsableEmployeur> Contact(const char *nom, const char *fonction)
    {
        auto r = std::make_unique<TResponsableEmployeur>();
        r->NOM = QString::fromUtf8(nom);
        r->FONCTION = QString::fromUtf8(fonction);
        return r;
    }

    // Builds a document of a single paragraph, which is why the expected texts end in one line
    // break. AddModele must hand back the same object, so that a caller can still change the model
    // before Save.
    static TModeleDocument *AjouteModele(TModelesDocuments &modeles, const char *libelle, int famille,
                                         const char *texte)
    {
        auto *m = new TModeleDocument;
        m->Libelle = QString::fromUtf8(libelle);
        m->Famille = static_cast<std::uint8_t>(famille);
        m->SetLayout(DocxFixture::Make({DocxFixture::Para(DocxFixture::TextRun(QString::fromUtf8(texte)))}));
        EXPECT_EQ(modeles.AddModele(m), m);
        return m;
    }

    // Logged in on the "Stage" tab, the window docked as its command does,
    // the pupil's GSM known to the address row.
    TFrmStage *Ouvre()
    {
        // The mask (1 << 15) - 1 is 32767, fifteen bits set, one bit per module index: this user
        // has every right the mask can express.
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Stage")), QSize(1300, 850));
        // The adult gets the number too, so a blank parent's GSM in that agreement comes from the
        // pupil's age and not from missing data. The address is edited as a local copy, so it has
        // to be set again to take effect.
        for (int id : {mineurId, adulteId}) {
            TEleve *e = main->Ecole()->GetEleveById(id);
            tAdresseEleve a = e->GetAdresse();
            a.TEL_GSM = QStringLiteral("0470 11 22 33");
            e->SetAdresse(a);
        }
        DockeGestionStages(*main);
        QCoreApplication::processEvents();
        // A borrowed pointer: it is good only as long as main keeps the window docked, and must
        // not be used after main is reset.
        form = qobject_cast<TFrmStage *>(main->DockedForm());
        EXPECT_NE(form, nullptr);
        return form;
    }

    // Finds the node whose attached pupil is the very object the school returns for this id, so it
    // works on the loaded session and needs main to be open. An unknown id is reported as a
    // failure without stopping the test.
    void Selectionne(int eleveId)
    {
        TEleve *e = main->Ecole()->GetEleveById(eleveId);
        for (QTreeWidgetItemIterator it(main->tvArbreItm); *it; ++it)
            if (e && NodeEleve(*it) == e) {
                main->tvArbreItm->setCurrentItem(*it);
                // Called directly because setCurrentItem signals no change when the node is
                // already current. Tests that select the same pupil several times still get a full
                // refresh this way.
                main->tvArbreItmChange(*it);
                QCoreApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "pupil not in the tree";
    }

    // Employer, start, end and termination date of one line. A missing row gives an empty list, so
    // comparing the whole list fails cleanly, but callers that use at() must know that the row
    // exists.
    QStringList Ligne(int row) const
    {
        const QTreeWidgetItem *i = form->lvStages->topLevelItem(row);
        return i ? QStringList{i->text(0), i->text(1), i->text(2), i->text(3)} : QStringList();
    }

    // sendEvent delivers the message before it returns, so documents can be checked right after
    // this call.
    void Imprime()
    {
        TWindowMessage impression(MSG_IMPRESSION);
        QCoreApplication::sendEvent(form, &impression);
    }

    // What the database holds for the internship, read by a list of its own.
    std::pair<TDateTime, QString> RuptureStockee(int stageId)
    {
        TEmployeurs employeurs;
        // The list is loaded for mineurId only, so an internship of another pupil would not be
        // found; that case fails the test and returns a zero date with an empty comment.
        TStages relus(mineurId, kAnneeStages, &employeurs);
        const TStage *s = relus.FindById(stageId);
        EXPECT_NE(s, nullptr);
        return s ? std::pair{s->DATE_RUPTURE, s->COMMENTAIRE_RUPTURE} : std::pair{TDateTime(), QString()};
    }

    QString NomEleve(int id) const { return main->Ecole()->GetEleveById(id)->NOM; }

    // Declared ahead of main, so that member destruction, which runs in reverse, never takes the
    // data module away from a living window.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    QTemporaryDir temp;
    QByteArray savedTemp;
    std::unique_ptr<TFrmMain> main;
    TFrmStage *form = nullptr;
    // Text of each produced document, in the order they were opened. Tests that print more than
    // once clear it between prints.
    QStringList documents;
    TModeleDocument *convention = nullptr; // the setup's own objects: only their Ids are used later
    TModeleDocument *lettre = nullptr;
    int conventionId = 0;
    int mineurId = 0, adulteId = 0, sansStageId = 0, profId = 0;
    int garageStageId = 0, boulangerieStageId = 0;
};

TEST_F(FenetreStages, StageTabCommandsDockTheirWindows)
{
    // The commands are registered for the whole process, so this test removes them again at its
    // end. The other tests dock the window through DockeGestionStages and do not need them.
    InstallStagesCommands();
    main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1, ModuleIndex(QStringLiteral("Stage")),
                                  QSize(1300, 850));
    // Each row pairs a toolbar action's object name with its caption and a check on the type of
    // the docked window. qobject_cast yields null for a null pointer, so a command that docks
    // nothing fails as well.
    const struct
    {
        const char *objet, *titre;
        bool (*docke)(QWidget *);
    } commandes[] = {
        {"btnGestionStages", "Gestion individuelle des stages",
         [](QWidget *w) { return qobject_cast<TFrmStage *>(w) != nullptr; }},
        {"btnGestionEmployeurs", "Gestion des employeurs",
         [](QWidget *w) { return qobject_cast<TFrmEmployeur *>(w) != nullptr; }},
    };
    for (const auto &c : commandes) {
        SCOPED_TRACE(c.objet);
        QAction *action = main->barModule->findChild<QAction *>(QLatin1String(c.objet));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(c.titre));
        action->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(c.docke(main->DockedForm()));
    }
    // The window with its toolbar is destroyed before the commands behind its actions are
    // unregistered.
    main.reset();
    UnregisterModuleCommand(QStringLiteral("btnGestionStages"));
    UnregisterModuleCommand(QStringLiteral("btnGestionEmployeurs"));
}

TEST_F(FenetreStages, ListsThePupilsInternshipsWithTheirDetails)
{
    Ouvre();
    Selectionne(mineurId);
    ASSERT_EQ(form->lvStages->topLevelItemCount(), 2);
    EXPECT_EQ(Ligne(0), QStringList({"Garage Lambert", "02/09/2024", "30/06/2025", ""}));
    EXPECT_EQ(Ligne(1), QStringList({"Boulangerie Dumont", "04/09/2023", "29/02/2024", "10/01/2024"}));
    // The fourth column carries an icon only for an internship that was broken off.
    EXPECT_TRUE(form->lvStages->topLevelItem(0)->icon(3).isNull());
    EXPECT_FALSE(form->lvStages->topLevelItem(1)->icon(3).isNull());
    EXPECT_TRUE(form->btnStage->isEnabled());
    EXPECT_TRUE(form->btnRupture->isEnabled());

    // The first line is shown.
    ASSERT_NE(form->StageSelectionne(), nullptr);
    EXPECT_EQ(form->StageSelectionne()->Id, garageStageId);
    // Read from the database because the fixture supplies the teacher. The window is expected to
    // show the surname, a space and the first name.
    const QString prof =
        FirstValue(QStringLiteral("SELECT NOM FROM PROFESSEUR WHERE PROFESSEUR_ID = %1").arg(profId))
            .toString() +
        " " +
        FirstValue(QStringLiteral("SELECT PRENOM FROM PROFESSEUR WHERE PROFESSEUR_ID = %1").arg(profId))
            .toString();
    const QList<std::pair<QLineEdit *, QString>> champs = {{form->edEntreprise, "Garage Lambert"},
                                                           {form->edRepresentant, "Lambert"},
                                                           {form->edTuteur, "Marchal"},
                                                           {form->edDuree, "10"},
                                                           {form->edPeriodeEssai, "1"},
                                                           {form->edRemuneration, "150,5"},
                                                           {form->edDateDebut, "02/09/2024"},
                                                           {form->edDateFin, "30/06/2025"},
                                                           {form->edPremierPaiement, "01/10/2024"},
                                                           {form->edMaitreStage, prof.trimmed()}};
    for (const auto &[champ, attendu] : champs)
        EXPECT_EQ(champ->text().trimmed(), attendu) << champ->objectName().toStdString();
    // One row per day: row 0 shows the HOR_LUN pair and row 4 the HOR_VEN pair. A day without
    // hours must stay blank and not show a lone dash.
    const QStringList horaire = {"08:00 - 16:30", "", "", "", "08:00 - 12:00", "", ""};
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(form->grdHoraire->item(r, 1)->text(), horaire.at(r)) << r;

    // The bakery: no contact, no supervisor, no timetable.
    form->lvStages->setCurrentItem(form->lvStages->topLevelItem(1));
    EXPECT_EQ(form->edEntreprise->text(), "Boulangerie Dumont");
    // The garage was on display just before, with all of these filled, so any value not cleared
    // when the line changes shows up here.
    for (QLineEdit *vide :
         {form->edTuteur, form->edRepresentant, form->edMaitreStage, form->edPremierPaiement})
        EXPECT_TRUE(vide->text().isEmpty()) << vide->objectName().toStdString();
    for (int r = 0; r < 7; ++r)
        EXPECT_TRUE(form->grdHoraire->item(r, 1)->text().isEmpty()) << r;

    // A pupil without internships: nothing listed, nothing shown, nothing printed.
    Selectionne(sansStageId);
    EXPECT_EQ(form->Eleve()->ELEVE_ID, sansStageId);
    EXPECT_EQ(form->lvStages->topLevelItemCount(), 0);
    EXPECT_TRUE(form->edEntreprise->text().isEmpty());
    EXPECT_TRUE(form->grdHoraire->item(0, 1)->text().isEmpty());
    // Printing without an internship is accepted quietly and produces no document.
    Imprime();
    EXPECT_TRUE(documents.isEmpty());

    // A selection message without a pupil changes nothing.
    TWindowMessage rien(MSG_ELEVE_SELECTIONNE);
    QCoreApplication::sendEvent(form, &rien);
    EXPECT_EQ(form->Eleve()->ELEVE_ID, sansStageId);
}

TEST_F(FenetreStages, ReadOnlyYearDisablesTheToolbarOnly)
{
    Ouvre();
    // Set once the window is docked, so the buttons must pick up the read-only state at the next
    // selection.
    main->Ecole()->LectureSeule = true;
    Selectionne(mineurId);
    EXPECT_FALSE(form->btnStage->isEnabled());
    EXPECT_FALSE(form->btnRupture->isEnabled());
    EXPECT_EQ(form->lvStages->topLevelItemCount(), 2);
    EXPECT_EQ(form->edEntreprise->text(), "Garage Lambert");
    // Not even a direct call writes.
    ScriptedMessageResponder boites;
    form->miSupprimerStageClick();
    form->miSupprimerRuptureClick();
    EXPECT_TRUE(boites.Shown().isEmpty());
    EXPECT_EQ(RuptureStockee(boulangerieStageId).first, JourStage(2024, 1, 10));
}

TEST_F(FenetreStages, UserWithoutTheInternshipsRightReadsOnly)
{
    const int stage = ModuleIndex(QStringLiteral("Stage"));
    // Clears a single bit of the full mask; with an index of 3, for example, 32767 would become
    // 32759. The session is opened here and not through Ouvre, which grants every right.
    main = OuvreSessionPrincipale(QStringLiteral("LECT"), ((1 << 15) - 1) & ~(1 << stage), stage);
    DockeGestionStages(*main);
    form = qobject_cast<TFrmStage *>(main->DockedForm());
    ASSERT_NE(form, nullptr);
    Selectionne(mineurId);
    EXPECT_EQ(form->lvStages->topLevelItemCount(), 2);
    EXPECT_FALSE(form->btnStage->isEnabled());
    EXPECT_FALSE(form->btnRupture->isEnabled());
}

TEST_F(FenetreStages, CommandsWithoutPupilOrLineWarn)
{
    Ouvre();
    // The case without a pupil has to stay first: nothing deselects a pupil once a later case has
    // chosen one. The others use the pupil without internships, so there is a pupil but no line.
    const struct
    {
        const char *quoi;
        bool eleve;
        void (TFrmStage::*commande)();
        const char *message; // none: silently nothing
    } cas[] = {
        {"new internship, no pupil", false, &TFrmStage::btnStageClick, "Veuillez sélectionner un élève"},
        {"change, no line", true, &TFrmStage::miModifierStageClick, "Veuillez sélectionner un stage"},
        {"delete, no line", true, &TFrmStage::miSupprimerStageClick, "Veuillez sélectionner un stage"},
        {"change a termination, no line", true, &TFrmStage::miModifierRuptureClick,
         "Veuillez sélectionner un stage"},
        {"record a termination, no line", true, &TFrmStage::btnRuptureClick, nullptr},
        {"remove a termination, no line", true, &TFrmStage::miSupprimerRuptureClick, nullptr},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.quoi);
        if (c.eleve)
            Selectionne(sansStageId);
        ScriptedMessageResponder boites;
        if (c.message)
            boites.Script(MessageAnswer::Ok);
        // A dialog opening here is an error. Rejecting it at once lets the command return, so the
        // remaining cases still run.
        ScopedModalHandler aucun([](QDialog &d) {
            ADD_FAILURE() << d.objectName().toStdString() << " opened";
            return int(QDialog::Rejected);
        });
        (form->*c.commande)();
        // The count is asserted first because first() may not be called on an empty list.
        if (c.message) {
            ASSERT_EQ(boites.Shown().size(), 1);
            EXPECT_EQ(boites.Shown().first().kind, MessageKind::Warning);
            EXPECT_EQ(boites.Shown().first().text, QString::fromUtf8(c.message));
        } else {
            EXPECT_TRUE(boites.Shown().isEmpty());
        }
    }
}

TEST_F(FenetreStages, TerminationRecordedChangedAndRemoved)
{
    Ouvre();
    Selectionne(mineurId);
    ASSERT_EQ(form->StageSelectionne()->Id, garageStageId);

    // Cancelled: nothing changes.
    {
        // The handler plays the user while the dialog is up and returns the result left by the
        // clicked button. Each handler lives in its own block, so the next step can install a
        // different one.
        ScopedModalHandler annule([](QDialog &d) {
            static_cast<TFrmRuptureStage &>(d).btnAnnuler->click();
            return d.result();
        });
        form->btnRuptureClick();
    }
    // A zero date is how an internship without a termination is stored.
    EXPECT_TRUE(RuptureStockee(garageStageId).first.IsZero());

    // Recorded: the dialog opens on today, without a comment; no letter.
    {
        ScopedModalHandler valide([](QDialog &d) {
            auto &r = static_cast<TFrmRuptureStage &>(d);
            // Today according to the fixed clock.
            EXPECT_EQ(r.dtpDateRupture->date(), QDate(2025, 1, 15));
            EXPECT_TRUE(r.memoCommentaires->toPlainText().isEmpty());
            EXPECT_EQ(r.cmbDocument->currentIndex(), 0);
            // Differs from the proposed date, so the stored value can only come from what was
            // entered.
            r.dtpDateRupture->setDate(QDate(2025, 1, 10));
            r.memoCommentaires->setPlainText(QStringLiteral("Départ volontaire"));
            r.btnValider->click();
            return d.result();
        });
        form->btnRuptureClick();
    }
    EXPECT_EQ(Ligne(0), QStringList({"Garage Lambert", "02/09/2024", "30/06/2025", "10/01/2025"}));
    EXPECT_EQ(RuptureStockee(garageStageId),
              std::pair(JourStage(2025, 1, 10), QStringLiteral("Départ volontaire")));
    EXPECT_TRUE(documents.isEmpty());

    // Changed: opened on what is stored.
    ASSERT_EQ(form->StageSelectionne()->Id, garageStageId);
    {
        ScopedModalHandler change([](QDialog &d) {
            auto &r = static_cast<TFrmRuptureStage &>(d);
            EXPECT_EQ(r.dtpDateRupture->date(), QDate(2025, 1, 10));
            EXPECT_EQ(r.memoCommentaires->toPlainText(), QStringLiteral("Départ volontaire"));
            // Only the date is altered; the comment must survive the change as it was stored.
            r.dtpDateRupture->setDate(QDate(2025, 1, 13));
            r.btnValider->click();
            return d.result();
        });
        form->miModifierRuptureClick();
    }
    EXPECT_EQ(Ligne(0).at(3), "13/01/2025");
    EXPECT_EQ(RuptureStockee(garageStageId),
              std::pair(JourStage(2025, 1, 13), QStringLiteral("Départ volontaire")));

    // Removed, once confirmed.
    {
        // Answering No must ask once and leave the date of 13 January in place.
        ScriptedMessageResponder non{MessageAnswer::No};
        form->miSupprimerRuptureClick();
        ASSERT_EQ(non.Shown().size(), 1);
    }
    EXPECT_EQ(RuptureStockee(garageStageId).first, JourStage(2025, 1, 13));
    {
        ScriptedMessageResponder oui{MessageAnswer::Yes};
        form->miSupprimerRuptureClick();
    }
    EXPECT_EQ(Ligne(0).at(3), "");
    EXPECT_TRUE(form->lvStages->topLevelItem(0)->icon(3).isNull());
    // Removal clears both parts of the termination: the date goes back to exactly 0 and the
    // comment to empty.
    const auto [date, commentaire] = RuptureStockee(garageStageId);
    EXPECT_EQ(date.Value(), 0.0);
    EXPECT_TRUE(commentaire.isEmpty());
    // The other internship's termination is untouched.
    EXPECT_EQ(RuptureStockee(boulangerieStageId).first, JourStage(2024, 1, 10));
}

TEST_F(FenetreStages, TerminationLetterProducedWithTheChosenModel)
{
    Ouvre();
    Selectionne(mineurId);
    ScopedModalHandler valide([](QDialog &d) {
        auto &r = static_cast<TFrmRuptureStage &>(d);
        // The letters only, retired ones left out, "none" first.
        QStringList offerts;
        for (int i = 0; i < r.cmbDocument->count(); ++i)
            offerts << r.cmbDocument->itemText(i);
        EXPECT_EQ(offerts, QStringList({"", "Lettre de rupture"}));
        r.dtpDateRupture->setDate(QDate(2025, 1, 14));
        r.cmbDocument->setCurrentIndex(r.cmbDocument->findText(QStringLiteral("Lettre de rupture")));
        r.btnValider->click();
        return d.result();
    });
    form->btnRuptureClick();
    // The letter carries the date just entered in the dialog, so the termination must reach the
    // internship before the merge takes its values.
    EXPECT_EQ(documents, QStringList({"Rupture le 14/01/2025 chez Garage Lambert\n"}));
    EXPECT_EQ(RuptureStockee(garageStageId).first, JourStage(2025, 1, 14));
    // Qt keeps override cursors on a stack; null means that every cursor set during the merge was
    // taken off again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FenetreStages, DeletingAnInternshipAfterConfirmation)
{
    Ouvre();
    Selectionne(mineurId);
    // Selected explicitly, as choosing the pupil puts the selection on the first line, the garage.
    form->SelectionneStage(boulangerieStageId);
    {
        ScriptedMessageResponder non{MessageAnswer::No};
        form->miSupprimerStageClick();
    }
    EXPECT_EQ(form->lvStages->topLevelItemCount(), 2);
    {
        ScriptedMessageResponder oui{MessageAnswer::Yes};
        form->miSupprimerStageClick();
        ASSERT_EQ(oui.Shown().size(), 1);
    }
    ASSERT_EQ(form->lvStages->topLevelItemCount(), 1);
    EXPECT_EQ(Ligne(0).at(0), "Garage Lambert");
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM STAGE WHERE ELEVE_ID = %1").arg(mineurId)).toInt(),
        1);
    // Its employer stays.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEURS WHERE NOM = 'Boulangerie Dumont'"))
                  .toInt(),
              1);
}

// The agreement's values, one internship after another: the place, tutor and
// sector of the first never reach the second; an adult has no parent's GSM.
TEST_F(FenetreStages, AgreementsCarryEachInternshipsOwnValues)
{
    Ouvre();
    // The setup takes mineurId without looking at the age, so the premise is checked here: whether
    // the parent's GSM is printed depends on it.
    ASSERT_FALSE(IsAdult(main->Ecole()->GetEleveById(mineurId)->NAISSANCE_DATE, Clock::Today()));
    ASSERT_TRUE(IsAdult(main->Ecole()->GetEleveById(adulteId)->NAISSANCE_DATE, Clock::Today()));
    // The order matters: the bakery is printed right after the garage from the same window, so a
    // tutor, place or sector left over would appear in its slots. In attendu, %1 is filled with
    // the pupil's name.
    const struct
    {
        const char *quoi;
        int eleve;
        int stage; // 0: the adult's only one
        QString attendu;
    } cas[] = {
        {"garage, minor", mineurId, garageStageId,
         "Garage Lambert|Marchal|Atelier de Herstal|Garages|0470 11 22 33|02/09/2024| |%1\n"},
        {"bakery after the garage", mineurId, boulangerieStageId,
         "Boulangerie Dumont| | | |0470 11 22 33|04/09/2023|10/01/2024|%1\n"},
        {"adult, no tutor", adulteId, 0, "Garage Lambert| | | | |04/11/2024| |%1\n"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.quoi);
        Selectionne(c.eleve);
        // With 0 the line chosen by the pupil's selection is kept.
        if (c.stage)
            ASSERT_TRUE(form->SelectionneStage(c.stage));
        documents.clear();
        Imprime();
        ASSERT_EQ(documents.size(), 1);
        EXPECT_EQ(documents.first(), c.attendu.arg(NomEleve(c.eleve)));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // Every internship placeholder is in the window's list, set.
    EXPECT_EQ(form->MergeValues().size(), 58);
    for (const QString &ligne : form->MergeValues())
        EXPECT_FALSE(ligne.section('=', 1).isEmpty()) << ligne.toStdString();
}

TEST_F(FenetreStages, NoModelNoDocumentNoMessage)
{
    // Changed directly in the table before the window loads it: one internship has no model at
    // all, the other names an id that is not among the stored models. Both must be skipped without
    // a message.
    ExecSql(QStringLiteral("UPDATE STAGE SET DOCS_ID = 0 WHERE STAGE_ID = %1").arg(garageStageId));
    ExecSql(QStringLiteral("UPDATE STAGE SET DOCS_ID = 987654 WHERE STAGE_ID = %1").arg(boulangerieStageId));
    Ouvre();
    Selectionne(mineurId);
    ScriptedMessageResponder aucune;
    for (int id : {garageStageId, boulangerieStageId}) {
        ASSERT_TRUE(form->SelectionneStage(id));
        Imprime();
    }
    EXPECT_TRUE(documents.isEmpty());
    EXPECT_TRUE(aucune.Shown().isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The wizard writes the internship; its line is selected afterwards and the
// agreement printed only when the user asked for it.
TEST_F(FenetreStages, WizardFinishedWithPrintProducesTheAgreement)
{
    Ouvre();
    Selectionne(sansStageId);
    // The two passes add to the same pupil, so there is one line after the first and two after the
    // second.
    for (const bool imprimer : {true, false}) {
        SCOPED_TRACE(imprimer ? "printed" : "not printed");
        documents.clear();
        ScopedModalHandler assistant([imprimer](QDialog &d) {
            // Casting to a reference throws if another dialog opens, so the code below cannot act
            // on the wrong window.
            auto &w = dynamic_cast<TFrmConvention &>(d);
            w.cmbEmployeur->setCurrentIndex(w.cmbEmployeur->findText(QStringLiteral("Boulangerie Dumont")));
            // Called by hand because Qt emits activated only for a user's choice, not for an index
            // set in code.
            w.ShowEmployeur();
            // Next moves forward one page per call and returns false when it cannot go further, so
            // the loop body stays empty.
            while (w.Wizard1->Next()) {
            }
            w.cmbModele->setCurrentIndex(w.cmbModele->findText(QStringLiteral("Convention de stage")));
            w.cbImprimer->setChecked(imprimer);
            w.Wizard1->btnTerminer->click();
            return d.result();
        });
        form->btnStageClick();
        const int lignes = imprimer ? 1 : 2;
        ASSERT_EQ(form->lvStages->topLevelItemCount(), lignes);
        const TStage *s = form->StageSelectionne();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->DOCS_ID, conventionId);
        EXPECT_EQ(form->edEntreprise->text(), "Boulangerie Dumont");
        EXPECT_EQ(
            FirstValue(QStringLiteral("SELECT COUNT(*) FROM STAGE WHERE ELEVE_ID = %1").arg(sansStageId))
                .toInt(),
            lignes);
        if (imprimer) {
            ASSERT_EQ(documents.size(), 1);
            // Only the start is compared: the bakery has no tutor, place or sector, and the later
            // slots depend on what the wizard proposed.
            EXPECT_TRUE(documents.first().startsWith("Boulangerie Dumont| | | |"))
                << documents.first().toStdString();
        } else {
            EXPECT_TRUE(documents.isEmpty());
        }
    }
}

// Changing an internship goes through the wizard on that internship.
TEST_F(FenetreStages, ChangingAnInternshipKeepsItsLine)
{
    Ouvre();
    Selectionne(mineurId);
    // The second line is chosen on purpose: if the change reloaded the list and fell back to the
    // first line, the check on the selected Id would fail.
    ASSERT_TRUE(form->SelectionneStage(boulangerieStageId));
    ScopedModalHandler assistant([](QDialog &d) {
        auto &w = dynamic_cast<TFrmConvention &>(d);
        EXPECT_EQ(w.cmbEmployeur->currentText(), "Boulangerie Dumont");
        while (w.Wizard1->Next()) {
        }
        // The bakery internship was stored without a duration, so the 5 found later in the window
        // and in the table can only come from this entry.
        w.edDuree->setText(QStringLiteral("5"));
        w.cbImprimer->setChecked(false);
        w.Wizard1->btnTerminer->click();
        return d.result();
    });
    form->miModifierStageClick();
    ASSERT_EQ(form->lvStages->topLevelItemCount(), 2);
    ASSERT_NE(form->StageSelectionne(), nullptr);
    EXPECT_EQ(form->StageSelectionne()->Id, boulangerieStageId);
    EXPECT_EQ(form->edDuree->text(), "5");
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT DUREE FROM STAGE WHERE STAGE_ID = %1").arg(boulangerieStageId))
            .toInt(),
        5);
    EXPECT_TRUE(documents.isEmpty());
}

} // namespace
