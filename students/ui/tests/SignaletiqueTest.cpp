/*
 * Drives the pupil sheet, and the tab buttons and edits it is built from, with hand-made Qt
 * events, then checks what the widgets show and what the database holds. The tests of
 * TQuioButtonTab and TQuioEdit use bare widgets; the rest run on a main window from the base
 * fixture, and the sheet follows the pupil whose pointer arrives in MSG_ELEVE_SELECTIONNE, a zero
 * meaning no pupil. Events go out by sendEvent, so their handlers have run when it returns and the
 * checks can follow at once. GlobalParams is shared state: a test sets the field it needs just
 * before the step that depends on it.
 */
#include "students/ui/tests/EtudiantFixture.h"

#include "students/ui/Frm_Signaletique.h"
#include "students/ui/QuioButtonTab.h"

#include "core/base/DateRoutines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStackedWidget>

namespace etudianttest {

namespace {

bool SigGras(const TQuioButtonTab *t)
{
    return t->CaptionLabel()->font().bold();
}

// The events go straight to w without hit testing, so a child lying over the point does not take
// them. The release names the left button but gives NoButton as the buttons still held, because Qt
// reports there the state after the event.
void SigClic(QWidget *w)
{
    const QPointF p(5, 5);
    QMouseEvent presse(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QMouseEvent relache(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &presse);
    QCoreApplication::sendEvent(w, &relache);
}

void SigEntre(QWidget *w)
{
    // QEnterEvent wants a local, a window and a global position; one point serves for the three,
    // so a check must not depend on where the pointer is on the screen.
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(w, &e);
}

void SigQuitte(QWidget *w)
{
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

// Leaving a field as the user does: the inner edit loses the focus.
void SigQuitteChamp(TQuioEdit *e, const QString &texte)
{
    // The text is set first so that the handler of the focus loss finds the new value. The focus
    // event goes to the inner edit, since that is the widget which holds the focus, not the
    // TQuioEdit around it.
    e->SetText(texte);
    QFocusEvent sortie(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(e->Edit(), &sortie);
}

} // namespace

// Selecting (by code or by a click) deselects only the tabs of the same
// parent and group; a click on the selected tab keeps it and still runs.
TEST(QuioButtonTab, SelectionIsExclusivePerParentAndGroup)
{
    // Both parents own the tabs created under them, so the raw pointers below stay valid until the
    // end of the test and need no delete.
    QWidget parent, autreParent;
    QPalette p = parent.palette();
    // A distinct green lets the check tell a colour taken from the parent's palette from a default
    // one.
    p.setColor(QPalette::Window, QColor(0x20, 0x80, 0x40));
    parent.setPalette(p);
    auto *a = new TQuioButtonTab(&parent);
    auto *b = new TQuioButtonTab(&parent);
    auto *c = new TQuioButtonTab(&parent);
    // c shares the parent of a and b but not their group, while d shares their group but not their
    // parent. Both start selected, so a deselection that reaches too far shows up in them.
    c->SetGroupIndex(1);
    auto *d = new TQuioButtonTab(&autreParent);
    int clics = 0;
    QObject::connect(b, &TQuioButtonTab::Clicked, [&clics] { ++clics; });
    c->SetSelected(true);
    d->SetSelected(true);
    // A step names the tab to select, whether by a click or by code, and the state expected of the
    // four tabs afterwards. The third step clicks b when it is already selected and expects no
    // change; the last clicks a, which clears b and leaves c and d as they were.
    struct Step
    {
        TQuioButtonTab *selectionne;
        bool parClic;
        bool a, b, c, d;
    } steps[] = {
        {a, false, true, false, true, true},
        {b, true, false, true, true, true},
        {b, true, false, true, true, true},
        {c, false, false, true, true, true},
        {a, true, true, false, true, true},
    };
    int etape = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(etape++);
        if (s.parClic)
            SigClic(s.selectionne);
        else
            s.selectionne->SetSelected(true);
        const std::pair<TQuioButtonTab *, bool> attendus[] = {{a, s.a}, {b, s.b}, {c, s.c}, {d, s.d}};
        for (const auto &[t, sel] : attendus) {
            EXPECT_EQ(t->Selected(), sel);
            EXPECT_EQ(!t->BottomBar()->isHidden(), sel);
            EXPECT_EQ(SigGras(t), sel);
            // d lies under autreParent, whose palette was not touched, so the green does not apply
            // to it.
            if (t != d)
                EXPECT_EQ(t->Couleur(), sel ? QColor(Qt::white) : QColor(0x20, 0x80, 0x40));
        }
    }
    // Two steps click b, one of them while it is already selected. The click on a does not count
    // because the counter is connected to b alone.
    EXPECT_EQ(clics, 2);
    // The last step already deselected b, so this checks that a repeated false leaves it so.
    b->SetSelected(false);
    EXPECT_FALSE(b->Selected());
}

TEST(QuioButtonTab, HoverMakesBoldWhileOverUnlessSelected)
{
    QWidget parent;
    auto *choisi = new TQuioButtonTab(&parent);
    auto *autre = new TQuioButtonTab(&parent);
    choisi->SetCaption(QStringLiteral("Responsable 1"));
    choisi->SetSelected(true);
    int entrees = 0, sorties = 0;
    QObject::connect(autre, &TQuioButtonTab::MouseEntered, [&entrees] { ++entrees; });
    QObject::connect(autre, &TQuioButtonTab::MouseLeft, [&sorties] { ++sorties; });
    // The selected tab is entered and left before the check, so a leave handler that dropped the
    // bold without looking at the selection would fail here.
    SigEntre(choisi);
    SigQuitte(choisi);
    EXPECT_TRUE(SigGras(choisi));
    SigEntre(autre);
    EXPECT_TRUE(SigGras(autre));
    SigQuitte(autre);
    EXPECT_FALSE(SigGras(autre));
    // The counters listen to autre alone, so the pass over choisi adds nothing to them.
    EXPECT_EQ(entrees, 1);
    EXPECT_EQ(sorties, 1);
    EXPECT_EQ(choisi->Caption(), QStringLiteral("Responsable 1"));
}

// The edge only marks; Editable alone decides whether typing is taken.
TEST(QuioEdit, EdgeMarksAndEditableDecides)
{
    // The four combinations of the two flags. The edge width follows marque, 2 or 1 pixels, and
    // the text after the key follows modifiable.
    struct Row
    {
        bool marque, modifiable;
        int bord;
        const char *apresFrappe;
    } rows[] = {
        {true, false, 2, "ab"},
        {true, true, 2, "abx"},
        {false, true, 1, "abx"},
        {false, false, 1, "ab"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.marque << r.modifiable);
        TQuioEdit e;
        EXPECT_TRUE(e.Editable()) << "a new edit takes input";
        e.resize(176, 20);
        e.SetShowEditable(r.marque);
        e.SetEditable(r.modifiable);
        e.SetText(QStringLiteral("ab"));
        // The cursor is put after "ab", so an accepted x gives "abx".
        e.Edit()->setCursorPosition(2);
        // QLineEdit inserts the text carried by the event, not the key code, hence the explicit
        // "x".
        QKeyEvent frappe(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(e.Edit(), &frappe);
        EXPECT_EQ(e.Text(), QString::fromLatin1(r.apresFrappe));
        EXPECT_EQ(e.ShowEditable(), r.marque);
        EXPECT_EQ(e.LeftEdge()->width(), r.bord);
        EXPECT_EQ(e.Editable(), r.modifiable);
        EXPECT_EQ(e.Edit()->isReadOnly(), !r.modifiable);
        // The inner edit takes what the border, the edge and the margin leave of the width: 176 -
        // 1 - 2 - 3 = 170 with the mark and 171 without it. Its height does not depend on the
        // edge: 20 - 1 - 1 - 3 = 15.
        EXPECT_EQ(e.Edit()->width(), 176 - 1 - r.bord - 3);
        EXPECT_EQ(e.Edit()->height(), 20 - 1 - 1 - 3);
    }
}

// The sheet docked on a demo pupil whose address rows the test writes
// before the main window loads the year.
class SignaletiqueFixture : public EtudiantFixture
{
protected:
    // Through "Informations classe / élève", as the user opens it.
    void Dock(int eleveId)
    {
        // The pupil is selected in the tree before the command is triggered, because the sheet
        // must open with a pupil. The ASSERT macros can be used only in a function returning void,
        // so the result is left in the member sheet.
        MakeMain();
        GlobalParams.PRJ_SIGNAL = true;
        ASSERT_TRUE(SelectInTree(eleveId));
        main->barModule->findChild<QAction *>(QStringLiteral("btnInfo"))->trigger();
        sheet = qobject_cast<TFrmSignaletique *>(main->DockedForm());
        ASSERT_NE(sheet, nullptr);
        ASSERT_NE(sheet->Eleve(), nullptr);
    }

    int Pupil3() const { return school.studentIds.value(3); }

    // The values are chosen for their edge cases: a phone made of spaces, an SMS number equal to
    // none of the pupil's phones, phones 2 and 3 of the second responsable equal with the flag on
    // 3, an empty locality and the country BE. Being an UPDATE, it needs the pupil's ADRESSE row
    // to exist already.
    void WriteAddress(int id)
    {
        Exec(QStringLiteral(
                 "UPDATE ADRESSE SET CODE_PAYS = 'DE', TEL_DOMICILE = '010 11', TEL_BUREAU = '   ', "
                 "TELEPHONE3 = '030 33', TEL_SMS = '099 99', RESPONSABLE2_NOM = 'Durand', RESPONSABLE2_QUALITE = 'Tuteur', "
                 "RESPONSABLE2_ADRESSE = 'Rue Haute', RESPONSABLE2_NUMERO = '4', RESPONSABLE2_CODE_POSTAL = '4000', "
                 "RESPONSABLE2_LOCALITE = '', RESPONSABLE2_CODE_PAYS = 'BE', RESPONSABLE2_CIVILITE = 2, "
                 "RESPONSABLE2_TELEPHONE1 = '0470', RESPONSABLE2_TELEPHONE2 = '0480', "
                 "RESPONSABLE2_TELEPHONE3 = '0480', FLG_RESPONSABLE2_SMS_TEL1 = 0, FLG_RESPONSABLE2_SMS_TEL2 = 0, "
                 "FLG_RESPONSABLE2_SMS_TEL3 = 1, FLG_RESPONSABLE2_COURRIER = 0 WHERE ELEVE_ID = %1")
                 .arg(id));
    }

    // The column name is put into the SQL text because a bound parameter can stand for a value but
    // not for a column.
    QVariant Adresse(const char *colonne, int id)
    {
        return Lit(QStringLiteral("SELECT %1 FROM ADRESSE WHERE ELEVE_ID = %2").arg(QLatin1String(colonne)).arg(id));
    }

    // Set by Dock, and null in a test that does not call it.
    TFrmSignaletique *sheet = nullptr;
};

TEST_F(SignaletiqueFixture, DockedOnlyWithTheSettingAndAPupil)
{
    struct Row
    {
        bool reglage;
        bool attendu;
    } rows[] = {{false, false}, {true, true}};
    // One window serves both rows. The refused case runs first, while this test has not docked a
    // sheet yet.
    MakeMain();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.reglage);
        GlobalParams.PRJ_SIGNAL = r.reglage;
        EXPECT_EQ(DockSignaletique(*main), r.attendu);
        // The cast gives null both when nothing is docked and when another kind of form is, so
        // either counts as no sheet.
        auto *docked = qobject_cast<TFrmSignaletique *>(main->DockedForm());
        EXPECT_EQ(docked != nullptr, r.attendu);
        if (docked) {
            EXPECT_EQ(docked->Ecole(), main->Ecole());
            EXPECT_EQ(docked->Eleve(), main->EleveSelectionne());
            EXPECT_TRUE(docked->isVisible());
            EXPECT_EQ(docked->edEleveNom->Text(), main->EleveSelectionne()->NOM);
        }
    }
}

TEST_F(SignaletiqueFixture, ShowsThePupil)
{
    struct Row
    {
        bool sielMail;
    } rows[] = {{false}, {true}};
    WriteAddress(Pupil3());
    Dock(Pupil3());
    TEleve *e = sheet->Eleve();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.sielMail);
        GlobalParams.SIEL_MAIL = r.sielMail;
        // The pupil selected anew fills the sheet again.
        TWindowMessage aucun(MSG_ELEVE_SELECTIONNE, 0);
        // Without the message for no pupil in between, the sheet would still hold this pupil and
        // keep its contents, and the new SIEL_MAIL would not be tested by a fresh fill.
        QCoreApplication::sendEvent(sheet, &aucun);
        TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(e));
        QCoreApplication::sendEvent(sheet, &m);
        EXPECT_EQ(e->ELEVE_ID, Pupil3());
        EXPECT_EQ(sheet->edEleveNom->Text(), e->NOM);
        EXPECT_EQ(sheet->lblNom->text(), e->GetNomMajuscule());
        EXPECT_EQ(sheet->edElevePays->Text(), QStringLiteral("ALLEMAGNE"));
        EXPECT_EQ(sheet->edResponsable1Pays->Text(), QStringLiteral("ALLEMAGNE"));
        // The field stays empty for a code without a name, but the code BE remains in the row; the
        // test of the SMS choice checks that a save keeps it.
        EXPECT_EQ(sheet->edResponsable2Pays->Text(), QString()) << "Belgium is not in the table";
        // A zero date has to show as an empty field and not as a formatted day.
        EXPECT_EQ(sheet->edEleveDateNaissance->Text(),
                  e->NAISSANCE_DATE.IsZero() ? QString() : FormatDateShort(e->NAISSANCE_DATE));
        // Blank phones are left out of the first SMS list; the stored SMS
        // number shows though it is not in it.
        ASSERT_EQ(sheet->CmbResponsable1SMS->count(), 2);
        // Of '010 11', the spaces and '030 33' two items remain, which puts '030 33' at index 1.
        // The combo is editable, so '099 99' can be its text without being an item.
        EXPECT_EQ(sheet->CmbResponsable1SMS->itemText(1), QStringLiteral("030 33"));
        EXPECT_EQ(sheet->CmbResponsable1SMS->currentText(), QStringLiteral("099 99"));
        // Phone 3 is flagged and equals phone 2: the first equal item.
        EXPECT_EQ(sheet->cmbResponsable2SMS->count(), 4);
        EXPECT_EQ(sheet->cmbResponsable2SMS->currentIndex(), 2);
        EXPECT_EQ(sheet->lblClasse->text(), QStringLiteral("Classe : ") + e->Classe->GetLibelle());
        // With SIEL_MAIL set, the mails of both responsables lose the mark and the input together,
        // while the pupil's own mail stays editable.
        for (TQuioEdit *mail : {sheet->edResponsable1Courriel, sheet->edResponsable2Courriel}) {
            EXPECT_EQ(mail->Editable(), !r.sielMail);
            EXPECT_EQ(mail->ShowEditable(), !r.sielMail);
        }
        EXPECT_TRUE(sheet->edEleveCourriel->Editable());
        EXPECT_FALSE(sheet->edEleveNom->Editable());
    }
    // A tab shows its page.
    SigClic(sheet->TabResponsable2);
    // The page is compared by its object name, so the test does not depend on the order of the
    // pages.
    EXPECT_EQ(sheet->Notebook->currentWidget()->objectName(), QStringLiteral("Responsable2"));
    EXPECT_FALSE(sheet->TabDonneesGenerales->Selected());
}

// The same pupil again leaves what is typed; no pupil unbinds the sheet,
// which then writes nothing.
TEST_F(SignaletiqueFixture, SamePupilTwiceAndNoPupil)
{
    Dock(Pupil3());
    TEleve *e = sheet->Eleve();
    // SetText without a loss of focus writes nothing, so the word lives in the field alone and a
    // refill would wipe it out.
    sheet->edEleveGSM->SetText(QStringLiteral("typed"));
    TWindowMessage meme(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(e));
    QCoreApplication::sendEvent(sheet, &meme);
    EXPECT_EQ(sheet->edEleveGSM->Text(), QStringLiteral("typed"));
    TWindowMessage aucun(MSG_ELEVE_SELECTIONNE, 0);
    QCoreApplication::sendEvent(sheet, &aucun);
    EXPECT_EQ(sheet->Eleve(), nullptr);
    EXPECT_EQ(sheet->lblClasse->text(), QStringLiteral("Classe"));
    // Unbinding resets the class label but leaves the name on display, so a filled field does not
    // mean that a pupil is bound.
    EXPECT_EQ(sheet->edEleveNom->Text(), e->NOM);
    // Read before the field is left, because the check is that the stored value has not moved,
    // whatever it was.
    const QVariant avant = Lit(QStringLiteral("SELECT TELEPHONE FROM ELEVES WHERE ELEVE_ID = %1").arg(Pupil3()));
    SigQuitteChamp(sheet->edEleveGSM, QStringLiteral("0499"));
    EXPECT_EQ(Lit(QStringLiteral("SELECT TELEPHONE FROM ELEVES WHERE ELEVE_ID = %1").arg(Pupil3())), avant);
    // The pupil selected again binds it and fills the sheet.
    QCoreApplication::sendEvent(sheet, &meme);
    EXPECT_EQ(sheet->Eleve(), e);
    EXPECT_EQ(sheet->edEleveGSM->Text(), e->GetInfo().TELEPHONE);
}

// Each contact field is written when left, its value bound (a quote in it).
TEST_F(SignaletiqueFixture, ContactFieldsAreWrittenWhenLeft)
{
    Dock(Pupil3());
    const int id = Pupil3();
    ScriptedMessageResponder boxes; // a box would fail the test
    // The typing is held in a function so that it runs inside the loop, under its own trace; the
    // query keeps its %1 until the id is filled in there. The second row also expects the outer
    // spaces to be trimmed.
    struct Row
    {
        std::function<void()> saisie;
        QString requete;
        QString attendu;
    } rows[] = {
        {[this] { SigQuitteChamp(sheet->edEleveGSM, QStringLiteral("04'70")); },
         QStringLiteral("SELECT TELEPHONE FROM ELEVES WHERE ELEVE_ID = %1"), QStringLiteral("04'70")},
        {[this] { SigQuitteChamp(sheet->edEleveCourriel, QStringLiteral(" o'brien@ecole.be ")); },
         QStringLiteral("SELECT MAIL_ELEVE FROM INFO_ELEVE WHERE ELEVE_ID = %1"), QStringLiteral("o'brien@ecole.be")},
        {[this] { SigQuitteChamp(sheet->edResponsable1Courriel, QStringLiteral("d'arc@famille.be")); },
         QStringLiteral("SELECT MAIL FROM INFO_ELEVE WHERE ELEVE_ID = %1"), QStringLiteral("d'arc@famille.be")},
        {[this] {
             // Setting the edit text does not choose an item, so the handler of the choice is
             // called by hand.
             sheet->CmbResponsable1SMS->setEditText(QStringLiteral("02'12"));
             sheet->CmbResponsable1SMSClick();
         },
         QStringLiteral("SELECT TEL_SMS FROM ADRESSE WHERE ELEVE_ID = %1"), QStringLiteral("02'12")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.requete.toStdString());
        r.saisie();
        EXPECT_EQ(Lit(r.requete.arg(id)).toString(), r.attendu);
    }
    // The administration's mail: the first responsable's is not written.
    GlobalParams.SIEL_MAIL = true;
    // The row still holds the address written by the loop above, so a refused write shows as that
    // value unchanged.
    SigQuitteChamp(sheet->edResponsable1Courriel, QStringLiteral("autre@famille.be"));
    EXPECT_EQ(Lit(QStringLiteral("SELECT MAIL FROM INFO_ELEVE WHERE ELEVE_ID = %1").arg(id)).toString(),
              QStringLiteral("d'arc@famille.be"));
}

// The SMS choice saves the second responsable: flags from the item, the
// typed phone with it, the civility and a Belgian code kept.
TEST_F(SignaletiqueFixture, SecondResponsableSmsChoice)
{
    const int id = Pupil3();
    WriteAddress(id);
    Dock(id);
    ScriptedMessageResponder boxes;
    sheet->edResponsable2Telephone1->SetText(QStringLiteral("0471"));
    EXPECT_EQ(Adresse("RESPONSABLE2_TELEPHONE1", id).toString(), QStringLiteral("0470")) << "not yet written";
    // The order of the items matters: after docking the combo stands on 2, and setCurrentIndex
    // signals only a change, so the rows start on 1 and move each time. Phones 2 and 3 are both
    // '0480', yet items 2 and 3 must set different flags: the index decides, not the text.
    struct Row
    {
        int item;
        int tel1, tel2, tel3;
    } rows[] = {{1, 1, 0, 0}, {3, 0, 0, 1}, {0, 0, 0, 0}, {2, 0, 1, 0}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.item);
        sheet->cmbResponsable2SMS->setCurrentIndex(r.item);
        EXPECT_EQ(Adresse("FLG_RESPONSABLE2_SMS_TEL1", id).toInt(), r.tel1);
        EXPECT_EQ(Adresse("FLG_RESPONSABLE2_SMS_TEL2", id).toInt(), r.tel2);
        EXPECT_EQ(Adresse("FLG_RESPONSABLE2_SMS_TEL3", id).toInt(), r.tel3);
        EXPECT_EQ(Adresse("RESPONSABLE2_TELEPHONE1", id).toString(), QStringLiteral("0471"));
        EXPECT_EQ(Adresse("RESPONSABLE2_CODE_PAYS", id).toString(), QStringLiteral("BE"));
        EXPECT_EQ(Adresse("RESPONSABLE2_CIVILITE", id).toInt(), 2);
    }
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

// An incomplete address refuses the copy, warning once; complete, the tick
// is saved at once.
TEST_F(SignaletiqueFixture, CopyOfTheMailNeedsACompleteAddress)
{
    const int id = Pupil3();
    WriteAddress(id); // no locality
    Dock(id);
    {
        // One answer is scripted for two clicks, since the second refusal has to be silent. Both
        // times the box must go back to unticked.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        for (int i = 0; i < 2; ++i) {
            sheet->cbResponsableCopieCourrier->click();
            EXPECT_FALSE(sheet->cbResponsableCopieCourrier->isChecked());
        }
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().at(0).text, QStringLiteral("L'adresse du 2e responsable est incomplète."));
        EXPECT_EQ(boxes.Shown().at(0).kind, MessageKind::Warning);
        EXPECT_EQ(Adresse("FLG_RESPONSABLE2_COURRIER", id).toInt(), 0);
    }
    ScriptedMessageResponder silence;
    // The locality is typed but not yet written; the click on the box below has to save it
    // together with the flag.
    sheet->edResponsable2Localite->SetText(QStringLiteral("Liège"));
    sheet->cbResponsableCopieCourrier->click();
    EXPECT_TRUE(sheet->cbResponsableCopieCourrier->isChecked());
    EXPECT_EQ(Adresse("FLG_RESPONSABLE2_COURRIER", id).toInt(), 1);
    EXPECT_EQ(Adresse("RESPONSABLE2_LOCALITE", id).toString(), QStringLiteral("Liège"));
    // Taking the tick away is saved at once as well.
    sheet->cbResponsableCopieCourrier->click();
    EXPECT_EQ(Adresse("FLG_RESPONSABLE2_COURRIER", id).toInt(), 0);
}

// The check-suffixed matricule for the ordinary files, and for the special
// ones from the school year 2016 on.
TEST_F(SignaletiqueFixture, MatriculeSuffixBySourceAndYear)
{
    Dock(Pupil3());
    // The two special rows stand on either side of the limit, 2015 without the suffix and 2016
    // with it; 2010 shows that the ordinary source has no such limit there.
    struct Row
    {
        const char *source;
        int year;
        const char *shown;
    } rows[] = {
        {"Siel (ordinaire)", 2010, "12345-26"},
        {"Siel (spécialisé)", 2015, "12345"},
        {"Siel (spécialisé)", 2016, "12345-26"},
        {"QUIO", 2024, "12345"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.year);
        // The names of the sources are read as UTF-8 because of their accents; read as Latin-1,
        // "spécialisé" would become another string.
        GlobalParams.SRCINFELEV = QString::fromUtf8(r.source);
        TEleve e(r.year);
        e.MATRICULE = QStringLiteral("12345");
        TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(&e));
        QCoreApplication::sendEvent(sheet, &m);
        EXPECT_EQ(sheet->edMatricule->Text(), QString::fromLatin1(r.shown)) << r.source;
        // The sheet keeps the pointer it was sent, and e dies at the end of this pass, so the
        // sheet is unbound first.
        TWindowMessage aucun(MSG_ELEVE_SELECTIONNE, 0);
        QCoreApplication::sendEvent(sheet, &aucun);
    }
}

TEST_F(SignaletiqueFixture, Screenshot)
{
    Dock(school.studentIds.value(0));
    // Lets pending layout and paint work finish before the window is grabbed.
    QCoreApplication::processEvents();
    const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/signaletique.png");
    ASSERT_TRUE(main->grab().save(file));
    EXPECT_GT(QFileInfo(file).size(), 0);
}

} // namespace etudianttest
