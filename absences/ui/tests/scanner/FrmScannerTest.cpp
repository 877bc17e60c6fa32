// The scanning window docked in a secretary's session: the desk pages fed
// by a card reader (keys typed into the edits), the recapitulations, the
// print offer, Caps Lock, and pictures of two pages.
#include "absences/Class_EntreeSortie.h"
#include "absences/HandheldScanner.h"
#include "absences/IntegrationScans.h"
#include "absences/RepasScans.h"
#include "absences/TerminalScanner.h"
#include "absences/tests/AbsencesFixture.h"
#include "absences/ui/Frm_InfoAbsence.h"
#include "absences/ui/Frm_Scanner.h"
#include "core/base/Folders.h"
#include "core/base/SystemActions.h"
#include "core/base/ui/ModalRunner.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_InProgress.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using M = MessageAnswer;

// A picture of the window for the documentation, into the build folder.
void CaptureFenetreScanner(QWidget *w, const QString &nom)
{
    // Builds the folder with any missing parents and succeeds when it already exists, so the save
    // below cannot fail merely for want of a folder. A failed save is reported with EXPECT, so the
    // calling test goes on.
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR) + QLatin1Char('/') + nom))
        << nom.toStdString();
}

// Stands in for the real keyboard: Caps Lock is a plain flag, off at first, so a test can see the
// window switch it on and off without touching the machine's own state.
class ClavierScanner final : public TCapsLockKeyboard
{
public:
    bool on = false;
    std::optional<bool> IsOn() override { return on; }
    bool Set(bool value) override
    {
        on = value;
        return true;
    }
};

// The meals as the window sees them: a day's presences, a removal that may fail.
class RepasRecap : public TRepasScans
{
public:
    // Pupils returned for whatever day is asked. They belong to the school year, not to this list,
    // and must be set before the meals page is shown, because the page fills its rows from here.
    QList<TEleve *> presences;
    // While true, a removal throws before the counter or the list changes, so a failure leaves
    // both as they were.
    bool refuse = false;
    // Counts the removals that went through; a refused one never gets this far.
    int suppressions = 0;
    bool EnregistreRepasScan(TEcole *, TEleve *, TDateTime) override { return true; }
    Currency SoldeRepas(TEleve *) override { return {}; }
    int CategorieTarif(TEleve *) override { return 1; }
    Currency SoldeRepasPersonnel(TPersonnel *) override { return {}; }
    // Appends to the caller's list without clearing it, and ignores both the school and the date.
    void PresencesRepas(TEcole *, QList<TEleve *> &liste, TDateTime) override { liste << presences; }
    void ElevesAvecPhoto(TEcole *, QList<QPair<QString, TEleve *>> &) override {}
    void SupprimePresenceRepas(TEcole *, TEleve *eleve, TDateTime) override
    {
        if (refuse)
            throw Exception(QStringLiteral("Le repas est déjà facturé."));
        ++suppressions;
        presences.removeOne(eleve);
    }
};

// Catches the print offers the window sends to every window.
class RecepteurOffres : public QObject
{
public:
    // Registration lasts exactly as long as the object. Without the matching call in the
    // destructor, a later broadcast would be sent to a destroyed receiver.
    RecepteurOffres() { RegisterMessageReceiver(this); }
    ~RecepteurOffres() override { UnregisterMessageReceiver(this); }
    QList<QStringList> offres;

protected:
    void customEvent(QEvent *event) override
    {
        // FromEvent gives null for the other messages broadcast to the windows, and those are
        // dropped here. Each offer is kept as one list of report names, in order of arrival.
        if (const TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(event))
            offres << o->Reports;
    }
};

// Opens a main session at 10:00 on Wednesday 15 January 2025 and docks the scanning window in it
// by triggering its module action, as a user would. Keyboard, meals and clock are replaced before
// the session opens, so the window meets the replacements from its first reading.
class ScannerUi : public AbsencesDb
{
protected:
    // The guard takes a reference to the keyboard, so the keyboard must be built first. The order
    // of the member declarations decides this, not the order written here.
    ScannerUi() : clavier(std::make_unique<ClavierScanner>()), garde(*clavier)
    {
        InstallScanner();
        auto r = std::make_unique<RepasRecap>();
        // The raw pointer is taken before the move hands ownership over. It stays usable until the
        // destructor withdraws the meals, and lets a test change what the window will read.
        repas = r.get();
        SetRepasScans(std::move(r));
        A(10, 0);
        // The second argument sets the fifteen lowest bits: 32768 - 1 = 32767.
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Absences")), QSize(1200, 820));
        QAction *a = main->barModule->findChild<QAction *>(QStringLiteral("btnRetard"));
        // EXPECT rather than ASSERT, since a fatal assertion returns from its function and cannot
        // be used in a constructor. The test on the pointer below then avoids a crash if the
        // action is missing.
        EXPECT_NE(a, nullptr);
        if (a) {
            EXPECT_EQ(a->text(), QStringLiteral("Scanning des cartes d'étudiant"));
            a->trigger();
        }
        // Lets pending events run before the docked form is read. The cast gives null if another
        // form is docked, which is why the tests begin by checking f.
        QCoreApplication::processEvents();
        f = qobject_cast<TFrmScanner *>(main->DockedForm());
    }
    ~ScannerUi() override
    {
        // The session closes first, while the meals and the keyboard still exist: the window
        // switches Caps Lock back as it closes. The preview handler is withdrawn too, because the
        // tests' handlers hold references to local variables that are gone by now.
        main.reset();
        SetRepasScans(nullptr);
        SetReportPreviewHandler(nullptr);
        UnregisterModuleCommand(QStringLiteral("btnRetard"));
    }

    // Moves the clock but tells the window nothing. Where a test needs the displayed period to
    // follow, it calls Timer1Timer afterwards.
    static void A(int heure, int minute)
    {
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, heure, minute, 0));
    }

    // Pupils of the year with a matricule who have not left, in the fixture's order.
    TEleve *Eleve(int rang) const
    {
        // Ranks start at 0. The increment comes last in the condition, so pupils who left or have
        // no matricule do not use up a rank. A rank past the last eligible pupil gives null.
        int n = 0;
        for (int id : school.studentIds) {
            TEleve *e = main->Ecole()->GetEleveById(id);
            if (e && !e->FlgSortie && !e->GetMatricule().isEmpty() && n++ == rang)
                return e;
        }
        return nullptr;
    }

    // The card reader: the code, then Enter.
    static void Scanne(QLineEdit *edit, const QString &code)
    {
        // Keys go straight to the edit one character at a time, so its own key handling runs.
        // Return comes last because it is what submits the code.
        QTest::keyClicks(edit, code);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    void Page(QWidget *page)
    {
        // Selecting the page already shown emits no change signal, so a test that wants a page
        // read again goes to another page first and then comes back.
        f->PageControl1->setCurrentWidget(page);
        QCoreApplication::processEvents();
    }

    // The rows of a statement on the pupil, fields joined by "|"; dates and
    // times as "yyyy-MM-dd hh:mm" whatever the driver gives.
    static QString Ligne(const char *sql, int eleveId)
    {
        // The statement must contain :iEleve, the one parameter bound here. Statements about no
        // single pupil still use it, as "ELEVE_ID <> :iEleve" with 0, or to pass a model's number.
        // No rows give an empty string.
        TQueryInternal q;
        q.SQL().Add(QLatin1String(sql));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.Open();
        QStringList lignes;
        for (; !q.Eof(); q.Next()) {
            QStringList champs;
            for (int i = 0; i < q.FieldCount(); ++i) {
                const QVariant v = q.Fields(i).Value();
                // A driver may return a time as a date value or as text, so text containing a
                // colon is also treated as a date. Statements passed here should therefore not
                // select free text that may hold a colon.
                const bool date =
                    v.metaType().id() == QMetaType::QDateTime ||
                    (v.metaType().id() == QMetaType::QString && v.toString().contains(QLatin1Char(':')));
                // A time stored without a day comes out on day zero of TDateTime, so 10:00 reads
                // "1899-12-30 10:00". Null fields skip the conversion and give empty text.
                champs << (date && !q.Fields(i).IsNull() ? q.Fields(i).AsDateTime().ToDateTime().toString(
                                                               QStringLiteral("yyyy-MM-dd hh:mm"))
                                                         : q.Fields(i).AsString());
            }
            lignes << champs.join(QLatin1Char('|'));
        }
        return lignes.join(QLatin1Char('\n'));
    }

    // The pupil's marks: period|kind|model|late time.
    static QString Marques(int eleveId)
    {
        // The left join keeps marks that have no justification, leaving the model field empty, as
        // in "2|2||1899-12-30 10:00". There is no filter on the day, so a mark recorded on any
        // date shows up. The sort by period makes several marks comparable as one string.
        return Ligne("SELECT A.HEURE, A.TYPE_ABSENCE, J.TYPE_JUSTIF_ID, A.HEURE_RETARD FROM ABSENCES A "
                     "LEFT JOIN JUSTIFICATIFS J ON J.JUSTIF_ID = A.JUSTIF_ID WHERE A.ELEVE_ID = :iEleve "
                     "ORDER BY A.HEURE",
                     eleveId);
    }

    static QStringList Textes(QTreeWidget *liste, int colonne = 0)
    {
        QStringList t;
        for (int i = 0; i < liste->topLevelItemCount(); ++i)
            t << liste->topLevelItem(i)->text(colonne);
        return t;
    }

    // Members are destroyed in reverse order, so the guard goes before the keyboard it refers to.
    // Keep this declaration above the guard.
    std::unique_ptr<ClavierScanner> clavier;
    ScopedCapsLockKeyboard garde;
    RepasRecap *repas = nullptr;
    std::unique_ptr<TFrmMain> main;
    // Belongs to the session, not to the fixture; it must not be used once the form is undocked or
    // the session closed.
    TFrmScanner *f = nullptr;
};

// Nothing is scanned here: the test reads the state the window gives itself at 10:00, then undocks
// it to see what closing undoes.
TEST_F(ScannerUi, OpensOnTheLateArrivalsWithItsEightPagesAndCapsLock)
{
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Arrivées Tardives"));
    QStringList pages;
    for (int i = 0; i < f->PageControl1->count(); ++i)
        pages << f->PageControl1->tabText(i);
    EXPECT_EQ(pages, (QStringList{"Scanning Retards", "Scanning Entrée", "Scanning Sortie", "Scanning Midi",
                                  "Scanner à Mémoire", "Récapitulatif Temps de Midi",
                                  "Récapitulatif des Repas", "Récapitulatif des entrées"}));
    EXPECT_EQ(f->PageControl1->currentWidget(), f->TabRetards);
    EXPECT_EQ(f->lblPeriode->text(), QStringLiteral("2"));
    EXPECT_EQ(f->lblRetard->text(), QStringLiteral("Arrivées tardives du mercredi 15 janvier 2025"));
    EXPECT_EQ(f->lblDate2->text(), QStringLiteral("15 janvier 2025"));
    // "R" first and down, one button a model but the two fixed ones.
    EXPECT_TRUE(f->btnRetard->isChecked());
    const int modeles = main->Ecole()->GetModeleJustificatifs()->Count();
    EXPECT_EQ(f->groupeJustificatifs->buttons().size(), 1 + modeles - 2);
    // No display choice is made at opening. Tests of the recapitulation therefore choose an index
    // themselves before they expect rows.
    EXPECT_EQ(f->cmbAffichage->currentIndex(), -1);
    // Caps Lock was off: on while the window is open, off again once it closes.
    EXPECT_TRUE(clavier->on);
    // The check after this one reads the keyboard rather than the window, which may no longer
    // exist once undocked.
    ASSERT_TRUE(main->UndockModuleForm());
    EXPECT_FALSE(clavier->on);
}

// Every case scans a different pupil, so the marks read back come from that case alone, while the
// list and its total carry over from one case to the next.
TEST_F(ScannerUi, LateScansRecordTheCurrentPeriodOrNothing)
{
    ASSERT_NE(f, nullptr);
    struct Cas
    {
        const char *nom;
        int heure, minute;
        int modele; // 0 "R", else the model's button
        bool remarque;
        int dialogue; // with a remark: QDialog::Accepted or Rejected
        QString attendu;
        QString message;
    };
    // The expected text is what Marques returns. At 10:00 "R" gives period 2, kind 2, no model and
    // the late time; at 10:05 the information model gives period 2, kind 0, its number and no late
    // time; 11:15 falls in period 4. An empty text means no mark at all.
    const Cas cas[] = {
        {"R at 10:00", 10, 0, 0, false, 0, QStringLiteral("2|2||1899-12-30 10:00"), {}},
        {"information model", 10, 5, info, false, 0, QStringLiteral("2|0|%1|").arg(info), {}},
        {"before the first period", 8, 20, 0, false, 0, QString(), kMessageRetardHorsPeriodes},
        {"remark dialog cancelled", 10, 0, excuse, true, QDialog::Rejected, QString(), {}},
        {"remark given", 11, 15, excuse, true, QDialog::Accepted,
         QStringLiteral("4|2|%1|1899-12-30 11:15").arg(excuse), {}},
    };
    int rang = 0;
    // Rows expected in the late list. It grows only when a case records a mark with a model other
    // than information, so over the five cases it reads 1, 1, 1, 1, 2.
    int listes = 0;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        TEleve *e = Eleve(rang++);
        ASSERT_NE(e, nullptr);
        A(c.heure, c.minute);
        // Called by hand so that the window takes the new time at once instead of waiting for its
        // timer.
        f->Timer1Timer();
        QAbstractButton *bouton = f->btnRetard;
        if (c.modele)
            bouton = f->ScrollBox1->widget()->findChild<QToolButton *>(
                QStringLiteral("btnModele%1").arg(c.modele));
        ASSERT_NE(bouton, nullptr);
        bouton->setChecked(true);
        f->cbRemarque->setChecked(c.remarque);
        ScriptedMessageResponder reponses;
        // An answer is scripted only where a message is expected; the number of messages shown is
        // checked after the scan.
        if (!c.message.isEmpty())
            reponses.Script(M::Ok);
        int dialogues = 0;
        // Takes the place of the user in the remark dialog: it checks the dialog's type, types the
        // remark and returns the case's result. Inside it, the local "info" hides the model number
        // of the same name.
        ScopedModalHandler dialogue([&](QDialog &d) {
            ++dialogues;
            auto *info = qobject_cast<TFrmInfoAbsence *>(&d);
            EXPECT_NE(info, nullptr);
            // The remark is typed even when the case then cancels, so the count after the loop
            // also proves that a cancelled remark is not stored.
            if (info)
                info->memRemarques->setPlainText(QStringLiteral("Bus en retard"));
            return c.dialogue;
        });
        // Lower case makes sure a matricule with letters is found whatever the case it arrives in.
        Scanne(f->edCode, e->GetMatricule().toLower());
        EXPECT_EQ(dialogues, c.remarque ? 1 : 0);
        EXPECT_EQ(reponses.Shown().size(), c.message.isEmpty() ? 0 : 1);
        if (!c.message.isEmpty() && !reponses.Shown().isEmpty())
            EXPECT_EQ(reponses.Shown().at(0).text, c.message);
        EXPECT_EQ(Marques(e->ELEVE_ID), c.attendu);
        // The name is shown and the code cleared even when nothing was recorded, because the pupil
        // was found. An unknown code behaves differently and stays in the edit.
        EXPECT_EQ(f->edNom->text(), e->GetNomMajuscule());
        EXPECT_TRUE(f->edCode->text().isEmpty());
        if (!c.attendu.isEmpty() && c.modele != info)
            ++listes;
        EXPECT_EQ(f->lstEleveRetard->topLevelItemCount(), listes);
        EXPECT_EQ(f->lblTotEleveRetard->text(), QString::number(listes));
    }
    // The model's number goes in through :iEleve, the helper's only parameter. Two cases typed
    // this remark and one was cancelled, so exactly one row is expected.
    const int excuseRemarque =
        Ligne("SELECT COUNT(*) FROM JUSTIFICATIFS WHERE REMARQUES = 'Bus en retard' AND "
              "USER_CODE = 'SECR' AND TYPE_JUSTIF_ID = :iEleve",
              excuse)
            .toInt();
    EXPECT_EQ(excuseRemarque, 1);
}

TEST_F(ScannerUi, BadOrUnknownCodesRecordNothing)
{
    ASSERT_NE(f, nullptr);
    struct Cas
    {
        QLineEdit *edit;
        QString code;
        MessageKind genre;
        QString message;
    };
    Page(f->TabScanEntree);
    // "12;4" is rejected as malformed, while "99999999" is well formed but matches no pupil. The
    // same text for an unknown pupil comes as an error from the entry and exit edits and as
    // information from the late-arrival edit.
    const Cas cas[] = {
        {f->edScanZoneElevePresent, QStringLiteral("12;4"), MessageKind::Information,
         QStringLiteral("Le code élève semble incorrect !")},
        {f->edScanZoneElevePresent, QStringLiteral("99999999"), MessageKind::Error,
         QStringLiteral("Eleve non trouvé !")},
        {f->edScanZoneEleveSorti, QStringLiteral("99999999"), MessageKind::Error,
         QStringLiteral("Eleve non trouvé !")},
        {f->edCode, QStringLiteral("99999999"), MessageKind::Information,
         QStringLiteral("Eleve non trouvé !")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.code.toStdString());
        ScriptedMessageResponder reponses{M::Ok};
        Scanne(c.edit, c.code);
        ASSERT_EQ(reponses.Shown().size(), 1);
        EXPECT_EQ(reponses.Shown().at(0).text, c.message);
        EXPECT_EQ(reponses.Shown().at(0).kind, c.genre);
        // The refused code stays selected, so the next scan types over it instead of adding to it.
        EXPECT_EQ(c.edit->selectedText(), c.code);
        c.edit->clear();
    }
    // With 0 bound, the condition keeps the rows of every pupil whose number is not 0, so this
    // counts the whole table rather than one pupil.
    EXPECT_EQ(Ligne("SELECT COUNT(*) FROM ENTREE_SORTIE WHERE ELEVE_ID <> :iEleve", 0), QStringLiteral("0"));
}

TEST_F(ScannerUi, AnEntryScannedTwiceCountsOnce)
{
    ASSERT_NE(f, nullptr);
    Page(f->TabScanEntree);
    const int attendus = f->Attendus();
    ASSERT_GT(attendus, 2);
    EXPECT_EQ(f->lblTotEleveAttendu->text(), QString::number(attendus));
    EXPECT_EQ(f->lblTotElevePresent->text(), QStringLiteral("0"));
    TEleve *e = Eleve(0);
    ASSERT_NE(e, nullptr);
    // Both passes expect the same figures. With 20 pupils expected at first, the first scan gives
    // 19 expected and 1 present, and the second must leave 19 and 1.
    for (int fois = 0; fois < 2; ++fois) {
        Scanne(f->edScanZoneElevePresent, e->GetMatricule());
        EXPECT_EQ(f->Attendus(), attendus - 1);
        EXPECT_EQ(f->lblTotEleveAttendu->text(), QString::number(attendus - 1));
        EXPECT_EQ(f->lblTotElevePresent->text(), QStringLiteral("1"));
        EXPECT_EQ(f->lblTotEleveAbsent->text(), QString::number(attendus - 1));
        EXPECT_FALSE(Textes(f->lstEleveAttenduScanEntree).contains(e->GetNomPrenom()));
    }
    // The table is checked as well as the labels, since a second row could be written without the
    // counters showing it.
    EXPECT_EQ(Ligne("SELECT COUNT(*) FROM ENTREE_SORTIE WHERE ELEVE_ID = :iEleve", e->ELEVE_ID),
              QStringLiteral("1"));
    // Shown again, the page counts the day's entries from the table.
    Page(f->TabRetards);
    Page(f->TabScanEntree);
    EXPECT_EQ(f->Attendus(), attendus - 1);
    EXPECT_EQ(f->Entres(), 1);
}

TEST_F(ScannerUi, ExitsAreRecordedAndListedOnce)
{
    ASSERT_NE(f, nullptr);
    Page(f->TabScanSortie);
    EXPECT_EQ(f->lblSortieEleve->text(), QStringLiteral("Sorties du mercredi 15 janvier 2025"));
    TEleve *e = Eleve(0);
    TEleve *autre = Eleve(1);
    // The early-dismissal default marks the exit's period.
    main->Ecole()->GetModeleJustificatifs()->FindById(excuse)->DefautLicenciement = true;
    // The first exit, at 10:00. The same pupil is scanned again at 10:30, which must move the exit
    // time without adding a row to the list, yet still mark the second period.
    Scanne(f->edScanZoneEleveSorti, e->GetMatricule());
    A(10, 30);
    Scanne(f->edScanZoneEleveSorti, e->GetMatricule());
    Scanne(f->edScanZoneEleveSorti, autre->GetMatricule());
    // The list keeps the order of the first scans; the repeated pupil does not move to the end.
    EXPECT_EQ(Textes(f->lstEleveScanSortie), (QStringList{e->GetNomPrenom(), autre->GetNomPrenom()}));
    EXPECT_EQ(f->lblTotEleveSorti->text(), QStringLiteral("2"));
    // The later exit time wins.
    EXPECT_EQ(Ligne("SELECT HEURE_SORTIE FROM ENTREE_SORTIE WHERE ELEVE_ID = :iEleve", e->ELEVE_ID),
              QStringLiteral("2025-01-15 10:30"));
    // 10:00 is period 2, 10:30 period 3: each exit marks its own period.
    EXPECT_EQ(Marques(e->ELEVE_ID), QStringLiteral("2|0|%1|\n3|0|%1|").arg(excuse));
    EXPECT_EQ(Marques(autre->ELEVE_ID), QStringLiteral("3|0|%1|").arg(excuse));
    Page(f->TabRetards);
    // Coming back rebuilds the list, so two rows here show that the stored exits also count each
    // pupil once.
    Page(f->TabScanSortie);
    EXPECT_EQ(f->lstEleveScanSortie->topLevelItemCount(), 2);
}

TEST_F(ScannerUi, LunchScansOnlyDuringLunchPeriods)
{
    ASSERT_NE(f, nullptr);
    TEleve *e = Eleve(0);
    Page(f->TabMidi);
    // Taken before any scan, as the base for the absent count checked at the end.
    const int attendus = f->ListView1->topLevelItemCount();
    ASSERT_TRUE(Textes(f->ListView1).contains(e->GetNomPrenom()));
    {
        // Period 2: refused, nothing recorded.
        ScriptedMessageResponder reponses{M::Ok};
        // The clock still says 10:00, which is outside lunch. The code is left selected after the
        // refusal, so the test clears it before scanning again.
        Scanne(f->edCode2, e->GetMatricule());
        ASSERT_EQ(reponses.Shown().size(), 1);
        EXPECT_EQ(reponses.Shown().at(0).text,
                  QStringLiteral("Vous êtes situé en dehors de la période de midi !"));
        EXPECT_TRUE(Marques(e->ELEVE_ID).isEmpty());
        EXPECT_EQ(f->edCode2->selectedText(), e->GetMatricule());
        f->edCode2->clear();
    }
    A(12, 10);
    // Without this call the period label would still show the value read at 10:00; at 12:10 it
    // becomes 5.
    f->Timer1Timer();
    EXPECT_EQ(f->lblPeriode2->text(), QStringLiteral("5"));
    Scanne(f->edCode2, e->GetMatricule());
    // A lunch presence is stored as an ordinary mark: period 5, kind 0, the lunch model's number
    // and no late time.
    EXPECT_EQ(Marques(e->ELEVE_ID), QStringLiteral("5|0|%1|").arg(kModelePresentRepas));
    EXPECT_FALSE(Textes(f->ListView1).contains(e->GetNomPrenom()));
    EXPECT_EQ(f->lblElevePresent->text(), QStringLiteral("1"));
    EXPECT_EQ(f->lblEleveAbsent->text(), QString::number(attendus - 1));
}

TEST_F(ScannerUi, LunchRecapMarksTheTickedPupilsOnTheDateShown)
{
    ASSERT_NE(f, nullptr);
    Page(f->TabRecapitulatif);
    // The day before the fixed clock's date, so a mark wrongly written on today instead of the
    // date shown would be noticed.
    const QDate mardi(2025, 1, 14);
    f->dtDate->setDate(mardi);
    // Index 0 lists the pupils not marked for lunch, 1 those marked and 2 both. After each choice
    // the handler is called explicitly to refill the list.
    f->cmbAffichage->setCurrentIndex(0);
    f->cmbAffichageChange();
    const int absents = f->ListView4->topLevelItemCount();
    ASSERT_GT(absents, 3);
    EXPECT_EQ(f->lblTotal->text(), QString::number(absents));
    {
        ScriptedMessageResponder reponses{M::Ok};
        // Nothing is ticked yet, so the click must give the message and stop there.
        f->btnMoinsClick();
        ASSERT_EQ(reponses.Shown().size(), 1);
        EXPECT_EQ(reponses.Shown().at(0).text,
                  QStringLiteral("Veuillez cocher un ou plusieurs élèves présent"));
    }
    // The names are copied as text because the click removes both rows. Rows 0 and 2 are chosen
    // with one between them: once row 0 is gone, the former row 2 stands at 1, so a removal by
    // stale index would take the wrong pupil.
    const QString premier = f->ListView4->topLevelItem(0)->text(0);
    const QString troisieme = f->ListView4->topLevelItem(2)->text(0);
    f->ListView4->topLevelItem(0)->setCheckState(0, Qt::Checked);
    f->ListView4->topLevelItem(2)->setCheckState(0, Qt::Checked);
    f->btnMoinsClick();
    EXPECT_EQ(f->ListView4->topLevelItemCount(), absents - 2);
    EXPECT_EQ(f->lblTotal->text(), QString::number(absents - 2));
    EXPECT_FALSE(Textes(f->ListView4).contains(premier));
    EXPECT_FALSE(Textes(f->ListView4).contains(troisieme));
    // The half-open range catches every time of day on the 14th. Binding 0 makes the count cover
    // all pupils.
    EXPECT_EQ(Ligne("SELECT COUNT(*) FROM ABSENCES_MIDI WHERE DATE_MIDI >= '2025-01-14' AND "
                    "DATE_MIDI < '2025-01-15' AND ELEVE_ID <> :iEleve",
                    0),
              QStringLiteral("2"));
    f->cmbAffichage->setCurrentIndex(1);
    f->cmbAffichageChange();
    EXPECT_EQ(Textes(f->ListView4).size(), 2);
    EXPECT_TRUE(Textes(f->ListView4).contains(premier));
    f->cmbAffichage->setCurrentIndex(2);
    f->cmbAffichageChange();
    // Nobody was marked at the start, so the first absent count was everyone, and the full list
    // must come back to that number.
    EXPECT_EQ(f->ListView4->topLevelItemCount(), absents);
}

TEST_F(ScannerUi, AMealRemovalThatFailsKeepsItsRow)
{
    ASSERT_NE(f, nullptr);
    // Set before the page is shown, because showing it is what reads the meals.
    repas->presences = {Eleve(0), Eleve(1)};
    Page(f->TabRepas);
    ASSERT_EQ(f->ListView5->topLevelItemCount(), 2);
    EXPECT_EQ(f->lblTotalEleveRepas->text(), QStringLiteral("2"));
    struct Cas
    {
        bool refuse;
        M reponse;
        int lignes;
        int boites;
    };
    // Answering No shows one box and keeps 2 rows. Yes with a refusal shows the question and then
    // the error, and still keeps 2. Yes without a refusal shows one box and leaves 1. The first
    // two cases change nothing, so all three act on the same pupil.
    const Cas cas[] = {{false, M::No, 2, 1}, {true, M::Yes, 2, 2}, {false, M::Yes, 1, 1}};
    for (const Cas &c : cas) {
        repas->refuse = c.refuse;
        f->ListView5->setCurrentItem(f->ListView5->topLevelItem(0));
        // The second answer is for the error box; in the cases that show one box it stays unused.
        ScriptedMessageResponder reponses{c.reponse, M::Ok};
        f->MenuItem1Click();
        ASSERT_EQ(reponses.Shown().size(), c.boites);
        EXPECT_EQ(reponses.Shown().at(0).text,
                  QStringLiteral("Confirmez-vous la suppression du repas de l'élève %1 ?")
                      .arg(Eleve(0)->GetNomPrenom()));
        if (c.boites == 2) {
            EXPECT_EQ(reponses.Shown().at(1).kind, MessageKind::Error);
            EXPECT_EQ(reponses.Shown().at(1).text, QStringLiteral("Le repas est déjà facturé."));
        }
        EXPECT_EQ(f->ListView5->topLevelItemCount(), c.lignes);
        EXPECT_EQ(f->lblTotalEleveRepas->text(), QString::number(c.lignes));
    }
    // Only the last case counts: No never reaches the removal, and the refusal throws before the
    // counter.
    EXPECT_EQ(repas->suppressions, 1);
}

TEST_F(ScannerUi, TheEntriesRecapReloadsOnlyForAnotherDay)
{
    ASSERT_NE(f, nullptr);
    const TDateTime lundi = Day(2025, 1, 13);
    {
        TEntreeSortie registre(8, lundi);
        registre.AddEntree(Eleve(0)->ELEVE_ID, TDateTime::EncodeTime(8, 0, 0));
        registre.AddEntree(Eleve(1)->ELEVE_ID, TDateTime::EncodeTime(8, 5, 0));
    }
    // The date is set before the page is first shown, so its first reading is already Monday's.
    f->dtEntree->setDate(lundi.ToDate());
    Page(f->TabEntree);
    EXPECT_EQ(Textes(f->ListView7), (QStringList{Eleve(0)->GetNomPrenom(), Eleve(1)->GetNomPrenom()}));
    EXPECT_EQ(f->lblTotalElevePresent->text(), QStringLiteral("2"));
    const int absents = f->ListView6->topLevelItemCount();
    EXPECT_EQ(f->lblTotalEleveAbsent->text(), QString::number(absents));
    EXPECT_FALSE(Textes(f->ListView6).contains(Eleve(0)->GetNomPrenom()));

    // Written straight to the register, behind the window's back. Returning to the page must still
    // show 2; only leaving for the 14th and coming back to the 13th brings the total to 3 and
    // takes one pupil off the absent list.
    TEntreeSortie(8, lundi).AddEntree(Eleve(2)->ELEVE_ID, TDateTime::EncodeTime(8, 10, 0));
    Page(f->TabRetards);
    Page(f->TabEntree);
    EXPECT_EQ(f->lblTotalElevePresent->text(), QStringLiteral("2")) << "the day shown is not read again";
    f->dtEntree->setDate(QDate(2025, 1, 14));
    // Changing the date is enough to reload the lists; unlike the lunch display choice, no handler
    // is called here.
    EXPECT_EQ(f->lblTotalElevePresent->text(), QStringLiteral("0"));
    EXPECT_EQ(f->ListView7->topLevelItemCount(), 0);
    f->dtEntree->setDate(lundi.ToDate());
    EXPECT_EQ(f->lblTotalElevePresent->text(), QStringLiteral("3"));
    EXPECT_EQ(f->ListView6->topLevelItemCount(), absents - 1);
}

TEST_F(ScannerUi, PrintOffersAndReportsOfTheLunchPages)
{
    ASSERT_NE(f, nullptr);
    RecepteurOffres recepteur;
    // Broadcast to all windows, this message makes the scanning window answer with its own offer,
    // which the receiver collects before the broadcast is checked.
    TWindowMessage impression(MSG_IMPRESSION);
    const QString lettre = QStringLiteral("Carte d'absence pour le temps de midi");
    struct Cas
    {
        QWidget *page;
        int choix;
        QList<QStringList> offres;
    };
    // The lunch scanning page offers the letter alone with no display choice, and adds the list of
    // pupils present for index 1. The recapitulation adds the absent list for index 0 and offers
    // nothing for index 2. The late-arrival page never offers here, even with index 0.
    const Cas cas[] = {
        {f->TabMidi, -1, {{lettre}}},
        {f->TabMidi, 1, {{lettre, QStringLiteral("Liste des élèves présents pendant le temps de midi")}}},
        {f->TabRecapitulatif,
         0,
         {{lettre, QStringLiteral("Liste des élèves absents pendant le temps de midi")}}},
        {f->TabRecapitulatif, 2, {}},
        {f->TabRetards, 0, {}},
    };
    for (const Cas &c : cas) {
        Page(c.page);
        // Only the index is set, without the change handler, so the offer depends on the current
        // choice and not on the rows loaded.
        f->cmbAffichage->setCurrentIndex(c.choix);
        recepteur.offres.clear();
        SendToAllWindows(impression);
        EXPECT_EQ(recepteur.offres, c.offres) << c.choix;
    }

    // The recapitulation's letters: the ticked day only, for pupils without permission.
    Page(f->TabRecapitulatif);
    f->dtDate->setDate(QDate(2025, 1, 14));
    f->cmbAffichage->setCurrentIndex(0);
    f->cmbAffichageChange();
    QStringList apercus;
    // Turns each previewed document into one string, its title followed by the texts of all pages,
    // so one report adds one entry. It writes to a local list by reference and must not be called
    // after the test; the fixture withdraws it.
    SetReportPreviewHandler([&](TReportDocument &document) {
        QStringList textes;
        for (const TReportPage &p : document.Pages())
            textes << p.Texts();
        apercus << document.Title() + QLatin1Char('|') + textes.join(QLatin1Char('|'));
        return false;
    });
    // Neither pupils nor dates are given, so the report takes them from the recapitulation shown.
    // The index follows the order of the offer: 0 is the letter, 1 the list.
    TPrintChoiceMessage lettres;
    lettres.ReportIndex = 0;
    SendToAllWindows(lettres);
    TPrintChoiceMessage liste;
    liste.ReportIndex = 1;
    SendToAllWindows(liste);
    ASSERT_EQ(apercus.size(), 2);
    EXPECT_TRUE(apercus[0].startsWith(QStringLiteral("Lettre d'absence temps de midi|")));
    EXPECT_TRUE(apercus[0].contains(QStringLiteral("mardi 14 janvier 2025")));
    EXPECT_TRUE(apercus[1].contains(QStringLiteral("Liste des élèves absents pendant le temps de midi")));
    EXPECT_TRUE(apercus[1].contains(QStringLiteral("Edition concernant ")));
    // Only the first word of the row's name is looked for, which does not depend on how the report
    // lays out the full name.
    EXPECT_TRUE(apercus[1].contains(f->ListView4->topLevelItem(0)->text(0).section(QLatin1Char(' '), 0, 0)));

    // From the lunch scanning page, the wizard's pupils over its dates, not after today.
    Page(f->TabMidi);
    apercus.clear();
    TPrintChoiceMessage assistant;
    assistant.ReportIndex = 0;
    // With pupils and dates supplied, the letters no longer depend on a list on screen. The range
    // runs to the 20th but the clock stands at the 15th, so the 16th must be missing although it
    // lies within the range.
    assistant.ClassStudents = {QString::number(Eleve(0)->ELEVE_ID)};
    assistant.From = Day(2025, 1, 13);
    assistant.To = Day(2025, 1, 20);
    SendToAllWindows(assistant);
    // The whole range comes as one document, not one for each day.
    ASSERT_EQ(apercus.size(), 1);
    EXPECT_TRUE(apercus[0].contains(QStringLiteral("lundi 13 janvier 2025")));
    EXPECT_TRUE(apercus[0].contains(QStringLiteral("mardi 14 janvier 2025")));
    EXPECT_FALSE(apercus[0].contains(QStringLiteral("jeudi 16 janvier 2025")));
    EXPECT_TRUE(apercus[0].contains(Eleve(0)->GetNomMajuscule()));
}

TEST_F(ScannerUi, TheEntryPagePrintsThePupilsNotPresented)
{
    ASSERT_NE(f, nullptr);
    Page(f->TabScanEntree);
    Scanne(f->edScanZoneElevePresent, Eleve(0)->GetMatricule());
    QStringList textes;
    QString titre;
    // Collects the title and the text of every page, because a long list may put a pupil on any of
    // them.
    SetReportPreviewHandler([&](TReportDocument &document) {
        titre = document.Title();
        for (const TReportPage &p : document.Pages())
            textes << p.Texts();
        return false;
    });
    TWindowMessage impression(MSG_IMPRESSION);
    // This page sends its report to the preview directly; no print choice has to follow the
    // broadcast.
    SendToAllWindows(impression);
    EXPECT_TRUE(titre.startsWith(QStringLiteral("Liste des élèves qui ne se sont pas présentés ")));
    // Surname and first name are searched together, so another pupil with the same surname does
    // not make the check fail.
    EXPECT_FALSE(textes.join(QLatin1Char('|'))
                     .contains(Eleve(0)->GetNomMajuscule() + QLatin1Char(' ') + Eleve(0)->PRENOM));
    EXPECT_TRUE(textes.join(QLatin1Char('|'))
                    .contains(Eleve(1)->GetNomMajuscule() + QLatin1Char(' ') + Eleve(1)->PRENOM));
}

TEST_F(ScannerUi, PicturesOfTheLateArrivalsAndTheReviewList)
{
    ASSERT_NE(f, nullptr);
    for (int rang = 0; rang < 4; ++rang)
        Scanne(f->edCode, Eleve(rang)->GetMatricule());
    EXPECT_EQ(f->lstEleveRetard->topLevelItemCount(), 4);
    CaptureFenetreScanner(main.get(), QStringLiteral("scanner-retards.png"));

    QTemporaryDir dossier;
    const QString fichier = dossier.filePath(QStringLiteral("presence.txt"));
    {
        // The inner block closes the file, and so flushes it, before the window opens it for
        // reading.
        QFile sortie(fichier);
        ASSERT_TRUE(sortie.open(QIODevice::WriteOnly));
        // Five records using two ways of writing the date. The first matricule appears twice, at
        // 09:20 and at 07:50, the latter before the first period; 424242 is meant to match no
        // pupil.
        sortie.write(
            QStringLiteral("20;20250115;%1;09:20\r\n40;15/01/2025;%2;08:02\r\n0;20250115;%3;12:05\r\n"
                           "20;20250115;%1;07:50\r\n30;20250115;424242;12:10\r\n")
                .arg(Eleve(5)->GetMatricule(), Eleve(6)->GetMatricule(), Eleve(7)->GetMatricule())
                .toUtf8());
    }
    Page(f->TabScanner);
    // The path is set before the handler runs, so the archive read is the one just written.
    f->FichierArchive = fichier;
    {
        ScriptedMessageResponder reponses{M::Ok};
        f->Ouvrirunearchive1Click();
        ASSERT_EQ(reponses.Shown().size(), 1);
    }
    ASSERT_EQ(f->ListView3->topLevelItemCount(), 5);
    EXPECT_TRUE(f->btnValider->isEnabled());
    {
        ScriptedMessageResponder reponses{M::Ok};
        f->btnValiderClick();
        ASSERT_EQ(reponses.Shown().size(), 1);
        // The single message comes from the 07:50 record. The unknown matricule raises none and
        // shows only in its row's state.
        EXPECT_EQ(reponses.Shown().at(0).text, kMessageRetardHorsPeriodes);
    }
    QList<int> etats;
    for (int i = 0; i < f->ListView3->topLevelItemCount(); ++i)
        etats << f->ListView3->topLevelItem(i)->data(0, Qt::UserRole + 1).toInt();
    // The first three records end in state 5. The last two, out of the periods and of unknown
    // matricule, end in state 8 and stay in the list.
    EXPECT_EQ(etats, (QList<int>{5, 5, 5, 8, 8}));
    CaptureFenetreScanner(main.get(), QStringLiteral("scanner-memoire.png"));
}

TEST_F(ScannerUi, TheMemoryPageFollowsTheWorkstationAndSchoolSettings)
{
    ASSERT_NE(f, nullptr);
    struct Cas
    {
        const char *nom;
        QVariant typePoste; // invalid: no workstation value
        int typeEcole;
        bool newScan, scan2026;
        int typeAttendu;
        bool param, synchro, notice;
    };
    // A workstation value of 1 overrides the school's 0. "deux" is not a number, so the school's 0
    // stands. With no workstation value, the school's 2 is kept and brings the synchronisation
    // controls. The notice replaces the page's usual controls.
    const Cas cas[] = {
        {"terminal", {}, 0, false, false, 0, true, false, false},
        {"the workstation's handheld wins", 1, 0, false, false, 1, false, false, false},
        {"an unreadable workstation value", QStringLiteral("deux"), 0, false, false, 0, true, false, false},
        {"one-button synchronisation", {}, 2, true, false, 2, false, true, false},
        {"the notice", {}, 0, false, true, 0, false, false, true},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // Settings objects in one process share their values, so the window sees this change even
        // through an object of its own.
        QSettings reglages;
        if (c.typePoste.isValid())
            reglages.setValue(QStringLiteral("ScannerType"), c.typePoste);
        else
            reglages.remove(QStringLiteral("ScannerType"));
        GlobalParams.TYPE_SCAN = c.typeEcole;
        GlobalParams.NEW_SCAN = c.newScan;
        GlobalParams.SCAN_2026 = c.scan2026;
        // Called directly to read the settings again without reopening the window. It also writes
        // the type it settles on back to GlobalParams, which the next line checks.
        f->FormShow();
        EXPECT_EQ(GlobalParams.TYPE_SCAN, c.typeAttendu);
        // The memory page is not the one shown, so plain visibility would be false for everything
        // on it. isVisibleTo asks whether the control would appear if its page did.
        EXPECT_EQ(f->btnParam->isVisibleTo(f->TabScanner), c.param);
        EXPECT_EQ(f->btnSynchro->isVisibleTo(f->TabScanner), c.synchro);
        EXPECT_EQ(f->TrackBar1->isVisibleTo(f->TabScanner), c.synchro);
        EXPECT_EQ(f->BitBtn1->isVisibleTo(f->TabScanner), !c.synchro && !c.notice);
        EXPECT_EQ(f->PanDisabled->isVisibleTo(f->TabScanner), c.notice);
        EXPECT_EQ(f->PanScannerMemoireTop->isVisibleTo(f->TabScanner), !c.notice);
    }
    // Settings outlive the process, so a value left here would change which scanner later tests
    // get.
    QSettings().remove(QStringLiteral("ScannerType"));
}

TEST_F(ScannerUi, ANewYearIsTakenAndThePagesReloaded)
{
    ASSERT_NE(f, nullptr);
    Page(f->TabScanSortie);
    Scanne(f->edScanZoneEleveSorti, Eleve(0)->GetMatricule());
    ASSERT_EQ(f->lstEleveScanSortie->topLevelItemCount(), 1);
    // Kept only to compare addresses; the old year must not be read through it after the reload.
    const TEcole *avant = main->Ecole();
    // The number survives the reload, whereas pupil pointers from the old year do not. It is used
    // to find the same pupil in the new one.
    const int eleveId = Eleve(0)->ELEVE_ID;
    // The main window reloads its year (a new object) and says so with 6039.
    main->RefreshTreeAndReselectStudent(0);
    ASSERT_NE(main->Ecole(), avant);
    EXPECT_EQ(f->Ecole(), main->Ecole());
    // The page shown is read again on the new year's pupils.
    ASSERT_EQ(f->lstEleveScanSortie->topLevelItemCount(), 1);
    TEleve *nouveau = main->Ecole()->GetEleveById(eleveId);
    // The row stores a raw pupil pointer, so equal names would not be enough: a row left from
    // before the reload would point into the old year.
    EXPECT_EQ(
        static_cast<TEleve *>(f->lstEleveScanSortie->topLevelItem(0)->data(0, Qt::UserRole).value<void *>()),
        nouveau);
    // Scans go on against the new year.
    Scanne(f->edScanZoneEleveSorti, Eleve(1)->GetMatricule());
    EXPECT_EQ(f->lstEleveScanSortie->topLevelItemCount(), 2);
}

TEST_F(ScannerUi, AHandheldIsEmptiedOnlyAfterACompleteValidation)
{
    ASSERT_NE(f, nullptr);
    GlobalParams.TYPE_SCAN = 1;
    GlobalParams.SCAN_DIR = false;
    struct Cas
    {
        const char *nom;
        QString date; // of the scan
        M reponse;    // to the out-of-year question, when asked
        bool efface;
    };
    // An Ok answer here means that no question is expected. The scan of 15 September 2023 lies
    // outside the year, so the window asks; answering No must leave the handheld's file and record
    // no mark.
    const Cas cas[] = {
        {"in the year", QStringLiteral("20250115"), M::Ok, true},
        {"out of the year, stopped", QStringLiteral("20230915"), M::No, false},
    };
    int rang = 0;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        TSimulateurHandheld *appareil = nullptr;
        TEleve *eleve = Eleve(rang++);
        const QString contenu = QStringLiteral("20;%1;%2;09:20\r\n").arg(c.date, eleve->GetMatricule());
        // The text is captured by copy and the device pointer by reference. The window receives
        // ownership of the device; the raw pointer is kept to look at its files afterwards, so it
        // relies on the window keeping the device after validation.
        SetFabriqueAccesHandheld([&appareil, contenu] {
            auto a = std::make_unique<TSimulateurHandheld>();
            a->fichiers.insert(kFichierHandheldBackup, contenu.toUtf8());
            appareil = a.get();
            return a;
        });
        Page(f->TabScanner);
        // Downloading fills the list but does not yet empty the device; the file's fate is decided
        // by the validation.
        f->BitBtn1Click();
        ASSERT_NE(appareil, nullptr);
        ASSERT_EQ(f->ListView3->topLevelItemCount(), 1);
        EXPECT_TRUE(f->btnValider->isEnabled());
        EXPECT_FALSE(f->bevStatus->isVisibleTo(f->TabScanner));
        ScriptedMessageResponder reponses;
        if (c.reponse != M::Ok)
            reponses.Script(c.reponse);
        f->btnValiderClick();
        EXPECT_EQ(appareil->fichiers.contains(kFichierHandheldBackup), !c.efface);
        // Marks are read for all dates, so one wrongly recorded in 2023 would be found too.
        EXPECT_EQ(Marques(eleve->ELEVE_ID).isEmpty(), !c.efface);
        EXPECT_EQ(reponses.Shown().size(), c.reponse == M::Ok ? 0 : 1);
    }
    // The factory refers to a variable of the loop, so it must be withdrawn before anything else
    // can call it.
    SetFabriqueAccesHandheld({});
}

// The terminal's line: after some blocks, the user presses the progress
// window's cancel.
class LiaisonAnnulee : public TLiaisonTerminalSimulee
{
public:
    using TLiaisonTerminalSimulee::TLiaisonTerminalSimulee;
    // Counts down by one for each block requested. It reaches 0 once and then goes negative, so
    // cancel is pressed at most once for each connection.
    int blocsAvantAnnulation = 20;
    // Receives the progress window's title, which shows that the window was really up. It has to
    // be set before the download, as it is written without a null check.
    QString *titreFenetre = nullptr;
    quint16 Online_ESC_Y(quintptr h, int a, QByteArray &tampon, quint8 &nombre) override
    {
        if (--blocsAvantAnnulation == 0)
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *attente = qobject_cast<TFrmInProgress *>(w); attente && attente->isVisible()) {
                    *titreFenetre = attente->windowTitle();
                    // The click happens inside the transfer itself, so the moment of the cancel is
                    // exact and depends on no timer.
                    QTest::mouseClick(attente->btnCancel, Qt::LeftButton);
                }
        // The block during which cancel is pressed is still delivered, which is why the test
        // expects 20 blocks sent and not 19.
        return TLiaisonTerminalSimulee::Online_ESC_Y(h, a, tampon, nombre);
    }
};

TEST_F(ScannerUi, TheProgressWindowsCancelStopsAnEndlessTerminalAndKeepsNothing)
{
    ASSERT_NE(f, nullptr);
    GlobalParams.TYPE_SCAN = 0;
    QSettings().setValue(QStringLiteral("ScannerPort"), 1);
    // Removes the wait so that the test does not stand idle.
    f->AttenteSonnerieMs = 0;
    TTerminalSimule terminal;
    terminal.fichiers[kFichierTerminal] = {};
    // Makes the terminal send blocks without ever ending its file, so only the cancel can stop the
    // transfer.
    terminal.sansFin = true;
    QString titre;
    SetFabriqueLiaisonTerminal([&]() -> std::unique_ptr<TLiaisonTerminal> {
        auto l = std::make_unique<LiaisonAnnulee>(&terminal);
        l->titreFenetre = &titre;
        return l;
    });
    const QDir dossier(GetScannersFolder());
    // Hidden files are listed as well, so a partial download left under a hidden name would be
    // noticed.
    const QStringList avant = dossier.entryList(QDir::Files | QDir::Hidden);
    Page(f->TabScanner);
    ScriptedMessageResponder reponses({M::Ok});
    f->BitBtn1Click();
    // The factory and the port setting are withdrawn before the checks: a fatal assertion leaves
    // the test at once, and the factory holds references to local variables.
    SetFabriqueLiaisonTerminal({});
    QSettings().remove(QStringLiteral("ScannerPort"));
    EXPECT_EQ(titre, QStringLiteral("Téléchargement du scanner"));
    ASSERT_EQ(reponses.Shown().size(), 1);
    EXPECT_EQ(reponses.Shown()[0].text, kMessageTerminalAnnule);
    // Stopped at the block after the cancel; the terminal keeps its file.
    EXPECT_EQ(terminal.blocsEnvoyes, 20);
    EXPECT_TRUE(terminal.fichiers.contains(kFichierTerminal));
    EXPECT_EQ(dossier.entryList(QDir::Files | QDir::Hidden), avant);
    EXPECT_EQ(f->ListView3->topLevelItemCount(), 0);
    EXPECT_FALSE(f->btnValider->isEnabled());
    // The list of top-level widgets includes hidden ones, so finding no progress window means it
    // was destroyed and not just hidden.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TFrmInProgress *>(w), nullptr);

    // A terminal that ends its file: the rows come, the window goes.
    terminal.sansFin = false;
    // One short record ends well before the twentieth block, so the same connection class never
    // presses cancel this time.
    terminal.fichiers[kFichierTerminal] =
        QStringLiteral("20;20250115;%1;09:20\r\n").arg(Eleve(0)->GetMatricule()).toUtf8();
    SetFabriqueLiaisonTerminal([&]() -> std::unique_ptr<TLiaisonTerminal> {
        auto l = std::make_unique<LiaisonAnnulee>(&terminal);
        l->titreFenetre = &titre;
        return l;
    });
    QSettings().setValue(QStringLiteral("ScannerPort"), 1);
    f->BitBtn1Click();
    SetFabriqueLiaisonTerminal({});
    QSettings().remove(QStringLiteral("ScannerPort"));
    ASSERT_EQ(f->ListView3->topLevelItemCount(), 1);
    EXPECT_TRUE(f->btnValider->isEnabled());
    // A terminal loses its file as soon as the download completes, with no validation yet. The
    // handheld keeps its own until the validation.
    EXPECT_FALSE(terminal.fichiers.contains(kFichierTerminal));
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TFrmInProgress *>(w), nullptr);
}

TEST_F(ScannerUi, AHeaderClickSortsItsListByThatColumn)
{
    ASSERT_NE(f, nullptr);
    Page(f->TabScanEntree);
    QTreeWidget *liste = f->lstEleveAttenduScanEntree;
    // Enough rows for the order to mean something; a very short list could be sorted by chance.
    ASSERT_GT(liste->topLevelItemCount(), 10);
    QHeaderView *entete = liste->header();
    // The second column goes first, so the click on the first column has to rearrange the rows
    // again.
    for (int colonne : {1, 0}) {
        SCOPED_TRACE(colonne);
        // A header receives its clicks on its viewport. The point lies five pixels inside the
        // section and halfway down, past the left edge where a drag would resize the column.
        QTest::mouseClick(entete->viewport(), Qt::LeftButton, {},
                          QPoint(entete->sectionViewportPosition(colonne) + 5, entete->height() / 2));
        const QStringList textes = Textes(liste, colonne);
        // Compares neighbours in the user's language order. Equal texts are allowed, and one click
        // must give ascending order in both columns.
        for (int i = 1; i < textes.size(); ++i)
            ASSERT_LE(textes[i - 1].localeAwareCompare(textes[i]), 0) << textes[i - 1].toStdString();
    }
}

} // namespace
