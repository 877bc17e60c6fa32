// "Statistiques des Absences" docked in the main window of a logged-in
// secretary on the "Absences" tab: the summary, the period totals, the
// letter thresholds and their print offer, the irregular lists, a closed
// year and the refused edits.
#include "absences/tests/AbsencesFixture.h"
#include "absences/ui/Frm_RecapAbsence.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/Class_ModelesDocuments.h"
#include "documents/DocumentsSchema.h"
#include "documents/tests/DocxFixture.h"
#include "documents/ui/WordMergeRun.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_DocumentsEleve.h"
#include "platform/report/ui/Frm_Apercu.h"
#include "platform/report/ui/Frm_ReportPreview.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

using M = MessageAnswer;

// Keeps the print offers that reach the open windows.
class OffresRecap : public QObject
{
public:
    // Registration lasts exactly as long as the object: the destructor undoes it, so a receiver
    // local to a test stops getting window messages when that test ends.
    OffresRecap() { RegisterMessageReceiver(this); }
    ~OffresRecap() override { UnregisterMessageReceiver(this); }
    // One entry per offer, holding the report titles in the order shown. The lists are not cleared
    // between requests, so a test reads its second offer at index 1.
    QList<QStringList> offres;
    QList<int> selections;

protected:
    // FromEvent yields null for other events, which are then ignored. Both lists grow together, so
    // offres[i] and selections[i] describe the same offer.
    void customEvent(QEvent *e) override
    {
        if (const TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(e)) {
            offres << o->Reports;
            selections << o->SelectedId;
        }
    }
};

// Fixture that owns the main window and opens the statistics form through its toolbar button.
// Tests first write their rows in the database, then call Ouvre, then drive the widgets and read
// back labels, rows or stored values.
class RecapAbsenceUi : public AbsencesDb
{
protected:
    RecapAbsenceUi() : AbsencesDb({60, 0, kYear}, &RegisterDocumentsSchema)
    {
        InstallRecapAbsence();
        // The thresholds are set both through SetParam and in GlobalParams. Keep the two groups
        // equal, as the tests rely on the ranges that 9, 15 and 20 delimit.
        SetParam("NB_J_LETR1", QStringLiteral("9"));
        SetParam("NB_J_LETR2", QStringLiteral("15"));
        SetParam("NB_J_LETR3", QStringLiteral("20"));
        GlobalParams.NB_J_LETR1 = 9;
        GlobalParams.NB_J_LETR2 = 15;
        GlobalParams.NB_J_LETR3 = 20;
    }
    ~RecapAbsenceUi() override
    {
        // The window goes first, while the module command and the preview handler still exist.
        // Left to the member's own destruction, it would outlive both.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnStatistiquesAbsences"));
        // The tests install handlers that capture their local variables by reference. Dropping the
        // handler here keeps it from being called once those variables are gone.
        SetReportPreviewHandler(nullptr);
    }

    // Opens a session and the form by the same path as a user, through the action of the module
    // bar. The default rights value sets the fifteen low bits. The result is null if the button is
    // missing or another form is docked, so callers assert on it before use.
    TFrmRecapAbsence *Ouvre(const QString &user = QStringLiteral("SECR"), int droits = (1 << 15) - 1)
    {
        main =
            OuvreSessionPrincipale(user, droits, ModuleIndex(QStringLiteral("Absences")), QSize(1200, 800));
        QAction *a = main->barModule->findChild<QAction *>(QStringLiteral("btnStatistiquesAbsences"));
        EXPECT_NE(a, nullptr);
        // A fatal gtest assertion cannot be used in a function that returns a value, hence the
        // expectation above followed by this explicit return before the pointer is used.
        if (!a)
            return nullptr;
        EXPECT_EQ(a->text(), QStringLiteral("Statistiques des Absences"));
        a->trigger();
        // Delivers the events still queued by the trigger before the docked form is asked for.
        QCoreApplication::processEvents();
        return qobject_cast<TFrmRecapAbsence *>(main->DockedForm());
    }
    // Finds the tree node that holds the same pupil object as the school of the window and makes
    // it current. FAIL leaves only this helper, so the calling test goes on with whatever pupil
    // was shown before.
    void Selectionne(int eleveId)
    {
        TEleve *e = main->Ecole()->GetEleveById(eleveId);
        for (QTreeWidgetItemIterator it(main->tvArbreItm); *it; ++it)
            if (NodeEleve(*it) == e) {
                main->tvArbreItm->setCurrentItem(*it);
                // The change handler is called directly, so the form is told of the pupil even if
                // this node was already the current one.
                main->tvArbreItmChange(*it);
                return;
            }
        FAIL() << "pupil not in the tree";
    }
    // Imitates a user's typing. In Qt, setText clears the modified flag and does not emit
    // editingFinished, so both have to be supplied by hand for the field's handler to see an edit.
    static void Tape(QLineEdit *e, const QString &texte)
    {
        e->setText(texte);
        e->setModified(true);
        Q_EMIT e->editingFinished();
    }
    // Sets the half-days a pupil brings with him before any recorded period. The tests call it
    // before Ouvre, so that the form finds the value when it reads the pupil.
    static void Init(int eleveId, int n)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE INFO_ELEVE SET ABSENCE_INIT = :iN WHERE ELEVE_ID = :iE"));
        q.ParamByName(QStringLiteral("iN")).SetAsInteger(n);
        q.ParamByName(QStringLiteral("iE")).SetAsInteger(eleveId);
        q.ExecSQL();
        // Exactly one row must change. A pupil without an INFO_ELEVE row would otherwise leave the
        // later totals wrong with no hint of the cause.
        ASSERT_EQ(q.RowsAffected(), 1);
    }
    // Reads the database and not the form, which lets the edit tests tell a refused value from one
    // that was written.
    static int InitStocke(int eleveId)
    {
        return FirstValue(
                   QStringLiteral("SELECT ABSENCE_INIT FROM INFO_ELEVE WHERE ELEVE_ID = %1").arg(eleveId))
            .toInt();
    }
    // Top-level rows only, in the order displayed, which is what the sort check needs.
    static QStringList Colonne(const QTreeWidget *t, int c)
    {
        QStringList r;
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            r << t->topLevelItem(i)->text(c);
        return r;
    }
    // Looks a row up by the pupil id stored in column 0, so it depends on neither the sort order
    // nor the names. Null means that the pupil is not listed, and several tests assert just that.
    static QTreeWidgetItem *LigneDe(const QTreeWidget *t, int eleveId)
    {
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            if (t->topLevelItem(i)->data(0, TFrmRecapAbsence::kRoleEleve).toInt() == eleveId)
                return t->topLevelItem(i);
        return nullptr;
    }
    // Saves a picture only in builds that define QUIO_SCREENSHOT_DIR. Otherwise it does nothing,
    // and the casts keep the unused parameters from raising warnings.
    static void Capture(QWidget *w, const QString &nom)
    {
#ifdef QUIO_SCREENSHOT_DIR
        QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
        w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR) + QLatin1Char('/') + nom);
#else
        (void)w;
        (void)nom;
#endif
    }

    // Owns the window in which the form is docked. Pointers obtained from Ouvre must not be used
    // once this is reset.
    std::unique_ptr<TFrmMain> main;
};

// The summary of the selected pupil, with the justified half-days as the
// difference (2 justified and 2 unjustified periods of a morning under a
// threshold of 3: absent, not unjustified), late arrivals and the model rows.
TEST_F(RecapAbsenceUi, SummaryOfTheSelectedPupil)
{
    // Recorded half-days: the mixed morning of the 12th, the unjustified afternoon of the 13th and
    // the justified morning of the 18th, so 3 in all with 1 unjustified. Type 2 rows are late
    // arrivals and stay out of these figures.
    const int id = school.studentIds.at(3);
    AddPeriods(id, Day(2024, 11, 12), {1, 2}, 1, AddJustification(medical));
    AddPeriods(id, Day(2024, 11, 12), {3, 4}, 1);
    AddPeriods(id, Day(2024, 11, 13), {6, 7}, 1);
    AddPeriods(id, Day(2024, 11, 14), {1}, 2);
    AddPeriods(id, Day(2024, 11, 15), {1}, 2, AddJustification(excuse));
    AddPeriods(id, Day(2024, 11, 18), {1, 2, 3}, 1, AddJustification(medical));
    // Initial absences count as unjustified: the total becomes 3 + 3 = 6, the unjustified 1 + 3 =
    // 4, and the justified the difference, 6 - 4 = 2.
    Init(id, 3);
    TFrmRecapAbsence *f = Ouvre();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->PageControl1->currentWidget(), f->TabAnnuel);
    // isHidden looks at the button's own state, whereas isVisible would also depend on its parents
    // being shown.
    EXPECT_TRUE(f->btnCalcul->isHidden());
    // No pupil yet: the name and the initial absences are empty.
    EXPECT_TRUE(f->lblNom->text().isEmpty());
    Selectionne(id);
    TEleve *e = main->Ecole()->GetEleveById(id);
    EXPECT_EQ(f->lblNom->text(), e->GetNomPrenom());
    EXPECT_EQ(f->lblAge->text(), QString::number(e->GetAge()) + QStringLiteral(" ans"));
    EXPECT_EQ(f->lblClasse->text(), e->Classe->GetLibelle());
    const struct
    {
        QLabel *l;
        const char *v;
    } chiffres[] = {{f->lblTotalAbs, "6"}, {f->lblTotalAbsNJ, "4"}, {f->lblTotalAbsJus, "2"},
                    {f->lblTotalRet, "2"}, {f->lblTotalRetNJ, "1"}, {f->lblTotalRetJus, "1"}};
    // The late arrivals of the 14th and 15th give 2, one of them excused. The trace names the
    // label, as the loop's expectations share one source line.
    for (const auto &c : chiffres) {
        SCOPED_TRACE(c.l->objectName().toStdString());
        EXPECT_EQ(c.l->text(), QLatin1String(c.v));
    }
    EXPECT_EQ(f->memAbsInit->text(), QStringLiteral("3"));
    // No per-pupil numbering: the counter is off and empty.
    EXPECT_FALSE(f->memNumJustif->isEnabled());
    EXPECT_TRUE(f->memNumJustif->text().isEmpty());
    // One row per school model, the fixed ones left out; the counts follow.
    QLabel *medicaux =
        f->ScrollBox1->widget()->findChild<QLabel *>(QStringLiteral("lblCompteModele%1").arg(medical));
    // Fatal, because the label is dereferenced on the next lines.
    ASSERT_NE(medicaux, nullptr);
    EXPECT_EQ(medicaux->text(), QStringLiteral("1"));
    EXPECT_EQ(medicaux->property("tag").toInt(), 100);
    EXPECT_EQ(f->ScrollBox1->widget()->findChild<QLabel *>(QStringLiteral("lblCompteModele19")), nullptr);
    EXPECT_EQ(f->ScrollBox1->widget()->findChild<QLabel *>(QStringLiteral("lblCompteModele18")), nullptr);
    Capture(main.get(), QStringLiteral("statistiques-absences.png"));
    // A selection without pupil clears the name.
    TWindowMessage aucun(MSG_ELEVE_SELECTIONNE, 0, 0);
    SendToAllWindows(aucun);
    EXPECT_TRUE(f->lblNom->text().isEmpty());
    EXPECT_TRUE(f->memAbsInit->text().isEmpty());
    // A year change forgets the pupil.
    Selectionne(id);
    // Confirms that the pupil is selected again. Without this, the null check after the year
    // message could pass merely because nothing had been selected.
    ASSERT_EQ(f->Eleve(), e);
    // The year sent is the one already open, so it is the message itself that must clear the
    // pupil, not a difference between years.
    TWindowMessage annee(MSG_ANNEE_CHANGEE, kYear);
    SendToAllWindows(annee);
    EXPECT_EQ(f->Eleve(), nullptr);
    EXPECT_TRUE(f->lblNom->text().isEmpty());
}

// Month totals on both calendar years of the school year and an interval;
// the hour figures stay empty.
TEST_F(RecapAbsenceUi, MonthAndIntervalTotals)
{
    // The 31st of October and the 28th of February are the last days of their months, so a month
    // whose end was cut a day short would lose half-days here.
    const int id = school.studentIds.at(4);
    AddPeriods(id, Day(2024, 10, 8), {1, 2, 3}, 1);
    AddPeriods(id, Day(2024, 10, 31), {6, 7}, 1, AddJustification(medical));
    AddPeriods(id, Day(2025, 2, 28), {1, 2, 3, 6, 7}, 1);
    AddPeriods(id, Day(2025, 3, 3), {1, 2, 3}, 1);
    TFrmRecapAbsence *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(id);
    f->PageControl1->setCurrentWidget(f->TabMensuel);
    EXPECT_EQ(f->panTitreMensuel->text(), main->Ecole()->GetEleveById(id)->GetNomPrenom());
    // The list of months starts in September: index 1 is October, 2 November, 5 February and 6
    // March. October has one unjustified morning and one justified afternoon, hence 2, 1 and 1.
    // The 28th of February is missed morning and afternoon, hence 2, 2 and 0.
    const struct
    {
        int mois;
        const char *total, *nj, *j;
    } cas[] = {{1, "2", "1", "1"}, {5, "2", "2", "0"}, {6, "1", "1", "0"}, {2, "0", "0", "0"}};
    // The month mode is chosen first, so that each change of index below leads to a recount for
    // that month.
    f->rbMois->setChecked(true);
    for (const auto &c : cas) {
        SCOPED_TRACE(c.mois);
        f->cbMois->setCurrentIndex(c.mois);
        EXPECT_EQ(f->lblPeriodeJT->text(), QLatin1String(c.total));
        EXPECT_EQ(f->lblPeriodJNJ->text(), QLatin1String(c.nj));
        EXPECT_EQ(f->lblPeriodJJ->text(), QLatin1String(c.j));
        EXPECT_TRUE(f->lblHeuresT->text().isEmpty());
    }
    f->rbIntervalle->setChecked(true);
    // Both bounds belong to the interval: the two half-days of the 28th of February count and the
    // 3rd of March does not. October's 2 and February's 2 make 4, of which 3 are unjustified.
    f->dtPeriode1->setDate(QDate(2024, 10, 1));
    f->dtPeriode2->setDate(QDate(2025, 2, 28));
    EXPECT_EQ(f->lblPeriodeJT->text(), QStringLiteral("4"));
    EXPECT_EQ(f->lblPeriodJNJ->text(), QStringLiteral("3"));
    EXPECT_EQ(f->lblPeriodJJ->text(), QStringLiteral("1"));
}

// Thresholds 9, 15, 20: the entries, the pupils of each range, the letter
// date from the log, the offer with and without ABS_WORD, the list report,
// and a letter asked without a pupil.
TEST_F(RecapAbsenceUi, ThresholdListsOffersAndLetters)
{
    // No period is recorded here, so the counts come from the initial absences alone. 9 and 14 are
    // the two ends of the first range, and 15 already opens the second.
    const int a = school.studentIds.at(5), b = school.studentIds.at(6), c = school.studentIds.at(7);
    Init(a, 9);
    Init(b, 14);
    Init(c, 15);
    TFrmRecapAbsence *f = Ouvre();
    ASSERT_NE(f, nullptr);
    // The letter is added to the pupil object of the open window, and its date is the one expected
    // in column 5 of his row.
    ASSERT_TRUE(main->Ecole()->GetEleveById(a)->AjouteDocument(QStringLiteral("Lettre d'absence 9"), tcLettre,
                                                               0, Day(2024, 12, 2)));
    f->PageControl1->setCurrentWidget(f->TabEleveIrregulier);
    ASSERT_EQ(f->cmbListe->count(), 3);
    EXPECT_EQ(f->cmbListe->itemText(0), QStringLiteral("9 demi-jours d'absences non justifiées"));
    EXPECT_EQ(f->cmbListe->itemText(2), QStringLiteral("20 demi-jours d'absences non justifiées"));
    OffresRecap offres;
    // No threshold chosen: the print request does nothing.
    TWindowMessage impression(MSG_IMPRESSION);
    SendToAllWindows(impression);
    EXPECT_TRUE(offres.offres.isEmpty());

    // The handler is also called directly after the index is set, so the list is filled for the
    // first threshold by the time the rows are looked up.
    f->cmbListe->setCurrentIndex(0);
    f->cmbListeChange();
    QTreeWidgetItem *la = LigneDe(f->ListView1, a), *lb = LigneDe(f->ListView1, b);
    ASSERT_NE(la, nullptr);
    ASSERT_NE(lb, nullptr);
    // With 15 half-days this pupil has reached the second threshold and must not appear in the
    // first list too.
    EXPECT_EQ(LigneDe(f->ListView1, c), nullptr);
    EXPECT_EQ(la->text(2), QStringLiteral("9"));
    EXPECT_EQ(lb->text(2), QStringLiteral("14"));
    EXPECT_EQ(la->text(5), QStringLiteral("02/12/2024"));
    EXPECT_EQ(la->data(0, TFrmRecapAbsence::kRoleImage).toInt(), 11);
    EXPECT_TRUE(lb->text(5).isEmpty());
    EXPECT_TRUE(f->ListView1->isColumnHidden(1));

    const QString liste =
        QStringLiteral("Liste des élèves comptabilisant plus de 9 demi-jours d'absences non justifiées");
    // The current row decides the pupil proposed by the offer, which the SelectedId check below
    // reads back.
    f->ListView1->setCurrentItem(lb);
    SendToAllWindows(impression);
    ASSERT_EQ(offres.offres.size(), 1);
    EXPECT_EQ(offres.offres[0],
              QStringList({liste, "Toutes les lettres", "Lettre aux parents (ou à l'élève si majeur)",
                           "Lettre au PMS"}));
    EXPECT_EQ(offres.selections[0], b);

    // ABS_WORD: the family-11 models of sub-family 1 instead.
    GlobalParams.ABS_WORD = true;
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO MODELES_DOCUMENTS (MODELEID, LIBELLE, FAMILLE_DOC, SOUS_FAMILLE, "
                               "FLG_OBSOLETE) VALUES (:iId, :sLib, 11, :iSous, 0)"));
    const struct
    {
        int id;
        const char *lib;
        int sous;
    } modeles[] = {{901, "Absences seuil un", 1}, {902, "Absences seuil deux", 2}};
    // The same query runs twice with new parameters. The models differ in sub-family, and with the
    // first threshold chosen only number 901 may be offered.
    for (const auto &m : modeles) {
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(m.id);
        q.ParamByName(QStringLiteral("sLib")).SetAsString(QLatin1String(m.lib));
        q.ParamByName(QStringLiteral("iSous")).SetAsInteger(m.sous);
        q.ExecSQL();
    }
    // The models are the year's, read again after a year change.
    TWindowMessage annee(MSG_ANNEE_CHANGEE, kYear);
    // The cached models date from before the two inserts. They must be released before the year
    // message, or the form would be given the old collection again.
    main->Ecole()->Cache(TCacheEcole::ModelesDocuments).Release();
    SendToAllWindows(annee);
    // The combo is already at index 0, and setting the same index again emits no signal, so the
    // list is refreshed by a direct call.
    f->cmbListeChange();
    // Rows are looked up again after the refresh, and the earlier pointers la and lb are not
    // reused, since refilling a tree can delete its items.
    f->ListView1->setCurrentItem(LigneDe(f->ListView1, a));
    SendToAllWindows(impression);
    ASSERT_EQ(offres.offres.size(), 2);
    EXPECT_EQ(offres.offres[1], QStringList({liste, "Absences seuil un"}));

    // Its letter: the model merged for the chosen pupil with his unjustified
    // half-days; the row's letter date is read again afterwards.
    {
        QTemporaryDir temp;
        // TEMP belongs to the whole process, so its value is kept and put back once the merge is
        // done. The temporary folder is deleted at the end of this block.
        const QByteArray tempAvant = qgetenv("TEMP");
        qputenv("TEMP", temp.path().toUtf8());
        QList<QByteArray> livres;
        // Stands in for opening the merged letter: it reads the file's bytes at once, while the
        // temporary folder still exists. It captures livres by reference, so it is replaced by an
        // empty opener before this block ends.
        TWordMergeRun::SetResultOpener([&livres](const QString &fichier) {
            QFile fl(fichier);
            EXPECT_TRUE(fl.open(QIODevice::ReadOnly));
            livres << fl.readAll();
            return true;
        });
        TModelesDocuments *tous = main->Ecole()->GetModelesDocuments();
        // The layout is set on the model held in memory by the open school, which is enough for
        // the merge and leaves the database row as inserted.
        for (int i = 0; i < tous->Count(); ++i)
            if (tous->GetItem(i)->Id == 901)
                tous->GetItem(i)->SetLayout(
                    DocxFixture::Make({DocxFixture::Para(DocxFixture::TextRun("Total=[TotAbsNonJustif]"))}));
        TPrintChoiceMessage word;
        // Entry 0 of the offer is the list and entry 1 the model. The message names b while the
        // current row is a, so a result of 14 and not 9 shows that the pupil of the message is
        // used.
        word.ReportIndex = 1;
        word.Students = {QString::number(b)};
        // sendEvent returns only after the form has handled the message, so the letter can be
        // checked straight away.
        QCoreApplication::sendEvent(f, &word);
        TWordMergeRun::SetResultOpener({});
        qputenv("TEMP", tempAvant);
        ASSERT_EQ(livres.size(), 1);
        EXPECT_EQ(
            DocxFixture::Text(*DocxFixture::Read(livres.first()).Part(QStringLiteral("word/document.xml")))
                .trimmed(),
            QStringLiteral("Total=14"));
    }
    // The letters requested below belong to the offer without ABS_WORD, and the setting is global,
    // so it is put back first.
    GlobalParams.ABS_WORD = false;

    // The list report: title, subtitle, edition date; the matricule printed.
    QStringList textes;
    QString titre;
    // Copies the title and texts while the document is at hand, because the expectations run after
    // the handler has returned.
    SetReportPreviewHandler([&](TReportDocument &document) {
        titre = document.Title();
        for (const TReportPage &page : document.Pages())
            textes << page.Texts();
        return false;
    });
    TPrintChoiceMessage liste0;
    liste0.ReportIndex = 0;
    QCoreApplication::sendEvent(f, &liste0);
    EXPECT_EQ(titre, QStringLiteral("Récapitulatif des absences irrégulières"));
    const QString tout = textes.join(QLatin1Char('|'));
    EXPECT_TRUE(tout.contains(QStringLiteral("Liste des élèves comptant plus de:  9 demi-jours")));
    EXPECT_TRUE(tout.contains(QStringLiteral("Edition du 15/01/2025")));
    EXPECT_TRUE(tout.contains(main->Ecole()->GetEleveById(a)->GetMatriculeCle()));
    // The report shows the matricules, but printing must leave column 1 of the list hidden as it
    // was.
    EXPECT_TRUE(f->ListView1->isColumnHidden(1));

    // A letter without a pupil from the wizard.
    ScriptedMessageResponder reponses{M::Ok};
    // Students stays empty on purpose: the form must answer with one message and not print a
    // letter for the current row.
    TPrintChoiceMessage lettre;
    lettre.ReportIndex = 1;
    QCoreApplication::sendEvent(f, &lettre);
    ASSERT_EQ(reponses.Shown().size(), 1);
    EXPECT_EQ(reponses.Shown()[0].text, QStringLiteral("Veuillez sélectionner un élève dans la liste."));
}

// The page-printed letters of threshold 1: every letter, the parents' one
// alone and the PMS one alone; a job holding the PMS letter carries
// NB_J_LETR1's value, the parents' letter alone none.
TEST_F(RecapAbsenceUi, PagePrinterLettersOfTheFirstThreshold)
{
    // Only the first eight characters of the code go into the text, so LTRABS10MA and LTRABS10MI
    // both print "LTRABS10". The expected pages then hold whichever of the two variants is used.
    for (const char *code : {"LTRABS10MA", "LTRABS10MI", "LTR_PMS_MA", "LTR_PMS_MI"}) {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO DOCUMENTS (CODE_DOC, DESCRIPTION, CONTENU, FLG_ADRESSE) "
                                   "VALUES (:sCode, :sDescription, :sContenu, 0)"));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(QLatin1String(code));
        q.ParamByName(QStringLiteral("sDescription"))
            .SetAsString(QStringLiteral("Lettre ") + QLatin1String(code));
        q.ParamByName(QStringLiteral("sContenu"))
            .SetAsString(QLatin1String(code).left(8) + QStringLiteral(" valeur=#PARAM#."));
        q.ExecSQL();
    }
    const int id = school.studentIds.at(5);
    // 10 lies in the first range, from 9 to 14. As it differs from the threshold, a printed 9 can
    // only be the value of NB_J_LETR1 and not the pupil's count.
    Init(id, 10);
    TFrmRecapAbsence *f = Ouvre();
    ASSERT_NE(f, nullptr);
    f->PageControl1->setCurrentWidget(f->TabEleveIrregulier);
    f->cmbListe->setCurrentIndex(0);
    f->cmbListeChange();
    ASSERT_NE(LigneDe(f->ListView1, id), nullptr);
    // The indexes follow the offer, where 0 is the list itself. With index 1 the parents' page
    // comes before the PMS page.
    const struct
    {
        int index;
        QStringList pages;
    } cas[] = {{1, {"LTRABS10 valeur=9.", "LTR_PMS_ valeur=9."}},
               {2, {"LTRABS10 valeur=."}},
               {3, {"LTR_PMS_ valeur=9."}}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.index);
        QStringList pages;
        // Answers the preview dialog in place of a user. Each page adds one entry holding just its
        // "valeur=" texts, so the comparison checks the number and order of pages as well as the
        // value. Rejected closes the dialog.
        ScopedModalHandler h([&](QDialog &d) {
            if (auto *apercu = qobject_cast<TFrmApercu *>(&d))
                for (const TReportPage &page : apercu->PagePrinter().Pages())
                    pages << page.Texts().filter(QStringLiteral("valeur=")).join(QLatin1Char('|'));
            return int(QDialog::Rejected);
        });
        TPrintChoiceMessage choix;
        choix.ReportIndex = c.index;
        choix.Students = {QString::number(id)};
        QCoreApplication::sendEvent(f, &choix);
        EXPECT_EQ(pages, c.pages);
    }
}

// Each condition of the half-day list, the hour lists, the result line and
// the print of the list.
TEST_F(RecapAbsenceUi, IrregularListsOfEachCondition)
{
    QMap<int, int> nb;
    // Four pupils miss 2, 3, 4 and 5 unjustified mornings, one a day from Monday the 7th. The
    // longest run ends on Friday the 11th, so no weekend falls in between.
    for (int i = 0; i < 4; ++i) {
        const int e = school.studentIds.at(10 + i);
        for (int j = 0; j < 2 + i; ++j)
            AddPeriods(e, Day(2024, 10, 7 + j), {1, 2, 3}, 1);
        nb.insert(e, 2 + i);
    }
    const int heures = school.studentIds.at(14);
    // Six justified periods on one day serve the hour lists only: none is unjustified, yet
    // together they reach the bound of 6 hours printed in the report below.
    AddPeriods(heures, Day(2024, 10, 8), {1, 2, 3, 4, 5, 6}, 1, AddJustification(medical));
    TFrmRecapAbsence *f = Ouvre();
    ASSERT_NE(f, nullptr);
    f->PageControl1->setCurrentWidget(f->TabAbsencesIrreguliere);
    EXPECT_EQ(f->cmbCondition->currentText(), QStringLiteral("est supérieur ou égal à"));
    EXPECT_TRUE(f->rbTotDemiJour->isChecked());
    EXPECT_TRUE(f->edHeureInjus->isReadOnly());
    f->dtDateDebut->setDate(QDate(2024, 10, 1));
    f->dtDateFin->setDate(QDate(2024, 10, 31));
    // Reads the totals of the four prepared pupils only, so other rows do not disturb the
    // comparison. The sort is needed because the map follows the pupil ids and not the counts.
    auto totaux = [&] {
        QList<int> r;
        for (auto it = nb.cbegin(); it != nb.cend(); ++it)
            if (QTreeWidgetItem *l = LigneDe(f->ListView2, it.key()))
                r << l->text(2).toInt();
        std::sort(r.begin(), r.end());
        return r;
    };
    // Condition 4 keeps both bounds (3 to 4 gives 3 and 4), 2 is strictly below, 1 is equal and 3
    // strictly above. With a text that is no number, condition 0 lists all four pupils.
    const struct
    {
        int condition;
        const char *a, *b;
        QList<int> attendus;
    } cas[] = {{4, "3", "4", {3, 4}},
               {2, "3", "", {2}},
               {1, "4", "", {4}},
               {3, "4", "", {5}},
               {0, "x", "", {2, 3, 4, 5}}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.condition);
        f->edDemiJour1->setText(QLatin1String(c.a));
        f->edDemiJour2->setText(QLatin1String(c.b));
        // The bounds are typed before the condition changes, as this change is what refreshes the
        // list. Successive cases use different conditions, so the combo does emit its signal each
        // time.
        f->cmbCondition->setCurrentIndex(c.condition);
        EXPECT_EQ(totaux(), c.attendus);
        // isVisibleTo tests the field relative to the form, whether or not the form itself is on
        // screen.
        EXPECT_EQ(f->edDemiJour2->isVisibleTo(f), c.condition == 4);
        EXPECT_EQ(f->lblResultat->text(), QStringLiteral(" Nombre total d'élève : ") +
                                              QString::number(f->ListView2->topLevelItemCount()));
    }
    // After a change of condition the list is in name order.
    const QStringList noms = Colonne(f->ListView2, 0);
    // Sorts a copy by the rules of the locale, which place accented names as a reader expects, and
    // compares the whole column with it.
    QStringList tries = noms;
    std::sort(tries.begin(), tries.end(),
              [](const QString &x, const QString &y) { return x.localeAwareCompare(y) < 0; });
    EXPECT_EQ(noms, tries);

    // Hours: the justified day counts only in the total list.
    f->rbHeureInjus->setChecked(true);
    EXPECT_FALSE(f->edHeureInjus->isReadOnly());
    EXPECT_TRUE(f->edDemiJour1->isReadOnly());
    EXPECT_EQ(LigneDe(f->ListView2, heures), nullptr);
    f->rbHeureTot->setChecked(true);
    QTreeWidgetItem *l = LigneDe(f->ListView2, heures);
    ASSERT_NE(l, nullptr);
    // The figure counts days and not hours: one day reached the bound.
    EXPECT_EQ(l->text(2), QStringLiteral("1"));

    QString titre;
    QStringList textes;
    SetReportPreviewHandler([&](TReportDocument &document) {
        titre = document.Title();
        for (const TReportPage &page : document.Pages())
            textes << page.Texts();
        return false;
    });
    // On this tab the print request leads straight to the report, whereas on the threshold tab it
    // first produces an offer.
    TWindowMessage impression(MSG_IMPRESSION);
    SendToAllWindows(impression);
    EXPECT_EQ(titre, QStringLiteral("Liste des absences"));
    const QString tout = textes.join(QLatin1Char('|'));
    EXPECT_TRUE(
        tout.contains(QStringLiteral("est égal ou supérieur à 6 heure(s) pour la période comprise entre le 1 "
                                     "octobre 2024")));
    EXPECT_TRUE(tout.contains(main->Ecole()->GetEleveById(heures)->GetNomPrenom()));
    // Every column on one page.
    EXPECT_TRUE(tout.contains(QStringLiteral("Page 1 / 1")));
}

// A closed year: btnCalcul shown, the half-day list computed only by it,
// the period from 15 August to 15 July, the hour lists empty.
TEST_F(RecapAbsenceUi, ClosedYearComputesOnlyOnDemand)
{
    const int e = school.studentIds.at(16);
    TFrmRecapAbsence *f = Ouvre();
    ASSERT_NE(f, nullptr);
    // The year's rows as the closing archives them.
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO ARCHIVES_ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) "
                               "VALUES (:iE, :dJ, :iH, 1)"));
    // Periods 1 to 3 make up the morning and 6 and 7 the afternoon, so this single day is worth
    // the 2 half-days expected below.
    for (int h : {1, 2, 3, 6, 7}) {
        q.ParamByName(QStringLiteral("iE")).SetAsInteger(e);
        q.ParamByName(QStringLiteral("dJ")).SetAsDateTime(Day(2024, 10, 8));
        q.ParamByName(QStringLiteral("iH")).SetAsInteger(h);
        q.ExecSQL();
    }
    main->Ecole()->AnneePassee = true;
    // The window was opened before these rows and this flag were set. The absences held in memory
    // are dropped, and FormShow is run again to set the form up for a closed year.
    main->Ecole()->Cache(TCacheEcole::AbsencesGlobale).Release();
    f->FormShow();
    EXPECT_FALSE(f->btnCalcul->isHidden());
    EXPECT_EQ(f->dtDateDebut->date(), QDate(kYear, 8, 15));
    EXPECT_EQ(f->dtDateFin->date(), QDate(kYear + 1, 7, 15));
    f->PageControl1->setCurrentWidget(f->TabAbsencesIrreguliere);
    f->edDemiJour1->setText(QStringLiteral("2"));
    f->cmbCondition->setCurrentIndex(1);
    // The condition "equal to 2" matches the pupil, but the list must stay empty until the button
    // is pressed.
    EXPECT_EQ(f->ListView2->topLevelItemCount(), 0);
    f->btnCalcul->click();
    QTreeWidgetItem *l = LigneDe(f->ListView2, e);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->text(2), QStringLiteral("2"));
    // A total of 2 no longer meets "equal to 5". The row is still there because typing a bound
    // does not recompute the list of a closed year.
    f->edDemiJour1->setText(QStringLiteral("5"));
    EXPECT_NE(LigneDe(f->ListView2, e), nullptr);
    f->rbHeureTot->setChecked(true);
    f->edHeureTotale->setText(QStringLiteral("1"));
    EXPECT_EQ(f->ListView2->topLevelItemCount(), 0);
    main->Ecole()->AnneePassee = false;
}

// Initial absences and the pupil's counter: a text that is no whole number
// is refused with a warning and writes nothing; a user without the change
// right is refused by the right check; a good number is written.
TEST_F(RecapAbsenceUi, EditsAreCheckedBeforeAnythingIsWritten)
{
    // Set before the form opens: with this setting the pupil's own counter field is enabled, while
    // the summary test, which does not set it, finds the field off.
    SetParam("CPT_ABSENC", QStringLiteral("3"));
    const int id = school.studentIds.at(8);
    Init(id, 2);
    TFrmRecapAbsence *f = Ouvre();
    ASSERT_NE(f, nullptr);
    Selectionne(id);
    TEleve *e = main->Ecole()->GetEleveById(id);
    ASSERT_TRUE(e->SetCompteurAbs(40));
    // The counter was changed on the pupil object after he had been displayed, so the page has to
    // be refreshed to show 40.
    f->RafraichitPage();
    EXPECT_TRUE(f->memNumJustif->isEnabled());
    EXPECT_EQ(f->memNumJustif->text(), QStringLiteral("40"));
    // Fractions with a point or a comma, plain letters and a negative number are all refused.
    const struct
    {
        QLineEdit *champ;
        const char *texte;
    } refus[] = {
        {f->memAbsInit, "1.5"}, {f->memAbsInit, "abc"}, {f->memAbsInit, "-2"}, {f->memNumJustif, "4,5"}};
    for (const auto &r : refus) {
        SCOPED_TRACE(r.texte);
        // A new responder for each case, so that exactly one warning is counted per refused text.
        // Both stored values are checked each time, whichever field was typed in.
        ScriptedMessageResponder reponses{M::Ok};
        Tape(r.champ, QLatin1String(r.texte));
        ASSERT_EQ(reponses.Shown().size(), 1);
        EXPECT_EQ(reponses.Shown()[0].kind, MessageKind::Warning);
        EXPECT_EQ(InitStocke(id), 2);
        EXPECT_EQ(e->GetCompteurAbs(), 40);
    }
    // After a refusal the field shows the stored number again and not the rejected text.
    EXPECT_EQ(f->memAbsInit->text(), QStringLiteral("2"));
    {
        // Has no answer prepared, as valid numbers must be accepted without a message.
        ScriptedMessageResponder aucune;
        Tape(f->memAbsInit, QStringLiteral("7"));
        Tape(f->memNumJustif, QStringLiteral("41"));
        EXPECT_TRUE(aucune.Shown().isEmpty());
    }
    EXPECT_EQ(InitStocke(id), 7);
    // The pupil has no recorded period, so the total follows the new initial number at once.
    EXPECT_EQ(f->lblTotalAbsNJ->text(), QStringLiteral("7"));
    EXPECT_EQ(e->GetCompteurAbs(), 41);
}

// Logs in with a user created for the test and does not go through Ouvre. The number typed is
// valid, so only the check of the change right can refuse it.
TEST_F(RecapAbsenceUi, AUserWithoutTheChangeRightWritesNothing)
{
    InsertUser(*DataModule1->DBItm,
               {QStringLiteral("LECT"), QStringLiteral("-"), (1 << 15) - 1, QStringLiteral("0")});
    const int id = school.studentIds.at(9);
    Init(id, 2);
    // The login as the login window opens it, for a user who may only read.
    TLoginResult login;
    login.Kind = TLoginKind::Utilisateur;
    login.Code = QStringLiteral("LECT");
    // The session is started before the main window is built from the same login.
    StartSession(login);
    main = std::make_unique<TFrmMain>(login);
    main->show();
    AfficheOngletModule(*main, ModuleIndex(QStringLiteral("Absences")));
    QAction *a = main->barModule->findChild<QAction *>(QStringLiteral("btnStatistiquesAbsences"));
    ASSERT_NE(a, nullptr);
    a->trigger();
    auto *f = qobject_cast<TFrmRecapAbsence *>(main->DockedForm());
    ASSERT_NE(f, nullptr);
    Selectionne(id);
    ScriptedMessageResponder reponses{M::Ok};
    Tape(f->memAbsInit, QStringLiteral("5"));
    ASSERT_EQ(reponses.Shown().size(), 1);
    EXPECT_TRUE(reponses.Shown()[0].text.startsWith(QStringLiteral("Vous n'avez pas le droit de modifier")));
    // Neither the database nor the field may keep the 5 that was typed.
    EXPECT_EQ(InitStocke(id), 2);
    EXPECT_EQ(f->memAbsInit->text(), QStringLiteral("2"));
}

} // namespace
