// The late-arrivals list docked from the "Absences" tab: both views, the
// filters and their counts, the pupils due, the sanction asked of the
// discipline file's hook, the print and the year change.
#include "absences/ui/Frm_Retard.h"

#include "absences/Retards.h"
#include "absences/tests/AbsencesFixture.h"
#include "documents/ui/TRapport.h"
#include "platform/report/ReportEngine.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// The tests open the late-arrivals window from its button in the main window and work it through
// its own handlers. A test stores late periods in the database, calls Ouvre, sets the dates with
// Periode, then reads the tree back with Lignes or NoeudDe. The sanction hook and the preview
// handler are replaced by lambdas that record what they receive. The window reads its rows when
// asked to reload, so marks added later appear only after another reload.
class FenetreRetards : public AbsencesDb
{
protected:
    FenetreRetards()
    {
        // Registered before the main window is created, because Ouvre looks for the button in that
        // window's bar.
        InstallRetardCommand();
        a = school.studentIds.at(0);
        b = school.studentIds.at(1);
    }
    ~FenetreRetards() override
    {
        // The hook and the preview handler capture locals of the finished test, so they are
        // removed first. The window is then destroyed before its command is unregistered.
        SetAttributionSanctionRetard({});
        SetReportPreviewHandler(nullptr);
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnRecapitulatifRetard"));
    }

    static TDateTime Oct(int d) { return Day(2024, 10, d); }

    // Returns null when the button is missing or when the docked form is of another type, so
    // callers test the result before using it.
    TFrmRetard *Ouvre()
    {
        main = OuvreSessionPrincipale(QStringLiteral("EDUC"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Absences")), QSize(1200, 700));
        QAction *c = main->barModule->findChild<QAction *>(QStringLiteral("btnRecapitulatifRetard"));
        EXPECT_NE(c, nullptr);
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // with EXPECT and the function leaves by hand.
        if (!c)
            return nullptr;
        EXPECT_EQ(c->text(), QStringLiteral("Gestionnaire des Arrivées Tardives"));
        c->trigger();
        QCoreApplication::processEvents();
        return qobject_cast<TFrmRetard *>(main->DockedForm());
    }
    // Both dates are set before the close-up handler runs, so the reload works on the complete
    // period.
    static void Periode(TFrmRetard *w, TDateTime from, TDateTime to)
    {
        w->DateTimePicker1->setDate(from.ToDate());
        w->DateTimePicker2->setDate(to.ToDate());
        w->DateTimePicker1CloseUp();
    }
    // Turns each row into "name|date|period|du", where the last part appears only if column 2 has
    // an icon. A late arrival in period 1 without an icon gives "name|01/10/2024|1|"; in the
    // totals the date is empty and the third part is the count, as in "name||2|".
    static QStringList Lignes(const QTreeWidget *t)
    {
        QStringList r;
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *n = t->topLevelItem(i);
            r << n->text(3) + QLatin1Char('|') + n->text(5) + QLatin1Char('|') + n->text(6) +
                     QLatin1Char('|') + (n->icon(2).isNull() ? QString() : QStringLiteral("du"));
        }
        return r;
    }
    // Rows are matched by the displayed name, so the pupils need different names. The detail view
    // can hold several rows for one pupil and the first is returned; null means that the pupil is
    // not listed.
    QTreeWidgetItem *NoeudDe(TFrmRetard *w, int eleve)
    {
        const QString nom = main->Ecole()->GetEleveById(eleve)->GetNomPrenom();
        for (int i = 0; i < w->tgRetard->topLevelItemCount(); ++i)
            if (w->tgRetard->topLevelItem(i)->text(3) == nom)
                return w->tgRetard->topLevelItem(i);
        return nullptr;
    }
    // Goes through the year the main window holds now, so it stays valid after a year change. It
    // needs Ouvre to have been called.
    QString Nom(int eleve) { return main->Ecole()->GetEleveById(eleve)->GetNomPrenom(); }

    int a = 0, b = 0;
    std::unique_ptr<TFrmMain> main;
};

} // namespace

TEST_F(FenetreRetards, DetailAndTotalsWithFiltersAndCounts)
{
    AddPeriods(a, Oct(1), {1}, kRetard);
    AddPeriods(a, Oct(2), {2}, kRetard, AddJustification(refused)); // invalid: unjustified
    AddPeriods(b, Oct(2), {1}, kRetard, AddJustification(excuse));
    TFrmRetard *w = Ouvre();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->DateTimePicker1->date(), QDate(2025, 1, 15));
    // The window opens on the current day, when nobody was late, so the list is empty and the
    // label uses its wording for zero.
    EXPECT_EQ(w->tgRetard->topLevelItemCount(), 0);
    EXPECT_EQ(w->lblRetardInjustifie->text(), QStringLiteral("aucun retard injustifié"));

    Periode(w, Oct(1), Oct(31));
    // By day, arrival time, then period.
    EXPECT_EQ(Lignes(w->tgRetard), (QStringList{Nom(a) + QStringLiteral("|01/10/2024|1|"),
                                                Nom(b) + QStringLiteral("|02/10/2024|1|"),
                                                Nom(a) + QStringLiteral("|02/10/2024|2|")}));
    // The value kept in column 1 is 0 on the excused row and 1 on the row whose justification was
    // refused.
    EXPECT_EQ(w->tgRetard->topLevelItem(1)->data(1, Qt::UserRole).toInt(), 0);
    EXPECT_EQ(w->tgRetard->topLevelItem(2)->data(1, Qt::UserRole).toInt(), 1);
    const struct
    {
        bool j, i;
        // A checked filter hides its kind. With one justified and two unjustified rows, hiding the
        // justified leaves 2, hiding both 0, hiding the unjustified 1, and no filter 3. The two
        // labels keep counting everything in the period.
        int lignes;
    } filtres[] = {{true, false, 2}, {true, true, 0}, {false, true, 1}, {false, false, 3}};
    for (const auto &f : filtres) {
        SCOPED_TRACE(std::to_string(f.j) + std::to_string(f.i));
        // A click toggles the filter, so it is sent only when the present state differs from the
        // wanted one.
        if (w->mnuJustifie->isChecked() != f.j)
            w->mnuJustifieClick();
        if (w->mnuInjustifie->isChecked() != f.i)
            w->mnuInjustifieClick();
        EXPECT_EQ(w->tgRetard->topLevelItemCount(), f.lignes);
        EXPECT_EQ(w->lblRetardJustifie->text(), QStringLiteral("1 retard justifié"));
        EXPECT_EQ(w->lblRetardInjustifie->text(), QStringLiteral("2 retards injustifiés"));
    }

    w->mnuAffichageTotalClick();
    EXPECT_TRUE(w->tgRetard->isColumnHidden(5));
    EXPECT_TRUE(w->tgRetard->isColumnHidden(7));
    EXPECT_EQ(w->tgRetard->headerItem()->text(6), QStringLiteral("Tot NJ"));
    // The totals count unjustified arrivals, one row per pupil. The refused justification counts,
    // which gives 2 for the first pupil; the second has only an excused one and gets no row.
    EXPECT_EQ(Lignes(w->tgRetard), QStringList{Nom(a) + QStringLiteral("||2|")});
    EXPECT_TRUE(w->lblRetardJustifie->isHidden());

    w->mnuAffichageDetailClick();
    EXPECT_FALSE(w->tgRetard->isColumnHidden(5));
    EXPECT_EQ(w->tgRetard->headerItem()->text(6), QStringLiteral("Période"));

    // Last year's period: nothing.
    Periode(w, Day(2024, 6, 3), Day(2024, 6, 28));
    EXPECT_EQ(w->tgRetard->topLevelItemCount(), 0);
    // Selecting all is tried on the empty list, where there is no row to select.
    w->btnSelectAllClick();
    w->btnSizePanelClick();
    // The same button folds the side panel to 30 pixels and opens it again to 182.
    EXPECT_EQ(w->PanDetail->width(), 30);
    w->btnSizePanelClick();
    EXPECT_EQ(w->PanDetail->width(), 182);
}

TEST_F(FenetreRetards, StepsMarkThePupilAndTheHookGetsTheDatedLevelledFact)
{
    // With a step of 3, five arrivals have passed the first step (3) but not the second (6).
    GlobalParams.RET_SANCT = 3;
    for (int d : {1, 2, 3, 7, 8})
        AddPeriods(a, Oct(d), {1}, kRetard);
    AddPeriods(b, Oct(2), {1}, kRetard);
    std::vector<TDemandeFaitRetard> demandes;
    // Plays the discipline file: it stores a fact with the level asked for and returns true for
    // recorded. That stored level is what lets the window see the step as dealt with.
    SetAttributionSanctionRetard([&](const TDemandeFaitRetard &d) {
        demandes.push_back(d);
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("INSERT INTO FAIT_DISCIPLINE (FAIT_ID, ELEVE_ID, DATE_FAIT, NIVEAU_RETARD) "
                           "VALUES (77, :iEleve, :dJour, :iNiveau)"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(d.Eleve->ELEVE_ID);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(d.DateFait);
        q.ParamByName(QStringLiteral("iNiveau")).SetAsInteger(d.Niveau);
        q.ExecSQL();
        return true;
    });
    TFrmRetard *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Periode(w, Oct(1), Oct(31));
    ASSERT_NE(NoeudDe(w, a), nullptr);
    EXPECT_FALSE(NoeudDe(w, a)->icon(2).isNull());
    ASSERT_NE(NoeudDe(w, b), nullptr);
    EXPECT_TRUE(NoeudDe(w, b)->icon(2).isNull());

    w->tgRetard->setCurrentItem(NoeudDe(w, b));
    // isVisibleTo asks whether the widget would show if the window were shown, so the result does
    // not depend on the window being on screen.
    EXPECT_TRUE(w->PanRetardSanction->isVisibleTo(w));
    EXPECT_EQ(w->lblTotRetard->text(), QStringLiteral("1 retard injustifié"));
    EXPECT_FALSE(w->btnAttribuerSanction->isVisibleTo(w));

    w->tgRetard->setCurrentItem(NoeudDe(w, a));
    EXPECT_EQ(w->lblNomEleve->text(), main->Ecole()->GetEleveById(a)->GetNomMajuscule());
    EXPECT_EQ(w->lblTotRetard->text(), QStringLiteral("5 retards injustifiés"));
    ASSERT_TRUE(w->btnAttribuerSanction->isVisibleTo(w));
#ifdef QUIO_SCREENSHOT_DIR
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/frm-retard.png"));
#endif
    w->btnAttribuerSanction->click();
    ASSERT_EQ(demandes.size(), 1u);
    // The request concerns the step reached, not the whole period: 3 arrivals although the label
    // says 5. It is dated 3 October, the day of the third one, and in this mode the first date is
    // left empty.
    EXPECT_EQ(demandes[0].Nombre, 3);
    EXPECT_EQ(demandes[0].Niveau, 1);
    EXPECT_TRUE(demandes[0].Premier.IsZero());
    EXPECT_EQ(demandes[0].DateFait, Oct(3));
    EXPECT_EQ(demandes[0].CodeUser, QStringLiteral("EDUC"));
    EXPECT_FALSE(w->btnAttribuerSanction->isVisibleTo(w));
    // With level 1 recorded, five arrivals are not enough for level 2, so no row keeps its mark.
    for (int i = 0; i < w->tgRetard->topLevelItemCount(); ++i)
        EXPECT_TRUE(w->tgRetard->topLevelItem(i)->icon(2).isNull());

    // A sixth: due again, step 2.
    AddPeriods(a, Oct(9), {1}, kRetard);
    // The dates are unchanged; the call only makes the window read the added period. Six arrivals
    // make 6 / 3 = 2 steps, above the recorded level 1.
    w->DateTimePicker1CloseUp();
    EXPECT_FALSE(NoeudDe(w, a)->icon(2).isNull());
    // The pupil has six rows in the detail view but appears once among those due.
    EXPECT_EQ(w->ElevesDus().size(), 1);
}

TEST_F(FenetreRetards, WithoutStepsTheButtonShowsInTheTotalsAndDatesTheFactOnThePeriodsEnd)
{
    // Zero means no steps: nobody is marked as due, and the button depends on the view instead of
    // on a threshold.
    GlobalParams.RET_SANCT = 0;
    for (int d : {1, 2, 9})
        AddPeriods(a, Oct(d), {1}, kRetard);
    std::vector<TDemandeFaitRetard> demandes;
    SetAttributionSanctionRetard([&](const TDemandeFaitRetard &d) {
        demandes.push_back(d);
        return false;
    });
    TFrmRetard *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Periode(w, Oct(1), Oct(5));
    w->tgRetard->setCurrentItem(NoeudDe(w, a));
    EXPECT_FALSE(w->btnAttribuerSanction->isVisibleTo(w));
    w->mnuAffichageTotalClick();
    w->tgRetard->setCurrentItem(NoeudDe(w, a));
    ASSERT_TRUE(w->btnAttribuerSanction->isVisibleTo(w));
    w->btnAttribuerSanction->click();
    ASSERT_EQ(demandes.size(), 1u);
    // The arrival of 9 October lies outside the chosen period, which leaves 2. Without steps the
    // level is 0, and the request carries 1 October as first date and the end of the period, 5
    // October, as the date of the fact.
    EXPECT_EQ(demandes[0].Nombre, 2);
    EXPECT_EQ(demandes[0].Niveau, 0);
    EXPECT_EQ(demandes[0].Premier, Oct(1));
    EXPECT_EQ(demandes[0].DateFait, Oct(5));
    // Nothing recorded: the button stays.
    EXPECT_TRUE(w->btnAttribuerSanction->isVisibleTo(w));
}

TEST_F(FenetreRetards, PrintTakesTheGridInOrderWithTheTitleOfTheFilters)
{
    AddPeriods(a, Oct(1), {1}, kRetard);
    AddPeriods(b, Oct(2), {3}, kRetard, AddJustification(excuse));
    // The name is written to the stored settings as well as to the loaded ones, so it is still
    // there if opening the window reads the settings again.
    SetParam("NOM_OFFIC", QStringLiteral("Athénée Royal"));
    GlobalParams.NOM_OFFIC = QStringLiteral("Athénée Royal");
    TFrmRetard *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Periode(w, Oct(1), Oct(31));
    // Hides the justified rows. Only the first pupil remains, and the title changes to the
    // unjustified list.
    w->mnuJustifieClick();
    std::unique_ptr<TRapport2> r = w->PrepareRapport();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->NodeCount(), 1);
    // The variables come as "name=value" texts, so name and value are checked together.
    const QStringList v = r->Variables();
    EXPECT_TRUE(v.contains(QStringLiteral("NomRapport=Liste des retards injustifiés")));
    EXPECT_TRUE(v.contains(QStringLiteral("NomEcole=Athénée Royal")));
    EXPECT_TRUE(v.contains(QStringLiteral("DateDebut=mardi 1 octobre 2024")));
    EXPECT_TRUE(v.contains(QStringLiteral("DateJour=mercredi 15 janvier 2025 10:00")));
    const QTreeWidgetItem *n = r->Tree()->topLevelItem(0);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->text(0), Nom(a));

    QStringList titres, textes;
    SetReportPreviewHandler([&](TReportDocument &d) {
        titres << d.Title();
        for (const TReportPage &p : d.Pages())
            textes << p.Texts();
        return false;
    });
    TWindowMessage impression(MSG_IMPRESSION, 0, 0);
    // The print is asked for by the broadcast message, as the main window's command would do, and
    // not by calling Print. A single title shows that one preview was opened in answer.
    SendToAllWindows(impression);
    ASSERT_EQ(titres, QStringList{QStringLiteral("Liste des retards injustifiés")});
    EXPECT_TRUE(textes.join(QLatin1Char('\n')).contains(main->Ecole()->GetEleveById(a)->GetNomMajuscule()));

    // Both filters: no node, the box instead of a preview.
    w->mnuInjustifieClick();
    // A null report is how PrepareRapport says there is nothing to print, and Print then shows the
    // box.
    EXPECT_EQ(w->PrepareRapport(), nullptr);
    boxes.Script(MessageAnswer::Ok);
    w->Print();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().at(0).text, QStringLiteral("Aucune information à imprimer."));
    EXPECT_EQ(titres.size(), 1);
}

TEST_F(FenetreRetards, AYearChangeReloadsOnTheNewYear)
{
    AddPeriods(a, Oct(1), {1}, kRetard);
    TFrmRetard *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Periode(w, Oct(1), Oct(31));
    ASSERT_EQ(w->tgRetard->topLevelItemCount(), 1);
    w->mnuAffichageTotalClick();
    // Stored after the list was loaded, so this row can appear only if the year change reads the
    // database again.
    AddPeriods(b, Oct(2), {1}, kRetard);
    // The main window frees the year it showed and hands the new one.
    main->ChangeAnnee(main->Ecole()->AnneeScolaire);
    ASSERT_NE(main->Ecole(), nullptr);
    EXPECT_EQ(w->Ecole(), main->Ecole());
    EXPECT_TRUE(w->mnuAffichageTotal->isChecked());
    // The totals view and the October dates survive the change, and the added pupil is now listed.
    EXPECT_EQ(Lignes(w->tgRetard),
              (QStringList{Nom(a) + QStringLiteral("||1|"), Nom(b) + QStringLiteral("||1|")}));
}
