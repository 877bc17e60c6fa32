/*
 * Drives the studies page through its real widgets and compares the outcome with the ETUDES row,
 * read back by separate queries, and in places with the pupil in memory and his tree node. A test
 * builds the main window with MakeMain, picks a pupil by class code, and calls Page to select him
 * and show the page; Page needs the window that MakeMain creates. Conditions the page must load
 * are set before that call, while those that make a write fail come after it. Signals that Qt
 * sends only for user actions are emitted by hand.
 */
#include "students/ui/tests/EtudesFixture.h"

#include "core/base/DateRoutines.h"
#include "model/school/Classe_Professeurs.h"
#include "students/ui/FrmSortie.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace etudianttest {

namespace {

// Stands in for tabbing out of the widget. sendEvent delivers before it returns, so the caller can
// read the row on its next line, and no real focus change or active window is needed.
void Quitte(QWidget *w)
{
    QFocusEvent sortie(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &sortie);
}

} // namespace

// A click writes its column at once; the free-pupil box also marks the node.
TEST_F(EtudesFixture, AFlagClickIsWrittenAtOnce)
{
    MakeMain();
    const int id = PupilIn(QStringLiteral("3G"));
    struct Cas
    {
        QCheckBox *TPageEtudes::*box;
        const char *column;
        // Empty marks a date column, compared with today's fixed date instead of a text.
        QString expected;
    } const cases[] = {
        {&TPageEtudes::cbDispense, "DISPENSE_CG", QStringLiteral("1")},
        {&TPageEtudes::cbPasRecopierPhase, "IGNORE_AN_PHASE", QStringLiteral("1")},
        {&TPageEtudes::cbEleveLibre, "DATE_LIBRE", QString()},
    };
    for (const Cas &c : cases) {
        SCOPED_TRACE(c.column);
        TPageEtudes &page = Page(id);
        QCheckBox *box = page.*(c.box);
        ASSERT_TRUE(box->isEnabled());
        ASSERT_FALSE(box->isChecked());
        box->click();
        if (c.expected.isEmpty())
            EXPECT_EQ(EtudeDate(id, c.column), Aujourdhui());
        else
            EXPECT_EQ(Etude(id, c.column), c.expected);
    }
    EXPECT_EQ(NodeImage(id), int(kImageDateLibre));
    EXPECT_TRUE(Pupil(id)->FlgDateLibre);

    // Leaving the free-pupil date writes the date chosen.
    TPageEtudes &page = Page(id);
    ASSERT_TRUE(page.dtEleveLibre->isVisibleTo(&page));
    const TDateTime depuis = TDateTime::EncodeDate(school.year, 10, 3);
    // 3 October differs from the 15 November stored by the click above, so the check passes only
    // if leaving the field wrote again.
    page.dtEleveLibre->setDate(depuis.ToDate());
    Quitte(page.dtEleveLibre);
    EXPECT_EQ(EtudeDate(id, "DATE_LIBRE"), depuis);
}

TEST_F(EtudesFixture, UncheckingTheFreePupilWritesNullAndHidesItsDate)
{
    const int id = PupilIn(QStringLiteral("4G"));
    // Written before MakeMain so the pupil is loaded with both flags already set.
    Exec(QStringLiteral(
             "UPDATE ETUDES SET DATE_LIBRE = '%1-10-01', DEMANDE_RECOUVREMENT = '1' WHERE ELEVE_ID = %2")
             .arg(school.year)
             .arg(id));
    MakeMain();
    TPageEtudes &page = Page(id);
    ASSERT_TRUE(page.cbEleveLibre->isChecked());
    ASSERT_TRUE(page.cbDemandeRecouvrement->isChecked());
    ASSERT_TRUE(page.dtEleveLibre->isVisibleTo(&page));
    EXPECT_EQ(page.dtEleveLibre->date(), QDate(school.year, 10, 1));

    page.cbEleveLibre->click();
    EXPECT_TRUE(EtudeDate(id, "DATE_LIBRE").IsZero());
    // The second flag falls with the date: the row goes from '1' to '0' without its own box being
    // clicked.
    EXPECT_EQ(Etude(id, "DEMANDE_RECOUVREMENT"), QStringLiteral("0"));
    EXPECT_FALSE(page.dtEleveLibre->isVisibleTo(&page));
    EXPECT_FALSE(page.cbDemandeRecouvrement->isVisibleTo(&page));
    EXPECT_FALSE(page.cbDemandeRecouvrement->isChecked());
    // NodeImage gives -99 for a pupil missing from the tree, so -1 also shows that his node is
    // still there.
    EXPECT_EQ(NodeImage(id), -1);
}

TEST_F(EtudesFixture, TheCertificateDateIsSetPickedAndErased)
{
    MakeMain();
    {
        TPageEtudes &page = Page(PupilIn(QStringLiteral("5G")));
        EXPECT_FALSE(page.panCertificat->isVisibleTo(&page));
    }
    const int id = PupilIn(QStringLiteral("6G"));
    TPageEtudes &page = Page(id);
    ASSERT_TRUE(page.panCertificat->isVisibleTo(&page));
    auto montre = [&page](QWidget *w) { return w->isVisibleTo(&page); };
    // Two pairs of widgets swap: button and empty box without a date, eraser and date field with
    // one.
    EXPECT_TRUE(montre(page.btnCalendrier) && montre(page.edCertificatVide));
    EXPECT_FALSE(montre(page.btnEffacer) || montre(page.dtDateObtentionCertificat));

    page.btnCalendrier->click();
    EXPECT_EQ(EtudeDate(id, "DATE_CERTIFICAT"), Aujourdhui());
    EXPECT_TRUE(montre(page.btnEffacer) && montre(page.dtDateObtentionCertificat));
    EXPECT_FALSE(montre(page.btnCalendrier) || montre(page.edCertificatVide));
    // The calendar dropped down for the real date.
    QWidget *calendrier = QApplication::activePopupWidget();
    // Not an ASSERT, hence the null test below; an open popup is closed because it would keep
    // taking the input.
    EXPECT_NE(calendrier, nullptr);
    if (calendrier)
        calendrier->close();

    const QDate choisie(school.year + 1, 6, 28);
    // Setting a date from code does not emit the calendar's clicked signal, so a user's pick of 28
    // June is emitted directly.
    Q_EMIT page.dtDateObtentionCertificat->calendarWidget()->clicked(choisie);
    EXPECT_EQ(EtudeDate(id, "DATE_CERTIFICAT"), TDateTime::FromDate(choisie));

    page.btnEffacer->click();
    EXPECT_TRUE(EtudeDate(id, "DATE_CERTIFICAT").IsZero());
    EXPECT_TRUE(montre(page.btnCalendrier) && montre(page.edCertificatVide));
    EXPECT_FALSE(montre(page.btnEffacer) || montre(page.dtDateObtentionCertificat));
}

TEST_F(EtudesFixture, AReadOnlyUsersClickIsUndoneAtOnce)
{
    MakeMain(false);
    const int id = PupilIn(QStringLiteral("3G"));
    TPageEtudes &page = Page(id);
    EXPECT_FALSE(page.cbDispense->isEnabled());
    EXPECT_FALSE(page.cbEleveLibre->isEnabled());
    // A click that reaches the box all the same.
    page.cbDispense->setChecked(true);
    // click() does nothing on a disabled box and setChecked does not emit clicked, so the page is
    // reached by emitting the signal.
    Q_EMIT page.cbDispense->clicked(true);
    EXPECT_FALSE(page.cbDispense->isChecked());
    EXPECT_EQ(Etude(id, "DISPENSE_CG"), QString());
}

TEST_F(EtudesFixture, APastYearsInputsAreDisabledAndWriteNothing)
{
    MakeMain();
    const int id = PupilIn(QStringLiteral("3G"));
    // Set before Page, which makes the page display the pupil under this flag.
    main->Ecole()->AnneePassee = true;
    TPageEtudes &page = Page(id);
    for (QWidget *w : std::initializer_list<QWidget *>{
             page.cmbProfs, page.edAncienneEcole, page.cbDispense, page.cbPasRecopierPhase,
             page.cbDemandeRecouvrement, page.dtEleveLibre, page.btnCalendrier, page.cmbAnneeDegreCefa}) {
        // Edits stay selectable but read-only; the others are disabled.
        const auto *ligne = qobject_cast<QLineEdit *>(w);
        // QDateEdit is a QAbstractSpinBox, so dtEleveLibre is tested for read-only; a combo or
        // check box matches neither cast and must be disabled.
        const auto *date = qobject_cast<QAbstractSpinBox *>(w);
        EXPECT_TRUE(ligne ? ligne->isReadOnly() : date ? date->isReadOnly() : !w->isEnabled())
            << w->objectName().toStdString();
        EXPECT_TRUE(w->toolTip().startsWith(QStringLiteral("Modifiable uniquement")))
            << w->objectName().toStdString();
    }
    EXPECT_TRUE(page.cbEleveLibre->isEnabled());
    const QString avant = Etude(id, "ANCIENNE_ECOLE");
    page.edAncienneEcole->setText(QStringLiteral("Athénée du Parc"));
    // setText does not emit editingFinished, so the end of the edit has to be signalled here for
    // the check to mean anything.
    Q_EMIT page.edAncienneEcole->editingFinished();
    EXPECT_EQ(Etude(id, "ANCIENNE_ECOLE"), avant);
}

TEST_F(EtudesFixture, LeavingABoxWritesTheStudyRow)
{
    MakeMain();
    const int id = PupilIn(QStringLiteral("3G"));
    TPageEtudes &page = Page(id);
    const int autre = page.cmbProfs->count() - 1;
    ASSERT_GE(autre, 1);
    page.cmbProfs->setCurrentIndex(autre);
    const auto *choisi = static_cast<TProfesseur *>(page.cmbProfs->itemData(autre).value<void *>());
    Quitte(page.cmbProfs);
    EXPECT_EQ(Etude(id, "TITULAIRE_ID"), QString::number(choisi->Id));
    EXPECT_EQ(page.cmbProfs->currentIndex(), autre);

    // A titular text naming nobody empties the box and the row's titular.
    page.cmbProfs->setEditText(QStringLiteral("Personne"));
    Quitte(page.cmbProfs);
    EXPECT_EQ(Etude(id, "TITULAIRE_ID"), QString());
    page.edAncienneEcole->setText(QStringLiteral("Athénée \"du\" Parc"));
    Q_EMIT page.edAncienneEcole->editingFinished();
    EXPECT_EQ(Etude(id, "ANCIENNE_ECOLE"), QStringLiteral("Athénée \"du\" Parc"));
}

TEST_F(EtudesFixture, ARefusedStudyRowIsReported)
{
    MakeMain();
    const int id = PupilIn(QStringLiteral("3G"));
    TPageEtudes &page = Page(id);
    // Done after the page is shown, which leaves the write as the step that fails. PupilIn reads
    // ETUDES too and would find no table.
    Exec(QStringLiteral("ALTER TABLE ETUDES RENAME TO ETUDES_HORS"));
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    page.edAncienneEcole->setText(QStringLiteral("Athénée du Parc"));
    Q_EMIT page.edAncienneEcole->editingFinished();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith(
        QStringLiteral("Les informations d'études n'ont pas été enregistrées.")));
    // The row cannot be read under its old name now, so the check is on the pupil in memory: the
    // refused text must not stay there.
    EXPECT_NE(Pupil(id)->GetEtude().ANCIENNE_ECOLE, QStringLiteral("Athénée du Parc"));
}

TEST_F(EtudesFixture, AnArticle45RowShowsItsDegreeAndTheYearInTheDegree)
{
    MakeMain();
    const int id = PupilIn(QStringLiteral("3G"));
    struct Cas
    {
        QString classe;
        bool article45;
        QString annee; // empty: the ordinal label
    } const cases[] = {
        {QStringLiteral("3 R D2 ME"), true, QStringLiteral("Degré inférieur article 45")},
        {QStringLiteral("5 R D3 ME"), true, QStringLiteral("Degré supérieur article 45")},
        {QStringLiteral("3 R D2 ME"), false, QString()},
    };
    for (const Cas &c : cases) {
        SCOPED_TRACE(c.classe.toStdString() + (c.article45 ? " art. 45" : ""));
        TEleve *e = Pupil(id);
        tEtudeEleve etude = e->GetEtude();
        etude.CLASSE_CODE = c.classe;
        etude.FlgArticle45 = c.article45;
        etude.CEFA_ANNEE_DEGRE = 2;
        // Page must follow: it selects the pupil again so the page shows the altered record.
        e->SetEtude(etude);
        TPageEtudes &page = Page(id);
        if (c.annee.isEmpty())
            EXPECT_TRUE(
                page.edAnnee->text().startsWith(OrdinalYearLabel(etude.NIVEAU) + QStringLiteral(" année")));
        else
            EXPECT_EQ(page.edAnnee->text(), c.annee);
        EXPECT_EQ(page.cmbAnneeDegreCefa->isVisibleTo(&page), c.article45);
        EXPECT_EQ(page.lblAnneeDegreCefa->isVisibleTo(&page), c.article45);
        // The index is the year minus one: year 2 gives 1, and index 0 below is written as '1'. It
        // holds even when the box is hidden.
        EXPECT_EQ(page.cmbAnneeDegreCefa->currentIndex(), 1);
    }
    // The stored year, as the page shows it: the write is conditioned on it.
    Exec(QStringLiteral("UPDATE ETUDES SET CEFA_ANNEE_DEGRE = 2 WHERE ELEVE_ID = %1").arg(id));
    TPageEtudes &page = Page(id);
    page.cmbAnneeDegreCefa->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice.
    Q_EMIT page.cmbAnneeDegreCefa->activated(0);
    EXPECT_EQ(Etude(id, "CEFA_ANNEE_DEGRE"), QStringLiteral("1"));
}

// "Sortir un élève": the date written, the node marked or removed by the
// menu setting; a refused date changes neither the tree nor the pupil.
TEST_F(EtudesFixture, ExitThroughTheDialog)
{
    struct Cas
    {
        const char *name;
        bool sortisAffiches;
        bool ligneAbsente; // the writer finds no row
        int image;         // of the pupil's node; -99 removed
    } const cases[] = {
        {"struck-off shown", true, false, int(kImageSorti)},
        {"struck-off hidden", false, false, -99},
        {"refused", false, true, -1},
    };
    for (const Cas &c : cases) {
        SCOPED_TRACE(c.name);
        MakeMain();
        if (main->mnuEleveSortis->isChecked() != c.sortisAffiches)
            main->mnuEleveSortis->trigger();
        ASSERT_EQ(main->mnuEleveSortis->isChecked(), c.sortisAffiches);
        // A pupil struck off in an earlier pass no longer has an open row, so MIN moves on to
        // another one of 4G.
        const int id = PupilIn(QStringLiteral("4G"));
        TPageEtudes &page = Page(id);
        // Moving the rows to the year before, once the page is shown, leaves the exit with nothing
        // to update for this year.
        if (c.ligneAbsente)
            Exec(QStringLiteral("UPDATE ETUDES SET ANNEE_SCOLAIRE = %1 WHERE ELEVE_ID = %2")
                     .arg(school.year - 1)
                     .arg(id));
        const QDate depart(school.year, 12, 4);
        // The refused case uses both answers: Yes for the first box, Ok for the refusal.
        ScriptedMessageResponder boxes{MessageAnswer::Yes, MessageAnswer::Ok};
        QString nom;
        // Installed before the click, since the handler runs inside it while the dialog is open.
        ScopedModalHandler user([&](QDialog &d) {
            auto *sortie = qobject_cast<TFrmSortieEleve *>(&d);
            // ASSERT_NE cannot be used here: it returns void, and this lambda returns int.
            EXPECT_NE(sortie, nullptr);
            if (!sortie)
                return int(QDialog::Rejected);
            nom = sortie->lblNom->text();
            sortie->dtpDateSortie->setDate(depart);
            sortie->btnValider->click();
            return d.result();
        });
        page.SpeedButton1->click();
        TEleve *e = Pupil(id);
        EXPECT_EQ(nom, e->GetNomMajuscule() + QLatin1Char(' ') + e->PRENOM);
        if (c.ligneAbsente) {
            ASSERT_EQ(boxes.Shown().size(), 2);
            EXPECT_TRUE(
                boxes.Shown()[1].text.contains(QStringLiteral("Cet élève n'etait déjà plus inscrit")));
            EXPECT_FALSE(e->FlgSortie);
        } else {
            // Etude and EtudeDate only read rows whose DATE_SORTIE is null, which this one no
            // longer is.
            EXPECT_EQ(LitDate(QStringLiteral("SELECT DATE_SORTIE FROM ETUDES WHERE ELEVE_ID = %1").arg(id)),
                      TDateTime::FromDate(depart));
            EXPECT_TRUE(e->FlgSortie);
        }
        EXPECT_EQ(NodeImage(id), c.image);
        // form points into the window destroyed next, so it is cleared first.
        form = nullptr;
        main.reset();
        // A main window made while the setting is on fails (reported).
        GlobalVar.AfficherSortis = false;
        // MakeMain inserts SECRETAIRE again on the next pass.
        Exec(QStringLiteral("DELETE FROM UTILISATEUR WHERE USER_CODE = 'SECRETAIRE'"));
    }
}

} // namespace etudianttest
