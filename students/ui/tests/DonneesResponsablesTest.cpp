// The pages "Données générales", "1er responsable" and "2e responsable" of
// the student record window: what each control writes when it is left,
// clicked or chosen, and what the user is told.

#include "students/ui/Etudiant_Divers.h"
#include "students/ui/Etudiant_DonneesGenerales.h"
#include "students/ui/Etudiant_Responsables.h"
#include "students/ui/tests/EtudiantFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

namespace etudianttest {
namespace {

QString DrColonne(const QString &table, const char *colonne, int eleveId)
{
    return Lit(QStringLiteral("SELECT %1 FROM %2 WHERE ELEVE_ID = %3")
                   .arg(QString::fromLatin1(colonne), table)
                   .arg(eleveId))
        .toString();
}

QStringList DrIdentite(int eleveId)
{
    QStringList valeurs;
    for (const char *c : {"NOM", "PRENOM", "LIEU_NAISSANCE", "NISS", "TELEPHONE"})
        valeurs << DrColonne(QStringLiteral("ELEVES"), c, eleveId);
    return valeurs;
}

QString DrFlags(int eleveId)
{
    QString s;
    for (const char *c : {"FLG_RESPONSABLE2_SMS_TEL1", "FLG_RESPONSABLE2_SMS_TEL2", "FLG_RESPONSABLE2_SMS_TEL3"})
        s += QString::number(Lit(QStringLiteral("SELECT %1 FROM ADRESSE WHERE ELEVE_ID = %2")
                                     .arg(QString::fromLatin1(c))
                                     .arg(eleveId))
                                 .toInt());
    return s;
}

QStringList DrTextes(const ScriptedMessageResponder &boxes)
{
    QStringList t;
    for (const MessageRequest &b : boxes.Shown())
        t << b.text;
    return t;
}

} // namespace

class DonneesResponsablesTest : public EtudiantFixture
{
protected:
    TPageDonneesGenerales *Dg() const { return form->TabDonneeGenerale; }
    TPageResponsable1 *R1() const { return form->TabAdresse; }
    TPageResponsable2 *R2() const { return form->TabResponsable2; }

    // The second responsable's phones and SMS flags, in the database and in
    // the pupil's cached record; no street, no mail.
    void Responsable2(TEleve *p, const QStringList &tels, const QString &flags)
    {
        tAdresseEleve a = p->GetAdresse();
        a.RESPONSABLE2_TELEPHONE1 = tels.value(0);
        a.RESPONSABLE2_TELEPHONE2 = tels.value(1);
        a.RESPONSABLE2_TELEPHONE3 = tels.value(2);
        a.FLG_RESPONSABLE2_SMS_TEL1 = flags.mid(0, 1).toInt();
        a.FLG_RESPONSABLE2_SMS_TEL2 = flags.mid(1, 1).toInt();
        a.FLG_RESPONSABLE2_SMS_TEL3 = flags.mid(2, 1).toInt();
        a.RESPONSABLE2_ADRESSE.clear();
        a.RESPONSABLE2_CODE_POSTAL = QStringLiteral("5000");
        a.RESPONSABLE2_LOCALITE = QStringLiteral("Namur");
        a.RESPONSABLE2_MAIL.clear();
        a.FLG_RESPONSABLE2_COURRIER = 0;
        a.FLG_RESPONSABLE2_MAIL = 0;
        p->SetResponsable2(a);
        p->SetAdresse(a);
    }

    // A second object of the same year, as a window of another year would
    // hold it: the pupil's setters guarded by the year do not run for it.
    TEleve *PupilOfAnotherYearObject(int eleveId)
    {
        autre = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        form->SetEcole(autre.get());
        return autre->GetEleveById(eleveId);
    }

    std::unique_ptr<TEcole> autre;
};

// Leaving an identity box writes the five values only where the identity is
// open (past year or struck-off pupil); the pupil's phone is always written.
TEST_F(DonneesResponsablesTest, IdentityIsWrittenOnLeaveByTheIdentityRule)
{
    struct Row
    {
        bool struckOff;
        const char *box;
        int column; // in NOM, PRENOM, LIEU_NAISSANCE, NISS, TELEPHONE
        bool written;
    } rows[] = {
        {false, "edNom", 0, false},        {false, "edPrenom", 1, false},  {false, "edLieuNaissance", 2, false},
        {false, "edNiss", 3, false},       {false, "edTelephone", 4, true}, {true, "edNom", 0, true},
        {true, "edPrenom", 1, true},       {true, "edLieuNaissance", 2, true}, {true, "edNiss", 3, true},
    };
    MakeMain();
    const int id = school.studentIds.value(0);
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.box << (r.struckOff ? " struck off" : " current"));
        TEleve *pupil = Pupil(id);
        pupil->FlgSortie = r.struckOff;
        Show(pupil);
        ASSERT_EQ(form->pgControl->currentWidget(), Dg());
        for (const char *name : {"edNom", "edPrenom", "edLieuNaissance", "edNiss"})
            EXPECT_EQ(form->findChild<QLineEdit *>(QString::fromLatin1(name))->isReadOnly(), !r.struckOff) << name;
        QStringList expected = DrIdentite(id);
        QLineEdit *box = form->findChild<QLineEdit *>(QString::fromLatin1(r.box));
        ASSERT_NE(box, nullptr);
        // A quote is stored as typed (in capitals: the national number
        // takes no lower case).
        const QString value = QStringLiteral("D'ATH %1").arg(r.column);
        box->setText(value);
        Q_EMIT box->editingFinished();
        if (r.written)
            expected[r.column] = value;
        EXPECT_EQ(DrIdentite(id), expected);
        pupil->FlgSortie = false;
    }
}

// The header shows a new pupil while another page is active: the identity
// page still holds the previous pupil's phone, national number and birth
// place, which must not be written on the new one.
TEST_F(DonneesResponsablesTest, IdentityOfAPupilShownOnAnotherPageKeepsHisOwnValues)
{
    const int a = school.studentIds.value(0);
    const int b = school.studentIds.value(1);
    Exec(QStringLiteral("UPDATE ELEVES SET TELEPHONE = '0499 00 00 01', NISS = '11111111111', "
                        "LIEU_NAISSANCE = 'Arlon' WHERE ELEVE_ID = %1")
             .arg(a));
    Exec(QStringLiteral("UPDATE ELEVES SET TELEPHONE = '0499 00 00 02', NISS = '22222222222', "
                        "LIEU_NAISSANCE = 'Binche' WHERE ELEVE_ID = %1")
             .arg(b));
    MakeMain();
    ASSERT_EQ(form->Eleve()->ELEVE_ID, a);
    ASSERT_EQ(Dg()->edTelephone->text(), QStringLiteral("0499 00 00 01"));
    ShowPage(form->TabNotes);
    TEleve *second = Pupil(b);
    second->FlgSortie = true;
    Show(second);
    form->edNom->setText(QStringLiteral("NOUVEAU"));
    Q_EMIT form->edNom->editingFinished();
    EXPECT_EQ(DrIdentite(b), (QStringList{QStringLiteral("NOUVEAU"), second->PRENOM, QStringLiteral("Binche"),
                                          QStringLiteral("22222222222"), QStringLiteral("0499 00 00 02")}));
}

// The pupil's own mail, bank account and level, and the responsables'
// mail and national number, are written only while the window shows the
// main window's year object.
TEST_F(DonneesResponsablesTest, ContactsAreWrittenOnlyForTheMainWindowsYear)
{
    struct Row
    {
        const char *box;
        const char *table;
        const char *column;
        const char *value;
    } rows[] = {
        {"edMailEleve", "INFO_ELEVE", "MAIL_ELEVE", "eleve@ecole.be"},
        {"edCompteBancaireEleve", "INFO_ELEVE", "COMPTE_BANCAIRE", "BE71 0961 2345 6769"},
        {"edNiveauCompetence", "INFO_ELEVE", "LEVEL_COMPETENCE", "B"},
        {"edMail", "INFO_ELEVE", "MAIL", "famille@ecole.be"},
        {"edRegistreResponsable1", "ADRESSE", "RESPONSABLE1_NISS", "85073003361"},
        {"edRegistreResponsable2", "ADRESSE", "RESPONSABLE2_NISS", "86073003362"},
    };
    GlobalParams.SIEL_MAIL = false;
    MakeMain();
    const int id = school.studentIds.value(0);
    for (bool sameYear : {false, true}) {
        for (const Row &r : rows) {
            SCOPED_TRACE(testing::Message() << r.box << (sameYear ? " main year" : " another year object"));
            TEleve *pupil = sameYear ? Pupil(id) : PupilOfAnotherYearObject(id);
            if (sameYear)
                form->SetEcole(main->Ecole());
            ASSERT_NE(pupil, nullptr);
            Show(pupil);
            QWidget *control = form->findChild<QWidget *>(QString::fromLatin1(r.box));
            ASSERT_NE(control, nullptr);
            ShowPage(control->parentWidget());
            const QString before = DrColonne(QString::fromLatin1(r.table), r.column, id);
            ASSERT_NE(before, QString::fromLatin1(r.value));
            if (auto *combo = qobject_cast<QComboBox *>(control)) {
                combo->setCurrentIndex(combo->findText(QString::fromLatin1(r.value)));
                Q_EMIT combo->activated(combo->currentIndex());
            } else {
                auto *edit = qobject_cast<QLineEdit *>(control);
                edit->setText(QString::fromLatin1(r.value));
                Q_EMIT edit->editingFinished();
            }
            EXPECT_EQ(DrColonne(QString::fromLatin1(r.table), r.column, id),
                      sameYear ? QString::fromLatin1(r.value) : before);
        }
    }
}

// At most one SMS phone for the second responsable, the last checked of 1,
// 2, 3; a box beside an empty phone is refused with a warning at every
// click, and the boxes are saved as they then are.
TEST_F(DonneesResponsablesTest, SecondResponsableHasAtMostOneSmsPhone)
{
    struct Row
    {
        QStringList phones;
        const char *flagsBefore;
        const char *clicks;
        const char *flagsAfter;
        int warnings;
    } rows[] = {
        {{"0470", "0471", ""}, "100", "2", "010", 0},
        {{"0470", "0471", "0472"}, "010", "31", "100", 0},
        {{"0470", "0471", "0472"}, "001", "3", "000", 0},
        // Two flags recorded: a refused click still saves, the last one wins.
        {{"0470", "0471", ""}, "110", "3", "010", 1},
        {{"", "0471", ""}, "000", "11", "000", 2},
    };
    MakeMain();
    const int id = school.studentIds.value(0);
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.flagsBefore << " clicks " << r.clicks);
        TEleve *pupil = Pupil(id);
        Responsable2(pupil, r.phones, QString::fromLatin1(r.flagsBefore));
        ShowPage(R2());
        Show(pupil);
        ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok};
        for (const char *c = r.clicks; *c; ++c) {
            QCheckBox *box[] = {R2()->cbSms1, R2()->cbSms2, R2()->cbSms3};
            box[*c - '1']->click();
        }
        EXPECT_EQ(DrFlags(id), QString::fromLatin1(r.flagsAfter));
        const QString shown = QString::number(R2()->cbSms1->isChecked()) + QString::number(R2()->cbSms2->isChecked()) +
                              QString::number(R2()->cbSms3->isChecked());
        EXPECT_EQ(shown, QString::fromLatin1(r.flagsAfter));
        EXPECT_EQ(DrTextes(boxes), QStringList(r.warnings, QStringLiteral("Aucun numéro de téléphone trouvé")));
    }
}

// The letters and mail copies: refused while the address or mail is
// missing, with one warning until a click on either box is accepted.
TEST_F(DonneesResponsablesTest, SecondResponsableCopyWarningsAreShownOnce)
{
    const QString adresse = QStringLiteral("L'adresse du 2e responsable est incomplète.");
    struct Step
    {
        const char *what;
        bool mailShown; // the second responsable's mail box is filled first
        bool letters;   // click on "Copie des courriers", else "Copie des e-mails"
        QStringList warnings; // shown so far
        int mailFlag;         // FLG_RESPONSABLE2_MAIL afterwards
    } steps[] = {
        {"letters, no street", false, true, {adresse}, 0},
        {"letters again", false, true, {adresse}, 0},
        {"mail, none", false, false, {adresse}, 0},
        {"mail, accepted", true, false, {adresse}, 1},
        {"letters after an accepted click", true, true, {adresse, adresse}, 1},
    };
    MakeMain();
    const int id = school.studentIds.value(0);
    TEleve *pupil = Pupil(id);
    Responsable2(pupil, {QStringLiteral("0470")}, QStringLiteral("000"));
    ShowPage(R2());
    Show(pupil);
    ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        if (s.mailShown)
            R2()->edMailResp2->setText(QStringLiteral("parent2@exemple.be"));
        (s.letters ? R2()->cbCourrierResp2 : R2()->cbMailResp2)->click();
        EXPECT_EQ(DrTextes(boxes), s.warnings);
        EXPECT_FALSE(R2()->cbCourrierResp2->isChecked());
        EXPECT_EQ(Lit(QStringLiteral("SELECT FLG_RESPONSABLE2_MAIL FROM ADRESSE WHERE ELEVE_ID = %1").arg(id)).toInt(),
                  s.mailFlag);
    }
    EXPECT_EQ(Lit(QStringLiteral("SELECT FLG_RESPONSABLE2_COURRIER FROM ADRESSE WHERE ELEVE_ID = %1").arg(id)).toInt(), 0);
}

// The second responsable's country is shown by its label and saved back as
// its code; a code the country list does not know survives a save.
TEST_F(DonneesResponsablesTest, SecondResponsableCountrySurvivesASave)
{
    Exec(QStringLiteral("INSERT INTO LISTE_PAYS (CODE_PAYS, LIBELLE_PAYS) VALUES ('BE', 'Belgique')"));
    struct Row
    {
        const char *code;
        const char *shown;
    } rows[] = {{"BE", "BELGIQUE"}, {"XX", ""}};
    MakeMain();
    const int id = school.studentIds.value(0);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.code);
        TEleve *pupil = Pupil(id);
        Responsable2(pupil, {QStringLiteral("0470")}, QStringLiteral("000"));
        tAdresseEleve a = pupil->GetAdresse();
        a.RESPONSABLE2_CODE_PAYS = QString::fromLatin1(r.code);
        pupil->SetResponsable2(a);
        ShowPage(R2());
        Show(pupil);
        EXPECT_EQ(R2()->cmbPaysResp2->currentText(), QString::fromUtf8(r.shown));
        R2()->cbSms1->click();
        EXPECT_EQ(DrFlags(id), QStringLiteral("100"));
        EXPECT_EQ(DrColonne(QStringLiteral("ADRESSE"), "RESPONSABLE2_CODE_PAYS", id), QString::fromLatin1(r.code));
    }
}

// The responsables' national numbers are shown without their blanks.
TEST_F(DonneesResponsablesTest, NationalNumbersAreShownWithoutBlanks)
{
    MakeMain();
    TEleve *pupil = Pupil(school.studentIds.value(0));
    tAdresseEleve a = pupil->GetAdresse();
    a.RESPONSABLE1_NISS = QStringLiteral("85 07 30 033 61");
    a.RESPONSABLE2_NISS = QStringLiteral(" 86.07.30 033 62 ");
    pupil->SetAdresse(a);
    struct Row
    {
        QWidget *page;
        QLineEdit *box;
        const char *shown;
    } rows[] = {
        {R1(), R1()->edRegistreResponsable1, "85073003361"},
        {R2(), R2()->edRegistreResponsable2, "86.07.3003362"},
    };
    for (const Row &r : rows) {
        ShowPage(r.page);
        EXPECT_EQ(r.box->text(), QString::fromLatin1(r.shown)) << r.box->objectName().toStdString();
    }
}

// "Communication e-mail": with SIEL_MAIL the box switches the first
// responsable's flag and nothing else; without it, it opens the family's
// mail box or empties the mail.
TEST_F(DonneesResponsablesTest, CommunicationMailFollowsSielMail)
{
    struct Row
    {
        bool siel;
        int flagBefore;
        const char *mailBefore;
        bool checkedBefore;
        int flagAfter;
        const char *mailAfter; // INFO_ELEVE.MAIL
        bool mailOpen;
    } rows[] = {
        {true, 0, "famille@ecole.be", false, 1, "famille@ecole.be", false},
        {true, 1, "famille@ecole.be", true, 0, "famille@ecole.be", false},
        {false, 1, "famille@ecole.be", true, 1, "", false},
        {false, 0, "", false, 0, "", true},
    };
    MakeMain();
    const int id = school.studentIds.value(0);
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "SIEL_MAIL " << r.siel << " flag " << r.flagBefore);
        GlobalParams.SIEL_MAIL = r.siel;
        TEleve *pupil = Pupil(id);
        pupil->SetMail(QString::fromLatin1(r.mailBefore));
        main->Ecole()->SetMailResponsable1(id, r.flagBefore == 1);
        ShowPage(R1());
        Show(pupil);
        ASSERT_EQ(R1()->cbEMail->isChecked(), r.checkedBefore);
        EXPECT_TRUE(R1()->edMail->isReadOnly());
        R1()->cbEMail->click();
        EXPECT_EQ(Lit(QStringLiteral("SELECT FLG_RESPONSABLE1_MAIL FROM ADRESSE WHERE ELEVE_ID = %1").arg(id)).toInt(),
                  r.flagAfter);
        EXPECT_EQ(DrColonne(QStringLiteral("INFO_ELEVE"), "MAIL", id), QString::fromLatin1(r.mailAfter));
        EXPECT_EQ(R1()->edMail->isReadOnly(), !r.mailOpen);
    }
}

// Enter in the family's mail box checks the address.
TEST_F(DonneesResponsablesTest, EnterInTheMailBoxWarnsOfAnInvalidAddress)
{
    struct Row
    {
        const char *text;
        bool warned;
    } rows[] = {
        {"famille@exemple.be", false},
        {"famille@", true},
        {"pas une adresse", true},
    };
    MakeMain();
    ShowPage(R1());
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok};
        R1()->edMail->setText(QString::fromLatin1(r.text));
        R1()->edMail->deselect();
        Q_EMIT R1()->edMail->returnPressed();
        EXPECT_EQ(DrTextes(boxes),
                  r.warned ? QStringList{QStringLiteral("L'adresse de courriel introduite ne semble pas correcte !")}
                           : QStringList());
        EXPECT_EQ(R1()->edMail->selectedText(), r.warned ? R1()->edMail->text() : QString());
    }
}

// The country boxes show the recorded country and take no input.
TEST_F(DonneesResponsablesTest, CountryBoxesTakeNoInput)
{
    MakeMain();
    ShowPage(R1());
    QComboBox *pays = R1()->cmbPays;
    ASSERT_GT(pays->count(), 10);
    pays->setCurrentIndex(5);
    QKeyEvent lettre(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
    QKeyEvent bas(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QWheelEvent roue(QPointF(5, 5), pays->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    for (QEvent *e : std::initializer_list<QEvent *>{&lettre, &bas, &roue}) {
        QCoreApplication::sendEvent(pays, e);
        EXPECT_EQ(pays->currentIndex(), 5) << int(e->type());
    }
    EXPECT_FALSE(R2()->cmbPaysResp2->isEnabled());
}

} // namespace etudianttest
