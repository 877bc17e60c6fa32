// The childcare balances window docked from the childcare tab of a logged-in
// user: the list built after the show, the toggles, the ticks, the order by
// amount, the totals, the year change; and last year's balances carried from
// the window.

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "childcare/ui/Frm_StatistiqueGarderie.h"
#include "core/base/Messages.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "documents/DocumentsSchema.h"
#include "fees/FeesSchema.h"
#include "model/school/tests/year/YearFixture.h"
#include "platform/TQuery.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Handed to the YearDb base by address in the fixture's constructor, so it is passed on before
// that constructor's own body inserts anything.
void FsgtSchema()
{
    RegisterDocumentsSchema();
    RegisterAbsencesSchema();
    RegisterFeesSchema();
    RegisterChildcareSchema();
}

// Takes the print offers as the print wizard would.
class FsgtOffres : public QObject
{
public:
    // Offers counted so far; the print request in the first test must leave it at 0.
    int Offres = 0;

protected:
    void customEvent(QEvent *event) override
    {
        // Custom events that FromEvent does not recognise are ignored, so other messages sent to
        // this receiver do not raise the count.
        if (TPrintOfferMessage::FromEvent(event))
            ++Offres;
    }
};

// A has 20 € in advance, B 5 €, C owes 3 €.
class FenetreSoldesGarderie : public YearDb
{
protected:
    FenetreSoldesGarderie() : YearDb({60, 0, kYear}, &FsgtSchema)
    {
        // These settings are shared by the whole process and are in place before the school is
        // loaded. The second test moves ANNEE on by one year after this constructor has run.
        GlobalParams.ANNEE = kYear;
        GlobalParams.PRJ_GARDERI = true;
        const auto ecole = Load();
        // Pupils who have left and the one who changes class are kept out, so that the three
        // balances belong to plain, still enrolled pupils.
        QList<int> presents;
        for (int id : school.studentIds) {
            const TEleve *e = ecole->GetEleveById(id);
            if (e && !e->FlgSortie && id != school.classChangerId)
                presents << id;
        }
        // value() gives 0 past the end of the list, so with fewer than three eligible pupils an id
        // stays 0 instead of being read out of range. The first test asserts on this before it
        // does anything else.
        a = presents.value(0);
        b = presents.value(1);
        c = presents.value(2);
        Paie(900001, a, 20);
        Paie(900002, b, 5);
        TQuery q(DataModule1->DBItm);
        // One attendance from 16:00 to 17:00 on 3 October, costing 3. C gets no payment, so the
        // balance is 0 - 3 = -3.
        q.SQL().Add(QStringLiteral("INSERT INTO PRESENCES (PRESENCE_ID, ELEVE_ID, TYPE_PRESENCE, DATE_RELEVE, "
                                   "HEURE_ENTREE, HEURE_SORTIE, MONTANT) VALUES (900003, :e, 1, :d, :h1, :h2, 3)"));
        q.ParamByName(QStringLiteral("e")).SetAsInteger(c);
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(Day(kYear, 10, 3));
        q.ParamByName(QStringLiteral("h1")).SetAsDateTime(TDateTime::EncodeTime(16, 0, 0));
        q.ParamByName(QStringLiteral("h2")).SetAsDateTime(TDateTime::EncodeTime(17, 0, 0));
        q.ExecSQL();
        // Must come before the main window is opened, since the test looks for this command's
        // action on that window's module bar.
        InstallStatistiqueGarderieCommand();
    }
    ~FenetreSoldesGarderie() override
    {
        // The window is destroyed while its command is still registered. Left to the member's own
        // destruction, it would go only after this body, once the command had been removed.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnStatistiquesGarderies"));
    }

    // Books one payment dated 1 October to the school year kYear. The caller chooses the id, which
    // has to differ from one payment to the next.
    static void Paie(int id, int eleveId, int euros)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO GARDERIE_PAIEMENT (GARDERIE_PAIEMENT_ID, ELEVE_ID, MONTANT, "
                                   "TYPE_PAIEMENT, DATE_PAIEMENT, ANNEE_SCOLAIRE) VALUES (:i, :e, :m, 0, :d, :a)"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("e")).SetAsInteger(eleveId);
        // The raw value counts ten-thousandths, so 20 euros are stored as 200000. The widening to
        // 64 bits comes before the multiplication, which therefore cannot overflow an int.
        q.ParamByName(QStringLiteral("m")).SetAsCurrency(Currency::FromRaw(std::int64_t(euros) * 10000));
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(Day(kYear, 10, 1));
        q.ParamByName(QStringLiteral("a")).SetAsInteger(kYear);
        q.ExecSQL();
    }
    static int CountPaiements()
    {
        // Counts the payments of all pupils and years together, so the transfer test compares the
        // count before and after, not an absolute number.
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM GARDERIE_PAIEMENT")).toInt();
    }
    static QStringList Colonne(const QTreeWidget *g, int colonne)
    {
        // Reads the rows from top to bottom as they stand in the tree, so comparing the result
        // with a list checks the order as well as the content.
        QStringList textes;
        for (int i = 0; i < g->topLevelItemCount(); ++i)
            textes << g->topLevelItem(i)->text(colonne);
        return textes;
    }
    static int Coches(const QTreeWidget *g)
    {
        int n = 0;
        // The comparison adds 1 for a ticked row and 0 for the others.
        for (int i = 0; i < g->topLevelItemCount(); ++i)
            n += g->topLevelItem(i)->checkState(0) == Qt::Checked;
        return n;
    }
    static QString Nom(TEcole &ecole, int id)
    {
        // Must give the name exactly as column 0 shows it: surname in capitals, a space, first
        // name. An unknown id gives a null string.
        const TEleve *e = ecole.GetEleveById(id);
        return e ? e->GetNomMajuscule() + QLatin1Char(' ') + e->PRENOM : QString();
    }

    // Ids of the three pupils, filled in by the constructor; 0 means that none was found.
    int a = 0, b = 0, c = 0;
    // Opened by the first test only. In the second it stays null, and the reset in the destructor
    // has no effect.
    std::unique_ptr<TFrmMain> main;
};

} // namespace

// The steps share one window and build on each other: each starts from the sort order, ticks and
// toggles left by the one before, so moving a step changes what the next ones see.
TEST_F(FenetreSoldesGarderie, DockedListTogglesOrderAndYearChange)
{
    ASSERT_TRUE(a && b && c);
    main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1, ModuleIndex(QStringLiteral("Garderie")),
                                  QSize(1300, 800));
    QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnStatistiquesGarderies"));
    ASSERT_NE(commande, nullptr);
    EXPECT_EQ(commande->text(), QStringLiteral("Statistique des paiements"));
    commande->trigger();
    // The form is docked by the time trigger() returns. The cast gives null if another kind of
    // form is docked, which the assertion then catches.
    auto *f = qobject_cast<TFrmStatistiqueGarderie *>(main->DockedForm());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Ecole(), main->Ecole());
    // The totals at once; the list after the deferred message.
    EXPECT_FALSE(f->Charge());
    EXPECT_EQ(f->tvPositif->topLevelItemCount(), 0);
    EXPECT_EQ(f->lblTotalPositif->text(), QStringLiteral("25,00  €"));
    EXPECT_EQ(f->lblTotalNegatif->text(), QStringLiteral("-3,00  €"));
    // Delivers the posted message that fills the list. The checks above describe the window before
    // this point and would fail after it.
    QCoreApplication::processEvents();
    ASSERT_TRUE(f->Charge());
    TEcole &ecole = *f->Ecole();
    const QStringList noms = Colonne(f->tvPositif, 0);
    // Compared as sets because no order is expected yet; the order is checked after the header
    // clicks.
    EXPECT_EQ(QSet<QString>(noms.cbegin(), noms.cend()),
              (QSet<QString>{Nom(ecole, a), Nom(ecole, b), Nom(ecole, c)}));
    EXPECT_FALSE(f->btnTransfert->isEnabled()); // the current year
    EXPECT_TRUE(f->btnPositif->isChecked());
    EXPECT_TRUE(f->btnNegatif->isChecked());

    // A header click orders by amount, as amounts; the next one reverses.
    QHeaderView *entete = f->tvPositif->header();
    // The signal is emitted directly, without a simulated mouse click. The amounts are chosen to
    // tell numbers from text: in descending text order "5 €" would come before "20 €", so 20, 5,
    // -3 can only come from comparing values.
    Q_EMIT entete->sectionClicked(2);
    EXPECT_EQ(Colonne(f->tvPositif, 2), (QStringList{QStringLiteral("20 €"), QStringLiteral("5 €"),
                                                      QStringLiteral("-3 €")}));
    Q_EMIT entete->sectionClicked(2);
    EXPECT_EQ(Colonne(f->tvPositif, 2), (QStringList{QStringLiteral("-3 €"), QStringLiteral("5 €"),
                                                      QStringLiteral("20 €")}));

    // The first button ticks all three rows, the second clears them again.
    f->SpeedButton3->click();
    EXPECT_EQ(Coches(f->tvPositif), 3);
    f->SpeedButton4->click();
    EXPECT_EQ(Coches(f->tvPositif), 0);

    // The toggles; the totals stay those of every pupil.
    f->btnNegatif->click();
    // Both toggles were on, so the click releases btnNegatif and takes out C, the one pupil with a
    // negative balance. A and B remain.
    EXPECT_EQ(Colonne(f->tvPositif, 2).size(), 2);
    EXPECT_FALSE(Colonne(f->tvPositif, 0).contains(Nom(ecole, c)));
    f->btnPositif->click();
    // With both toggles released no balance qualifies and the list is empty, while the total below
    // still counts C.
    EXPECT_EQ(f->tvPositif->topLevelItemCount(), 0);
    EXPECT_EQ(f->lblTotalNegatif->text(), QStringLiteral("-3,00  €"));
    f->btnNegatif->click();
    EXPECT_EQ(Colonne(f->tvPositif, 0), QStringList{Nom(ecole, c)});
    // Both toggles are on again, so the screenshot shows the full list.
    f->btnPositif->click();

    // A print request does nothing here.
    {
        FsgtOffres offres;
        // Registered for this request only, and removed before the object goes out of scope, so
        // that no dead receiver stays behind.
        RegisterMessageReceiver(&offres);
        ScriptedMessageResponder boxes;
        TWindowMessage imprimer(MSG_IMPRESSION);
        // sendEvent runs the window's handler before it returns, so the receiver can be taken out
        // on the next line.
        QCoreApplication::sendEvent(f, &imprimer);
        UnregisterMessageReceiver(&offres);
        EXPECT_EQ(offres.Offres, 0);
        EXPECT_TRUE(boxes.Shown().isEmpty());
    }

    // save() does not create folders and would fail without this one; mkpath also succeeds when
    // the folder is already there.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/statistique-garderie.png")));

    // Another year shown: its balances (none), never the former year's pupils.
    main->ChangeAnnee(kYear - 1);
    // The docked form is kept through the change and takes the main window's new school. The
    // reference `ecole` belongs to the former year, so it is not used from here on.
    EXPECT_EQ(f->Ecole(), main->Ecole());
    EXPECT_EQ(f->tvPositif->topLevelItemCount(), 0);
    EXPECT_EQ(f->lblTotalPositif->text(), QStringLiteral("0,00  €"));
}

TEST_F(FenetreSoldesGarderie, LastYearsBalancesCarriedFromTheWindow)
{
    // The year shown is last year; A and C are enrolled this year, B is not.
    GlobalParams.ANNEE = kYear + 1;
    {
        // This copy serves only to write the enrolments and is gone at the end of the block; the
        // window gets a school loaded afterwards.
        const auto avant = Load(kYear, true);
        for (int id : {a, c})
            AddStudySameClass(*avant, id, kYear + 1);
    }
    // Declared before the window, which is given a plain pointer to it: locals are destroyed in
    // reverse order, so the window goes first.
    const auto passee = Load(kYear, true);
    TFrmStatistiqueGarderie f;
    f.SetEcole(passee.get());
    f.resize(900, 600);
    f.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(f.tvPositif->topLevelItemCount(), 3);
    // ANNEE is now kYear + 1, so the year shown is a past one and the transfer is offered, unlike
    // in the first test.
    EXPECT_TRUE(f.btnTransfert->isEnabled());
    const int avant = CountPaiements();

    // Rights first, then the selection, then the question.
    {
        // Only the childcare account right is missing, so the refusal can come from nothing else.
        // No row is ticked either, and the single box shows that the right is checked before the
        // selection.
        TUser sansCompte = UtilisateurTousDroits();
        sansCompte.CompteGarderieUtilisateur = false;
        SessionDroits session(sansCompte);
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        f.btnTransfert->click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().at(0).text, QStringLiteral("Vous n'êtes pas autorisé à faire cette action."));
    }
    {
        // Still nothing is ticked, but the right is there now, so the click gets as far as the
        // empty selection.
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        f.btnTransfert->click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().at(0).text, kSoldesGarderieAucun);
    }
    // Ticks all three pupils, B included, although he cannot be carried.
    f.SpeedButton3->click();
    {
        // Refusing ends the action after the question: no second box appears and the number of
        // payments stays the same.
        ScriptedMessageResponder boxes({MessageAnswer::No});
        f.btnTransfert->click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().at(0).text, QuestionTransfertSoldesGarderie(*passee));
    }
    EXPECT_EQ(CountPaiements(), avant);
    {
        // The answers are used in the order of the boxes: the question, the notice about pupils
        // not enrolled, then the end message.
        ScriptedMessageResponder boxes({MessageAnswer::Yes, MessageAnswer::Ok, MessageAnswer::Ok});
        f.btnTransfert->click();
        ASSERT_EQ(boxes.Shown().size(), 3);
        EXPECT_EQ(boxes.Shown().at(1).text, MessageSoldesGarderieNonInscrits());
        EXPECT_EQ(boxes.Shown().at(2).kind, MessageKind::Information);
        EXPECT_EQ(boxes.Shown().at(2).text, QStringLiteral("Transfert terminé."));
    }
    // A and C are carried with two new payments apiece, 2 × 2 = 4; B adds none.
    EXPECT_EQ(CountPaiements(), avant + 4);
    // B, not enrolled, stays ticked; the totals hold only him.
    ASSERT_EQ(f.tvPositif->topLevelItemCount(), 1);
    EXPECT_EQ(f.tvPositif->topLevelItem(0)->text(0), Nom(*passee, b));
    EXPECT_EQ(f.tvPositif->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(f.lblTotalPositif->text(), QStringLiteral("5,00  €"));
    // C's debt of 3 no longer counts in the year shown, so nothing negative is left.
    EXPECT_EQ(f.lblTotalNegatif->text(), QStringLiteral("0,00  €"));
}
