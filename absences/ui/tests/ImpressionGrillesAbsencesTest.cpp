// The print exchange of the docked absence grids: the offer (6026 → 6027)
// and the dispatch of a choice (6028), with the refresh that follows.
#include "absences/ui/ImpressionGrillesAbsences.h"
#include "absences/tests/AbsencesFixture.h"
#include "absences/ui/Frm_Absence.h"
#include "absences/ui/Frm_Absence2.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/StringGrid.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "platform/report/PagePrinter.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ui/Frm_Apercu.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QScopeGuard>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Stands for the print wizard: records the offers, and the selections the
// main tree broadcasts (the refresh after a report).
struct Assistant : QWidget
{
    // These pointers look into copies, which owns the messages. Clearing this list between cases
    // forgets the offers but frees nothing, so both live as long as the widget.
    QList<TPrintOfferMessage *> offres;
    std::vector<std::unique_ptr<TPrintOfferMessage>> copies;
    int selections = 0;
    void customEvent(QEvent *e) override
    {
        // FromEvent gives null for other events. The offer is copied field by field because the
        // event is valid only while it is being delivered, and the tests read it later.
        if (const TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(e)) {
            auto c = std::make_unique<TPrintOfferMessage>();
            c->Reports = o->Reports;
            c->SelectedId = o->SelectedId;
            c->ChooseClasses = o->ChooseClasses;
            c->ChooseStudents = o->ChooseStudents;
            c->ChoosePeriod = o->ChoosePeriod;
            c->Sender = o->Sender;
            offres << c.get();
            copies.push_back(std::move(c));
        } else if (e->type() == static_cast<QEvent::Type>(MSG_ELEVE_SELECTIONNE) ||
                   e->type() == static_cast<QEvent::Type>(MSG_CLASSE_SELECTIONNEE)) {
            ++selections;
        }
    }
};

// The print wizard and the previews are replaced by recorders, so the tests see what a grid offers
// and what it prints without a window waiting for an answer.
class ImpressionGrilles : public AbsencesMoisDb
{
protected:
    ImpressionGrilles()
    {
        InstallGrillesAbsences();
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Absences")), QSize(1200, 800));
        // Reports of the engine end up here instead of in a preview window: the title is noted
        // and, for a composite, the number of reports inside. A plain report adds a title but no
        // entry to composites, which tells the two apart.
        SetReportPreviewHandler([this](TReportDocument &d) {
            apercus << d.Title();
            if (auto *c = dynamic_cast<TCompositeReport *>(&d))
                composites << int(c->Reports().size());
            return false;
        });
    }
    ~ImpressionGrilles() override
    {
        // The handler captures this fixture, so it is removed before anything is destroyed. The
        // window follows, ahead of the commands it uses.
        SetReportPreviewHandler(nullptr);
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnGrilleAbsences"));
        UnregisterModuleCommand(QStringLiteral("btnDetailAbsences"));
        RegisterMainWindowHandler(MSG_ANCRER_GRILLE_ABSENCES, nullptr);
        GlobalParams.PRJ_ABS_FO = false;
        GlobalParams.OLD_REGIST = false;
    }

    TEleve *Eleve(bool fondamental)
    {
        // Demo marks do not matter for the pupil chosen here, but the classes coded M1 and M2 are
        // passed over. The first match in the order of the ids is taken, and null means there is
        // none.
        for (int id : school.studentIds) {
            TEleve *e = main->Ecole()->GetEleveById(id);
            if (e && e->Classe->IsFondamental() == fondamental && e->Classe->NbEleves() >= 2 &&
                e->Classe->ClasseCode != QLatin1String("M1") && e->Classe->ClasseCode != QLatin1String("M2"))
                return e;
        }
        return nullptr;
    }
    // The pupil chosen in the tree, the grid docked for it.
    TGrilleAbsencesForm *Grille(TEleve *e)
    {
        for (QTreeWidgetItemIterator it(main->tvArbreItm); *it; ++it)
            if (NodeEleve(*it) == e) {
                main->tvArbreItm->setCurrentItem(*it);
                main->tvArbreItmChange(*it);
                break;
            }
        QAction *a = main->barModule->findChild<QAction *>(QStringLiteral("btnGrilleAbsences"));
        if (!a)
            return nullptr;
        a->trigger();
        QCoreApplication::processEvents();
        return qobject_cast<TGrilleAbsencesForm *>(main->DockedForm());
    }
    static void Demande(QWidget *form)
    {
        TWindowMessage m(MSG_IMPRESSION);
        // sendEvent delivers at once and leaves the message to its owner, so it can live on the
        // stack, and the offer is already recorded when this returns. postEvent would take
        // ownership and need an event loop.
        QCoreApplication::sendEvent(form, &m);
    }
    static void Choix(QWidget *form, int index, const QList<TClasse *> &classes, const QStringList &eleves)
    {
        // The choice is built as the wizard would send it: each class as its key with its pointer,
        // the pupils as text ids, and October 2024 as the period.
        TPrintChoiceMessage c;
        c.ReportIndex = index;
        for (TClasse *k : classes)
            c.Selection.append({k->CleClasse, k});
        c.Students = eleves;
        c.From = TDateTime::EncodeDate(2024, 10, 1);
        c.To = TDateTime::EncodeDate(2024, 10, 31);
        QCoreApplication::sendEvent(form, &c);
    }

    std::unique_ptr<TFrmMain> main;
    Assistant assistant;
    QStringList apercus;
    QList<int> composites;
};

TEST_F(ImpressionGrilles, OfferOnlyFromAPupilCellOfEitherGrid)
{
    TEleve *primaire = Eleve(true), *secondaire = Eleve(false);
    ASSERT_TRUE(primaire && secondaire);
    struct Cas
    {
        bool prjAbsFo, oldRegist;
        TEleve *eleve;
        // noms is the number of reports expected and also identifies the grid, 8 for the newer and
        // 7 for the older. quatrieme is the entry at index 3, whose wording changes only in the
        // older grid with OLD_REGIST on.
        int noms;
        QString quatrieme;
    } cas[] = {
        {true, false, primaire, 8, QStringLiteral("Registre de fréquentation")},
        {true, true, primaire, 8, QStringLiteral("Registre de fréquentation")},
        {false, false, secondaire, 7, QStringLiteral("Registre de fréquentation")},
        {false, true, secondaire, 7, QStringLiteral("Registre de fréquentation (nouveau module)")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.noms);
        GlobalParams.PRJ_ABS_FO = c.prjAbsFo;
        GlobalParams.OLD_REGIST = c.oldRegist;
        TGrilleAbsencesForm *g = Grille(c.eleve);
        ASSERT_TRUE(g);
        TStringGrid *grille = g->GrilleCourante();
        const int ligne = g->LigneEleve(grille, c.eleve);
        ASSERT_GE(ligne, 0);
        // Cleared once the grid is docked, so that only the offers of the two requests below are
        // counted, and not those of the previous case.
        assistant.offres.clear();

        // The name column is the grid's fixed one: no pupil, no offer.
        grille->setCurrentCell(ligne, 0);
        Demande(g);
        EXPECT_TRUE(assistant.offres.isEmpty());

        grille->setCurrentCell(ligne, 2);
        Demande(g);
        ASSERT_EQ(assistant.offres.size(), 1);
        const TPrintOfferMessage &o = *assistant.offres.first();
        EXPECT_EQ(o.Reports.size(), c.noms);
        EXPECT_EQ(o.Reports.value(3), c.quatrieme);
        EXPECT_EQ(o.SelectedId, c.eleve->ELEVE_ID);
        EXPECT_TRUE(o.ChooseClasses && o.ChoosePeriod);
        EXPECT_FALSE(o.ChooseStudents);
        EXPECT_EQ(o.Sender, g);
        EXPECT_STREQ(g->metaObject()->className(), c.noms == 8 ? "TFrmAbsence2" : "TFrmAbsence");
    }
}

TEST_F(ImpressionGrilles, PagePrinterReportsArePreviewedThenTheGridRefreshed)
{
    TEleve *secondaire = Eleve(false);
    ASSERT_TRUE(secondaire);
    TGrilleAbsencesForm *g = Grille(secondaire);
    ASSERT_TRUE(g);
    ASSERT_STREQ(g->metaObject()->className(), "TFrmAbsence");
    int apercusPages = 0;
    QStringList fenetres;
    // The page printer's preview is a modal dialog, so it is caught here and not by the report
    // handler. The page count is read while the dialog still exists, then the dialog is turned
    // down.
    ScopedModalHandler modal([&](QDialog &d) {
        fenetres << QString::fromLatin1(d.metaObject()->className());
        if (auto *a = qobject_cast<TFrmApercu *>(&d))
            apercusPages = a->PagePrinter().PageCount();
        return int(QDialog::Rejected);
    });
    // The detail, the older grid's summary and its register while the new
    // module is off: the page printer's, each followed by the refresh.
    for (int index : {4, 5, 3}) {
        SCOPED_TRACE(index);
        fenetres.clear();
        apercusPages = 0;
        // Docking the grid and the previous report have both broadcast selections. Counting again
        // from zero makes the check below speak of this report alone. It asks for at least one,
        // since a refresh may broadcast several.
        assistant.selections = 0;
        Choix(g, index, {secondaire->Classe}, {});
        EXPECT_EQ(fenetres, QStringList{QStringLiteral("TFrmApercu")});
        EXPECT_GT(apercusPages, 0);
        EXPECT_GE(assistant.selections, 1);
    }
    EXPECT_TRUE(apercus.isEmpty()) << "nothing through the report engine";
}

TEST_F(ImpressionGrilles, RegisterDispatchWarningPrimaryChoiceAndNoRefresh)
{
    GlobalParams.PRJ_ABS_FO = true;
    GlobalParams.OLD_REGIST = true;
    TEleve *primaire = Eleve(true), *secondaire = Eleve(false);
    ASSERT_TRUE(primaire && secondaire);
    TGrilleAbsencesForm *g = Grille(primaire);
    ASSERT_TRUE(g);
    ASSERT_STREQ(g->metaObject()->className(), "TFrmAbsence2");

    // Pupils only: the two-line warning, nothing printed.
    ScriptedMessageResponder avertissement{MessageAnswer::Ok};
    // Index 3 is the register, which is made by class. With pupils and no class the grid must stop
    // at the warning, before a preview is asked for.
    Choix(g, 3, {}, {QString::number(primaire->ELEVE_ID)});
    ASSERT_EQ(avertissement.Shown().size(), 1);
    EXPECT_EQ(
        avertissement.Shown().first().text,
        QStringLiteral("Ce rapport concerne uniquement les classes.\nVeuillez sélectionner une ou plusieurs "
                       "classes dans la liste."));
    EXPECT_TRUE(apercus.isEmpty());

    // A primary first class: the primary register for every class, a report each.
    assistant.selections = 0;
    // The first class of the list decides the form of the register for all of them. Here it is a
    // primary one, so the secondary class gets the primary register too, and the composite holds 2
    // reports.
    Choix(g, 3, {primaire->Classe, secondaire->Classe}, {});
    ASSERT_EQ(apercus.size(), 1);
    EXPECT_EQ(apercus.first(), QStringLiteral("Registre de fréquentation"));
    EXPECT_EQ(composites, QList<int>{2});
    EXPECT_EQ(assistant.selections, 0) << "no refresh after a register of the new module";

    // A secondary first class: the register by columns, one report.
    Choix(g, 3, {secondaire->Classe, primaire->Classe}, {});
    ASSERT_EQ(apercus.size(), 2);
    // A second title with still one composite size means that the register by columns came as a
    // single plain report, although two classes were chosen.
    EXPECT_EQ(composites.size(), 1);

    // The enrolled register refreshes the grid and the tree's selection.
    Choix(g, 7, {primaire->Classe}, {});
    ASSERT_EQ(apercus.size(), 3);
    EXPECT_EQ(apercus.last(), QStringLiteral("Registre des élèves inscrits"));
    EXPECT_GE(assistant.selections, 1);
    EXPECT_EQ(g->ClasseCourante(), primaire->Classe);
}

TEST_F(ImpressionGrilles, EngineReportsOfTheNewerGridThenTheRefresh)
{
    GlobalParams.PRJ_ABS_FO = true;
    TEleve *primaire = nullptr;
    // The last marked pupil of a nursery or primary class is kept. The marks give the cards
    // something to print.
    for (int id : mois.marquesIds)
        if (TEleve *e = main->Ecole()->GetEleveById(id); e && e->Classe && e->Classe->IsFondamental())
            primaire = e;
    ASSERT_TRUE(primaire);
    TGrilleAbsencesForm *g = Grille(primaire);
    ASSERT_TRUE(g);
    ASSERT_STREQ(g->metaObject()->className(), "TFrmAbsence2");
    // The cards of a marked pupil, the recapitulation and the sheets of his class:
    // each previewed through the engine, then the grid and the tree refreshed.
    struct Cas
    {
        int index;
        QStringList eleves;
    };
    // Index 0 prints the cards of one pupil and so carries an id; 5 and 6 work on the class alone.
    // The same index can mean another report in the other grid: 5 goes through the page printer in
    // the older one.
    for (const Cas &c : {Cas{0, {QString::number(primaire->ELEVE_ID)}}, Cas{5, {}}, Cas{6, {}}}) {
        SCOPED_TRACE(c.index);
        apercus.clear();
        assistant.selections = 0;
        Choix(g, c.index, {primaire->Classe}, c.eleves);
        EXPECT_EQ(apercus.size(), 1);
        EXPECT_GE(assistant.selections, 1);
    }
}

TEST_F(ImpressionGrilles, RequestReadAsTheGridsDo)
{
    TPrintChoiceMessage c;
    c.ReportIndex = 6;
    // The class pointers are null on purpose: the request must be read from the keys alone, in
    // their order.
    c.Selection = {{QStringLiteral("1G A"), nullptr}, {QStringLiteral("2G B"), nullptr}};
    c.Students = {QStringLiteral("42"), QStringLiteral("7")};
    c.From = TDateTime::EncodeDate(2024, 10, 1);
    c.To = TDateTime::EncodeDate(2024, 10, 31);
    const TRequeteImpressionAbsences r = LitRequeteImpression(c);
    EXPECT_EQ(r.ReportIndex, 6);
    EXPECT_EQ(r.ClassKeys, (QStringList{QStringLiteral("1G A"), QStringLiteral("2G B")}));
    // Only the first pupil of the list is kept, as a number: "42" gives 42 and "7" is ignored. An
    // empty list gives 0, which stands for no pupil.
    EXPECT_EQ(r.EleveId, 42);
    EXPECT_EQ(r.From, c.From);
    EXPECT_EQ(r.To, c.To);
    c.Students.clear();
    EXPECT_EQ(LitRequeteImpression(c).EleveId, 0);
}

} // namespace
