/*
 * Takes the enrolment wizard through new enrolment, pre-enrolment and modification, and checks the
 * pages, the boxes shown to the user and the rows written. Most tests walk the pages with the
 * fixture's helpers, call Finish under a ScriptedMessageResponder and then read the database
 * directly. The date rules are also tested as plain functions, without a window, and the choice
 * among pre-enrolled pupils as a dialog on its own. Refusals are checked from two sides: the box
 * or page the user is left with, and row counts that must not have moved.
 */
#include "students/ui/tests/WizInscriptionFixture.h"

#include "core/base/ui/ModalRunner.h"
#include "students/ui/Frm_ComparePreInscription.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

namespace wizinscriptiontest {

namespace {

// Without an hour it gives midnight, so J(A, 9, 1) is the first instant of 1 September.
TDateTime J(int y, int m, int d, int h = 0, int mi = 0)
{
    return TDateTime::EncodeDateTime(y, m, d, h, mi, 0, 0);
}

// Keeps the order of the boxes, so one comparison checks their number, their wording and their
// sequence.
QStringList Textes(const ScriptedMessageResponder &boxes)
{
    QStringList t;
    for (const MessageRequest &b : boxes.Shown())
        t << b.text;
    return t;
}

// The beginning of the message only; the reason for the failure follows it on a second line.
const QString kErreurSauvegarde =
    QStringLiteral("Une erreur s'est produite pendant l'enregistrement de cet élève.");

} // namespace

// The date an enrolment choice puts in the picker and the one its save keeps,
// on a fixed clock around the limits of year A.
TEST(WizInscriptionDates, ChoiceAndSaveFollowTheLimitsOfTheYear)
{
    const int A = 2030;
    // For the current year the limit lies between 9 and 10 September: the 9th at 10:00 becomes 1
    // September at midnight, while the 10th at 10:30 is kept with its time. For the next year, 15
    // August of A+1 is raised to 1 September, but 2 September stays.
    const struct
    {
        const char *what;
        bool prochaine;
        TDateTime picker;
        TDateTime choisie; // after the choice, the clock at the picker's time
    } choix[] = {
        {"current, 9 September", false, J(A, 9, 9, 10), J(A, 9, 1)},
        {"current, 10 September", false, J(A, 9, 10, 10, 30), J(A, 9, 10, 10, 30)},
        {"current, in spring", false, J(A + 1, 3, 2, 8), J(A + 1, 3, 2, 8)},
        {"next, 15 August of A+1", true, J(A + 1, 8, 15), J(A + 1, 9, 1)},
        {"next, 2 September of A+1", true, J(A + 1, 9, 2), J(A + 1, 9, 2)},
    };
    for (const auto &c : choix) {
        // The clock and the picker hold the same instant, so the expected date does not depend on
        // which of the two the function looks at.
        Clock::SetFixed(c.picker);
        EXPECT_EQ(DateInscriptionAuChoix(c.prochaine, A, c.picker, Clock::Now()), c.choisie) << c.what;
    }
    // This is a plain TEST without a fixture to put the clock back. The checks above do not leave
    // the function on failure, so this line is reached.
    Clock::Reset();

    // The current year accepts 1 September of A to 30 June of A+1, its last day up to 23:59. The
    // next year ends in the same way on 30 June of A+2, but its early side differs: 15 August of
    // A+1 is accepted and moved, where 31 August of A is refused for the current year.
    const struct
    {
        const char *what;
        bool prochaine;
        TDateTime date;
        bool acceptee;
        TDateTime gardee;
    } sauvegarde[] = {
        {"next, 15 August of A+1 moves to 1 September", true, J(A + 1, 8, 15), true, J(A + 1, 9, 1)},
        {"next, 30 June of A+2", true, J(A + 2, 6, 30, 18), true, J(A + 2, 6, 30, 18)},
        {"next, 1 July of A+2", true, J(A + 2, 7, 1), false, {}},
        {"current, 31 August of A", false, J(A, 8, 31), false, {}},
        {"current, 1 September of A", false, J(A, 9, 1), true, J(A, 9, 1)},
        {"current, 30 June of A+1 late", false, J(A + 1, 6, 30, 23, 59), true, J(A + 1, 6, 30, 23, 59)},
        {"current, 1 July of A+1", false, J(A + 1, 7, 1), false, {}},
    };
    for (const auto &c : sauvegarde) {
        // The function may change the date it is given, so it works on a copy of the table's
        // value. After a refusal that copy is not looked at.
        TDateTime d = c.date;
        EXPECT_EQ(DateInscriptionRetenue(c.prochaine, A, d), c.acceptee) << c.what;
        if (c.acceptee)
            EXPECT_EQ(d, c.gardee) << c.what;
    }
}

// The same rules through the window: the radio buttons set the picker, and
// Finish refuses a date out of the year without writing anything.
TEST_F(WizInscriptionFixture, TheWindowAppliesTheDateRules)
{
    const int A = school.year;
    // Fixed before the window exists. The 9th falls before the limit, so choosing the current year
    // must put 1 September in the picker.
    Clock::SetFixed(J(A, 9, 9, 11));
    MakeMain();
    form->rbInscriptionCours->click();
    EXPECT_EQ(TDateTime::FromDateTime(form->dtInscription->dateTime()), J(A, 9, 1));

    const int eleves = WizCount(QStringLiteral("ELEVES"));
    WalkToStudies(form->rbInscriptionProchaine, QStringLiteral("Datelimite"), QStringLiteral("Jeanne"));
    // Set after the walk, because choosing the operation puts its own date in the picker. 1 July
    // of A+2 is one day past the end of the next year.
    form->dtInscription->setDateTime(J(A + 2, 7, 1).ToDateTime());
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        form->wmWizard1->Finish();
        EXPECT_EQ(Textes(boxes), QStringList{QStringLiteral("La date d'inscription est incorrecte")});
    }
    EXPECT_EQ(WizCount(QStringLiteral("ELEVES")), eleves);
    // A refusal leaves the wizard on the study page with its fields, so the test can correct the
    // date and finish again without a new walk.
    EXPECT_EQ(form->wmWizard1->CurrentName(), QStringLiteral("wpEtudeEnCours"));

    // The second Finish goes through with a date that the save has to move to 1 September of A+1.
    form->dtInscription->setDateTime(J(A + 1, 8, 15).ToDateTime());
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        form->wmWizard1->Finish();
        EXPECT_EQ(Textes(boxes), QStringList{QStringLiteral("L'inscription est effective.")});
    }
    const int id = PupilId(QStringLiteral("Datelimite"));
    ASSERT_GT(id, 0);
    // Only the day is compared; the time stored with it does not matter here.
    EXPECT_EQ(TDateTime::FromDateTime(
                  WizLit(QStringLiteral("SELECT INSCRIPTION_DATE FROM ETUDES WHERE ELEVE_ID = %1").arg(id))
                      .toDateTime())
                  .ToDate(),
              QDate(A + 1, 9, 1));
    EXPECT_EQ(WizLit(QStringLiteral("SELECT ANNEE_SCOLAIRE FROM ETUDES WHERE ELEVE_ID = %1").arg(id)).toInt(),
              A + 1);
}

// The page shows the next number without using it; each save draws its
// own, above the internal numbers and the matricules of the year, whoever
// wrote them.
TEST_F(WizInscriptionFixture, EachEnrolmentDrawsItsOwnMatricule)
{
    MakeMain();
    // Two digits of the year with the leading zero kept: 2005 gives "05".
    const QString yy = QString::number(school.year % 100).rightJustified(2, QLatin1Char('0'));
    // The demo school's internal numbers run to yy0060.
    const QString premier = yy + QStringLiteral("0061");
    const QString second = yy + QStringLiteral("0062");

    WalkToStudies(form->rbInscriptionCours, QStringLiteral("Premier"), QStringLiteral("Paul"));
    // One answer for each of the four enrolments that finish in this test, since the responder
    // lives until its end.
    ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok,
                                   MessageAnswer::Ok};
    EXPECT_EQ(form->Ecole()->GetNouveauMatricule(school.year), premier);
    EXPECT_EQ(form->Ecole()->GetNouveauMatricule(school.year), premier) << "a proposal uses nothing";
    form->wmWizard1->Finish();
    WalkToStudies(form->rbInscriptionCours, QStringLiteral("Second"), QStringLiteral("Pierre"));
    EXPECT_EQ(form->edMatricule->text(), second);
    form->wmWizard1->Finish();
    EXPECT_EQ(WizLit(QStringLiteral("SELECT MATRICULE FROM ELEVES WHERE NOM = 'Premier'")).toString(),
              premier);
    EXPECT_EQ(WizLit(QStringLiteral("SELECT MATRICULE FROM ELEVES WHERE NOM = 'Second'")).toString(), second);

    // Another workstation, on its own connection, writes a pupil with the
    // number this page shows, without the counter (an import, an older
    // program): the save passes over it.
    WalkToStudies(form->rbInscriptionCours, QStringLiteral("Troisieme"), QStringLiteral("Anne"));
    // The number is taken from the page and not written out, so the other connection uses exactly
    // what this user sees.
    const QString montre = form->edMatricule->text();
    EXPECT_EQ(montre, yy + QStringLiteral("0063"));
    auto autre = env.Db().Connect(QStringLiteral("dbitm-poste-b"));
    // The row takes 0063 while the counter still stands at 0062. The save must therefore look at
    // the matricules already present as well as at the counter, and arrives at 0064.
    autre->Execute(QStringLiteral("INSERT INTO ELEVES (ELEVE_ID, NOM, PRENOM, MATRICULE) VALUES "
                                  "(990001, 'Autreposte', 'Luc', '%1')")
                       .arg(montre));
    form->wmWizard1->Finish();
    EXPECT_EQ(WizLit(QStringLiteral("SELECT MATRICULE FROM ELEVES WHERE NOM = 'Troisieme'")).toString(),
              yy + QStringLiteral("0064"));

    // It then draws a number for a pupil it has not written yet: the page
    // already shows the one after, and the save draws it.
    autre->Execute(
        QStringLiteral("UPDATE COMPTEUR_FONCTIONEL SET VALEUR = VALEUR + 1 WHERE NOM = 'CTI_ID_%1'").arg(yy));
    WalkToStudies(form->rbInscriptionCours, QStringLiteral("Quatrieme"), QStringLiteral("Rose"));
    EXPECT_EQ(form->edMatricule->text(), yy + QStringLiteral("0066"));
    form->wmWizard1->Finish();
    EXPECT_EQ(WizLit(QStringLiteral("SELECT MATRICULE FROM ELEVES WHERE NOM = 'Quatrieme'")).toString(),
              yy + QStringLiteral("0066"));
    // The five are 0061, 0062, 0063 from the other connection, 0064 and 0066; 0065 was drawn but
    // not given to a pupil. The four underscores match the four digits after the year.
    EXPECT_EQ(
        WizLit(QStringLiteral("SELECT COUNT(DISTINCT MATRICULE) FROM ELEVES WHERE MATRICULE LIKE '%1____'")
                   .arg(yy))
            .toInt(),
        5);

    // A year without numbers starts at 0001, its leading zero kept.
    EXPECT_EQ(form->Ecole()->GetNouveauMatricule(2005), QStringLiteral("050001"));
    // GetProchainCtiId uses the number up, where GetNouveauMatricule only proposes it; that is why
    // the same proposal moves on to 0002 afterwards.
    EXPECT_EQ(form->Ecole()->GetProchainCtiId(2005), QStringLiteral("050001"));
    EXPECT_EQ(form->Ecole()->GetNouveauMatricule(2005), QStringLiteral("050002"));
}

// Leaving the identity page: the required fields in order, then the question
// about a namesake born the same day.
TEST_F(WizInscriptionFixture, IdentityPageChecksRequiredFieldsAndNamesakes)
{
    MakeMain();
    TEleve *present = form->Ecole()->GetEleveById(school.studentIds.value(3));
    ASSERT_NE(present, nullptr);
    // Taken from a pupil of the demo school and written as the field expects it, so that the typed
    // identity matches an existing one.
    const QString naissance = present->NAISSANCE_DATE.ToDate().toString(QStringLiteral("dd/MM/yyyy"));
    const QString autreDate =
        present->NAISSANCE_DATE.ToDate().addDays(1).toString(QStringLiteral("dd/MM/yyyy"));
    // An incomplete page blinks one control and shows no box, while a namesake brings a question
    // and no blink. The "No" row types the last name in lower case, so the comparison must ignore
    // case; moving the birth date by one day is enough to remove the question.
    const struct
    {
        const char *what;
        QString nom, prenom, date;
        QList<MessageAnswer> answers;
        bool leaves;
        QStringList boxes;
        const char *focus; // the control blinked and focused, or none
    } cases[] = {
        {"no last name",
         QString(),
         QStringLiteral("Jean"),
         QStringLiteral("01/01/2012"),
         {},
         false,
         {},
         "edNom"},
        {"no birth date",
         QStringLiteral("Neuf"),
         QStringLiteral("Jean"),
         QString(),
         {},
         false,
         {},
         "edDateNaissance"},
        {"namesake born the same day, No",
         present->NOM.toLower(),
         present->PRENOM,
         naissance,
         {MessageAnswer::No},
         false,
         {QStringLiteral(
             "Un élève possédant les mêmes nom, prénom et date de naissance existe déjà dans QUIO\r\n"
             "Souhaitez-vous poursuivre l'inscription ?")},
         nullptr},
        {"namesake born the same day, Yes",
         present->NOM,
         present->PRENOM,
         naissance,
         {MessageAnswer::Yes},
         true,
         {QStringLiteral(
             "Un élève possédant les mêmes nom, prénom et date de naissance existe déjà dans QUIO\r\n"
             "Souhaitez-vous poursuivre l'inscription ?")},
         nullptr},
        {"namesake born another day", present->NOM, present->PRENOM, autreDate, {}, true, {}, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Back to the menu for each case, because an earlier one may have left the wizard on the
        // identity page or beyond it.
        form->wmWizard1->ShowPage(QStringLiteral("wpMenu"));
        form->rbInscriptionCours->click();
        ASSERT_TRUE(form->wmWizard1->Next());
        FillIdentity(c.nom, c.prenom, c.date);
        // Belongs to this case alone, so the hook that fills it is set anew in each pass. It notes
        // a control only while its colour differs from that of a required field, which leaves out
        // the pauses where the control looks as usual.
        QList<QWidget *> rouges;
        SetBlinkPause([&rouges](QWidget *w, int) {
            if (ControlColour(w) != RequiredColour())
                rouges << w;
        });
        ScriptedMessageResponder boxes;
        // Cases without answers expect no box.
        for (MessageAnswer a : c.answers)
            boxes.Script(a);
        EXPECT_EQ(form->wmWizard1->Next(), c.leaves);
        EXPECT_EQ(Textes(boxes), c.boxes);
        if (c.focus) {
            ASSERT_EQ(rouges.size(), 1);
            EXPECT_EQ(rouges.first()->objectName(), QLatin1String(c.focus));
        } else {
            EXPECT_TRUE(rouges.isEmpty());
        }
    }
}

// Pre-enrolment: only the names, sex, class and grid are asked; what is left
// empty is stored empty; the row is the next year's temporary one, and only
// such a pupil may be modified.
TEST_F(WizInscriptionFixture, PreEnrolmentStoresOnlyWhatWasTyped)
{
    GlobalParams.MD_PREINSC = true;
    MakeMain();
    // Set once for the building of the window and again after MakeMain, which starts a session, so
    // that the steps below run in pre-enrolment in either case.
    GlobalParams.MD_PREINSC = true;
    // isVisibleTo asks whether the control would show if the form did, so the answer does not
    // depend on the state of the window itself.
    EXPECT_FALSE(form->rbInscriptionCours->isVisibleTo(form));
    EXPECT_FALSE(form->rbCloturer->isVisibleTo(form));
    EXPECT_FALSE(form->edMatricule->isVisibleTo(form));

    form->rbInscriptionProchaine->click();
    ASSERT_TRUE(form->wmWizard1->Next());
    form->edNom->setText(QStringLiteral("Preinscrit"));
    form->edPrenom->setText(QStringLiteral("Lea"));
    form->cmbSexe->setCurrentIndex(2);
    ASSERT_TRUE(form->wmWizard1->Next());
    ASSERT_EQ(form->wmWizard1->CurrentName(), QStringLiteral("wpEtudeEnCours")) << "Route4 skips the address";
    FillStudies();
    // FillStudies types a sub-class, which pre-enrolment does not ask for, so it is emptied again.
    form->edSousClasse->clear();
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        form->wmWizard1->Finish();
        EXPECT_EQ(Textes(boxes), QStringList{QStringLiteral("L'inscription est effective.")});
    }
    const int id = PupilId(QStringLiteral("Preinscrit"));
    ASSERT_GT(id, 0);
    const QString where = QStringLiteral(" WHERE ELEVE_ID = %1").arg(id);
    // An invalid value means NULL in the column. An empty text would be valid and fail, so this
    // tells "not typed" from "typed as nothing".
    for (const char *col : {"LIEU_NAISSANCE", "NAISSANCE_DATE", "CODE_PAYS_NAIS", "CODE_NATIONALITE", "NISS"})
        EXPECT_FALSE(
            WizLit(QStringLiteral("SELECT %1 FROM ELEVES").arg(QLatin1String(col)) + where).isValid())
            << col;
    for (const char *col : {"ADRESSE", "NUMERO", "CODE_POSTAL2", "LOCALITE", "CODE_PAYS", "NUM_BOITE"})
        EXPECT_FALSE(
            WizLit(QStringLiteral("SELECT %1 FROM ADRESSE").arg(QLatin1String(col)) + where).isValid())
            << col;
    EXPECT_EQ(WizLit(QStringLiteral("SELECT TEMPORAIRE FROM ETUDES") + where).toString(),
              QStringLiteral("O"));
    // The row belongs to the year after the active one, although the wizard was opened in the
    // active year.
    EXPECT_EQ(WizLit(QStringLiteral("SELECT ANNEE_SCOLAIRE FROM ETUDES") + where).toInt(), school.year + 1);
    EXPECT_FALSE(WizLit(QStringLiteral("SELECT ANCIENNE_ECOLE FROM ETUDES") + where).isValid());

    // Modification: refused for a pupil of the active year, offered for the
    // pre-enrolled one of the next.
    TEcole prochaine(QStringLiteral("0"), school.year + 1, QString(), false, TDateTime(), std::nullopt,
                     false);
    TEleve *pre = prochaine.GetEleveById(id);
    ASSERT_NE(pre, nullptr);
    TEcole active(QStringLiteral("0"), school.year, QString(), false, TDateTime(), std::nullopt, false);
    TEleve *courant = active.GetEleveById(school.studentIds.value(0));
    ASSERT_NE(courant, nullptr);
    // The pupil of the active year comes both before and after the other, so the button must be
    // disabled again and not only enabled once.
    const struct
    {
        TEleve *eleve;
        bool enabled;
    } cases[] = {{courant, false}, {pre, true}, {courant, false}};
    for (const auto &c : cases) {
        TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(c.eleve));
        QCoreApplication::sendEvent(form, &m);
        EXPECT_EQ(form->rbModification->isEnabled(), c.enabled) << c.eleve->NOM.toStdString();
    }
}

// Modification writes the selected pupil's rows; without a selected pupil
// it refuses and writes nothing.
TEST_F(WizInscriptionFixture, ModificationUpdatesTheSelectedPupilOnly)
{
    MakeMain();
    const int id = school.studentIds.value(5);
    // The pupil has to be selected before the operation is clicked, since the wizard takes the one
    // to modify from the selection.
    ASSERT_TRUE(SelectPupil(id));
    form->rbModification->click();
    ASSERT_EQ(form->EleveAModifier(), id);
    TEleve *e = main->Ecole()->GetEleveById(id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(form->edNom->text(), e->NOM);
    EXPECT_EQ(form->edMatricule->text(), e->GetMatricule());
    // These values are kept before anything is typed: a modification must leave the matricule and
    // both row counts as they were.
    const QString classe = e->CLASSE_CODE;
    const int eleves = WizCount(QStringLiteral("ELEVES"));
    const int etudes = WizCount(QStringLiteral("ETUDES"));
    const QString matricule = e->GetMatricule();
    ASSERT_TRUE(form->wmWizard1->Next());
    form->edPrenom->setText(QStringLiteral("Renommee"));
    while (form->wmWizard1->CurrentName() != QStringLiteral("wpEtudeEnCours"))
        ASSERT_TRUE(form->wmWizard1->Next()) << form->wmWizard1->CurrentName().toStdString();
    // The study page must already show the pupil's class, as the test does not fill it in and
    // saves what is there.
    EXPECT_EQ(form->cmbCodeClasse->currentText(), classe);
    form->edEcolePrecedent->setText(QStringLiteral("Ecole du village"));
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        form->wmWizard1->Finish();
        EXPECT_EQ(Textes(boxes), QStringList{QStringLiteral("La modification est effectuée.")});
    }
    EXPECT_EQ(WizCount(QStringLiteral("ELEVES")), eleves);
    EXPECT_EQ(WizCount(QStringLiteral("ETUDES")), etudes);
    const QString where = QStringLiteral(" WHERE ELEVE_ID = %1").arg(id);
    EXPECT_EQ(WizLit(QStringLiteral("SELECT PRENOM FROM ELEVES") + where).toString(),
              QStringLiteral("Renommee"));
    EXPECT_EQ(WizLit(QStringLiteral("SELECT MATRICULE FROM ELEVES") + where).toString(), matricule);
    // A pupil can have several study rows; the one without a leaving date is the one that the page
    // modifies.
    EXPECT_EQ(WizLit(QStringLiteral("SELECT ANCIENNE_ECOLE FROM ETUDES") + where +
                     QStringLiteral(" AND DATE_SORTIE IS NULL"))
                  .toString(),
              QStringLiteral("Ecole du village"));

    // A class selected: no pupil to modify. The identity page and Finish
    // (reached without the page's check) both refuse.
    SelectAClass();
    form->wmWizard1->ShowPage(QStringLiteral("wpMenu"));
    form->rbModification->click();
    // -1 stands for no pupil to modify. The menu can still be left with it; the refusal comes from
    // the identity page.
    EXPECT_EQ(form->EleveAModifier(), -1);
    ASSERT_TRUE(form->wmWizard1->Next());
    // The pages are filled completely, so that a refusal can come from the missing pupil and not
    // from an empty field.
    FillIdentity(QStringLiteral("Fantome"), QStringLiteral("Sans"), QStringLiteral("01/02/2012"));
    form->edMatricule->setText(QStringLiteral("123456"));
    FillAddress();
    // The two cases run in this order on one wizard. The second jumps to the study page, passing
    // by the check of the identity page, so Finish has to refuse by itself. Each must show one
    // warning and stay on its page.
    const struct
    {
        const char *what;
        std::function<void()> act;
        const char *page;
    } cases[] = {
        {"leaving the identity page", [this] { form->wmWizard1->Next(); }, "wpDonneeGenerale"},
        {"Finish",
         [this] {
             form->wmWizard1->ShowPage(QStringLiteral("wpEtudeEnCours"), true);
             FillStudies();
             form->wmWizard1->Finish();
         },
         "wpEtudeEnCours"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        c.act();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().first().kind, MessageKind::Warning);
        EXPECT_TRUE(boxes.Shown().first().text.contains(QStringLiteral("Rien n'a été enregistré")));
        EXPECT_EQ(form->wmWizard1->CurrentName(), QLatin1String(c.page));
        EXPECT_EQ(WizCount(QStringLiteral("ELEVES")), eleves);
        // 0 is what PupilId gives when no row has that name.
        EXPECT_EQ(PupilId(QStringLiteral("Fantome")), 0);
    }
}

// A study row the database refuses undoes the pupil and his address; the
// user reads why and the wizard stays on its page.
TEST_F(WizInscriptionFixture, ARefusedStudyRowRollsTheWholePupilBack)
{
    MakeMain();
    WalkToStudies(form->rbInscriptionCours, QStringLiteral("Refuse"), QStringLiteral("Marc"));
    // Counted after the walk and just before the save, so the comparison covers Finish alone.
    const int eleves = WizCount(QStringLiteral("ELEVES"));
    const int adresses = WizCount(QStringLiteral("ADRESSE"));
    const QString propose = form->Ecole()->GetNouveauMatricule(school.year);
    // With the column renamed, writing the study row fails while ELEVES and ADRESSE are still
    // intact, so the failure comes after part of the pupil could have been written.
    WizExec(QStringLiteral("ALTER TABLE ETUDES RENAME COLUMN ANCIENNE_ECOLE TO ANCIENNE_ECOLE_X"));
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    form->wmWizard1->Finish();
    // The column gets its name back before the first ASSERT, which could end the test, and before
    // the school is asked for a number again.
    WizExec(QStringLiteral("ALTER TABLE ETUDES RENAME COLUMN ANCIENNE_ECOLE_X TO ANCIENNE_ECOLE"));
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_TRUE(boxes.Shown().first().text.startsWith(kErreurSauvegarde + QStringLiteral("\r\nDétail : ")))
        << boxes.Shown().first().text.toStdString();
    EXPECT_EQ(WizCount(QStringLiteral("ELEVES")), eleves);
    EXPECT_EQ(WizCount(QStringLiteral("ADRESSE")), adresses);
    EXPECT_EQ(form->wmWizard1->CurrentName(), QStringLiteral("wpEtudeEnCours"));
    // What the user typed is still there, so he can try again.
    EXPECT_EQ(form->edNom->text(), QStringLiteral("Refuse"));
    // The same proposal as before the save means that the counter was rolled back with the rows.
    EXPECT_EQ(form->Ecole()->GetNouveauMatricule(school.year), propose) << "the drawn number is given back";
}

// 6039 reaches the other windows when an enrolment is chosen; 6038 tells the
// main window which pupil to reselect after the save.
TEST_F(WizInscriptionFixture, YearAndReloadMessagesReachTheOthers)
{
    MakeMain();
    // Two receivers because there are two ways to be told: bus is registered for messages sent to
    // the windows, while principale sees what reaches the main window.
    TRecepteurMessages bus;
    RegisterMessageReceiver(&bus);
    TRecepteurMessages principale;
    main->installEventFilter(&principale);

    // The next year is chosen first, so the first message must carry school.year + 1 and a later
    // one school.year.
    form->rbInscriptionProchaine->click();
    form->rbInscriptionCours->click();
    ASSERT_GE(bus.Recus.size(), 2);
    EXPECT_EQ(bus.Recus.first(), qMakePair(int(MSG_ANNEE_CHANGEE), qintptr(school.year + 1)));
    EXPECT_TRUE(bus.Recus.contains(qMakePair(int(MSG_ANNEE_CHANGEE), qintptr(school.year))));
    // The choice is announced to the others, but the main window stays on its own year.
    EXPECT_EQ(main->Ecole()->AnneeScolaire, school.year);

    bus.Recus.clear();
    WalkToStudies(form->rbInscriptionCours, QStringLiteral("Messager"), QStringLiteral("Hugo"));
    // Cleared after the walk, so that what is found below was caused by Finish.
    principale.Recus.clear();
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    form->wmWizard1->Finish();
    const int id = PupilId(QStringLiteral("Messager"));
    ASSERT_GT(id, 0);
    // For a reload the WParam carries the pupil's id, not a year.
    EXPECT_TRUE(principale.Recus.contains(qMakePair(int(MSG_RECHARGER_ANNEE), qintptr(id))));
    // After a successful save the wizard is back on its menu with an empty identity page, ready
    // for another pupil.
    EXPECT_EQ(form->wmWizard1->CurrentName(), QStringLiteral("wpMenu"));
    EXPECT_TRUE(form->edNom->text().isEmpty());
    // main belongs to the fixture and outlives this local filter.
    main->removeEventFilter(&principale);
}

// A grid code typed on the study page is created on request only.
TEST_F(WizInscriptionFixture, ANewGridCodeIsCreatedOnlyWhenAccepted)
{
    MakeMain();
    WalkToStudies(form->rbInscriptionCours, QStringLiteral("Grille"), QStringLiteral("Eva"));
    const QString classe = form->cmbCodeClasse->currentText();
    // The refusal comes first, then the acceptance, with different codes so that the two counts
    // cannot mix. Both are typed in lower case and must be shown in capitals, even when the grid
    // is not created.
    const struct
    {
        MessageAnswer answer;
        const char *typed;
        int rows;
    } cases[] = {{MessageAnswer::No, "zz-non", 0}, {MessageAnswer::Yes, "zz-oui", 1}};
    for (const auto &c : cases) {
        form->cmbCodeGrille->setEditText(QLatin1String(c.typed));
        ScriptedMessageResponder boxes{c.answer};
        // Setting the text does not move the focus, so the handler for leaving the field is called
        // by hand.
        form->cmbCodeGrilleExit();
        EXPECT_EQ(Textes(boxes),
                  QStringList{QStringLiteral("Souhaitez-vous créer ce nouveau code grille ?")});
        const QString upper = QString::fromLatin1(c.typed).toUpper();
        EXPECT_EQ(form->cmbCodeGrille->currentText(), upper);
        EXPECT_EQ(WizLit(QStringLiteral(
                             "SELECT COUNT(*) FROM GRILLE WHERE CLASSE_CODE = '%1' AND GRILLE_CODE = '%2'")
                             .arg(classe, upper))
                      .toInt(),
                  c.rows);
        // findText gives -1 for a missing item, so the refused code must stay out of the list
        // although the field still shows it.
        EXPECT_EQ(form->cmbCodeGrille->findText(upper) >= 0, c.rows == 1);
    }
}

// The command shows only for the sources of pupil data kept here.
TEST_F(WizInscriptionFixture, TheCommandShowsForQuioAndVodOnly)
{
    MakeMain();
    int signaletique = -1, autre = -1;
    // The conditional picks the variable that receives i, so autre ends up as the last tab that is
    // not the signalétique one.
    for (int i = 0; i < main->tabModules->count(); ++i)
        (main->tabModules->tabData(i).toInt() == kModuleSignaletique ? signaletique : autre) = i;
    ASSERT_GE(autre, 0);
    // Hidden and visible alternate, so a command left over from the pass before would fail the
    // next row.
    const struct
    {
        const char *source;
        bool visible;
    } cases[] = {{"Siel (ordinaire)", false}, {"QUIO", true}, {"", false}, {"VOD", true}};
    for (const auto &c : cases) {
        GlobalParams.SRCINFELEV = QString::fromUtf8(c.source);
        // The tab's commands are laid out again when it is chosen.
        main->tabModules->setCurrentIndex(autre);
        // Choosing a tab that is already current signals nothing, hence the detour by autre just
        // before.
        main->tabModules->setCurrentIndex(signaletique);
        EXPECT_EQ(Command() != nullptr, c.visible) << c.source;
    }
}

TEST_F(WizInscriptionFixture, ScreenshotOfTheStudyPage)
{
    MakeMain();
    WalkToStudies(form->rbInscriptionCours, QStringLiteral("Image"), QStringLiteral("Ines"));
    QCoreApplication::processEvents();
    const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
    // mkpath also succeeds when the folder is already there.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/wiz-inscription-etudes.png");
    ASSERT_TRUE(main->grab().save(file));
    EXPECT_GT(QFileInfo(file).size(), 0);
}

// The pre-enrolled choice: nothing chosen keeps the dialog; the cancel
// button gives no pupil whatever the list shows.
TEST_F(WizInscriptionFixture, ThePreEnrolledChoiceRefusesAnEmptyChoice)
{
    // The dialog needs pupils but no main window, so the school is loaded directly. It outlives
    // the dialogs below, whose lists hold plain pointers to its pupils.
    TEcole ecole(QStringLiteral("0"), school.year, QString(), false, TDateTime(), std::nullopt, false);
    TEleve *a = ecole.GetEleveById(school.studentIds.value(1));
    TEleve *b = ecole.GetEleveById(school.studentIds.value(2));
    ASSERT_TRUE(a && b);
    // act runs while the dialog is open and plays the user's clicks. In the first case the same
    // button is pressed twice: without a choice it warns and the dialog stays, with index 1 it
    // accepts and gives b.
    const struct
    {
        const char *what;
        std::function<void(TFrmComparePreInscription &)> act;
        int result;
        TEleve *chosen;
        QStringList boxes;
    } cases[] = {
        {"Valider with nothing chosen, then the second",
         [](TFrmComparePreInscription &d) {
             d.BitBtn1->click();
             EXPECT_TRUE(d.isVisible());
             d.cmbListeEleve->setCurrentIndex(1);
             d.BitBtn1->click();
         },
         QDialog::Accepted,
         b,
         {QStringLiteral("Veuillez choisir le nom de l'élève dans la liste")}},
        {"not pre-enrolled, with a row chosen",
         [](TFrmComparePreInscription &d) {
             d.cmbListeEleve->setCurrentIndex(0);
             d.BitBtn2->click();
         },
         QDialog::Rejected,
         nullptr,
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TFrmComparePreInscription d;
        d.lblNomEleve->setText(QStringLiteral("DUPONT Jean"));
        // The pointer travels as a void pointer in the item's data, so EleveChoisi can give back
        // the very object and not just a name.
        d.cmbListeEleve->addItem(a->NOM, QVariant::fromValue<void *>(a));
        d.cmbListeEleve->addItem(b->NOM, QVariant::fromValue<void *>(b));
        // A plain QComboBox selects its first item once it is filled; here the list must stay
        // without a choice, or the empty case could not arise.
        EXPECT_EQ(d.cmbListeEleve->currentIndex(), -1);
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        // The handler takes the place of the dialog's own event loop. It returns the result set by
        // the clicks, and the cast holds because d is the dialog passed to ShowModal.
        ScopedModalHandler handler([&c](QDialog &dialog) {
            c.act(static_cast<TFrmComparePreInscription &>(dialog));
            return dialog.result();
        });
        EXPECT_EQ(ShowModal(d), c.result);
        EXPECT_EQ(d.EleveChoisi(), c.chosen);
        EXPECT_EQ(Textes(boxes), c.boxes);
    }
}

} // namespace wizinscriptiontest
