/*
 * Runs the school's parameters window against a test database and checks what a save leaves in
 * PARAM, in GlobalParams and on the screen. The fixture builds the school, logs a user in and
 * loads the settings; a test then opens TFrmParam, fills controls found by their setting code and
 * calls Enregistre. Message boxes and modal windows are answered by scripted handlers, which must
 * exist before the action that opens them. A refused save must leave the stored values as they
 * were, so tests read them before and after. Sites, hooks, the change right and the main window's
 * refresh are covered too.
 */
#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/ParamCodes.h"
#include "core/Secrets.h"
#include "core/TBaseClasse.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/Frm_Param.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace frmparamtest {

// The captions the parameters window shows beside these settings.
const std::pair<const char *, const char *> kLibellesAttendus[] = {
    {"NB_J_LETR1", "Lettre aux parents (ou à l'élève si majeur) + PMS"},
    {"NB_J_LETR2", "Lettre aux parents (ou à l'élève si majeur) + PMS + SAJ (si élève mineur)"},
    {"NB_J_LETR3", "Lettre aux parents (ou à l'élève si majeur)"},
    {"MAXDEMIJOU", "Max. de ½ jour justifiés par un mot"},
    {"MERCRED_PM", "Cours le mercredi après midi"},
    {"SRCINFELEV", "Source d'information"},
    {"SMS_CPTCLI", "Compte Client"},
    {"SMS_LOGCLI", "Code Utilisateur"},
    {"SMS_PASCLI", "Mot de passe"},
    {"SMS_ACRECO", "Libellé expéditeur"},
    {"FASE", "Numéro FASE"},
    {"TOTPERIODE", "Nombre maximum de périodes"},
    {"OLDBULPROF", "Module Professeur"},
    {"ABS_WORD", "Utiliser les modèles de lettres en format Word"},
    {"COMP_MAITR", "Compétences bien maîtrisées pour les matières dont le pourcentage annuel est supérieur à"},
    {"COMP_NMAIT", "Compétences non maîtrisées pour les matières dont le pourcentage annuel est inférieur à"},
    {"SMTP_SRV", "Serveur de courier sortant (SMTP)"},
    {"SMTP_PORT", "Port du serveur SMTP"},
    {"SMTP_USER", "Login du compte mail"},
    {"SMTP_PASS", "Mot de passe du compte mail"},
    {"EMAIL_ABS", "Adresse email de l'expéditeur"},
    {"EMAIL_RSPN", "Adresse email de l'expéditeur"},
    {"EMAIL_SNDR", "Libellé de l'expéditeur"},
    {"SMTP_SEND", "Envoi via connexions multiples"},
    {"COTE_EDU", "Cote maximale des éducateurs"},
    {"PERIOD_PIA", "Nombre maximal de périodes d'évaluation"},
    {"CODE_NC", "Codes supplémentaires"},
    {"MODIF_JOUR", "Autoriser la modification pendant"},
    {"VIR_COMPTE", "Compte bénificiaire"},
    {"VIR_BIC", "BIC Bénificiaire"},
    {"VIR_NOMECO", "Nom de l'école"},
    {"VIR_ADRESS", "Adresse de l'école"},
    {"VIR_CP", "Code postal"},
    {"VIR_LOCALI", "Localité"},
    {"RAP_LIMDAY", "Date limite paiement"},
    {"TYPE_BANK", "Type de compte"},
    {"REPA_LIMIT", "Découvert autorisé élèves du secondaire"},
    {"REPA_ALERT", "Seuil d'alerte"},
    {"REPA_COMPT", "Compte bénificiaire"},
    {"REPA_BIC", "BIC Bénificiaire"},
    {"REPA_ECOLE", "Nom de l'école"},
    {"REPA_ADRES", "Adresse de l'école"},
    {"REPA_CP", "Code postal"},
    {"REPA_LOCAL", "Localité"},
    {"REPA_TYP_B", "Type de compte"},
    {"REPA_HEURE", "Heure maximum pour commander un repas au secondaire"},
    {"NOM_OFFIC", "Dénomination Officielle"},
    {"ADRS_ECOLE", "Adresse"},
    {"CP_ECOLE", "Code Postal"},
    {"LOCA_ECOLE", "Localité"},
    {"TEL_ECOLE", "Téléphone"},
    {"MAIL_ECOLE", "Courriel"},
    {"DIR_NOM", "Nom"},
    {"DIR_PRENOM", "Prénom"},
    {"DIR_FONCT", "Fonction Direction"},
    {"PROV_FRAIS", "dont le montant de celle-ci est de"},
    {"SYNCH_REPA", "Synchroniser les soldes repas sur Lumeval"},
    {"CODE_BORNE", "Code de sécurité de la borne restauration"},
    {"FLG_PROVIS", "Je fonctionne par provision"},
    {"FLG_FRAIS", "Synchroniser les frais scolaire sur Lumeval"},
    {"NOM_ECOLE", "Dénomination courte"},
    {"FLG_RESERV", "Pouvoir réserver à partir d'QUIO"},
    {"FRAIS_BIBL", "Lier les frais au module du prêt des livres"},
    {"NBR_RESERV", "Nombre maximum de réservation de repas par service"},
    {"MAX_EXTRA", "Nombre maximum de réservation d'extras par élève"},
    {"IMPLANTA", "N° Implantation visible"},
    {"PMS_NOM", "Dénomination"},
    {"PMS_ADRESS", "Adresse"},
    {"PMS_CP", "Code Postal"},
    {"PMS_LOCALI", "Localité"},
    {"RESERV_H24", "Les réservations sont clôturées la veille"},
    {"REPA_LIMIF", "Découvert autorisé élèves du fondamental"},
    {"FAIT_LMV", "Rédaction des rapports de comportements sur lumeval"},
    {"REPA_MERCR", "Réservation autorisée pour le mercredi"},
    {"LIV_CAT_VT", "Catégorie liée à la vente d'un livre"},
    {"RET_SANCT", "Créer un fait disciplinaire tous les"},
    {"REPA_HEURF", "Heure maximum pour commander un repas au fondamental"},
    {"HEUR_EXTRA", "Les extras doivent respecter la limite d'heure de réservation"},
    {"SITE_WEB", "Site internet"},
    {"FACEBOOK", "Page Facebook"},
    {"NBR_RESER2", "Nombre maximum de réservation de repas pour l'école"},
};

// Written by the program itself: no control.
const QSet<QString> kEcritsParLeProgramme{
    "VERSION",    "VERSIONDB",  "SYNCH_PTS",  "SYNCH_ABS", "SYNCH_COMM", "SYNCH_PHOT", "SYNCH_RPS",
    "SYNCH_EVAL", "SYNCH_MODU", "SYNCH_PVE",  "SYNCH_GARD", "SYNCH_AMEN", "SMS_SYNCH", "SMS_SYNCH2",
    "TABL_PHOTO", "MODULE_UPD", "LMV_INDICA"};

// A tick box carries its own caption; for another control the caption is the label whose buddy it
// is. An empty result means that no label is tied to the control, which
// EveryControlIsTaggedAndCaptioned counts as a failure.
QString LibelleDe(const TFrmParam &frm, QWidget *controle)
{
    if (auto *c = qobject_cast<QCheckBox *>(controle))
        return c->text();
    for (QLabel *l : frm.findChildren<QLabel *>())
        if (l->buddy() == controle)
            return l->text();
    return QString();
}

// Reads the table itself and not GlobalParams, so a test can tell what was stored from what was
// loaded.
QVariant Valeur(const QString &code, const char *colonne = "VALEUR")
{
    return FirstValue(
        QStringLiteral("SELECT %1 FROM PARAM WHERE CODE_PARAM = '%2'").arg(QLatin1String(colonne), code));
}

// Gives each test its own database, key file and logged-in user, and puts the key path back
// afterwards.
class FrmParam : public ::testing::Test
{
protected:
    FrmParam()
    {
        // The order counts: the schema is registered before env is created, and the school, the
        // user and the settings come after, since they go through the data module.
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({8, 0, 2024});
        // A key file in the test's own folder, set before any save can encipher a secret.
        Secrets::SetSchoolKeyFile(keys.filePath(QStringLiteral("ecole.key")));
        LogIn(QStringLiteral("1"));
        // Comes last, so that the settings in memory start from the rows just built.
        DataModule1->ReloadParameters();
    }
    // The key path is shared by the whole process and points into keys, a folder deleted right
    // after this body.
    ~FrmParam() override { Secrets::SetSchoolKeyFile(QString()); }

    // Stores the user with the given change right, then opens a session for that code. The right
    // goes through the user's row rather than straight into CurrentUser, so a test exercises the
    // same path as a login. TheChangeRightIsNeeded calls it again to switch the right.
    void LogIn(const QVariant &modification)
    {
        InsertUser(*DataModule1->DBItm, {QStringLiteral("SECRETAIRE"), QStringLiteral("-"), 32767, modification});
        login = {};
        login.Kind = TLoginKind::Utilisateur;
        login.Code = QStringLiteral("SECRETAIRE");
        StartSession(login);
    }

    // Finds a control by its setting code and casts it to the expected type. An unknown code or
    // another type gives null and a failure naming the code; EXPECT is used because ASSERT cannot
    // stand in a function that returns a value.
    template <class W> static W *Ctl(const TFrmParam &frm, const char *code)
    {
        auto *w = qobject_cast<W *>(frm.ControleDe(QLatin1String(code)));
        EXPECT_NE(w, nullptr) << code;
        return w;
    }

    // Declared first, so it is built before the constructor's body touches the globals and
    // destroyed after the other members.
    GlobalsSnapshot globals;
    QTemporaryDir keys;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    // Kept after the session starts because TFrmMain is built from it.
    TLoginResult login;
};

// Every bound control carries its code's tag, each code once; every code
// the user sets has one; the captions are the ones expected.
TEST_F(FrmParam, EveryControlIsTaggedAndCaptioned)
{
    TFrmParam frm;
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Paramètres de l'école"));
    QSet<QString> vus;
    QList<QWidget *> lies;
    // Keeps only the editors that carry a tag; line edits without one, such as those Qt may create
    // inside other widgets, are not settings.
    for (QWidget *w : frm.findChildren<QWidget *>())
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w))
            if (w->property("tag").isValid())
                lies << w;
    for (QWidget *w : lies) {
        const int tag = w->property("tag").toInt();
        // The tag is the code's rank counted from 1: tag 1 is ParamCodes[0] and tag ParamCodeCount
        // is the last entry. Both bounds are asserted, since the next step uses the tag as an
        // index.
        ASSERT_GE(tag, 1);
        ASSERT_LE(tag, ParamCodeCount);
        const QString code = ParamCodes[tag - 1];
        EXPECT_FALSE(vus.contains(code)) << code.toStdString();
        vus.insert(code);
        // The lookup must lead back from the code to the very widget that carries its tag.
        EXPECT_EQ(frm.ControleDe(code), w) << code.toStdString();
        EXPECT_FALSE(LibelleDe(frm, w).isEmpty()) << code.toStdString();
    }
    // Checks both directions: a code the user sets must have a control, and a code the program
    // writes must have none. A new code therefore needs either a control or an entry in
    // kEcritsParLeProgramme.
    for (QLatin1String code : ParamCodes)
        EXPECT_EQ(vus.contains(code), !kEcritsParLeProgramme.contains(code)) << code.data();
    for (const auto &[code, libelle] : kLibellesAttendus) {
        QWidget *w = frm.ControleDe(QLatin1String(code));
        ASSERT_NE(w, nullptr) << code;
        EXPECT_EQ(LibelleDe(frm, w), QString::fromUtf8(libelle)) << code;
    }
    EXPECT_EQ(frm.ControleDe(QStringLiteral("VERSIONDB")), nullptr);
    QStringList pages;
    for (int i = 0; i < frm.pgcParametres->count(); ++i)
        pages << frm.pgcParametres->tabText(i);
    // The order of the pages is checked as well as their names. Pages from hooks would come after
    // these nine, as HooksAddButtonsAndPages shows.
    EXPECT_EQ(pages, (QStringList{"Ecole", "Absences et lettres", "SMS", "Courrier électronique", "Repas",
                                  "Frais scolaires", "Plate-forme", "Documents", "Options"}));
}

// A text, a number, a tick and combos, written and read back through GlobalParams.
TEST_F(FrmParam, ChangesReachGlobalParams)
{
    TFrmParam frm;
    auto *annee = Ctl<QComboBox>(frm, "ANNEE");
    // The fixture's year, 2024, is the item's data while the text shows the whole school year; the
    // later choice of 2023 therefore searches the data, not the text.
    ASSERT_EQ(annee->currentData().toInt(), 2024);
    EXPECT_EQ(annee->currentText(), QStringLiteral("2024-2025"));
    auto *gsm = Ctl<QComboBox>(frm, "GSM_CONNEX");
    EXPECT_EQ(gsm->count(), 3);
    Ctl<QLineEdit>(frm, "NOM_ECOLE")->setText(QStringLiteral("Athénée des Tilleuls"));
    Ctl<QLineEdit>(frm, "SMTP_PORT")->setText(QStringLiteral("587"));
    // Typed with a one-digit hour to show that the save normalises it: "9:45" must be stored as
    // "09:45:00".
    Ctl<QLineEdit>(frm, "REPA_HEURE")->setText(QStringLiteral("9:45"));
    auto *mercredi = Ctl<QCheckBox>(frm, "MERCRED_PM");
    // The tick is reversed from whatever the fixture holds, so the save has a real change to write
    // in either case.
    const bool avant = mercredi->isChecked();
    mercredi->setChecked(!avant);
    auto *banque = Ctl<QComboBox>(frm, "TYPE_BANK");
    EXPECT_EQ(banque->count(), 7);
    // Chosen by its text, so that the test does not rest on the bank's place in the list.
    banque->setCurrentIndex(banque->findText(QStringLiteral("ING")));
    EXPECT_EQ(Ctl<QComboBox>(frm, "REPA_TYP_B")->count(), 5);
    gsm->setCurrentIndex(2);
    annee->setCurrentIndex(annee->findData(2023));
    ASSERT_TRUE(frm.Enregistre());
    EXPECT_EQ(GlobalParams.NOM_ECOLE, QStringLiteral("Athénée des Tilleuls"));
    EXPECT_EQ(GlobalParams.SMTP_PORT, 587);
    EXPECT_EQ(GlobalParams.MERCRED_PM, !avant);
    EXPECT_EQ(GlobalParams.TYPE_BANK, 2);
    EXPECT_EQ(GlobalParams.ANNEE, 2023);
    // A time is a fraction of a day, so 9:45 is 9.75 / 24 = 0.40625.
    EXPECT_DOUBLE_EQ(GlobalParams.REPA_HEURE.Value(), TDateTime::EncodeTime(9, 45, 0).Value());
    EXPECT_EQ(Valeur(QStringLiteral("REPA_HEURE")).toString(), QStringLiteral("09:45:00"));
    EXPECT_EQ(Valeur(QStringLiteral("GSM_CONNEX")).toString(), QStringLiteral("2"));
    EXPECT_EQ(Valeur(QStringLiteral("MERCRED_PM")).toString(), avant ? QStringLiteral("0") : QStringLiteral("1"));
    // A second save of the same window is conditioned on what the first wrote.
    Ctl<QLineEdit>(frm, "SMTP_PORT")->setText(QStringLiteral("465"));
    // The window must now expect 587 in the row. If it still expected the value read at opening,
    // it would take its own first save for another workstation's change and refuse this one.
    ASSERT_TRUE(frm.Enregistre());
    EXPECT_EQ(GlobalParams.SMTP_PORT, 465);
}

// A malformed value refuses the whole save, naming the setting; nothing written.
TEST_F(FrmParam, MalformedValuesRefused)
{
    const struct
    {
        // UTF-8 text, as the messages hold accents and French quotation marks; it is converted
        // with fromUtf8 before being compared.
        const char *code, *texte, *message;
    } cases[] = {
        {"SMTP_PORT", "abc", "« Port du serveur SMTP » : « abc » n'est pas un nombre entier."},
        {"SMTP_PORT", "70000", "« Port du serveur SMTP » : « 70000 » n'est pas un numéro de port (de 1 à 65535)."},
        {"NB_J_LETR1", "dix", "« Lettre aux parents (ou à l'élève si majeur) + PMS » : « dix » n'est pas un "
                              "nombre entier."},
        {"REPA_HEURE", "8h30", "« Heure maximum pour commander un repas au secondaire » : « 8h30 » n'est pas une "
                               "heure (hh:mm ou hh:mm:ss)."},
        {"MAIL_ECOLE", "secretariat.ecole.be", "« Courriel » : « secretariat.ecole.be » n'est pas une adresse "
                                               "e-mail valide."},
        {"REPA_LIMIT", "beaucoup", "« Découvert autorisé élèves du secondaire » : « beaucoup » n'est pas un "
                                   "nombre."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const QVariant avant = Valeur(QLatin1String(c.code));
        // The telephone is a valid change made beside the malformed one. It must stay unwritten
        // too, which shows that a save is all or nothing.
        const QVariant telAvant = Valeur(QStringLiteral("TEL_ECOLE"));
        // A new window for each case, so that a bad value typed in the previous one cannot cause
        // this refusal.
        TFrmParam frm;
        Ctl<QLineEdit>(frm, "TEL_ECOLE")->setText(QStringLiteral("081/22.33.44"));
        Ctl<QLineEdit>(frm, c.code)->setText(QString::fromUtf8(c.texte));
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        EXPECT_FALSE(frm.Enregistre());
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(Valeur(QLatin1String(c.code)), avant);
        EXPECT_EQ(Valeur(QStringLiteral("TEL_ECOLE")), telAvant);
    }
}

// Shown masked and empty; untouched kept; typed enciphered; erased blanked.
TEST_F(FrmParam, SecretsAreNeverShownAndEnciphered)
{
    // Distinctive enough that finding it in the raw database file could not be chance.
    const QString clair = QStringLiteral("Kx7-mot-de-passe-SMTP");
    {
        TFrmParam frm;
        QLineEdit *ed = frm.edSmtpPassword;
        ASSERT_EQ(ed, frm.ControleDe(QStringLiteral("SMTP_PASS")));
        EXPECT_EQ(ed->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(ed->text().isEmpty());
        // The placeholder is how the window tells an unset secret from a stored one, as the box is
        // empty in both cases.
        EXPECT_EQ(ed->placeholderText(), QStringLiteral("Aucune valeur enregistrée"));
        ed->setText(clair);
        ASSERT_TRUE(frm.Enregistre());
    }
    const QString stocke = Valeur(QStringLiteral("SMTP_PASS")).toString();
    EXPECT_TRUE(stocke.startsWith(QStringLiteral("enc:")));
    // The table holds the enciphered form, while the settings in memory hold the clear text ready
    // for use.
    EXPECT_EQ(GlobalParams.SMTP_PASS, clair);
    // Looks for the password in the bytes on disk, which applies only to SQLite, where the
    // database is a local file.
    if (!TestDatabase::UsesPostgres()) {
        // Brings the pages of the write-ahead log into the main file. The side files are read as
        // well, since a recent write may still be in one of them.
        DataModule1->DBItm->Execute(QStringLiteral("PRAGMA wal_checkpoint(FULL)"));
        QByteArray contenu;
        for (const QString &suffixe : {QString(), QStringLiteral("-wal"), QStringLiteral("-journal")}) {
            QFile f(env->Db().Profile().path + suffixe);
            if (f.open(QIODevice::ReadOnly))
                contenu += f.readAll();
        }
        // With nothing read, the search below would succeed without proving anything.
        ASSERT_FALSE(contenu.isEmpty());
        EXPECT_FALSE(contenu.contains(clair.toUtf8()));
    }
    {
        TFrmParam frm;
        EXPECT_TRUE(frm.edSmtpPassword->text().isEmpty());
        EXPECT_NE(frm.edSmtpPassword->placeholderText(), QStringLiteral("Aucune valeur enregistrée"));
        // Changes another setting, so that the save has work to do while the secret's box stays
        // empty.
        frm.edSMTP->setText(QStringLiteral("smtp.ecole.be"));
        ASSERT_TRUE(frm.Enregistre());
        // The same enciphered text as before: an empty box that nobody touched means "keep", not
        // "erase".
        EXPECT_EQ(Valeur(QStringLiteral("SMTP_PASS")).toString(), stocke);
        // Erasing needs its own button, because leaving the box empty already means that the
        // stored secret is kept.
        auto *effacer = frm.findChild<QToolButton *>(QStringLiteral("btnEffacerSMTP_PASS"));
        ASSERT_NE(effacer, nullptr);
        effacer->click();
        ASSERT_TRUE(frm.Enregistre());
    }
    EXPECT_TRUE(Valeur(QStringLiteral("SMTP_PASS")).toString().isEmpty());
    EXPECT_TRUE(GlobalParams.SMTP_PASS.isEmpty());
}

// Another workstation changed a shown value: the save is refused, its value kept.
TEST_F(FrmParam, AnotherWorkstationsChangeRefusesTheSave)
{
    // Opened before the other connection writes, since the save compares the row with the value
    // this window first showed.
    TFrmParam frm;
    Ctl<QLineEdit>(frm, "TEL_ECOLE")->setText(QStringLiteral("081/00.00.01"));
    Ctl<QLineEdit>(frm, "SMTP_PORT")->setText(QStringLiteral("587"));
    // A second connection to the same database plays the other workstation.
    auto autre = env->Db().Connect(QStringLiteral("autre-poste"));
    autre->Execute(QStringLiteral("UPDATE PARAM SET VALEUR = '110' WHERE CODE_PARAM = 'SMTP_PORT'"));
    const QVariant tel = Valeur(QStringLiteral("TEL_ECOLE"));
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    EXPECT_FALSE(frm.Enregistre());
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_TRUE(boxes.Shown()[0].text.contains(QStringLiteral("Port du serveur SMTP")))
        << boxes.Shown()[0].text.toStdString();
    EXPECT_EQ(Valeur(QStringLiteral("SMTP_PORT")).toString(), QStringLiteral("110"));
    // The telephone had no conflict of its own, yet it is not written: one refused setting holds
    // back the whole save.
    EXPECT_EQ(Valeur(QStringLiteral("TEL_ECOLE")), tel);
}

// A setting without a row is reported, not created; the others are written.
TEST_F(FrmParam, MissingRowReported)
{
    // Removed before the window opens, so the control is built without a row behind it and must
    // show an empty text.
    ExecSql(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = 'FACEBOOK'"));
    TFrmParam frm;
    EXPECT_TRUE(Ctl<QLineEdit>(frm, "FACEBOOK")->text().isEmpty());
    Ctl<QLineEdit>(frm, "FACEBOOK")->setText(QStringLiteral("facebook.com/ecole"));
    Ctl<QLineEdit>(frm, "SITE_WEB")->setText(QStringLiteral("www.ecole.be"));
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    // A missing row does not fail the save, unlike a malformed or changed value: the user is told,
    // and the result is still true.
    EXPECT_TRUE(frm.Enregistre());
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Le paramètre « Page Facebook » (FACEBOOK) n'existe pas dans "
                                                    "la base de données : il n'a pas été créé."));
    // Typing a value must not insert the row; the save only updates settings that exist.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM PARAM WHERE CODE_PARAM = 'FACEBOOK'")).toInt(), 0);
    EXPECT_EQ(GlobalParams.SITE_WEB, QStringLiteral("www.ecole.be"));
}

// Without the change right: no menu, no window, and the save refused.
TEST_F(FrmParam, TheChangeRightIsNeeded)
{
    int ouvertures = 0;
    // Stands in for the modal loop: it counts the parameters windows and closes them at once, so
    // the test never waits for a user. Another dialog would be closed without being counted.
    ScopedModalHandler fenetre([&ouvertures](QDialog &d) {
        ouvertures += dynamic_cast<TFrmParam *>(&d) != nullptr;
        return int(QDialog::Rejected);
    });
    const struct
    {
        const char *modification;
        bool permis;
    } cases[] = {{"1", true}, {"0", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.modification);
        LogIn(QLatin1String(c.modification));
        // Makes sure the right stored in the user's row reached the session, or the checks below
        // would test the wrong case.
        ASSERT_EQ(CurrentUser.DroitModification, c.permis);
        TFrmMain main(login);
        EXPECT_EQ(main.mnuParametresEcole->isVisible(), c.permis);
        ouvertures = 0;
        ScriptedMessageResponder boxes;
        // An answer is scripted only for the refusal, since a user with the right must see no box.
        if (!c.permis)
            boxes.Script(MessageAnswer::Ok);
        OuvreParametresEcole(&main);
        EXPECT_EQ(ouvertures, c.permis ? 1 : 0);
        // Either the window opens or one refusal is shown, never both.
        EXPECT_EQ(boxes.Shown().size(), c.permis ? 0 : 1);
        if (!c.permis)
            EXPECT_EQ(boxes.Shown()[0].text, kRefusParametres);
    }
    // The right withdrawn while the window is open: the save refuses.
    LogIn(QStringLiteral("1"));
    TFrmParam frm;
    Ctl<QLineEdit>(frm, "TEL_ECOLE")->setText(QStringLiteral("081/99.99.99"));
    const QVariant tel = Valeur(QStringLiteral("TEL_ECOLE"));
    // Changed directly in the session, after the window was built with the right. The save must
    // therefore check the right at the moment of writing and not rely on the menu's check.
    CurrentUser.DroitModification = false;
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    EXPECT_FALSE(frm.Enregistre());
    ASSERT_EQ(boxes.Shown().size(), 1);
    // The save has its own message, distinct from the one given when the window is refused.
    EXPECT_EQ(boxes.Shown()[0].text, kRefusDroit);
    EXPECT_EQ(Valeur(QStringLiteral("TEL_ECOLE")), tel);
}

// The main window follows a new name and a new current year.
TEST_F(FrmParam, TheMainWindowFollows)
{
    TFrmMain main(login);
    // The main window is passed as parent, the only link this test makes between the two.
    TFrmParam frm(&main);
    Ctl<QLineEdit>(frm, "NOM_ECOLE")->setText(QStringLiteral("Lycée des Hauts"));
    auto *annee = Ctl<QComboBox>(frm, "ANNEE");
    // Goes from the fixture's 2024 to 2023, so that the year checked on the school at the end can
    // only come from this save.
    annee->setCurrentIndex(annee->findData(2023));
    ASSERT_TRUE(frm.Enregistre());
    EXPECT_EQ(main.windowTitle(), QStringLiteral("QUIO - Lycée des Hauts"));
    auto *nom = main.findChild<QLabel *>(QStringLiteral("lblNomEcole"));
    ASSERT_NE(nom, nullptr);
    EXPECT_EQ(nom->text(), QStringLiteral("Lycée des Hauts"));
    ASSERT_NE(main.Ecole(), nullptr);
    EXPECT_EQ(main.Ecole()->AnneeScolaire, 2023);
}

// Sites: two added, one edited, a duplicate code refused, one removed.
TEST_F(FrmParam, Sites)
{
    TFrmParam frm;
    // Lists the codes as the window shows them, read from the first column on each call, so it
    // reflects the additions and removals made since.
    const auto codes = [&frm] {
        QStringList l;
        for (int i = 0; i < frm.lvImplantations->topLevelItemCount(); ++i)
            l << frm.lvImplantations->topLevelItem(i)->text(0);
        return l;
    };
    // The sites already there are the starting point; the test counts from them and does not
    // assume an empty list.
    const QStringList depart = codes();
    // Builds a handler that fills the site window and presses OK. The code and the name are
    // captured by value because the caller's temporary strings are gone when the button is
    // clicked. The handler works only while the returned object lives, hence the variable h in its
    // own block at each use.
    const auto saisie = [](const QString &code, const QString &court) {
        return ScopedModalHandler([code, court](QDialog &d) {
            // The cast to a reference throws if some other dialog opens, so a wrong window cannot
            // pass unnoticed.
            auto &f = dynamic_cast<TFrmImplantation &>(d);
            f.edCode->setText(code);
            f.edLibelleCourt->setText(court);
            f.edLocalite->setText(QStringLiteral("Namur"));
            f.btnOk->click();
            // Returns the dialog's own result: if OK was refused, the caller sees no acceptance.
            return d.result();
        });
    };
    {
        const auto h = saisie(QStringLiteral("NORD"), QStringLiteral("Site nord"));
        frm.btnAjouterImplantation->click();
    }
    {
        const auto h = saisie(QStringLiteral("SUD"), QStringLiteral("Site sud"));
        frm.btnAjouterImplantation->click();
    }
    // Checks the list on screen, while the next query checks that the site also reached the table.
    EXPECT_EQ(codes().size(), depart.size() + 2);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT LOCALITE FROM IMPLANTATION WHERE CODE_IMPLANTATION = 'SUD'"))
                  .toString(),
              QStringLiteral("Namur"));
    // Makes the site with this code the current one, as the edit and remove buttons act on the
    // selection. An unknown code leaves the selection as it was.
    const auto selectionne = [&frm](const QString &code) {
        for (int i = 0; i < frm.lvImplantations->topLevelItemCount(); ++i)
            if (frm.lvImplantations->topLevelItem(i)->text(0) == code)
                frm.lvImplantations->setCurrentItem(frm.lvImplantations->topLevelItem(i));
    };
    selectionne(QStringLiteral("SUD"));
    {
        // Keeps the code SUD and changes only the name: the check for duplicates must not count
        // the edited site against itself.
        const auto h = saisie(QStringLiteral("SUD"), QStringLiteral("Site du sud"));
        frm.btnModifierImplantation->click();
    }
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT LIBELLE_COURT FROM IMPLANTATION WHERE CODE_IMPLANTATION = 'SUD'"))
                  .toString(),
              QStringLiteral("Site du sud"));
    // A taken code, whatever its case: refused, the window stays open.
    selectionne(QStringLiteral("SUD"));
    {
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        bool resteOuverte = false;
        ScopedModalHandler h([&resteOuverte](QDialog &d) {
            auto &f = dynamic_cast<TFrmImplantation &>(d);
            // Lower case against the stored "NORD", to show that the comparison ignores case.
            f.edCode->setText(QStringLiteral("nord"));
            f.btnOk->click();
            // Read right after OK, before the handler closes the window itself by returning
            // Rejected.
            resteOuverte = d.result() != QDialog::Accepted;
            return int(QDialog::Rejected);
        });
        frm.btnModifierImplantation->click();
        EXPECT_TRUE(resteOuverte);
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Un objet avec un code identique existe déjà dans le système"));
    }
    // The refused edit must not have renamed the site, so SUD is still there once.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM IMPLANTATION WHERE CODE_IMPLANTATION = 'SUD'")).toInt(),
              1);
    selectionne(QStringLiteral("NORD"));
    {
        // The removal asks for a confirmation, answered yes here.
        ScriptedMessageResponder boxes({MessageAnswer::Yes});
        frm.btnSupprimerImplantation->click();
        ASSERT_EQ(boxes.Shown().size(), 1);
    }
    EXPECT_FALSE(codes().contains(QStringLiteral("NORD")));
    // Removing a site hides it from the list but keeps its row, marked with OBSOLETE at 1.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT OBSOLETE FROM IMPLANTATION WHERE CODE_IMPLANTATION = 'NORD'"))
                  .toString(),
              QStringLiteral("1"));
}

// The test buttons show only when a layer installed their hooks; the pages
// registered by other layers are added.
TEST_F(FrmParam, HooksAddButtonsAndPages)
{
    // The hooks are shared by the whole process, so a copy is kept and put back at the end;
    // otherwise later windows would get this test's buttons and page.
    const TParamHooks avant = ParamHooks();
    {
        TFrmParam frm;
        EXPECT_TRUE(frm.btnTestSms->isHidden());
        EXPECT_TRUE(frm.btnTestMail->isHidden());
        // This button depends on no hook and must be there from the start.
        EXPECT_FALSE(frm.btnCourrielTest->isHidden());
    }
    int sms = 0;
    // The lambda holds a reference to the local counter, one more reason to restore the hooks
    // before the test returns.
    ParamHooks().TestSms = [&sms](TFrmParam &) { ++sms; };
    ParamHooks().TestMail = [](TFrmParam &) {};
    ParamHooks().Pages.push_back({QStringLiteral("Sanctions"), [](TFrmParam &f) { return new QWidget(&f); }});
    {
        // A new window is opened after the hooks are set, to see the buttons and pages it builds
        // from them.
        TFrmParam frm;
        EXPECT_FALSE(frm.btnTestSms->isHidden());
        EXPECT_FALSE(frm.btnTestMail->isHidden());
        frm.btnTestSms->click();
        EXPECT_EQ(sms, 1);
        // A page from a hook goes after the window's own pages, so it is looked for at the last
        // index.
        EXPECT_EQ(frm.pgcParametres->tabText(frm.pgcParametres->count() - 1), QStringLiteral("Sanctions"));
    }
    ParamHooks() = avant;
}

// Saves a picture of the window and reads it back, which shows that the window can be drawn and
// the file written.
TEST_F(FrmParam, Screenshot)
{
    TFrmParam frm;
    frm.show();
    // Lets Qt handle the pending layout and paint events before the picture is taken.
    QCoreApplication::processEvents();
    // Beside the test executable, in the build folder.
    const QString path =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("parametres-ecole.png"));
    // Removes the picture of an earlier run, so that the image read below can only be the one just
    // saved.
    QFile::remove(path);
    ASSERT_TRUE(frm.grab().save(path, "PNG"));
    const QImage image(path);
    // Compares the image's pixels with the window's logical size, which are equal at a display
    // scale of 1.
    EXPECT_EQ(image.size(), frm.size());
}

} // namespace frmparamtest
