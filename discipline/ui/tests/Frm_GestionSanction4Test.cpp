// The sanctions manager docked from the "Discipline" tab of a logged-in
// secretary: the list and its filters, site nodes, "Valider", the print
// offer and the year change.
#include "discipline/ui/Frm_GestionSanction4.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/StringGrid.h"
#include "demo/SchoolFixture.h"
#include "discipline/SanctionSaisie.h"
#include "discipline/tests/SanctionsPlanifieesFixture.h"
#include "discipline/ui/Frm_Agravation2.h"
#include "discipline/ui/Frm_RepportSanction.h"
#include "discipline/ui/tests/OuvertureFenetres.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace {

using MA = MessageAnswer;

// Checks the sanctions manager, a tree of planned sanction days grouped by school site, with
// filters, validation, postponing, aggravation and print offers. The tests write facts, sanctions
// and planned days to the database, make the window reload, then read the tree and the stored
// rows. Dialogs opened on the way are answered by scoped handlers and message boxes by scripted
// answers, so nothing waits for a user. Print offers leave the window as broadcast messages, which
// a small listener collects. A reload rebuilds the rows, so nodes are looked up again after it.
struct SchemaGestionFenetre
{
    SchemaGestionFenetre()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
    }
};

// Keeps the offers of 6027 that reach the windows.
class EcouteOffres : public QObject
{
public:
    // Registered for as long as it lives, so a listener declared in a test receives the offers
    // sent until the end of that test.
    EcouteOffres() { RegisterMessageReceiver(this); }
    ~EcouteOffres() override { UnregisterMessageReceiver(this); }
    // One entry for each offer received, holding its report titles in order. The position in that
    // order is the index sent back as the user's choice.
    QList<QStringList> offres;
    QObject *expediteur = nullptr;

protected:
    void customEvent(QEvent *e) override
    {
        // Other messages reach this object too. FromEvent gives null for them and they are
        // ignored.
        if (auto *o = TPrintOfferMessage::FromEvent(e)) {
            offres << o->Reports;
            expediteur = o->Sender;
        }
    }
};

// The schema base comes first, so the tables are registered before env and school are built. main
// is filled by Ouvre.
class FenetreGestionSanctions : private SchemaGestionFenetre, public ::testing::Test
{
protected:
    FenetreGestionSanctions()
    {
        // The window opens on today's sanctions, so this date decides which planned days appear
        // before a test changes the period.
        Clock::SetFixed(TDateTime::EncodeDateTime(2024, 10, 13, 10, 0, 0));
        InstallGestionSanction4Command();
        // A punishment type of its own, so that the family "Punition" has something to list in the
        // first test.
        AddSanctionType(QStringLiteral("Lignes"), QStringLiteral("Punition"));
    }
    ~FenetreGestionSanctions() override
    {
        // The printer set by a test refers to that test's local list, which no longer exists at
        // this point.
        SetPlanningPrinter({});
        // Destroys the windows while their command and the fixed clock are still in place; left to
        // itself, main would go after this body.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnGestionSanctions"));
        Clock::Reset();
    }
    static TDateTime Jour(int m, int d) { return TDateTime::EncodeDate(2024, m, d); }
    // Returns the new fact's id for AddDisciplineSanction. The person named here is the text
    // expected later in column 6.
    int Fait(int eleve, TDateTime jour)
    {
        return AddDisciplineFact({eleve, jour, TDateTime(), QStringLiteral("Fait"), QString(), QString(),
                                  QString(), QStringLiteral("Mme Roy"), QString(), QString()});
    }
    TFrmGestionSanction4 *Ouvre()
    {
        // Opened without any planned day, in the tests as they stand. Rows added afterwards are
        // not seen until FormShow, Periode or another filter reloads the tree.
        auto *w = OuvreFenetreDiscipline<TFrmGestionSanction4>(main, QStringLiteral("EDUC"),
                                                               "btnGestionSanctions", QSize(1200, 700));
        if (QAction *a = main->barModule->findChild<QAction *>(QStringLiteral("btnGestionSanctions")))
            EXPECT_EQ(a->text(), QStringLiteral("Gestionnaire des Sanctions"));
        return w;
    }
    static void Periode(TFrmGestionSanction4 *w, TDateTime debut, TDateTime fin)
    {
        // Both dates are set before the handler that closes the calendar is called directly, so
        // the reload it makes covers the whole new period.
        w->DateTimePicker1->setDate(debut.ToDate());
        w->DateTimePicker2->setDate(fin.ToDate());
        w->DateTimePicker2CloseUp();
    }
    static QStringList Textes(const QTreeWidget *t)
    {
        QStringList r;
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(t)); *it; ++it)
            r << ((*it)->parent() ? QStringLiteral("> ") : QString()) + (*it)->text(0) + QLatin1Char('|') +
                     (*it)->text(2) + QLatin1Char('|') + (*it)->text(3);
        return r;
    }
    static QTreeWidgetItem *Noeud(const QTreeWidget *t, const QString &sanction)
    {
        // Walks the whole tree, site nodes and their children alike, and returns the first row
        // with that text in the sanction column, or null. The text carries a position, as in
        // "Retenue 2H (1/2)", when the sanction has several days. Without it, two sanctions of one
        // kind cannot be told apart. The cast is there because the iterator takes a non-const
        // tree.
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(t)); *it; ++it)
            if ((*it)->text(2) == sanction)
                return *it;
        return nullptr;
    }
    // Two pupils of the year in classes of different sites.
    void DeuxSites()
    {
        // Needs the open main window for its school. e1 becomes the first pupil whose class has a
        // site, e2 the first one after that at a different site. If no second site is found e2
        // stays 0, so a test that needs both checks them.
        TEcole *ecole = main->Ecole();
        for (int id : school.studentIds) {
            TEleve *e = ecole->GetEleveById(id);
            if (!e || !e->Classe || !e->Classe->GetImplantation())
                continue;
            if (e1 == 0)
                e1 = id;
            else if (e->Classe->GetImplantation() != ecole->GetEleveById(e1)->Classe->GetImplantation()) {
                e2 = id;
                return;
            }
        }
    }
    QString Nom(int eleve) const
    {
        // The name as the tree shows it: surname in capitals, a space, then the first name. The
        // pupil must belong to the current year, as the pointer is not tested.
        TEleve *e = main->Ecole()->GetEleveById(eleve);
        return e->GetNomMajuscule() + QLatin1Char(' ') + e->PRENOM;
    }

    TestDataModule env;
    SchoolFixtureResult school = BuildSchoolFixture({40, 0, 2024});
    ScriptedMessageResponder boxes;
    std::unique_ptr<TFrmMain> main;
    int e1 = 0, e2 = 0;
};

// Today's detentions at the start; site nodes in a school with two sites;
// filters reload; a carried-out day shows without a box only with "Toutes
// les sanctions"; ticking a site ticks its days; "Valider" writes the
// controller; the refusals.
TEST_F(FenetreGestionSanctions, ListsTicksAndValidatesWithSiteNodes)
{
    TFrmGestionSanction4 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    DeuxSites();
    ASSERT_NE(e1, 0);
    ASSERT_NE(e2, 0);
    // The rows set up here and their part in the counts below: for e1, a two-day detention on 13
    // and 20 October; for e2, an open day on the 13th and one already carried out on the 14th; and
    // for e1 again, a punishment on the 15th, which belongs to another family.
    const int s1 = AddDisciplineSanction(Fait(e1, Jour(10, 1)), QStringLiteral("Retenue 2H"), 0);
    const int j1 = AddPlannedDay(s1, Jour(10, 13), false, TDateTime::EncodeTime(13, 0, 0, 0),
                                 TDateTime::EncodeTime(15, 0, 0, 0));
    AddPlannedDay(s1, Jour(10, 20), false);
    const int s2 = AddDisciplineSanction(Fait(e2, Jour(10, 2)), QStringLiteral("Retenue 1H"), 0);
    const int j2 = AddPlannedDay(s2, Jour(10, 13), false);
    const int fait3 = Fait(e2, Jour(10, 3));
    const int s3 = AddDisciplineSanction(fait3, QStringLiteral("Retenue 1H"), 0);
    AddPlannedDay(s3, Jour(10, 14), true);
    AddPlannedDay(AddDisciplineSanction(Fait(e1, Jour(10, 4)), QStringLiteral("Lignes"), 0), Jour(10, 15),
                  false);
    // The window was opened before these rows existed, so it is made to start again.
    w->FormShow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Gestionnaire de Sanctions"));
    EXPECT_EQ(w->cmbFamilleSanction->currentText(), QStringLiteral("Retenue"));
    // Today only: both pupils' days of 13 October, each under its site.
    ASSERT_EQ(w->DCTreeGrid1->topLevelItemCount(), 2);
    EXPECT_TRUE(w->DCTreeGrid1->rootIsDecorated());
    for (int i = 0; i < 2; ++i) {
        QTreeWidgetItem *site = w->DCTreeGrid1->topLevelItem(i);
        EXPECT_TRUE(site->font(0).bold());
        EXPECT_EQ(site->childCount(), 1);
        // A site node has no sanction line behind it. This null is how the code below tells sites
        // from sanctions.
        EXPECT_EQ(w->LigneDuNoeud(site), nullptr);
    }
    // The total counts sanctions: two days, and not the four nodes of the tree.
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral(" Nombre total de sanction : 2"));
    QTreeWidgetItem *n1 = Noeud(w->DCTreeGrid1, QStringLiteral("Retenue 2H (1/2)"));
    ASSERT_NE(n1, nullptr);
    EXPECT_EQ(n1->text(0), Nom(e1));
    EXPECT_EQ(n1->text(4), QStringLiteral("13:00"));
    EXPECT_EQ(n1->text(5), QStringLiteral("15:00"));
    EXPECT_EQ(n1->text(6), QStringLiteral("Mme Roy"));
    EXPECT_TRUE(w->DCTreeGrid1->isColumnHidden(7));

    // Refusals: nothing ticked, no row or a site row highlighted.
    boxes.Script(MA::Ok);
    w->SpeedButton1->click();
    EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Veuillez cocher un ou plusieurs élèves."));
    // A site row is highlighted, which is not a pupil, so postponing must refuse it as it would an
    // empty selection.
    w->DCTreeGrid1->setCurrentItem(n1->parent());
    boxes.Script(MA::Ok);
    w->btnRepportClick();
    EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Veuillez sélectionner un élève en surbrillance."));

    Periode(w, Jour(10, 1), Jour(10, 31));
    // The open detentions of October are those of the 13th and 20th for e1 and the 13th for e2,
    // hence 3. The day carried out on the 14th is left out, and so is the punishment.
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral(" Nombre total de sanction : 3"));
    w->btnToutesLesSanctions->click();
    // The day of the 14th now joins the three others.
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral(" Nombre total de sanction : 4"));
    QTreeWidgetItem *fait = nullptr;
    // Searched by fact, because e2 has two rows that both read "Retenue 1H".
    for (QTreeWidgetItemIterator it(w->DCTreeGrid1); *it; ++it)
        if (const TLigneGestionSanction *l = w->LigneDuNoeud(*it); l && l->FaitId == fait3)
            fait = *it;
    ASSERT_NE(fait, nullptr);
    EXPECT_FALSE(fait->flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(fait->icon(0).isNull());
    CaptureFenetre(main.get(), QStringLiteral("gestion_sanctions_deux_sites.png"));

    // Ticking e2's site ticks its open day, not the one carried out.
    QTreeWidgetItem *site2 = Noeud(w->DCTreeGrid1, QStringLiteral("Retenue 1H"))->parent();
    ASSERT_NE(site2, nullptr);
    site2->setCheckState(0, Qt::Checked);
    int cochees = 0;
    for (int i = 0; i < site2->childCount(); ++i)
        if (site2->child(i)->checkState(0) == Qt::Checked)
            ++cochees;
    EXPECT_EQ(cochees, 1);
    // Ticking alone writes nothing: the day is still open in the database until "Valider" is
    // clicked.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT REALISE FROM SANCTION_PLANIFICATION WHERE "
                                        "SANCTION_PLANIFICATION_ID = %1")
                             .arg(j2))
                  .toString(),
              QStringLiteral("0"));
    // The reloads since the first lookup have replaced the rows, so the earlier pointer must not
    // be used.
    n1 = Noeud(w->DCTreeGrid1, QStringLiteral("Retenue 2H (1/2)"));
    n1->setCheckState(0, Qt::Checked);
    w->SpeedButton1->click();
    for (int j : {j1, j2}) {
        SCOPED_TRACE(std::to_string(j));
        // The controller written is the code of the logged-in user, for the day ticked by hand and
        // for the one ticked through its site.
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT CONTROLEUR FROM SANCTION_PLANIFICATION WHERE "
                                            "SANCTION_PLANIFICATION_ID = %1")
                                 .arg(j))
                      .toString(),
                  QStringLiteral("EDUC"));
    }
    // Reloaded: both days are now carried out, without a box.
    n1 = Noeud(w->DCTreeGrid1, QStringLiteral("Retenue 2H (1/2)"));
    // The row is still listed after it was carried out, because all sanctions are being shown.
    ASSERT_NE(n1, nullptr);
    EXPECT_FALSE(n1->flags() & Qt::ItemIsUserCheckable);
    w->btnSelectAllClick();
    int boites = 0;
    for (QTreeWidgetItemIterator it(w->DCTreeGrid1); *it; ++it)
        if (w->LigneDuNoeud(*it) && (*it)->checkState(0) == Qt::Checked)
            ++boites;
    EXPECT_EQ(boites, 1); // the day of 20 October

    // Punishments: one row, offers only their planning headed "Réalisé".
    w->cmbFamilleSanction->setCurrentText(QStringLiteral("Punition"));
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral(" Nombre total de sanction : 1"));
}

// The print offers by family, the planning printed with its kind's tick
// column, and the period after 6039.
TEST_F(FenetreGestionSanctions, OffersPlanningAndYearChange)
{
    TFrmGestionSanction4 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    // An empty day: no row, blank status.
    EXPECT_EQ(w->DCTreeGrid1->topLevelItemCount(), 0);
    // With no rows the status is blank and does not announce a total of 0.
    EXPECT_EQ(w->StatusBar1->currentMessage(), QString());

    QList<TPlanningGestion> imprimes;
    // The planning is copied into a local list instead of being printed.
    SetPlanningPrinter([&imprimes](const TPlanningGestion &p) { imprimes << p; });
    EcouteOffres ecoute;
    // What one family must offer: the number of reports, the place of the planning among them, the
    // heading of the tick column and the start of the planning's name.
    struct Cas
    {
        const char *famille;
        int titres;
        int planning; // index of the planning title
        const char *typeCheck;
        const char *nom;
    };
    for (const Cas &c : {Cas{"Retenue", 4, 3, "Présent", "Planning des retenues du "},
                         Cas{"Renvoi", 2, 1, "Réalisé", "Planning des exclusions du "},
                         Cas{"Punition", 1, 0, "Réalisé", "Planning des punitions du "}}) {
        SCOPED_TRACE(c.famille);
        w->cmbFamilleSanction->setCurrentText(QString::fromLatin1(c.famille));
        // Emptied for each family, so that the size of 1 below means one offer for this request.
        ecoute.offres.clear();
        TWindowMessage impression(MSG_IMPRESSION);
        // The event is handled before sendEvent returns, so the offer has already reached the
        // listener on the next line.
        QCoreApplication::sendEvent(w, &impression);
        ASSERT_EQ(ecoute.offres.size(), 1);
        EXPECT_EQ(ecoute.offres.first().size(), c.titres);
        EXPECT_EQ(ecoute.expediteur, w);
        // The title is built from the family, for example "Planning des Retenues". value() gives
        // an empty text for an index out of range, so a short list fails the comparison and does
        // not stop the program.
        EXPECT_EQ(ecoute.offres.first().value(c.planning),
                  QStringLiteral("Planning des ") + QString::fromLatin1(c.famille) + QLatin1Char('s'));
        TPrintChoiceMessage choix;
        choix.ReportIndex = c.planning;
        // The answer goes straight to the window, which must map the index back to the report it
        // offered and call the printer once.
        QCoreApplication::sendEvent(w, &choix);
        ASSERT_EQ(imprimes.size(), 1);
        EXPECT_EQ(imprimes.first().TypeCheck, QString::fromUtf8(c.typeCheck));
        EXPECT_TRUE(imprimes.first().Nom.startsWith(QString::fromUtf8(c.nom)));
        EXPECT_EQ(imprimes.first().Grille, w->DCTreeGrid1);
        EXPECT_EQ(imprimes.first().ColonneOmise, 8);
        imprimes.clear();
    }

    main->ChangeAnnee(main->Ecole()->AnneeScolaire);
    // The docked window is fetched again after the year change and not assumed to be the same
    // object. It must then work on the main window's current school.
    w = qobject_cast<TFrmGestionSanction4 *>(main->DockedForm());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Ecole(), main->Ecole());
    // After the change the period covers the school year, from 1 September 2024 to 30 June 2025,
    // and no longer the single day shown at the start.
    EXPECT_EQ(w->DateTimePicker1->date(), QDate(2024, 9, 1));
    EXPECT_EQ(w->DateTimePicker2->date(), QDate(2025, 6, 30));
}

// Postponing from the row of a sanction's third day moves its first open
// day, not the row's; an aggravation cancelled changes nothing; a row whose
// fact is gone is named and the list read again.
TEST_F(FenetreGestionSanctions, PostponeActsOnTheNextPlannedDay)
{
    TFrmGestionSanction4 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    DeuxSites();
    const int fait = Fait(e1, Jour(10, 1));
    // Three open days, on the 7th, 14th and 21st, are numbered (1/3) to (3/3) by date.
    const int s = AddDisciplineSanction(fait, QStringLiteral("Retenue 2H"), 0);
    const int j1 = AddPlannedDay(s, Jour(10, 7), false);
    AddPlannedDay(s, Jour(10, 14), false);
    const int j3 = AddPlannedDay(s, Jour(10, 21), false);
    Periode(w, Jour(10, 1), Jour(10, 31));
    QTreeWidgetItem *troisieme = Noeud(w->DCTreeGrid1, QStringLiteral("Retenue 2H (3/3)"));
    ASSERT_NE(troisieme, nullptr);
    w->DCTreeGrid1->setCurrentItem(troisieme);

    int vues = 0;
    {
        // Closes the dialog as if cancelled and counts it. Without the count, a click that opened
        // nothing would pass the check below just as well.
        ScopedModalHandler h([&vues](QDialog &d) {
            auto *dlg = qobject_cast<TFrmAgravation2 *>(&d);
            EXPECT_NE(dlg, nullptr);
            ++vues;
            return int(QDialog::Rejected);
        });
        w->btnAgravSanc->click();
    }
    EXPECT_EQ(vues, 1);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE WHERE ELEVE_ID = %1").arg(e1))
                  .toInt(),
              1);

    // Found and selected again, as the earlier node may have been replaced by a reload.
    troisieme = Noeud(w->DCTreeGrid1, QStringLiteral("Retenue 2H (3/3)"));
    ASSERT_NE(troisieme, nullptr);
    w->DCTreeGrid1->setCurrentItem(troisieme);
    {
        ScopedModalHandler h([&vues](QDialog &d) {
            auto *dlg = qobject_cast<TFrmRepportSanction *>(&d);
            EXPECT_NE(dlg, nullptr);
            if (!dlg)
                return int(QDialog::Rejected);
            ++vues;
            // The selected row is the 21st, but the dialog proposes the 7th, the sanction's first
            // open day.
            EXPECT_EQ(dlg->dtDateRepportSanction->date(), QDate(2024, 10, 7));
            dlg->dtDateRepportSanction->setDate(QDate(2024, 10, 28));
            dlg->MaskEdit1->setText(QStringLiteral("14:00"));
            dlg->MaskEdit2->setText(QStringLiteral("16:00"));
            // The click sets the dialog's result, which the handler returns as a user's
            // confirmation would.
            dlg->BitBtn1->click();
            return dlg->result();
        });
        w->btnRepport->click();
    }
    EXPECT_EQ(vues, 2);
    // Keeps the first ten characters of the stored value, the year, month and day, so a time part
    // cannot disturb the comparison.
    auto jour = [](int id) -> QString {
        return FirstValue(QStringLiteral("SELECT DATESANCTION FROM SANCTION_PLANIFICATION WHERE "
                                         "SANCTION_PLANIFICATION_ID = %1")
                              .arg(id))
            .toString()
            .left(10);
    };
    EXPECT_EQ(jour(j1), QStringLiteral("2024-10-28"));
    EXPECT_EQ(jour(j3), QStringLiteral("2024-10-21"));
    // Reloaded: the moved day is now the last of the three.
    EXPECT_NE(Noeud(w->DCTreeGrid1, QStringLiteral("Retenue 2H (3/3)")), nullptr);
    // With the 7th moved to the 28th, the days are the 14th, 21st and 28th. The numbers follow the
    // dates, so the moved day goes from first to third.
    EXPECT_EQ(Noeud(w->DCTreeGrid1, QStringLiteral("Retenue 2H (3/3)"))->text(3),
              QStringLiteral("28/10/2024"));

    // Aggravated from the first row: the sanction's open days are closed and
    // a new aggravation fact carries the new sanction.
    w->DCTreeGrid1->setCurrentItem(Noeud(w->DCTreeGrid1, QStringLiteral("Retenue 2H (1/3)")));
    {
        ScopedModalHandler h([&vues](QDialog &d) {
            auto *dlg = qobject_cast<TFrmAgravation2 *>(&d);
            EXPECT_NE(dlg, nullptr);
            if (!dlg)
                return int(QDialog::Rejected);
            ++vues;
            dlg->cmbTypeSanction->setCurrentIndex(
                dlg->cmbTypeSanction->findText(QStringLiteral("Retenue 3H")));
            // Row 0 is the only day typed for the new sanction, and its text is given as a user
            // would enter it.
            dlg->HyperGrid2->commitCellText(0, chDate, QStringLiteral("30/10/2024"));
            dlg->BitBtn1->click();
            return dlg->result();
        });
        w->btnAgravSanc->click();
    }
    EXPECT_EQ(vues, 3);
    // Exactly one fact is marked as an aggravation, which shows that the cancelled attempt earlier
    // left none behind.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE WHERE ELEVE_ID = %1 AND "
                                        "AGRAVATION = '1'")
                             .arg(e1))
                  .toInt(),
              1);
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM SANCTION_PLANIFICATION WHERE SANCTION_ID = %1 AND "
                                  "REALISE = '0'")
                       .arg(s))
            .toInt(),
        0);
    // The new sanction's day is listed (the old days are carried out now).
    ASSERT_NE(Noeud(w->DCTreeGrid1, QStringLiteral("Retenue 3H")), nullptr);
    EXPECT_EQ(Noeud(w->DCTreeGrid1, QStringLiteral("Retenue 3H"))->text(3), QStringLiteral("30/10/2024"));
    // The old days are closed, and the list leaves out those carried out unless all sanctions are
    // asked for.
    EXPECT_EQ(Noeud(w->DCTreeGrid1, QStringLiteral("Retenue 2H (1/3)")), nullptr);

    // The pupil's facts deleted elsewhere: named, no dialog.
    w->DCTreeGrid1->setCurrentItem(Noeud(w->DCTreeGrid1, QStringLiteral("Retenue 3H")));
    // The order goes from planned days to sanctions to facts. Each delete finds its rows through
    // the tables below it, so removing the facts first would leave the other two with nothing to
    // match.
    ExecSql(QStringLiteral("DELETE FROM SANCTION_PLANIFICATION WHERE SANCTION_ID IN (SELECT SANCTION_ID FROM "
                           "SANCTION_DISCIPLINE WHERE FAIT_ID IN (SELECT FAIT_ID FROM FAIT_DISCIPLINE WHERE "
                           "ELEVE_ID = %1))")
                .arg(e1));
    ExecSql(QStringLiteral("DELETE FROM SANCTION_DISCIPLINE WHERE FAIT_ID IN (SELECT FAIT_ID FROM "
                           "FAIT_DISCIPLINE WHERE ELEVE_ID = %1)")
                .arg(e1));
    ExecSql(QStringLiteral("DELETE FROM FAIT_DISCIPLINE WHERE ELEVE_ID = %1").arg(e1));
    // A dialog opened by mistake is refused instead of waiting.
    ScopedModalHandler refus([&vues](QDialog &) {
        ++vues;
        return int(QDialog::Rejected);
    });
    boxes.Script(MA::Ok);
    w->btnRepport->click();
    // The count stays at 3, so the missing fact was noticed before any dialog opened.
    EXPECT_EQ(vues, 3);
    EXPECT_TRUE(boxes.Shown().last().text.contains(QStringLiteral("n'existent plus")));
    // The list was read again after the message: the row still on screen at the click is gone.
    EXPECT_EQ(w->DCTreeGrid1->topLevelItemCount(), 0);
}

} // namespace
