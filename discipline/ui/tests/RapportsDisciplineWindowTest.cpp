// The behaviour-report windows in a logged-in session: the wizard in
// teacher and user mode, the head's validation, the teacher's recap and the
// list of fact kinds.
#include "discipline/ui/Frm_ListeFait.h"
#include "discipline/ui/Frm_RecapitulatifDisciplineProf.h"
#include "discipline/ui/Frm_ValidationProviseur2.h"
#include "discipline/ui/Wiz_RapportDiscipline.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "discipline/Class_Discipline.h"
#include "discipline/RapportsDiscipline.h"
#include "discipline/tests/DisciplineFixture.h"
#include "discipline/tests/FausseSynchroDiscipline.h"
#include "discipline/ui/Frm_Agravation2.h"
#include "discipline/ui/Frm_Discipline2.h"
#include "discipline/ui/tests/OuvertureFenetres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportEngine.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_InProgress.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <memory>

namespace {

using MR = MessageAnswer;

// Serves as the first base of the test fixture. C++ builds bases in the order they are listed and
// before the members, so both schemas are registered by the time the fixture's data module and
// school are created. Turned into a member or listed after them, it would come too late.
struct SchemaRapportsFenetres
{
    SchemaRapportsFenetres()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
    }
};

// Counts the 6048 that reach the open windows.
class Ecouteur6048 : public QObject
{
public:
    // Registration lasts exactly as long as the object, so a test counts from the moment it
    // declares the listener. The destructor has to take it off the list again, or a later
    // broadcast would reach a destroyed object.
    Ecouteur6048() { RegisterMessageReceiver(this); }
    ~Ecouteur6048() override { UnregisterMessageReceiver(this); }
    int recus = 0;

protected:
    // Window messages arrive as custom Qt events whose type is the message number, hence the cast
    // to int. Other messages are received too and left out of the count.
    void customEvent(QEvent *e) override
    {
        if (int(e->type()) == MSG_RAPPORT_COMPORTEMENT)
            ++recus;
    }
};

// A platform whose download writes the reports of its file.
class FausseSynchroRapports
{
public:
    // The school is borrowed, not owned: it must live as long as downloads can be run. The XML is
    // kept here because one text serves several downloads.
    FausseSynchroRapports(TEcole *ecole, QByteArray xml) : m_ecole(ecole), m_xml(std::move(xml))
    {
        // The installed factory captures this object and builds a new engine at each call. Results
        // therefore go into the outer object, where a test can still read them once the engine is
        // gone.
        InstallSynchronisationPlateforme([this] { return std::make_unique<Moteur>(*this); });
    }
    // Installing an empty function removes the factory, which would otherwise keep a pointer to a
    // destroyed object and leak into the next test.
    ~FausseSynchroRapports() { InstallSynchronisationPlateforme({}); }
    // A copy would share nothing with the installed factory, which points to the first object, and
    // its destructor would uninstall that factory early.
    FausseSynchroRapports(const FausseSynchroRapports &) = delete;
    FausseSynchroRapports &operator=(const FausseSynchroRapports &) = delete;
    // The size of the report list each download was given.
    QList<int> listesRecues;

private:
    // The engine holds no state of its own, just a reference to its maker. The sending methods
    // answer false and do nothing; receiving the reports is the one operation with a real effect.
    class Moteur : public TSynchronisationPlateforme
    {
    public:
        explicit Moteur(FausseSynchroRapports &f) : m_f(f) {}
        void InitParam(TEcole *, int) override {}
        // Code 0 with an empty message is the answer under which the download test runs to its
        // end.
        int VerifiePlateforme(QString &message) override
        {
            message.clear();
            return 0;
        }
        bool RecupereNouvellesCotes() override { return true; }
        int GetAnneeScolairePlateforme() override { return 0; }
        bool EnvoieParents(const TParent *, bool) override { return false; }
        bool EnvoieLiensParents(const QStringList &, const TParentEleve *) override { return false; }
        bool EnvoieAccesParent(const QStringList &, const TParent *, const TParentEleve *) override
        {
            return false;
        }
        bool RecoitRapportsDiscipline(QStringList &rapports,
                                      const TProgressionPlateforme &progression) override
        {
            // The size is read before the list is cleared; the other way round each download would
            // record 0.
            m_f.listesRecues << int(rapports.size());
            rapports.clear();
            // The real import code reads the XML and writes the facts, so the rows a test finds
            // come from it and not from the fake. The progress callback is handed on, which is
            // what lets the test count the steps shown.
            IntegreRapportsDiscipline(m_f.m_ecole, m_f.m_xml, progression);
            return true;
        }

    private:
        FausseSynchroRapports &m_f;
    };
    TEcole *m_ecole;
    QByteArray m_xml;
};

QString TextePlat(const QTextEdit *t)
{
    return t->toPlainText();
}

// Common ground of the tests: a database with a school, a fixed clock, the five discipline
// commands and captured boxes and previews. Each test prepares its rows, opens a main window into
// `main`, then drives the real widgets. The members are built before the constructor body and in
// their order of declaration, so moving one changes the start-up order.
class RapportsFenetres : private SchemaRapportsFenetres, public ::testing::Test
{
protected:
    RapportsFenetres()
    {
        // Some tests switch FAIT_LMV, which is global. The whole record is kept here and put back
        // in the destructor.
        savedParams = GlobalParams;
        // The wizard proposes today's date and the tests compare it with 15 January 2025. That day
        // also falls in the school year 2024 given to the fixture, so an untouched date is
        // accepted.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
        // The commands are installed before any test opens its session, because the tests then
        // look for their buttons in the module bar by name.
        InstallDiscipline2Command();
        InstallValidationProviseur2Command();
        InstallListeFaitCommand();
        InstallRapportDisciplineCommand();
        InstallRecapitulatifDisciplineProfCommand();
        // Replaces the preview window: the title is noted first, then the text of each page, but
        // just when Prepare succeeds. A title without text therefore means the report could not be
        // prepared. The lambda captures the fixture, so the destructor has to remove it.
        SetReportPreviewHandler([this](TReportDocument &d) {
            apercus << d.Title();
            if (d.Prepare())
                for (const TReportPage &p : d.Pages())
                    textesApercu << p.Texts();
            return false;
        });
        prof = school.teacherIds.at(0);
    }
    ~RapportsFenetres() override
    {
        // The order matters here. The preview handler goes first as it points to this object, then
        // the main window closes while the database, the message responder, the commands and the
        // fixed clock are still in place. The global settings and the real clock come back last.
        SetReportPreviewHandler({});
        main.reset();
        // These names must match the five commands installed in the constructor; one left out
        // would stay registered for the next test.
        for (const char *c : {"btnDiscipline", "btnValidationProviseur", "btnListeFaits",
                              "btnRapportDisciplinaire", "btnSuiviDisciplinaire"})
            UnregisterModuleCommand(QLatin1String(c));
        GlobalParams = savedParams;
        Clock::Reset();
    }
    // toInt turns NULL into 0, so this suits counts and flags. Checks that must tell NULL from a
    // value, such as those on the validation date, call FirstValue and isNull themselves.
    static int Scalaire(const QString &sql) { return FirstValue(sql).toInt(); }
    static TDateTime Jour(int y, int m, int d) { return TDateTime::EncodeDate(y, m, d); }

    // Adds a fact awaiting the head and returns its FAIT_ID. The stored teacher's name is LENOIR
    // Marc whatever `auteur` is, since just PROF_ID follows the parameter. Nothing tells the open
    // windows about the row: add it before opening one, or send the message that refreshes it.
    int Rapport(int eleve, TDateTime jour, int auteur, bool urgent = false)
    {
        const int id = AddDisciplineFact({eleve, jour, TDateTime(), QStringLiteral("Rapport"),
                                          QStringLiteral("Bavardage"), QString(), QString(),
                                          QStringLiteral("LENOIR Marc"), QString(), QString()});
        // The author and the report type are set by a second statement. An urgent report has
        // TYPE_RAPPORT 1, an ordinary one 0.
        ExecSql(QStringLiteral("UPDATE FAIT_DISCIPLINE SET PROF_ID = %1, TYPE_RAPPORT = %2, TYPE_FAIT = 0 "
                               "WHERE FAIT_ID = %3")
                    .arg(auteur)
                    .arg(urgent ? 1 : 0)
                    .arg(id));
        return id;
    }

    // The pupil selected in the main window, as a click on his node does.
    void ChoisitEleve(int eleveId)
    {
        // When the pupil already has a node in the tree, selecting it is enough. The rest adds a
        // node for a pupil the tree does not show.
        if (SelectionneEleveArbre(*main, eleveId))
            return;
        TEleve *e = main->Ecole()->GetEleveById(eleveId);
        // A failed ASSERT leaves this helper and not the test that called it, which then goes on
        // without a selection.
        ASSERT_NE(e, nullptr);
        QTreeWidgetItem *n = AjouteNoeud(main->tvArbreItm, nullptr, e->GetNomPrenom());
        // The node carries the pupil object of the open school, the same one the windows will work
        // on.
        SetNodeData(n, e);
        main->tvArbreItm->setCurrentItem(n);
        // The change handler is run by hand so that the selection is taken into account at once,
        // before the caller triggers a command.
        main->tvArbreItmChange(n);
    }
    // Needs an open main window. The result is null when the bar has no such action, which is how
    // the callers check that a command is offered in their session.
    QAction *Commande(const char *nom) const
    {
        return main->barModule->findChild<QAction *>(QLatin1String(nom));
    }

    // Runs a command whose wizard `pilote` answers; the wizard's result.
    int AvecAssistant(const std::function<void()> &lance,
                      const std::function<void(TWizRapportDiscipline &)> &pilote)
    {
        // Stays at -1 when the command opens no dialog, so a wizard that failed to appear differs
        // from both Accepted and Rejected.
        int resultat = -1;
        // While the handler is in scope it receives the modal dialog in place of the user, so
        // `lance` returns once `pilote` has finished. EXPECT is used since the lambda returns a
        // value and ASSERT would not compile in it.
        ScopedModalHandler h([&](QDialog &d) {
            auto *w = qobject_cast<TWizRapportDiscipline *>(&d);
            EXPECT_NE(w, nullptr) << d.metaObject()->className();
            if (w)
                pilote(*w);
            // Read after `pilote`, because it is Finish or reject, called in there, that sets the
            // dialog's result.
            resultat = d.result();
            return d.result();
        });
        lance();
        return resultat;
    }
    // Lists the pages met by going forward from the first one and leaves the wizard on the last.
    // Next also answers false when a page refuses to be left, so a description must be filled in
    // beforehand or the list stops at wmDescriptionSynth.
    static QStringList Route(TWizRapportDiscipline &w)
    {
        QStringList pages;
        w.WizRappDisc->ShowPage(QStringLiteral("wpInfosPrelim"), true);
        pages << w.WizRappDisc->CurrentName();
        while (w.WizRappDisc->Next())
            pages << w.WizRappDisc->CurrentName();
        return pages;
    }
    static void Coche(TWizRapportDiscipline &w, const QString &libelle)
    {
        for (QCheckBox *c : w.CasesFaits)
            if (c->text() == libelle) {
                c->setChecked(true);
                return;
            }
        ADD_FAILURE() << "no box " << libelle.toStdString();
    }
    // Collects the nodes that carry a report, in tree order; nodes giving no positive FAIT_ID are
    // passed over. The pointers belong to the tree, so call this again after a step that may
    // rebuild the list.
    static QList<QTreeWidgetItem *> Rapports(const TFrmValidationProviseur2 &v)
    {
        QList<QTreeWidgetItem *> r;
        for (QTreeWidgetItemIterator it(v.tvEleveFait); *it; ++it)
            if (TFrmValidationProviseur2::FaitDuNoeud(*it) > 0)
                r << *it;
        return r;
    }
    // Opens the head's session on the discipline module and returns the docked validation window,
    // or null with a failure recorded. Reports expected in the first listing must be in the
    // database before the call, and so must the setting of FAIT_LMV.
    TFrmValidationProviseur2 *OuvreValidation()
    {
        main = OuvreSessionPrincipale(QStringLiteral("DIR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Discipline")), QSize(1300, 800));
        QAction *a = Commande("btnValidationProviseur");
        EXPECT_NE(a, nullptr);
        if (!a)
            return nullptr;
        a->trigger();
        // Lets queued events run so that the docked form is in place when it is read on the next
        // line.
        QCoreApplication::processEvents();
        return qobject_cast<TFrmValidationProviseur2 *>(main->DockedForm());
    }

    TQuioGlobalParams savedParams;
    // Declared before the school, whose initializer writes into this database, and so destroyed
    // after it.
    TestDataModule env;
    // The tests take pupils by index. The head's list needs 45 of them, so a smaller school would
    // make `at` fail there.
    SchoolFixtureResult school = BuildSchoolFixture({50, 0, 2024});
    // Answers must be scripted before the action that shows the box, in the order the boxes come.
    // Shown keeps the boxes already answered, which is why tests compare its size before and after
    // an action.
    ScriptedMessageResponder boxes;
    // Declared after the database, the school and the responder, which the window uses, so it
    // would be destroyed before them even without the explicit reset.
    std::unique_ptr<TFrmMain> main;
    QStringList apercus;
    QStringList textesApercu;
    int prof = 0;
};

// Teacher mode from "Rapport disciplinaire": no pupil, a message; then one
// page per category, ticked kinds and their heading, the proposal's first
// item leaving no proposal, printing, the fact saved for the head and 6048.
TEST_F(RapportsFenetres, TeacherWritesAReportThroughTheWizard)
{
    // No pupil is selected when the session opens, which the first trigger below relies on.
    main = OuvreSessionProfesseur(QStringLiteral("PROF"), prof, QStringLiteral("Prof"), QSize(1200, 800));
    QAction *a = Commande("btnRapportDisciplinaire");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(Commande("btnSuiviDisciplinaire"), nullptr);
    boxes.Script(MR::Ok);
    a->trigger();
    // The box counted here is the reference for the end of the wizard, where the count must still
    // be 1.
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Veuillez sélectionner un élève au préalable."));

    const int eleve = school.studentIds.at(3);
    ChoisitEleve(eleve);
    // Created just before the wizard runs, so the single message expected later can come from
    // nothing but the saved report.
    Ecouteur6048 ecoute;
    const int r = AvecAssistant(
        [a] { a->trigger(); },
        [&](TWizRapportDiscipline &w) {
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Assistant de rédaction de rapport de comportement"));
            // Filled in before walking through the pages, since the synthesis page cannot be left
            // with neither a description nor a ticked kind.
            w.memo_descSynth->setPlainText(QStringLiteral("A lancé un cahier"));
            EXPECT_EQ(Route(w),
                      (QStringList{QStringLiteral("wpInfosPrelim"), QStringLiteral("wpDetailsFaits1"),
                                   QStringLiteral("wpDetailsFaits2"), QStringLiteral("wpDetailsFaits3"),
                                   QStringLiteral("wpDetailsFaits4"), QStringLiteral("wpDetailsFaits5"),
                                   QStringLiteral("wpDetailsFaits6"), QStringLiteral("wmDescriptionSynth"),
                                   QStringLiteral("wmAnnexes"), QStringLiteral("wmEndWizard")}));
            // A teacher may choose a course, and an empty entry stands first so that none is
            // imposed. In user mode the same list is disabled.
            EXPECT_TRUE(w.cb_cours->isEnabled());
            EXPECT_EQ(w.cb_cours->currentIndex(), 0);
            EXPECT_TRUE(w.cb_cours->currentText().isEmpty());
            EXPECT_EQ(w.cb_sanctionProposee->itemText(0), QStringLiteral("Choisissez une sanction..."));
            EXPECT_EQ(w.lb_datePicker->date(), QDate(2025, 1, 15));
            // The walk ended on the last page; the fields of the first page are filled in from
            // here.
            w.WizRappDisc->ShowPage(QStringLiteral("wpInfosPrelim"), true);
            w.rb_urgent->setChecked(true);
            w.rb_faitRepete->setChecked(true);
            w.ed_local->setText(QStringLiteral("B12"));
            // With a single box, `premier` and `dernier` would be the same and the order check
            // below would prove nothing.
            ASSERT_GE(w.CasesFaits.size(), 2);
            const QString premier = w.CasesFaits.at(0)->text();
            const QString dernier = w.CasesFaits.last()->text();
            // The last box is ticked before the first on purpose: checkBoxFinder must return the
            // labels in the order of the boxes, not in that of the clicks.
            w.CasesFaits.last()->setChecked(true);
            w.CasesFaits.at(0)->setChecked(true);
            EXPECT_EQ(w.checkBoxFinder(), (QStringList{premier, dernier}));
            w.ed_nbAnnexes->setText(QStringLiteral("1"));
            w.mem_annexes->setPlainText(QStringLiteral("Le cahier"));
            // The summary is read after the end page has been shown, once each field it reports
            // has been given its value.
            w.WizRappDisc->ShowPage(QStringLiteral("wmEndWizard"), true);
            const QString resume = TextePlat(w.re_resume);
            EXPECT_TRUE(resume.contains(QStringLiteral("URGENT")));
            EXPECT_TRUE(resume.contains(QStringLiteral("Faits relevés : ")));
            // The list of sanctions was left on its first item, the invitation to choose. It must
            // count as no proposal, both in the summary here and in the saved fact.
            EXPECT_FALSE(resume.contains(QStringLiteral("Sanction proposée")));
            EXPECT_TRUE(resume.contains(QStringLiteral("1 annexe : Le cahier")));
            CaptureFenetre(&w, QStringLiteral("WizRapportDiscipline_fin.png"));
            w.btnImprimerRapport->click();
            EXPECT_EQ(apercus, QStringList{QStringLiteral("Rapport disciplinaire")});
            w.WizRappDisc->Finish();
            // Neither printing nor finishing may have shown a box: the one counted is still the
            // message about the missing pupil.
            EXPECT_TRUE(boxes.Shown().size() == 1) << boxes.Shown().last().text.toStdString();
        });
    EXPECT_EQ(r, int(QDialog::Accepted));
    EXPECT_EQ(ecoute.recus, 1);
    const QString tout = textesApercu.join(QLatin1Char(' '));
    EXPECT_TRUE(tout.contains(QStringLiteral("A lancé un cahier"))) << tout.toStdString();

    TEleve *e = main->Ecole()->GetEleveById(eleve);
    // Drops the register the pupil holds in memory, so that the checks bear on what was saved and
    // not on objects left by the wizard.
    e->ReleaseRegistreDiscipline();
    TRegistreDiscipline *reg = e->GetRegistreDiscipline();
    ASSERT_EQ(reg->Count(), 1);
    TFaitDiscipline *f = reg->GetItem(0);
    EXPECT_EQ(f->ProfID, prof);
    EXPECT_EQ(f->NomProfesseur, main->Ecole()->GetProfesseurs()->FindById(prof)->GetFullName());
    // A teacher's report is known by its ProfID and has no user code. The zero validation date is
    // what leaves it waiting for the head.
    EXPECT_TRUE(f->CodeUser.isEmpty());
    EXPECT_TRUE(f->ValidProvi.IsZero());
    EXPECT_EQ(f->TypeRapport, 1);
    EXPECT_EQ(f->TypeFait, 1);
    EXPECT_EQ(f->Local, QStringLiteral("B12"));
    EXPECT_EQ(f->NbAnnexes, 1);
    EXPECT_TRUE(f->SanctionProposee.isEmpty());
    // Two ticked kinds give exactly two CR LF pairs in the stored text, so a changed separator or
    // a lost line shows here.
    EXPECT_EQ(f->FaitsCommis.count(QStringLiteral("\r\n")), 2);
    EXPECT_EQ(f->DateFait, Jour(2025, 1, 15));
}

// Refusals: nothing ticked and no description keeps the synthesis page; a
// date outside the year and a partial annex count keep the wizard open with
// nothing written; a teacher unknown to the year is told so.
TEST_F(RapportsFenetres, WizardRefusalsWriteNothing)
{
    main = OuvreSessionProfesseur(QStringLiteral("PROF"), prof, QStringLiteral("Prof"), QSize(1200, 800));
    const int eleve = school.studentIds.at(4);
    ChoisitEleve(eleve);
    QAction *a = Commande("btnRapportDisciplinaire");
    ASSERT_NE(a, nullptr);
    const int r = AvecAssistant(
        [a] { a->trigger(); },
        [&](TWizRapportDiscipline &w) {
            w.WizRappDisc->ShowPage(QStringLiteral("wmDescriptionSynth"), true);
            // The answer is queued before Next because the box is shown, and must be answered,
            // inside that call.
            boxes.Script(MR::Ok);
            EXPECT_FALSE(w.WizRappDisc->Next());
            EXPECT_EQ(w.WizRappDisc->CurrentName(), QStringLiteral("wmDescriptionSynth"));
            EXPECT_EQ(boxes.Shown().last().text,
                      QStringLiteral(
                          "Vous devez remplir la description des faits ou choisir au moins un fait prédéfini "
                          "afin de valider votre rapport."));
            EXPECT_TRUE(w.WizRappDisc->Back()) << "going back is free";
            // No kind is ticked here, so this shows that a description alone satisfies the page.
            w.memo_descSynth->setPlainText(QStringLiteral("Retard répété"));
            w.WizRappDisc->ShowPage(QStringLiteral("wmDescriptionSynth"), true);
            EXPECT_TRUE(w.WizRappDisc->Next());

            struct Cas
            {
                QDate jour;
                const char *annexes;
            };
            // Each case has a single fault. 1 October 2019 lies outside the school year and comes
            // with a valid count of 0; 1 October 2024 lies inside it and comes with 1.5 annexes.
            // The second pass thus replaces the bad date, which would otherwise hide the check on
            // the annexes.
            for (const Cas &c : {Cas{QDate(2019, 10, 1), "0"}, Cas{QDate(2024, 10, 1), "1.5"}}) {
                SCOPED_TRACE(c.annexes);
                const int avant = int(boxes.Shown().size());
                w.lb_datePicker->setDate(c.jour);
                w.ed_nbAnnexes->setText(QLatin1String(c.annexes));
                w.WizRappDisc->ShowPage(QStringLiteral("wmEndWizard"), true);
                boxes.Script(MR::Ok);
                w.WizRappDisc->Finish();
                // Exactly one warning per attempt: the first fault found stops the saving, and the
                // wizard stays on its end page.
                EXPECT_EQ(int(boxes.Shown().size()), avant + 1);
                EXPECT_EQ(boxes.Shown().last().kind, MessageKind::Warning);
                EXPECT_NE(w.result(), int(QDialog::Accepted));
                EXPECT_EQ(w.WizRappDisc->CurrentName(), QStringLiteral("wmEndWizard"));
            }
            // The wizard is still open after the refusals and has to be closed for the modal
            // handler to return a result.
            w.reject();
        });
    EXPECT_EQ(r, int(QDialog::Rejected));
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE")), 0);

    // This wizard is driven without being run as a dialog. The id 999999 belongs to no teacher of
    // the year, and the finishing step is called directly, so the description is the one field
    // that has to be filled in.
    TWizRapportDiscipline inconnu;
    inconnu.Init(main->Ecole(), 999999, main->Ecole()->GetEleveById(eleve), QString());
    inconnu.memo_descSynth->setPlainText(QStringLiteral("x"));
    boxes.Script(MR::Ok);
    inconnu.WizRappDiscFinish();
    EXPECT_TRUE(boxes.Shown().last().text.startsWith(QStringLiteral("Le professeur n'a pas été retrouvé")));
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE")), 0);
}

// User mode from the discipline file's assistant: no course, the user's
// code and name on the fact, the file's tree shows it afterwards.
TEST_F(RapportsFenetres, UserWritesAReportFromTheDisciplineFile)
{
    TFrmDiscipline2 *d = OuvreFenetreDiscipline<TFrmDiscipline2>(main, QStringLiteral("SECR"),
                                                                 "btnDiscipline", QSize(1200, 800));
    ASSERT_NE(d, nullptr);
    // The name is set after the session has opened, so the wizard must read it from the table
    // later than that. The fact then stores the surname first: Martin Anne.
    ExecSql(
        QStringLiteral("UPDATE UTILISATEUR SET NOM = 'Martin', PRENOM = 'Anne' WHERE USER_CODE = 'SECR'"));
    EXPECT_TRUE(d->btnAssistant->isVisibleTo(d));
    const int eleve = school.studentIds.at(5);
    ChoisitEleve(eleve);
    const int r =
        AvecAssistant([d] { d->btnAssistant->click(); },
                      [&](TWizRapportDiscipline &w) {
                          EXPECT_FALSE(w.cb_cours->isEnabled());
                          EXPECT_EQ(w.cb_cours->count(), 1);
                          w.memo_descSynth->setPlainText(QStringLiteral("Sortie sans autorisation"));
                          // Index 0 is the invitation to choose, so 1 is the first real sanction
                          // and has to appear in the summary.
                          w.cb_sanctionProposee->setCurrentIndex(1);
                          w.WizRappDisc->ShowPage(QStringLiteral("wmEndWizard"), true);
                          EXPECT_TRUE(TextePlat(w.re_resume)
                                          .contains(QStringLiteral("Sanction proposée : ") +
                                                    w.cb_sanctionProposee->itemText(1)));
                          w.WizRappDisc->Finish();
                      });
    EXPECT_EQ(r, int(QDialog::Accepted));
    // The mirror of the teacher's case: the user code is filled in and PROF_ID is NULL, not 0.
    EXPECT_EQ(Scalaire(QStringLiteral(
                           "SELECT COUNT(*) FROM FAIT_DISCIPLINE WHERE ELEVE_ID = %1 AND CODE_USER = 'SECR' "
                           "AND PROF_ID IS NULL AND NOM_PROFESSEUR = 'Martin Anne' AND "
                           "VALIDATION_PROVISEUR IS NULL")
                           .arg(eleve)),
              1);
    // Nothing is refreshed by the test: the open file has to show the new fact by itself once the
    // wizard is accepted.
    EXPECT_EQ(d->LstRegistre->topLevelItemCount(), 1);
}

// The head's list: 45 pupils give 40 listed and "plus de "; the report text;
// validating without a sanction sends it to the platform (refused, then sent
// again at the next validation) and lists the 41st pupil; with a sanction
// the dialog records it; the mode buttons' states.
TEST_F(RapportsFenetres, HeadValidatesReports)
{
    GlobalParams.FAIT_LMV = true;
    int lmv = 0;
    // One report per pupil. The day is 1 + i % 28, so i = 27 gives the 28th and i = 28 starts
    // again at the 1st, which keeps it valid. The first report is urgent and the second is the one
    // followed through the test.
    for (int i = 0; i < 45; ++i) {
        const int id = Rapport(school.studentIds.at(i), Jour(2024, 10, 1 + i % 28), prof, i == 0);
        if (i == 1)
            lmv = id;
    }
    // The platform's id is distinct from FAIT_ID. It is the one that must appear in the call
    // recorded by the fake.
    ExecSql(QStringLiteral("UPDATE FAIT_DISCIPLINE SET ID_LMV = 4242 WHERE FAIT_ID = %1").arg(lmv));
    FausseSynchroDiscipline plateforme;
    // Set before the first validation, so that the sending fails while the local saving succeeds.
    plateforme.refuse = true;
    TFrmValidationProviseur2 *v = OuvreValidation();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->btnLMV->isVisibleTo(v));
    // 45 reports wait but the list stops at 40, hence the label that says "plus de" and gives no
    // exact count.
    EXPECT_EQ(Rapports(*v).size(), 40);
    EXPECT_EQ(v->lblInfoNombreRapport->text(), QStringLiteral("Il reste plus de 40 rapports à traiter"));
    EXPECT_TRUE(v->btnRapport->isChecked());

    QTreeWidgetItem *n = nullptr;
    for (QTreeWidgetItem *x : Rapports(*v))
        if (TFrmValidationProviseur2::FaitDuNoeud(x) == lmv)
            n = x;
    ASSERT_NE(n, nullptr);
    v->tvEleveFait->setCurrentItem(n);
    ASSERT_NE(v->RapportSelectionne(), nullptr);
    EXPECT_TRUE(TextePlat(v->re_resume).contains(QStringLiteral("Rédigé par : LENOIR Marc")));
    EXPECT_TRUE(TextePlat(v->re_resume).contains(QStringLiteral("Faits relevés : Bavardage")));
    CaptureFenetre(v, QStringLiteral("FrmValidationProviseur2.png"));

    // History mode: everything of the embedded file read-only, validation off.
    v->btnHistorique->click();
    ASSERT_NE(v->Embarquee(), nullptr);
    EXPECT_TRUE(v->Embarquee()->isVisibleTo(v));
    EXPECT_FALSE(v->PanRichEdit->isVisibleTo(v));
    EXPECT_FALSE(v->btnAppliqueSanction->isEnabled());
    EXPECT_FALSE(v->Embarquee()->btnSave->isEnabled());
    EXPECT_TRUE(v->Embarquee()->Memo1->isReadOnly());
    EXPECT_FALSE(v->Embarquee()->cmbProfs->isEnabled());
    ASSERT_NE(v->Embarquee()->FaitCourant(), nullptr);
    // The embedded file must open on the fact selected in the head's tree, not on the pupil's
    // first one.
    EXPECT_EQ(v->Embarquee()->FaitCourant()->Id, lmv);
    // Completion mode: the fact tab alone, editable, saving allowed.
    v->btnCompleterRapport->click();
    EXPECT_TRUE(v->Embarquee()->btnSave->isEnabled());
    EXPECT_FALSE(v->Embarquee()->Memo1->isReadOnly());
    EXPECT_TRUE(v->Embarquee()->cmbProfs->isEnabled());
    EXPECT_FALSE(v->Embarquee()->btnAjoutFait->isEnabled());
    EXPECT_EQ(v->Embarquee()->PgDiscipline->currentWidget(), v->Embarquee()->TabFaits);
    v->btnRapport->click();
    EXPECT_TRUE(v->btnAppliquePasSanction->isEnabled());
    // Going back to the report hides the embedded file without destroying it: the same pointer is
    // still valid.
    EXPECT_FALSE(v->Embarquee()->isVisibleTo(v));

    // Without a sanction: confirmed, no print; refused by the platform, told.
    boxes.Script(MR::Yes);
    boxes.Script(MR::No);
    boxes.Script(MR::Ok);
    v->btnAppliquePasSanction->click();
    EXPECT_TRUE(
        boxes.Shown().last().text.startsWith(QStringLiteral("La plateforme n'a pas accepté la validation")))
        << boxes.Shown().last().text.toStdString();
    // The refusal does not undo the head's decision. The validation date is written and
    // FLG_SEND_LMV = 1 keeps the fact to be sent later.
    EXPECT_FALSE(
        FirstValue(
            QStringLiteral("SELECT VALIDATION_PROVISEUR FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1").arg(lmv))
            .isNull());
    EXPECT_EQ(
        Scalaire(QStringLiteral("SELECT FLG_SEND_LMV FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1").arg(lmv)), 1);
    EXPECT_TRUE(plateforme.appels.contains(QStringLiteral("Validation 4242 aucun 0")));
    // One validated report out of 45 leaves 44, so the limit of 40 is still reached. A count of 39
    // would mean that the node was removed without the list being read again.
    EXPECT_EQ(Rapports(*v).size(), 40) << "the 41st pupil comes in";
    bool quaranteEtUnieme = false;
    for (QTreeWidgetItem *x : Rapports(*v))
        quaranteEtUnieme =
            quaranteEtUnieme || TFrmValidationProviseur2::EleveDuNoeud(x) == school.studentIds.at(40);
    EXPECT_TRUE(quaranteEtUnieme);

    // With a sanction: the dialog records it; the platform now takes the
    // earlier validation too.
    plateforme.refuse = false;
    QTreeWidgetItem *autre = Rapports(*v).at(1);
    // The id is kept now because the node may no longer exist once the validation has refreshed
    // the tree.
    const int faitAutre = TFrmValidationProviseur2::FaitDuNoeud(autre);
    v->tvEleveFait->setCurrentItem(autre);
    {
        // The handler lives in its own block, so it takes just the sanction dialog opened by this
        // click.
        ScopedModalHandler h([](QDialog &d) {
            auto *dlg = qobject_cast<TFrmAgravation2 *>(&d);
            EXPECT_NE(dlg, nullptr);
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Appliquer une sanction"));
            if (dlg) {
                dlg->cmbTypeSanction->setCurrentIndex(
                    dlg->cmbTypeSanction->findText(QStringLiteral("Réprimande orale")));
                dlg->Valide();
            }
            return d.result();
        });
        // One answer is enough, against three above: the sanction dialog goes through the modal
        // handler and the platform no longer refuses.
        boxes.Script(MR::No);
        v->btnAppliqueSanction->click();
    }
    EXPECT_EQ(
        Scalaire(
            QStringLiteral("SELECT COUNT(*) FROM SANCTION_DISCIPLINE WHERE FAIT_ID = %1").arg(faitAutre)),
        1);
    EXPECT_FALSE(
        FirstValue(QStringLiteral("SELECT VALIDATION_PROVISEUR FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1")
                       .arg(faitAutre))
            .isNull());
    for (QTreeWidgetItem *x : Rapports(*v))
        EXPECT_NE(TFrmValidationProviseur2::FaitDuNoeud(x), faitAutre);
    // The earlier fact was marked 1 after the refusal. Zero marked rows show that this second
    // validation also sent the one left behind.
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE WHERE FLG_SEND_LMV = 1")), 0);

    // No selection: the message and back to the report mode.
    v->tvEleveFait->setCurrentItem(nullptr);
    boxes.Script(MR::Ok);
    v->btnHistorique->click();
    EXPECT_EQ(boxes.Shown().last().text,
              QStringLiteral("Vous devez sélectionner un élève avant de pouvoir consulter son historique."));
    EXPECT_TRUE(v->btnRapport->isChecked());
}

// No engine installed: the head's validation is saved, the window says
// nothing was sent and the fact stays marked; once an engine is there the
// next validation sends it along with its own.
TEST_F(RapportsFenetres, HeadValidationWithoutEngineStaysToSend)
{
    GlobalParams.FAIT_LMV = true;
    const int premier = Rapport(school.studentIds.at(0), Jour(2024, 10, 1), prof);
    const int second = Rapport(school.studentIds.at(1), Jour(2024, 10, 2), prof);
    // Both facts need a platform id here, since the test checks that each of them is sent.
    ExecSql(QStringLiteral("UPDATE FAIT_DISCIPLINE SET ID_LMV = 501 WHERE FAIT_ID = %1").arg(premier));
    ExecSql(QStringLiteral("UPDATE FAIT_DISCIPLINE SET ID_LMV = 502 WHERE FAIT_ID = %1").arg(second));
    TFrmValidationProviseur2 *v = OuvreValidation();
    ASSERT_NE(v, nullptr);
    // Selects a fact and validates it without a sanction. The boxes must be scripted before the
    // call. The check on the id stops the lambda before the click if the tree selected another
    // report, so a wrong fact is not validated.
    const auto valide = [&](int fait) {
        for (QTreeWidgetItem *x : Rapports(*v))
            if (TFrmValidationProviseur2::FaitDuNoeud(x) == fait)
                v->tvEleveFait->setCurrentItem(x);
        ASSERT_NE(v->RapportSelectionne(), nullptr);
        ASSERT_EQ(v->RapportSelectionne()->Id, fait);
        v->btnAppliquePasSanction->click();
    };
    // A template: arg returns a new string, so the same text serves for both facts.
    const QString envoi = QStringLiteral("SELECT FLG_SEND_LMV FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1");

    const int avant = boxes.Shown().size();
    boxes.Script(MR::Yes);
    boxes.Script(MR::No);
    boxes.Script(MR::Ok);
    valide(premier);
    // Three boxes: the confirmation, the offer to print and the notice that nothing was sent.
    ASSERT_EQ(boxes.Shown().size(), avant + 3);
    EXPECT_EQ(
        boxes.Shown().last().text,
        QStringLiteral("La synchronisation avec la plateforme n'est pas installée : rien n'a été envoyé."));
    EXPECT_FALSE(
        FirstValue(QStringLiteral("SELECT VALIDATION_PROVISEUR FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1")
                       .arg(premier))
            .isNull());
    EXPECT_EQ(Scalaire(envoi.arg(premier)), 1);

    // The engine exists from this line on; the first validation ran without one.
    FausseSynchroDiscipline plateforme;
    boxes.Script(MR::Yes);
    boxes.Script(MR::No);
    valide(second);
    // Two more boxes make five: the confirmation and the offer to print. A sixth would be a notice
    // about the sending.
    EXPECT_EQ(boxes.Shown().size(), avant + 5) << "no word once sent";
    EXPECT_TRUE(plateforme.appels.contains(QStringLiteral("Validation 502 aucun 0")))
        << plateforme.appels.join(QLatin1Char(';')).toStdString();
    // 501 was validated before the engine was installed; its mark is what brings it into this
    // sending.
    EXPECT_TRUE(plateforme.appels.contains(QStringLiteral("Validation 501 aucun 0")))
        << plateforme.appels.join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(Scalaire(envoi.arg(premier)), 0);
    EXPECT_EQ(Scalaire(envoi.arg(second)), 0);
}

// Grouping two reports of a pupil in the embedded file: one recapitulative
// report is listed in their place, selected, back in the report mode.
TEST_F(RapportsFenetres, HeadGroupsTwoReports)
{
    const int eleve = school.studentIds.at(7);
    // The two reports of the pupil come from different teachers, and the third, of another pupil,
    // must not be touched by the grouping.
    const int a = Rapport(eleve, Jour(2024, 10, 1), prof);
    const int b = Rapport(eleve, Jour(2024, 10, 3), school.teacherIds.at(1));
    Rapport(school.studentIds.at(8), Jour(2024, 10, 2), prof);
    TFrmValidationProviseur2 *v = OuvreValidation();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(Rapports(*v).size(), 3);
    for (QTreeWidgetItem *x : Rapports(*v))
        if (TFrmValidationProviseur2::FaitDuNoeud(x) == b)
            v->tvEleveFait->setCurrentItem(x);
    v->btnRegroupeRapport->click();
    TFrmDiscipline2 *d = v->Embarquee();
    ASSERT_NE(d, nullptr);
    // Grouping is a mode of its own in the embedded file: its button appears, adding a fact
    // disappears, the fields are read-only and no sanction can be applied meanwhile.
    EXPECT_TRUE(d->btnRegrouper->isVisibleTo(d));
    EXPECT_FALSE(d->btnAjoutFait->isVisibleTo(d));
    EXPECT_FALSE(v->btnAppliqueSanction->isEnabled());
    EXPECT_TRUE(d->edLocal->isReadOnly());
    ASSERT_NE(d->NoeudDuFait(a), nullptr);
    // The reports to group are those ticked in the embedded tree; the selection in the head's list
    // plays no part in the choice.
    d->NoeudDuFait(a)->setCheckState(0, Qt::Checked);
    d->NoeudDuFait(b)->setCheckState(0, Qt::Checked);
    d->btnRegrouper->click();
    d->Memo1->setPlainText(QStringLiteral("Regroupement"));
    d->btnSave->click();
    // The recapitulative fact is the last one inserted, so it has the highest FAIT_ID. The grouped
    // facts are kept in the table and point to it through FAIT_PARENT, which takes them off the
    // list.
    const int recap = Scalaire(QStringLiteral("SELECT MAX(FAIT_ID) FROM FAIT_DISCIPLINE"));
    EXPECT_EQ(
        Scalaire(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE WHERE FAIT_PARENT = %1").arg(recap)),
        2);
    QList<int> listes;
    for (QTreeWidgetItem *x : Rapports(*v))
        listes << TFrmValidationProviseur2::FaitDuNoeud(x);
    EXPECT_FALSE(listes.contains(a));
    EXPECT_FALSE(listes.contains(b));
    EXPECT_TRUE(listes.contains(recap));
    EXPECT_EQ(TFrmValidationProviseur2::FaitDuNoeud(v->tvEleveFait->currentItem()), recap);
    EXPECT_TRUE(v->btnRapport->isChecked());
    EXPECT_TRUE(v->PanRichEdit->isVisibleTo(v));
}

// The platform's download on the fake: the reports it writes are listed;
// with FAIT_LMV off the button is hidden.
TEST_F(RapportsFenetres, HeadDownloadsPlatformReports)
{
    GlobalParams.FAIT_LMV = false;
    TFrmValidationProviseur2 *v = OuvreValidation();
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->btnLMV->isVisibleTo(v));
    EXPECT_EQ(v->lblInfoNombreRapport->text(), QStringLiteral("Tous les rapports ont été traités"));

    const int eleve = school.studentIds.at(2);
    // One record: %1 receives the pupil and %2 the teacher. The id 700 is the platform's, by which
    // a second download recognises the report.
    const QByteArray xml =
        QStringLiteral("<discipline record_count=\"1\"><r eleve=\"%1\" id=\"700\" professeur=\"%2\" "
                       "date_fait=\"2024-12-03\" fait_commis=\"Insulte\" type_rapport=\"1\"/>"
                       "</discipline>")
            .arg(eleve)
            .arg(prof)
            .toUtf8();
    // The fake keeps the school object of this moment. Both downloads therefore come before
    // ChangeAnnee, which replaces that object.
    FausseSynchroRapports fabrique(main->Ecole(), xml);
    boxes.Script(MR::Ok);
    // A hidden button still obeys click as long as it is enabled, so the download can be run
    // although FAIT_LMV is off.
    v->btnLMV->click();
    EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Téléchargement terminé"));
    ASSERT_EQ(Rapports(*v).size(), 1);
    EXPECT_EQ(v->lblInfoNombreRapport->text(), QStringLiteral("Il reste 1 rapport à traiter"));
    EXPECT_EQ(fabrique.listesRecues, QList<int>{0});
    // "Analyse..." then the one record, each shown in the progress window.
    EXPECT_EQ(v->EtapesProgres(), 2);
    // Looks through the application's top-level windows, since the validation window gives no
    // access to its progress window.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TFrmInProgress *>(w), nullptr) << "the progress window is freed";
    boxes.Script(MR::Ok);
    // The same XML comes back a second time. The list handed over now has one entry, where it had
    // none at the first download, and no second row may appear.
    v->btnLMV->click();
    EXPECT_EQ(Rapports(*v).size(), 1) << "known ID_LMV skipped";
    EXPECT_EQ(fabrique.listesRecues, (QList<int>{0, 1}));

    // 6039: the window takes the new year's object and lists its reports.
    main->ChangeAnnee(main->Ecole()->AnneeScolaire);
    ASSERT_EQ(Rapports(*v).size(), 1);
    v->tvEleveFait->setCurrentItem(Rapports(*v).at(0));
    ASSERT_NE(v->EleveSelectionne(), nullptr);
    // Compares pointers, not ids: a window that kept the pupil of the former object would have the
    // right id and a stale address.
    EXPECT_EQ(v->EleveSelectionne(), main->Ecole()->GetEleveById(eleve));
    EXPECT_TRUE(TextePlat(v->re_resume).contains(QStringLiteral("Faits relevés : Insulte")));
}

// "Suivi disciplinaire": the teacher's rows, refreshed by 6048.
TEST_F(RapportsFenetres, TeachersRecapFollowsNewReports)
{
    const int eleve = school.studentIds.at(6);
    Rapport(eleve, Jour(2024, 10, 1), prof);
    // Same pupil, other teacher: this report must stay out of the recap, which goes by the author.
    Rapport(eleve, Jour(2024, 10, 2), school.teacherIds.at(1));
    main = OuvreSessionProfesseur(QStringLiteral("PROF"), prof, QStringLiteral("Prof"), QSize(1200, 800));
    QAction *a = Commande("btnSuiviDisciplinaire");
    ASSERT_NE(a, nullptr);
    a->trigger();
    QCoreApplication::processEvents();
    auto *recap = qobject_cast<TFrmRecapitulatifDisciplineProf *>(main->DockedForm());
    ASSERT_NE(recap, nullptr);
    ASSERT_EQ(recap->lvRappDisc->topLevelItemCount(), 1);
    EXPECT_EQ(recap->lvRappDisc->topLevelItem(0)->text(5), QStringLiteral("en cours de traitement"));
    // The row is written straight into the database, which warns no window. The message sent next
    // is what makes the recap read its rows again.
    Rapport(eleve, Jour(2024, 10, 3), prof);
    TWindowMessage m(MSG_RAPPORT_COMPORTEMENT, 0, 0);
    SendToAllWindows(m);
    EXPECT_EQ(recap->lvRappDisc->topLevelItemCount(), 2);
}

// "Gestion des faits": new, edit, delete, a duplicate refused, a category
// hidden and its page gone from the wizard.
TEST_F(RapportsFenetres, FactKindsListDrivesTheWizardsPages)
{
    main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                  ModuleIndex(QStringLiteral("Discipline")), QSize(1200, 800));
    QAction *a = Commande("btnListeFaits");
    ASSERT_NE(a, nullptr);
    a->trigger();
    auto *l = qobject_cast<TFrmListeFait *>(main->DockedForm());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->windowTitle(), QStringLiteral("Gestion des faits"));
    // The grid has one row per record of FAITS_COMMIS, the categories included: after one addition
    // both the grid and the table count 48.
    EXPECT_EQ(l->grdFaits->rowCount(), 47);
    EXPECT_EQ(l->cmbCategorie->count(), 6);
    // Row 0 is a category, shown in bold, and row 1 a kind that belongs to it.
    EXPECT_TRUE(l->grdFaits->item(0, 0)->font().bold());
    EXPECT_FALSE(l->grdFaits->item(1, 0)->font().bold());
    auto envoie = [&](TMessageFenetre m) {
        TWindowMessage msg(m, 0, 0);
        // sendEvent delivers at once, so the effect can be checked on return. It also leaves
        // ownership with the caller, which allows a message on the stack; a posted event would
        // have to be on the heap.
        QCoreApplication::sendEvent(l, &msg);
    };

    // New kind under the second category; the category stays selected.
    envoie(MSG_NOUVEAU);
    EXPECT_TRUE(l->memoLibelle->isEnabled());
    l->cmbCategorie->setCurrentIndex(1);
    // The line break must be stored as a single space, and the apostrophe checks that the label is
    // quoted properly in the SQL.
    l->memoLibelle->setPlainText(QStringLiteral("Triche\r\nà l'examen"));
    envoie(MSG_ENREGISTRER);
    EXPECT_EQ(
        Scalaire(QStringLiteral("SELECT COUNT(*) FROM FAITS_COMMIS WHERE LIBELLE = 'Triche à l''examen' "
                                "AND PARENT_ID = 2")),
        1);
    EXPECT_EQ(l->cmbCategorie->currentIndex(), 1);
    EXPECT_EQ(l->grdFaits->rowCount(), 48);
    EXPECT_FALSE(l->memoLibelle->isEnabled());

    // A label already used is refused with the list's message, nothing written.
    const QString existant = l->grdFaits->item(1, 0)->text();
    envoie(MSG_NOUVEAU);
    // The label is put in lower case to show that the search for duplicates ignores case.
    l->memoLibelle->setPlainText(existant.toLower());
    boxes.Script(MR::Ok);
    envoie(MSG_ENREGISTRER);
    EXPECT_EQ(boxes.Shown().last().text, EFaitsCommisExist().Message());
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT COUNT(*) FROM FAITS_COMMIS")), 48);
    // The refused entry is still being edited, so it is cancelled before another row is chosen.
    envoie(MSG_ANNULER);

    // Edit the new kind, then delete it.
    int ligne = -1;
    // The row is found by its text, as its place in the grid depends on the sorting and on the
    // category.
    for (int r = 0; r < l->grdFaits->rowCount(); ++r)
        if (l->grdFaits->item(r, 0)->text() == QStringLiteral("Triche à l'examen"))
            ligne = r;
    ASSERT_GE(ligne, 0);
    l->grdFaits->setCurrentCell(ligne, 0);
    EXPECT_EQ(l->cmbCategorie->currentIndex(), 1);
    envoie(MSG_MODIFIER);
    l->memoLibelle->setPlainText(QStringLiteral("Tricherie"));
    // Index 3 in the list is the category with id 4, as index 1 was the one with id 2 above.
    l->cmbCategorie->setCurrentIndex(3);
    envoie(MSG_ENREGISTRER);
    EXPECT_EQ(Scalaire(QStringLiteral(
                  "SELECT COUNT(*) FROM FAITS_COMMIS WHERE LIBELLE = 'Tricherie' AND PARENT_ID = 4")),
              1);
    // Looked up again, because the new label and category may have moved the row.
    for (int r = 0; r < l->grdFaits->rowCount(); ++r)
        if (l->grdFaits->item(r, 0)->text() == QStringLiteral("Tricherie"))
            l->grdFaits->setCurrentCell(r, 0);
    boxes.Script(MR::Yes);
    envoie(MSG_SUPPRIMER);
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT COUNT(*) FROM FAITS_COMMIS WHERE LIBELLE = 'Tricherie'")), 0);
    EXPECT_EQ(l->grdFaits->rowCount(), 47);

    // A category cannot be deleted; hidden, its page leaves the wizard.
    l->grdFaits->setCurrentCell(0, 0);
    const int avant = int(boxes.Shown().size());
    envoie(MSG_SUPPRIMER);
    // No answer is scripted and no box may appear: the request is dropped before any confirmation.
    EXPECT_EQ(int(boxes.Shown().size()), avant);
    int categorie3 = -1;
    // The item keeps its FAIT_ID under Qt::UserRole + 20; the category with id 3 is found through
    // it and not by its label.
    for (int r = 0; r < l->grdFaits->rowCount(); ++r)
        if (l->grdFaits->item(r, 0)->data(Qt::UserRole + 20).toInt() == 3)
            categorie3 = r;
    ASSERT_GE(categorie3, 0);
    l->grdFaits->setCurrentCell(categorie3, 0);
    envoie(MSG_MODIFIER);
    EXPECT_TRUE(l->cbAffichage->isEnabled());
    // A category has no parent to choose, so that list is disabled, while the display box becomes
    // available.
    EXPECT_FALSE(l->cmbCategorie->isEnabled());
    // The box works the other way round from the column: ticked, it gives FLG_VISIBLE = 0.
    l->cbAffichage->setChecked(true);
    envoie(MSG_ENREGISTRER);
    EXPECT_EQ(Scalaire(QStringLiteral("SELECT FLG_VISIBLE FROM FAITS_COMMIS WHERE FAIT_ID = 3")), 0);

    TWizRapportDiscipline w;
    // User mode: teacher id 0 and a user code. The wizard is created after the saving, so it
    // builds its pages from the changed list.
    w.Init(main->Ecole(), 0, main->Ecole()->GetEleveById(school.studentIds.at(0)), QStringLiteral("SECR"));
    // Six categories less the hidden one leave five pages.
    EXPECT_EQ(w.wpDetailsFaits.size(), 5);
    // The hidden category is still found by id in the full list, which supplies the label that no
    // page heading may show.
    TListeFaitsCommis liste;
    for (QLabel *f : w.lblFamille)
        EXPECT_NE(f->text(), liste.FindById(3)->Libelle);
}

} // namespace
