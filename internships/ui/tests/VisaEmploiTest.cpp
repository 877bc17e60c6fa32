// The employability visa window docked in a logged-in user's main window on
// the small school of 2024, its 6G made vocational: eligible and refused
// pupils, the sheets written from the grids, the teachers' columns and the
// teacher's own column, the internship lists, the charts and the three
// reports.

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "documents/DocumentsSchema.h"
#include "internships/Class_Stages.h"
#include "internships/InternshipsSchema.h"
#include "internships/VisaEvaluations.h"
#include "internships/ui/Frm_VisaEmploi.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPainter.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBarSet>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace {

// The school year is named by the calendar year it starts in: 2024 runs into 2025, which is why
// the clock below is set in January of kAnneeVisa + 1.
constexpr int kAnneeVisa = 2024;

// A base class of the fixture, listed before the gtest one, so its constructor runs before any
// member of the fixture exists and its destructor after all of them are gone. The schemas are thus
// registered and the clock fixed for the whole life of the data module and the window.
struct SchemasVisa
{
    SchemasVisa()
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        // Sheets made during a test are dated by this clock, hence the 15 January 2025 expected
        // further down.
        Clock::SetFixed(TDateTime::EncodeDateTime(kAnneeVisa + 1, 1, 15, 10, 0, 0));
    }
    ~SchemasVisa() { Clock::Reset(); }
};

// Runs on the connection of DataModule1, so the fixture's data module must exist first.
void VisaSql(const QString &sql)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    q.ExecSQL();
}

// Counts the print offers (6027) sent to every window.
class VisaOffres : public QObject
{
public:
    // Offers are counted from this point on: create the object before sending the print request,
    // or n stays at 0.
    VisaOffres() { RegisterMessageReceiver(this); }
    int n = 0;
    QStringList rapports;

protected:
    void customEvent(QEvent *e) override
    {
        // Other messages reach this receiver too; FromEvent gives null for them and they are not
        // counted.
        if (TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(e)) {
            ++n;
            rapports = o->Reports;
        }
    }
};

// Every previewed document's items.
struct VisaApercus
{
    // The handler keeps a pointer to this object, so the object must stay where it is as long as
    // the handler is set. The destructor puts back an empty handler.
    VisaApercus()
    {
        // The items of all the pages of one document go into one list, so Items[0] is the first
        // document previewed and Items[1] the second, whatever their number of pages.
        SetReportPreviewHandler([this](TReportDocument &d) {
            QList<TPageItem> items;
            for (const TReportPage &p : d.Pages())
                for (const TPageItem &i : p.items)
                    items << i;
            Items << items;
            return true;
        });
    }
    ~VisaApercus() { SetReportPreviewHandler({}); }
    // Gives the items that a named view drew in one preview. An index beyond the previews made
    // gives an empty list, since value() falls back to a default.
    QList<TPageItem> Vues(int apercu, const QString &nom) const
    {
        QList<TPageItem> v;
        for (const TPageItem &i : Items.value(apercu))
            if (i.viewName == nom)
                v << i;
        return v;
    }
    QList<QList<TPageItem>> Items;
};

// A key pressed on the grid, with the text it types.
void Touche(QWidget *w, int key, const QString &texte, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // sendEvent delivers at once and straight to the widget, so its effect can be checked on the
    // next line. The typed text goes with the key code because the grids filter on what is typed.
    QKeyEvent appui(QEvent::KeyPress, key, mods, texte);
    QCoreApplication::sendEvent(w, &appui);
    QKeyEvent relache(QEvent::KeyRelease, key, mods, texte);
    QCoreApplication::sendEvent(w, &relache);
}

// A missing value and an empty one both return an empty string; present is what tells them apart.
// The reports rely on that difference, as a column that is not printed has no value at all.
QString Valeur(const TFicheVisaImprimee &f, const QString &nom, bool *present = nullptr)
{
    for (const auto &v : f.Valeurs)
        if (v.first == nom) {
            if (present)
                *present = true;
            return v.second;
        }
    if (present)
        *present = false;
    return {};
}

// The 6G is vocational (type 3); the garage has a tutor with phone and GSM.
// The first 6G pupil: this year's internship at the garage, last year's
// from 1 September to 30 June, and one from 14 August.
class VisaEmploi : private SchemasVisa, public ::testing::Test
{
protected:
    // The data is built in order of dependence: school, pupil lists, employers, then internships
    // that point at both. No window is opened here, so a test can still add rows or change a class
    // before it calls Ouvre.
    VisaEmploi()
    {
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 40, .year = kAnneeVisa});
        // The 5G keeps its own type, which makes its pupils the refused case of the first test.
        // The report test changes that class for itself.
        VisaSql(QStringLiteral("UPDATE CLASSE SET TYPE_ENSEIGNEMENT = 3 WHERE CLASSE_CODE = '6G'"));
        sixieme = ElevesDe(QStringLiteral("6G"));
        cinquieme = ElevesDe(QStringLiteral("5G"));
        quatrieme = ElevesDe(QStringLiteral("4G"));
        profs = school.teacherIds.mid(0, 3);

        TEmployeurs employeurs;
        auto secteur = std::make_unique<TSecteurActivite>();
        secteur->LIBELLE = QStringLiteral("Garages");
        // Add takes over the object and hands back a plain pointer, used below for the garage's
        // sector link and its internships.
        const TSecteurActivite *garages = employeurs.GetSecteursActivites()->Add(std::move(secteur));
        EXPECT_TRUE(employeurs.GetSecteursActivites()->Save());
        auto g = std::make_unique<TEmployeur>();
        g->NOM = QStringLiteral("Garage Lambert");
        g->RUE = QStringLiteral("Rue Haute");
        g->NUMERO = QStringLiteral("12");
        g->BOITE = QStringLiteral("b");
        g->CODE_POSTAL = QStringLiteral("4000");
        g->LOCALITE = QStringLiteral("Liège");
        TEmployeur *garage = employeurs.Add(std::move(g));
        auto t = std::make_unique<TResponsableEmployeur>();
        t->NOM = QStringLiteral("Marchal");
        t->PRENOM = QStringLiteral("Léa");
        t->FONCTION = QStringLiteral("Cheffe d'atelier");
        t->TELEPHONE = QStringLiteral("04 111 22 33");
        t->GSM = QStringLiteral("0470 11 22 33");
        t->MAIL = QStringLiteral("lea@lambert.be");
        garage->GetResponsables()->Add(std::move(t));
        // The bakery has a name and nothing else: no address, tutor or sector. It serves for last
        // year's internship, whose list entry shows the name and the dates.
        auto b = std::make_unique<TEmployeur>();
        b->NOM = QStringLiteral("Boulangerie Dumont");
        TEmployeur *boulangerie = employeurs.Add(std::move(b));
        EXPECT_TRUE(employeurs.Save());
        auto lien = std::make_unique<TSecteurActiviteEntreprise>();
        lien->Secteur = garages;
        garage->GetSecteurs()->Add(std::move(lien));
        EXPECT_TRUE(garage->GetSecteurs()->Save());
        // The employer list is local to this constructor and its pointers end with it, so the id
        // is kept and a test finds the garage again in a list of its own.
        garageId = garage->Id;

        // Each call opens the list of one pupil and one year, adds the internship, saves it and
        // returns the id it was given. The list takes the object created with new.
        auto stage = [&](int eleve, int annee, TEmployeur *e, QDate debut, QDate fin) {
            TStages stages(eleve, annee, &employeurs);
            auto *s = new TStage;
            s->Employeur = e;
            s->EMPLOYEUR_ID = e->Id;
            s->DATE_DEBUT = TDateTime::FromDate(debut);
            s->DATE_FIN = TDateTime::FromDate(fin);
            // The tutor and sector belong to the garage, so an internship at the bakery is stored
            // without them.
            if (e == garage) {
                s->Tuteur = garage->GetResponsables()->GetItem(0);
                s->Secteur = garages;
            }
            stages.Add(s);
            EXPECT_TRUE(stages.Save());
            return s->Id;
        };
        stageAnnee = stage(sixieme[0], kAnneeVisa, garage, QDate(2024, 10, 1), QDate(2025, 3, 31));
        // The two internships of the former year end on the same day and differ in their start.
        // The limit is 15 August: 1 September is accepted, 14 August falls one day short.
        stagePrecedent =
            stage(sixieme[0], kAnneeVisa - 1, boulangerie, QDate(2023, 9, 1), QDate(2024, 6, 30));
        stageAout = stage(sixieme[0], kAnneeVisa - 1, garage, QDate(2023, 8, 14), QDate(2024, 6, 30));
        InstallVisaEmploiCommands();
    }
    ~VisaEmploi() override
    {
        // The window is closed before its commands are withdrawn and while the data module is
        // still alive. The docked form goes with it, so form must not be used after this.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnVisaEmploi"));
        UnregisterModuleCommand(QStringLiteral("btnVisaEmploiProf"));
    }

    // Sorted by id so that index 0 is the same pupil on every run. It reads school, so it can be
    // called only after the school has been built.
    QList<int> ElevesDe(const QString &classe) const
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(
            QStringLiteral("SELECT ELEVE_ID FROM ETUDES WHERE CLASSE_CODE = :c AND ANNEE_SCOLAIRE = :a "
                           "ORDER BY ELEVE_ID"));
        q.ParamByName(QStringLiteral("c")).SetAsString(classe);
        q.ParamByName(QStringLiteral("a")).SetAsInteger(kAnneeVisa);
        q.Open();
        QList<int> ids;
        // Pupils who left and the adult pupil are skipped, so the tests work on ordinary pupils
        // still at school.
        for (; !q.Eof(); q.Next())
            if (!school.leftIds.contains(q.Fields(0).AsInteger()) &&
                q.Fields(0).AsInteger() != school.adultId)
                ids << q.Fields(0).AsInteger();
        return ids;
    }

    // Logged in on the "Stage" tab, the window docked as its command does.
    TFrmVisaEmploi *Ouvre()
    {
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Stage")), QSize(1300, 950));
        DockeVisaEmploi(*main);
        // Lets the events queued by the docking run before the docked form is fetched.
        QCoreApplication::processEvents();
        form = qobject_cast<TFrmVisaEmploi *>(main->DockedForm());
        EXPECT_NE(form, nullptr);
        return form;
    }

    TFrmVisaEmploi *OuvreProfesseur(int profId)
    {
        // A session tied to one teacher: the window is docked in the same way but opens in teacher
        // mode, with that teacher's column alone.
        main = OuvreSessionProfesseur(QStringLiteral("PROF"), profId, QStringLiteral("Professeur"),
                                      QSize(1300, 950));
        DockeVisaEmploi(*main);
        QCoreApplication::processEvents();
        form = qobject_cast<TFrmVisaEmploi *>(main->DockedForm());
        EXPECT_NE(form, nullptr);
        return form;
    }

    // Sends the selection straight to the window, without the tree. The pupil comes from the
    // school loaded in the main window, so Ouvre or OuvreProfesseur must have run before.
    void Selectionne(int eleveId)
    {
        TEleve *e = main->Ecole()->GetEleveById(eleveId);
        ASSERT_NE(e, nullptr);
        TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(e));
        QCoreApplication::sendEvent(form, &m);
    }

    TEleve *Eleve(int id) const { return main->Ecole()->GetEleveById(id); }

    // The result of the search is used unchecked, so the id must be that of a teacher in the
    // loaded school.
    QString NomProf(int id) const { return main->Ecole()->GetProfesseurs()->FindById(id)->NOM; }

    // What the database holds, read by a list of its own.
    static std::unique_ptr<TVisaEvaluationsEleve> Stockees(int eleveId)
    {
        // The rows found belong to the returned list. A caller that keeps a pointer to a sheet has
        // to keep the list too, as the tests do with fiches; a chained call is fine because the
        // list lives to the end of the statement.
        return std::make_unique<TVisaEvaluationsEleve>(eleveId, kAnneeVisa);
    }

    // Stores one row per teacher on the given sheet, each pair being a teacher's id and his code
    // for criterion 1. It writes behind the window's back, so it is called before the window
    // opens.
    static void AjouteProfs(int eleveId, int numero, const QList<std::pair<int, int>> &assiduites)
    {
        TVisaEvaluationsEleve fiches(eleveId, kAnneeVisa);
        TVisaEvaluationEleve *f = fiches.FicheOuCree(numero, TDateTime::EncodeDate(2024, 11, 5));
        for (const auto &[prof, code] : assiduites) {
            auto *l = new TVisaEvaluationProf;
            l->PROF_ID = prof;
            l->NUMERO_EVALUTION = numero;
            l->SetCode(1, code);
            f->GetProfs()->Add(l);
        }
        ASSERT_TRUE(f->GetProfs()->Save());
    }

    // Declared first and so destroyed last: the other members go while the data module still
    // exists.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    QList<int> sixieme, cinquieme, quatrieme, profs;
    int garageId = 0;
    int stageAnnee = 0, stagePrecedent = 0, stageAout = 0;
    std::unique_ptr<TFrmMain> main;
    TFrmVisaEmploi *form = nullptr;
};

// The selected pupil decides between the information panel and the visa pages. The walk ends on
// the first pupil again to show that a refusal does not stay behind for the next selection.
TEST_F(VisaEmploi, SeulsLesElevesDuTroisiemeDegreQualifiantSontOuverts)
{
    ASSERT_FALSE(sixieme.isEmpty());
    ASSERT_FALSE(cinquieme.isEmpty());
    ASSERT_FALSE(quatrieme.isEmpty());
    Ouvre();
    EXPECT_TRUE(form->panInfo->isVisible());
    EXPECT_EQ(form->lblInfoComplement->text(),
              QStringLiteral("Veuillez selectionner un élève dans l'arborescence."));
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // Picking an evaluation before any pupil is selected must raise one box and nothing else.
        form->cmbEva->setCurrentIndex(1);
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Veuillez sélectionner un élève."));
    }
    // The 5G is refused for its type of teaching alone: once the report test sets that type to 3,
    // the same pupil gets a sheet.
    const struct
    {
        const char *cas;
        int eleve;
        bool ouvert;
    } cas[] = {{"6G professionnelle", sixieme[0], true},
               {"5G générale", cinquieme[0], false},
               {"4G", quatrieme[0], false},
               {"6G de nouveau", sixieme[0], true}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.cas);
        Selectionne(c.eleve);
        EXPECT_EQ(form->panInfo->isVisible(), !c.ouvert);
        EXPECT_EQ(form->pageVisa->isVisible(), c.ouvert);
        EXPECT_EQ(form->pageVisa->isTabVisible(1), c.ouvert);
        if (!c.ouvert)
            EXPECT_EQ(
                form->lblInfoComplement->text(),
                QStringLiteral("Veuillez sélectionner un élève du 3e degré en technique ou professionnel"));
    }
    // The tree's selection reaches the window as well.
    TEleve *e = Eleve(quatrieme[0]);
    // The node is found by the pupil object it carries, not by its text, and the loop stops at the
    // first one. The tree's change handler is called directly after the item is made current.
    for (QTreeWidgetItemIterator it(main->tvArbreItm); *it; ++it)
        if (NodeEleve(*it) == e) {
            main->tvArbreItm->setCurrentItem(*it);
            main->tvArbreItmChange(*it);
            break;
        }
    // Messages still queued by the tree have to be delivered before the window is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->Eleve(), e);
    EXPECT_TRUE(form->panInfo->isVisible());
}

// A letter picked on evaluation 2 of a pupil without sheets makes sheet 2,
// dated today, that code alone; typed keys are filtered and put in lower
// case; Delete clears a cell but not the school's column; the charts follow.
TEST_F(VisaEmploi, LaSaisieCreeLaFicheEtFiltreLesTouches)
{
    Ouvre();
    Selectionne(sixieme[0]);
    // The list index is the evaluation number less one, so index 1 is sheet 2.
    form->cmbEva->setCurrentIndex(1);
    form->ChoisitLettre(form->GridEthique, 0, 1, QStringLiteral("F"));
    {
        auto fiches = Stockees(sixieme[0]);
        ASSERT_EQ(fiches->Count(), 1);
        const TVisaEvaluationEleve *f = fiches->FindByNumero(2);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->DATE_EVALUTATION.ToDate(), QDate(2025, 1, 15));
        EXPECT_EQ(f->CodeEleve(1), 2);
        // The other twelve criteria must stay at 0: creating a sheet fills in nothing but the
        // letter chosen.
        for (int k = 2; k <= 13; ++k)
            EXPECT_EQ(f->CodeEleve(k), 0) << k;
        EXPECT_EQ(f->STAGE_ID, 0);
    }
    EXPECT_EQ(form->GridEthique->item(0, 1)->background().color(), QColor(0xFF, 0xAE, 0x63));

    // The criteria are numbered on from one grid to the next: row 0 here is criterion 6 and row 1
    // is criterion 7, just as row 3 of GridRessource is criterion 13.
    QTableWidget *g = form->GridSocial;
    g->setFocus();
    // Keys act on the current cell, so it is set anew before each key meant for another cell.
    g->setCurrentCell(0, 1);
    // "x" is not a letter of the scale, so the cell stays empty.
    Touche(g, Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(g->item(0, 1)->text(), QString());
    // A capital typed with Shift shows as a small letter but is stored with the same code as a
    // chosen "B", which is 4.
    Touche(g, Qt::Key_B, QStringLiteral("B"), Qt::ShiftModifier);
    EXPECT_EQ(g->item(0, 1)->text(), QStringLiteral("b"));
    EXPECT_EQ(Stockees(sixieme[0])->FindByNumero(2)->CodeEleve(6), 4);
    EXPECT_EQ(g->item(0, 1)->background().color(), QColor(0x92, 0xD0, 0x50));
    g->setCurrentCell(1, 3);
    Touche(g, Qt::Key_E, QStringLiteral("e"));
    EXPECT_EQ(Stockees(sixieme[0])->FindByNumero(2)->CodeEmployeur(7), 5);
    // The school's column is the teachers' average: neither typed nor cleared.
    g->setCurrentCell(0, 2);
    Touche(g, Qt::Key_S, QStringLiteral("s"));
    EXPECT_EQ(g->item(0, 2)->text(), QString());
    g->setCurrentCell(0, 1);
    // Delete is sent with character 127 as its text, so this also shows that a text outside the
    // scale does not stop the key from clearing.
    Touche(g, Qt::Key_Delete, QString(QChar(127)));
    EXPECT_EQ(g->item(0, 1)->text(), QString());
    EXPECT_EQ(Stockees(sixieme[0])->FindByNumero(2)->CodeEleve(6), 0);

    // Pupil's series 1, company's 2; the family without code has no chart.
    EXPECT_EQ(form->Serie(0, 1)->at(0), 2);
    EXPECT_EQ(form->Serie(1, 2)->at(1), 5);
    // The pupil's letter was cleared, so his bar is back to 0, yet the chart stays visible below
    // because the company's "E" remains in the same family.
    EXPECT_EQ(form->Serie(1, 1)->at(0), 0);
    EXPECT_EQ(form->Serie(0, 0)->label(), QStringLiteral("Évaluation école"));
    EXPECT_EQ(form->Serie(0, 0)->color(), QColor(0x44, 0x72, 0xC4));
    EXPECT_TRUE(form->chartEthique->isVisible());
    EXPECT_TRUE(form->chartSocial->isVisible());
    EXPECT_FALSE(form->chartRessource->isVisible());
    EXPECT_TRUE(form->panLegende->isVisible());
    // Evaluation 1 has no sheet: empty grids, no chart, nothing written.
    form->cmbEva->setCurrentIndex(0);
    EXPECT_EQ(form->GridEthique->item(0, 1)->text(), QString());
    EXPECT_FALSE(form->chartEthique->isVisible());
    EXPECT_EQ(Stockees(sixieme[0])->Count(), 1);
    // The comment is stored when the memo is left.
    form->cmbEva->setCurrentIndex(1);
    // The memo gets its text as typed characters while it has the focus; moving the focus to the
    // grid is what stores the comment.
    form->memoCommentaire->setFocus();
    for (const QChar c : QStringLiteral("Sérieux"))
        Touche(form->memoCommentaire, 0, QString(c));
    form->GridEthique->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(Stockees(sixieme[0])->FindByNumero(2)->COMMENTAIRE, QStringLiteral("Sérieux"));
}

// The teachers' rows give the school's column ("S" and "B" give "B", a
// teacher without code does not lower it) and one column each on the
// teachers' tab; the office changes a teacher's letter there. The grid has
// no report-card model: the tab says so, the grids stay usable.
TEST_F(VisaEmploi, LesColonnesDesProfesseursDonnentLaMoyenne)
{
    // The codes are 3, 4 and 0. Leaving out the 0 gives (3 + 4) / 2 = 3.5, rounded up to 4, a "B".
    // Counting it would give 7 / 3, about 2.3, and an "F".
    AjouteProfs(sixieme[0], 1, {{profs[0], 3}, {profs[1], 4}, {profs[2], 0}});
    Ouvre();
    Selectionne(sixieme[0]);
    EXPECT_EQ(form->GridEthique->item(0, 2)->text(), QStringLiteral("B"));
    // One column for the criteria and one for each of the three teachers. The first has no
    // teacher, hence the 0 that opens ProfsColonnes.
    ASSERT_EQ(form->GridEthiqueProf->columnCount(), 4);
    EXPECT_EQ(form->ProfsColonnes(), (QList<int>{0, profs[0], profs[1], profs[2]}));
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(form->GridEthiqueProf->horizontalHeaderItem(c)->text(), NomProf(profs[c - 1]));
    EXPECT_EQ(form->GridEthiqueProf->item(0, 1)->text(), QStringLiteral("S"));
    // The teacher without a code keeps his column, with an empty cell.
    EXPECT_EQ(form->GridEthiqueProf->item(0, 3)->text(), QString());
    EXPECT_EQ(form->GridEthiqueProf->columnWidth(0), 248);
    EXPECT_EQ(form->GridEthiqueProf->columnWidth(1), 97);
    // isHidden is asked rather than isVisible because the teachers' tab is not the current one: a
    // label on it is not visible even when nobody has hidden it.
    EXPECT_FALSE(form->lblProfInfo->isHidden());
    EXPECT_TRUE(form->lblProfInfo->text().contains(QStringLiteral("modèle de bulletin")));

    // The average is now 4.5 and again rounds up, to 5.
    form->ChoisitLettre(form->GridEthiqueProf, 0, 1, QStringLiteral("E"));
    EXPECT_EQ(form->GridEthique->item(0, 2)->text(), QStringLiteral("E")); // (5 + 4) / 2
    auto fiches = Stockees(sixieme[0]);
    const TVisaEvaluationProf *l = fiches->FindByNumero(1)->GetProfs()->FindByNumeroProf(1, profs[0]);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Code(1), 5);
    // Still three rows: the letter changed the teacher's existing row instead of adding one.
    EXPECT_EQ(fiches->FindByNumero(1)->GetProfs()->Count(), 3);
    // The main grids are still written.
    form->ChoisitLettre(form->GridRessource, 3, 1, QStringLiteral("I"));
    EXPECT_EQ(Stockees(sixieme[0])->FindByNumero(1)->CodeEleve(13), 1);
}

// A teacher sees one column, headed by his name, and writes only his own
// row; his print request offers nothing.
TEST_F(VisaEmploi, LeProfesseurEcritSaSeuleColonne)
{
    // A colleague's letter is stored beforehand, so the test can show that it is neither displayed
    // to this teacher nor overwritten by him.
    AjouteProfs(sixieme[0], 1, {{profs[1], 2}});
    OuvreProfesseur(profs[0]);
    Selectionne(sixieme[0]);
    ASSERT_TRUE(form->ModeProfesseur());
    // The pupil's and company's columns are hidden and column 2, closed to typing for the office,
    // becomes the teacher's own. That is why the letters below are chosen in column 2.
    EXPECT_TRUE(form->GridEthique->isColumnHidden(1));
    EXPECT_TRUE(form->GridEthique->isColumnHidden(3));
    EXPECT_FALSE(form->GridEthique->isColumnHidden(2));
    EXPECT_EQ(form->GridEthique->horizontalHeaderItem(2)->text(), NomProf(profs[0]));
    EXPECT_EQ(form->pageVisa->tabText(0), QStringLiteral("Professeur"));
    EXPECT_FALSE(form->pageVisa->isTabVisible(1));
    EXPECT_FALSE(form->memoCommentaire->isVisible());
    EXPECT_FALSE(form->cmbStage->isVisible());
    EXPECT_FALSE(form->dtpEvaluation->isVisible());
    // The other teacher's letter is not his.
    EXPECT_EQ(form->GridEthique->item(0, 2)->text(), QString());

    // Sheet 1 exists already, so this letter adds the teacher's row beside his colleague's and the
    // sheet then has two.
    form->ChoisitLettre(form->GridEthique, 0, 2, QStringLiteral("B"));
    // Index 2 is sheet 3, which does not exist yet: a teacher's letter creates it too, with his
    // row alone. Sheet 2 is never made, so two sheets are stored in all.
    form->cmbEva->setCurrentIndex(2);
    form->ChoisitLettre(form->GridSocial, 1, 2, QStringLiteral("S"));
    auto fiches = Stockees(sixieme[0]);
    ASSERT_EQ(fiches->Count(), 2);
    const TVisaEvaluationEleve *un = fiches->FindByNumero(1);
    ASSERT_EQ(un->GetProfs()->Count(), 2);
    EXPECT_EQ(un->GetProfs()->FindByNumeroProf(1, profs[0])->Code(1), 4);
    EXPECT_EQ(un->GetProfs()->FindByNumeroProf(1, profs[1])->Code(1), 2);
    // The letter went to the teacher's row and left the pupil's own assessment of the same
    // criterion at 0.
    EXPECT_EQ(un->CodeEleve(1), 0);
    const TVisaEvaluationEleve *trois = fiches->FindByNumero(3);
    ASSERT_NE(trois, nullptr);
    ASSERT_EQ(trois->GetProfs()->Count(), 1);
    EXPECT_EQ(trois->GetProfs()->FindByNumeroProf(3, profs[0])->Code(7), 3);
    form->cmbEva->setCurrentIndex(0);
    EXPECT_EQ(form->GridEthique->item(0, 2)->text(), QStringLiteral("B"));

    // The receiver is in place before the request is sent, so a count of 0 means that no offer was
    // made rather than that one was missed.
    VisaOffres offres;
    TWindowMessage impression(MSG_IMPRESSION);
    QCoreApplication::sendEvent(form, &impression);
    EXPECT_EQ(offres.n, 0);
}

// This year's internships in the first list; the earlier year's from
// 15 August on in the sixth year's; the sheet keeps the choice.
TEST_F(VisaEmploi, LesListesDeStagesSuiventLesDates)
{
    Ouvre();
    Selectionne(sixieme[0]);
    // An empty entry and this year's internship. The two of the former year must not appear here.
    ASSERT_EQ(form->cmbStage->count(), 2);
    EXPECT_EQ(form->cmbStage->itemText(0), QString());
    EXPECT_EQ(form->cmbStage->itemText(1),
              QStringLiteral("Garage Lambert à partir du 01/10/2024 juqu'au 31/03/2025"));
    EXPECT_TRUE(form->cmbStage5e->isVisible());
    // The empty entry and the bakery: the garage internship that started on 14 August 2023 is left
    // out.
    ASSERT_EQ(form->cmbStage5e->count(), 2);
    EXPECT_EQ(form->cmbStage5e->itemText(1),
              QStringLiteral("Boulangerie Dumont à partir du 01/09/2023 juqu'au 30/06/2024"));
    // No sheet gives -1, which is not the same as index 0, the empty entry that a user can choose.
    EXPECT_EQ(form->cmbStage->currentIndex(), -1); // no sheet yet

    form->cmbStage->setCurrentIndex(1);
    // The handler is called directly after each choice. The same one serves both lists, so the
    // second call must keep what the first one stored.
    form->cmbStageChange();
    form->cmbStage5e->setCurrentIndex(1);
    form->cmbStageChange();
    auto fiches = Stockees(sixieme[0]);
    // Choosing an internship is enough to create sheet 1, without any letter.
    ASSERT_NE(fiches->FindByNumero(1), nullptr);
    EXPECT_EQ(fiches->FindByNumero(1)->STAGE_ID, stageAnnee);
    EXPECT_EQ(fiches->FindByNumero(1)->STAGE_5E_ID, stagePrecedent);
    form->cmbEva->setCurrentIndex(1);
    // Evaluation 2 has no sheet, so the list goes back to no choice; returning to evaluation 1
    // must bring both choices back from the sheet.
    EXPECT_EQ(form->cmbStage->currentIndex(), -1);
    form->cmbEva->setCurrentIndex(0);
    EXPECT_EQ(form->cmbStage->currentIndex(), 1);
    EXPECT_EQ(form->cmbStage5e->currentIndex(), 1);
    // The date is stored on the sheet of the chosen number.
    form->dtpEvaluation->setDate(QDate(2024, 12, 2));
    EXPECT_EQ(Stockees(sixieme[0])->FindByNumero(1)->DATE_EVALUTATION.ToDate(), QDate(2024, 12, 2));
}

// The grid report: the company's letters and column on evaluation 3 only,
// the colours, the charts' pictures; the visa's internship blocks; nothing
// to print is said.
TEST_F(VisaEmploi, LesRapportsPortentLesValeursEtLesGraphiques)
{
    // Changed before Ouvre, so the school loaded with the window already has the 5G as an accepted
    // class.
    VisaSql(QStringLiteral("UPDATE CLASSE SET TYPE_ENSEIGNEMENT = 3 WHERE CLASSE_CODE = '5G'"));
    Ouvre();
    Selectionne(sixieme[0]);
    // All three sheets get a pupil's "S" and a company's "E". When the company's column is missing
    // from the report for evaluation 1, it is therefore because of the number and not for lack of
    // data.
    for (int n = 0; n < 3; ++n) {
        form->cmbEva->setCurrentIndex(n);
        form->ChoisitLettre(form->GridEthique, 0, 1, QStringLiteral("S"));
        form->ChoisitLettre(form->GridEthique, 0, 3, QStringLiteral("E"));
    }
    form->cmbEva->setCurrentIndex(0);
    form->cmbStage->setCurrentIndex(1);
    form->cmbStageChange();
    // The fifth-year pupil: no earlier year's list; his internship is the year's.
    TEmployeurs employeurs;
    {
        // The list is released at the end of this block, once saved. The pupil is selected only
        // afterwards, so the window reads the new internship.
        TStages stages(cinquieme[0], kAnneeVisa, &employeurs);
        auto *s = new TStage;
        s->Employeur = employeurs.FindById(garageId);
        s->EMPLOYEUR_ID = garageId;
        s->DATE_DEBUT = TDateTime::EncodeDate(2024, 11, 4);
        s->DATE_FIN = TDateTime::EncodeDate(2025, 2, 28);
        stages.Add(s);
        ASSERT_TRUE(stages.Save());
    }
    Selectionne(cinquieme[0]);
    EXPECT_FALSE(form->cmbStage5e->isVisible());
    ASSERT_EQ(form->cmbStage->count(), 2);
    form->cmbStage->setCurrentIndex(1);
    form->cmbStageChange();
    // The 4G pupil has no sheet, so three pupils are passed and two sheets are expected back.
    const QList<TEleve *> eleves{Eleve(sixieme[0]), Eleve(cinquieme[0]), Eleve(quatrieme[0])};

    // The first argument is the report's index; the evaluation is the one selected in the window
    // at that moment, here number 1.
    const TImpressionVisa grille1 = form->PrepareImpression(0, eleves);
    ASSERT_EQ(grille1.Fiches.size(), 2);
    const TFicheVisaImprimee &a = grille1.Fiches[0];
    // Starts as true so that the false checked below can only come from Valeur.
    bool present = true;
    EXPECT_EQ(Valeur(a, QStringLiteral("VisibleStage")), QStringLiteral("0"));
    // Not printed means no value at all, whereas a criterion without a letter, such as CRIT2ELEVE
    // below, has an empty one.
    Valeur(a, QStringLiteral("CRIT1STAGE"), &present);
    EXPECT_FALSE(present);
    EXPECT_EQ(Valeur(a, QStringLiteral("CRIT1ELEVE")), QStringLiteral("S"));
    EXPECT_EQ(Valeur(a, QStringLiteral("CRIT2ELEVE")), QString());
    EXPECT_EQ(Valeur(a, QStringLiteral("CouleurI")), QStringLiteral("6513663"));
    EXPECT_EQ(Valeur(a, QStringLiteral("CouleurE")), QStringLiteral("7647044"));
    EXPECT_EQ(Valeur(a, QStringLiteral("NumEvaluation")), QStringLiteral("1"));
    EXPECT_EQ(Valeur(a, QStringLiteral("DateEvaluation")), QStringLiteral("15 janvier 2025"));
    EXPECT_EQ(Valeur(a, QStringLiteral("NOMEleve")), Eleve(sixieme[0])->GetNomMajuscule());
    for (const QImage &i : a.Graphiques)
        EXPECT_EQ(i.size(), QSize(612, 144));
    // The pupil's green bar is drawn in the first family's picture only.
    auto vert = [](const QImage &i) {
        // Counts the pixels that have exactly the colour of the pupil's bars, each match adding 1.
        // Pixels blended at an edge do not match, so the checks ask for some or none and not for a
        // given number.
        int n = 0;
        for (int y = 0; y < i.height(); ++y)
            for (int x = 0; x < i.width(); ++x)
                n += i.pixelColor(x, y) == QColor(0x70, 0xAD, 0x47);
        return n;
    };
    // The pupil has a letter in the first family only, so his bars are missing from the second
    // picture.
    EXPECT_GT(vert(a.Graphiques[0]), 0);
    EXPECT_EQ(vert(a.Graphiques[1]), 0);

    // The fifth-year pupil has no sheet but number 1, made by choosing his internship, so
    // evaluation 3 yields one sheet.
    form->cmbEva->setCurrentIndex(2);
    const TImpressionVisa grille3 = form->PrepareImpression(0, eleves);
    ASSERT_EQ(grille3.Fiches.size(), 1);
    EXPECT_EQ(Valeur(grille3.Fiches[0], QStringLiteral("VisibleStage")), QStringLiteral("1"));
    EXPECT_EQ(Valeur(grille3.Fiches[0], QStringLiteral("CRIT1STAGE")), QStringLiteral("E"));

    // Back to evaluation 1, whose sheets carry the internships chosen above for both pupils.
    form->cmbEva->setCurrentIndex(0);
    const TImpressionVisa visa = form->PrepareImpression(1, eleves);
    ASSERT_EQ(visa.Fiches.size(), 2);
    const TFicheVisaImprimee &six = visa.Fiches[0];
    EXPECT_EQ(Valeur(six, QStringLiteral("Niveau")), QStringLiteral("6"));
    EXPECT_EQ(Valeur(six, QStringLiteral("NomEntreprise")), QStringLiteral("Garage Lambert"));
    EXPECT_EQ(Valeur(six, QStringLiteral("AdresseEntreprise")), QStringLiteral("Rue Haute 12 b"));
    EXPECT_EQ(Valeur(six, QStringLiteral("ActiviteEntrePrise")), QStringLiteral("Garages"));
    EXPECT_EQ(Valeur(six, QStringLiteral("NomMaitreStage")), QStringLiteral("Marchal Léa"));
    // Both of the tutor's numbers are stored, and they are joined by "et".
    EXPECT_EQ(Valeur(six, QStringLiteral("TelMaitreStage")), QStringLiteral("04 111 22 33 et 0470 11 22 33"));
    // No internship was chosen for this pupil in the earlier year's list, so the block with the
    // suffix 5 has no value at all.
    Valeur(six, QStringLiteral("NomEntreprise5"), &present);
    EXPECT_FALSE(present);
    const TFicheVisaImprimee &cinq = visa.Fiches[1];
    EXPECT_EQ(Valeur(cinq, QStringLiteral("Niveau")), QStringLiteral("5"));
    // The same kind of internship, this year's, goes to the block with the suffix 5 when the pupil
    // is in fifth year, and the block without a suffix stays out.
    EXPECT_EQ(Valeur(cinq, QStringLiteral("NomEntreprise5")), QStringLiteral("Garage Lambert"));
    Valeur(cinq, QStringLiteral("NomEntreprise"), &present);
    EXPECT_FALSE(present);
    EXPECT_EQ(visa.Variables.last(), qMakePair(QStringLiteral("AnneeScolaire2"), QStringLiteral("2025")));

    // The print exchange: the offer, then the chosen report previewed.
    VisaOffres offres;
    TWindowMessage impression(MSG_IMPRESSION);
    QCoreApplication::sendEvent(form, &impression);
    ASSERT_EQ(offres.n, 1);
    EXPECT_EQ(offres.rapports, TFrmVisaEmploi::NomsRapports());
    VisaApercus apercus;
    // One answer is prepared for the whole exchange. The two successful previews must leave it
    // unused, and the empty request at the end takes it.
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    TPrintChoiceMessage choix;
    choix.ReportIndex = 0;
    choix.Students = {QString::number(sixieme[0])};
    QCoreApplication::sendEvent(form, &choix);
    ASSERT_EQ(apercus.Items.size(), 1);
    // One pupil is printed, so exactly one Chart1 view may carry a picture.
    int images = 0;
    for (const TPageItem &i : apercus.Vues(0, QStringLiteral("Chart1")))
        images += i.kind == TPageItemKind::Picture && !i.image.isNull();
    EXPECT_EQ(images, 1);
    // Evaluation 1 again: the company's cells are absent from the drawn page as they were from the
    // prepared values.
    EXPECT_TRUE(apercus.Vues(0, QStringLiteral("CRIT1STAGE")).isEmpty());
    const QList<TPageItem> s1 = apercus.Vues(0, QStringLiteral("CRIT1ELEVE"));
    ASSERT_FALSE(s1.isEmpty());
    EXPECT_EQ(s1.first().fill, QColor(0xFF, 0xFF, 0x63));
    choix.ReportIndex = 2;
    QCoreApplication::sendEvent(form, &choix);
    // The earlier preview stays in the list, so the document of this second request is Items[1].
    ASSERT_EQ(apercus.Items.size(), 2);
    bool entreprise = false;
    for (const TPageItem &i : apercus.Items[1])
        entreprise = entreprise || i.text.contains(QStringLiteral("Secteur d'activité : Garages"));
    EXPECT_TRUE(entreprise);
    EXPECT_TRUE(boites.Shown().isEmpty());
    // Pupils without a sheet of the number.
    form->cmbEva->setCurrentIndex(1);
    choix.ReportIndex = 1;
    choix.Students = {QString::number(quatrieme[0]), QString::number(cinquieme[0])};
    QCoreApplication::sendEvent(form, &choix);
    EXPECT_EQ(apercus.Items.size(), 2);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Aucune information à imprimer"));
}

// Fills every criterion and saves a picture of the window and of the first page of the grid
// report. The pictures are not compared with anything: the checks are that the charts show and
// that the files are written.
TEST_F(VisaEmploi, CaptureDEcran)
{
    // Codes 3 and 5 average 4, so the school's column shows a "B" on criterion 1.
    AjouteProfs(sixieme[0], 1, {{profs[0], 3}, {profs[1], 5}});
    Ouvre();
    Selectionne(sixieme[0]);
    // One letter for each of the thirteen criteria, in their order over the three families;
    // criterion n is entry n - 1.
    const char *eleve[] = {"S", "B", "F", "E", "B", "S", "B", "I", "E", "B", "S", "F", "B"};
    const char *entreprise[] = {"B", "E", "S", "B", "B", "F", "S", "S", "B", "E", "B", "S", "E"};
    for (int f = 0; f < 3; ++f) {
        // Gives the criterion numbers of a family in row order, which links row r of its grid to
        // the right entry of the two arrays.
        const QList<int> criteres = CriteresFamilleVisa(f);
        for (int r = 0; r < criteres.size(); ++r) {
            form->ChoisitLettre(form->Grille(f), r, 1, QString::fromLatin1(eleve[criteres[r] - 1]));
            form->ChoisitLettre(form->Grille(f), r, 3, QString::fromLatin1(entreprise[criteres[r] - 1]));
        }
    }
    form->memoCommentaire->setPlainText(QStringLiteral("Bonne évolution depuis le début du stage."));
    QCoreApplication::processEvents();
    for (QChartView *v : {form->chartEthique, form->chartSocial, form->chartRessource})
        EXPECT_TRUE(v->isVisible());
    // save() does not create folders, so the target folder has to exist first.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmVisaEmploi.png")));
    // The grid report's first page beside it.
    std::vector<TReportPage> pages;
    // The pages are copied out because the document is only lent to the handler, and they are
    // drawn after Imprime has returned.
    SetReportPreviewHandler([&pages](TReportDocument &d) {
        pages = d.Pages();
        return true;
    });
    EXPECT_EQ(form->Imprime(0, {Eleve(sixieme[0])}), 1);
    // Removed before the assertion that follows: a failure there would leave the test with a
    // handler that still refers to the local pages.
    SetReportPreviewHandler({});
    ASSERT_FALSE(pages.empty());
    QImage image(pages.front().size.toSize(), QImage::Format_RGB32);
    // A new QImage has undefined content, so the page needs a white ground before it is drawn on.
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawReportPage(painter, pages.front());
    // The painter has to let go of the image before the image is saved.
    painter.end();
    EXPECT_TRUE(image.save(QStringLiteral(QUIO_SCREENSHOT_DIR "/DocEval3.png")));
}

} // namespace
