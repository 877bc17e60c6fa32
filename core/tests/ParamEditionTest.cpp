/*
 * Follows a school setting from the text a user types to the value the program runs with. The kind
 * of a code decides which texts are refused and in what form the others are stored;
 * SaveParamChanges then writes accepted changes to PARAM, logs them and reloads GlobalParams. The
 * plain tests set up no database, while the ParamSave fixture makes one along with the
 * process-wide user, key file and parameters. A last test tries random texts and requires either a
 * refusal or a stored form that reads back as typed.
 */
#include <gtest/gtest.h>

#include "core/CoreSchema.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/ParamCodes.h"
#include "core/ParamEdition.h"
#include "core/Secrets.h"
#include "core/TBaseClasse.h"
#include "core/ParamValues.h"
#include "core/base/NumberRoutines.h"
#include "core/base/tests/RandomInputs.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "platform/DbError.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <functional>

namespace {

// A code outside the table gives Aucun, which is why the loop over ParamCodes can use that value
// to find a code left without a kind. Names do not tell the kind: NUM_ECOLE is text, CODE_BORNE an
// integer.
TEST(ParamEdition, KindsFollowTheLoadersReading)
{
    const struct
    {
        const char *code;
        TParamKind kind;
    } cases[] = {
        {"NOM_ECOLE", TParamKind::Text},     {"SMTP_PASS", TParamKind::Text},
        {"NUM_ECOLE", TParamKind::Text},     {"NB_J_LETR3", TParamKind::Integer},
        {"TOTPERIODE", TParamKind::Integer}, {"CODE_BORNE", TParamKind::Integer},
        {"MODIF_JOUR", TParamKind::Integer}, {"CLASSDISPL", TParamKind::Byte},
        {"TYPE_BANK", TParamKind::Byte},     {"MERCRED_PM", TParamKind::Flag},
        {"NO_LOG_ELE", TParamKind::Flag},    {"ABS_WORD", TParamKind::Flag},
        {"FIX_APOSTR", TParamKind::Flag},    {"PRJ_BULPVE", TParamKind::Flag},
        {"REPA_LIMIT", TParamKind::Float},   {"PRIX_REPAS", TParamKind::Money},
        {"REPA_HEURE", TParamKind::Time},    {"SYNCH_ABS", TParamKind::DateTime},
        {"SMS_SYNCH", TParamKind::DateTime}, {"GSM_CONNEX", TParamKind::Integer},
        {"GSM_PORT", TParamKind::Integer},   {"DIR_TITRE", TParamKind::Text},
        {"PRJ_AIDE", TParamKind::Flag},      {"PAS_UN_CODE", TParamKind::Aucun},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParamValueKind(QLatin1String(c.code)), c.kind) << c.code;
    // Every code of the table has a kind.
    for (QLatin1String code : ParamCodes)
        EXPECT_NE(ParamValueKind(code), TParamKind::Aucun) << code.data();
}

// The message opens with the caption or, when that is empty, with the code, as the 65536 typed for
// SMTP_PORT shows.
TEST(ParamEdition, TypedValuesRefusedWithTheSettingsName)
{
    // Similar settings differ on empty text: it is refused for SMTP_PORT but accepted for
    // SMS_PXPORT and for a mail address. Spaces around a number are allowed; a decimal comma is
    // allowed for limits and amounts but not for integers.
    const struct
    {
        const char *code, *caption, *text, *error; // error empty: accepted
    } cases[] = {
        {"SMTP_PORT", "Port du serveur SMTP", "abc", "« Port du serveur SMTP » : « abc » n'est pas un nombre entier."},
        {"SMTP_PORT", "Port du serveur SMTP", "0",
         "« Port du serveur SMTP » : « 0 » n'est pas un numéro de port (de 1 à 65535)."},
        {"SMTP_PORT", "", "65536", "« SMTP_PORT » : « 65536 » n'est pas un numéro de port (de 1 à 65535)."},
        {"SMTP_PORT", "", "587", ""},
        {"SMTP_PORT", "", "", "« SMTP_PORT » : «  » n'est pas un nombre entier."},
        {"SMS_PXPORT", "Port", "", ""},
        {"SMS_PXPORT", "Port", "80a", "« Port » : « 80a » n'est pas un nombre entier."},
        {"GSM_PORT", "Port", "70000", "« Port » : « 70000 » n'est pas un numéro de port (de 1 à 65535)."},
        {"NB_J_LETR1", "Lettre", "1,5", "« Lettre » : « 1,5 » n'est pas un nombre entier."},
        {"NB_J_LETR1", "Lettre", " 12 ", ""},
        {"CLASSDISPL", "Affichage", "256", "« Affichage » : « 256 » n'est pas un nombre entier de 0 à 255."},
        {"REPA_LIMIT", "Découvert", "12,5", ""},
        {"REPA_LIMIT", "Découvert", "douze", "« Découvert » : « douze » n'est pas un nombre."},
        {"PRIX_REPAS", "Prix", "3,50", ""},
        {"PRIX_REPAS", "Prix", "3 euros", "« Prix » : « 3 euros » n'est pas un montant."},
        {"REPA_HEURE", "Heure", "9:30", ""},
        {"REPA_HEURE", "Heure", "25:00", "« Heure » : « 25:00 » n'est pas une heure (hh:mm ou hh:mm:ss)."},
        {"REPA_HEURE", "Heure", "midi", "« Heure » : « midi » n'est pas une heure (hh:mm ou hh:mm:ss)."},
        {"MAIL_ECOLE", "Courriel", "secretariat@ecole.be", ""},
        {"MAIL_ECOLE", "Courriel", "", ""},
        {"MAIL_ECOLE", "Courriel", "secretariat@ecole", "« Courriel » : « secretariat@ecole » n'est pas une adresse e-mail valide."},
        {"EMAIL_ABS", "Adresse", "a b@ecole.be", "« Adresse » : « a b@ecole.be » n'est pas une adresse e-mail valide."},
        {"EMAIL_RSPN", "Adresse", "@ecole.be", "« Adresse » : « @ecole.be » n'est pas une adresse e-mail valide."},
        {"EMAIL_EXP", "Adresse", "x@y..be", "« Adresse » : « x@y..be » n'est pas une adresse e-mail valide."},
        {"NOM_ECOLE", "Nom", "Athénée « Royal »", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParamValueError(QLatin1String(c.code), QString::fromUtf8(c.text), QString::fromUtf8(c.caption)),
                  QString::fromUtf8(c.error))
            << c.code << " " << c.text;
    // One character over the 255 a stored text may have.
    EXPECT_FALSE(ParamValueError(QStringLiteral("NOM_ECOLE"), QString(256, u'x')).isEmpty());
}

// Each typed text is brought to one form: 12,50 becomes 12.5 with a point and no trailing zero,
// 9:05 gets its leading zero and its seconds. Spaces go from numbers and mail addresses but stay
// in a plain text such as NOM_ECOLE. An amount is rounded to its four decimals, 2,123456 to
// 2.1235, while a decimal setting keeps what a double can hold.
TEST(ParamEdition, WrittenInTheOneFormTheLoaderReads)
{
    const struct
    {
        const char *code, *typed, *stored;
    } cases[] = {
        {"NB_J_LETR1", " 12 ", "12"}, {"REPA_LIMIT", "12,50", "12.5"}, {"REPA_ALERT", "-3", "-3"},
        {"PRIX_REPAS", "3,5", "3.5"}, {"REPA_HEURE", "9:05", "09:05:00"}, {"REPA_HEURF", "11:30:15", "11:30:15"},
        {"SMTP_PORT", " 25", "25"},   {"MAIL_ECOLE", " a@b.be ", "a@b.be"}, {"NOM_ECOLE", " Ecole ", " Ecole "},
        // A decimal setting keeps its digits; an amount has four decimals.
        {"REPA_LIMIT", ",922337203685477580842", "0.9223372036854776"}, {"REPA_ALERT", "0,00001", "0.00001"},
        {"REPA_ALERT", "1e19", "10000000000000000000"}, {"REPA_ALERT", "-1e300", "-1e+300"},
        {"REPA_ALERT", "-0", "0"}, {"PRIX_REPAS", "2,123456", "2.1235"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParamStoredText(QLatin1String(c.code), QLatin1String(c.typed)), QString::fromUtf8(c.stored))
            << c.code;
}

// Google Test builds a new fixture for each test, so each one has its own database and key
// directory, a user with all rights and parameters loaded afresh.
class ParamSave : public ::testing::Test
{
protected:
    ParamSave()
    {
        RegisterCoreSchema();
        env = std::make_unique<TestDataModule>();
        // Placed in the fixture's temporary directory, so the key used for SMTP_PASS does not
        // outlast the test.
        Secrets::SetSchoolKeyFile(keys.filePath(QStringLiteral("ecole.key")));
        CurrentUser = UtilisateurTousDroits();
        CurrentUser.NomUtilisateur = QStringLiteral("SECRETARIAT");
        DataModule1->ReloadParameters();
    }
    // CurrentUser, GlobalParams and the key path are process-wide and outlive the fixture, so they
    // are put back for the tests that follow. The body runs before the members are destroyed, with
    // the database and the directory still there.
    ~ParamSave() override
    {
        Secrets::SetSchoolKeyFile(QString());
        CurrentUser = TUser();
        GlobalParams = TQuioGlobalParams();
    }

    // Reads one column of a setting straight from PARAM, past GlobalParams, so a test sees what
    // was stored and not what was loaded. colonne is there for ABS_WORD, whose flag sits in ACTIF.
    // NULL comes out as an empty text.
    static QString Valeur(const QString &code, const char *colonne = "VALEUR")
    {
        return FirstValue(QStringLiteral("SELECT %1 FROM PARAM WHERE CODE_PARAM = '%2'")
                              .arg(QLatin1String(colonne), code))
            .toString();
    }
    // Changes the stored value without going through SaveParamChanges: no check, no log line, and
    // GlobalParams keeps the old value until ReloadParameters is called. A code without a row
    // stays without one, as the UPDATE then matches nothing.
    static void Set(const QString &code, const QString &valeur)
    {
        ExecSql(QStringLiteral("UPDATE PARAM SET VALEUR = '%1' WHERE CODE_PARAM = '%2'").arg(valeur, code));
    }
    static int LogLines()
    {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM LOG_TECHNIQUE")).toInt();
    }
    // Ordered by id so that mid() from an earlier LogLines() count gives just the lines a save
    // added, in the order they were written.
    static QStringList LogMessages()
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT NOM_USER, MESSAGE FROM LOG_TECHNIQUE ORDER BY LOG_TECHNIQUE_ID"));
        q.Open();
        QStringList lignes;
        for (; !q.Eof(); q.Next())
            lignes << q.Fields(0).AsString() + u'|' + q.Fields(1).AsString();
        return lignes;
    }

    // Declared before env and so destroyed after it: the directory with the key file is still
    // there while the module shuts down.
    QTemporaryDir keys;
    std::unique_ptr<TestDataModule> env;
};

// A text, a number, a flag read inverted and ABS_WORD's ACTIF: each written
// in its form, GlobalParams reloaded, one log line each naming the setting.
TEST_F(ParamSave, WritesReloadsAndLogs)
{
    // NO_LOG_ELE is read inverted: a stored 1 loads as false, which the assertion confirms before
    // the save turns it to true.
    Set(QStringLiteral("NO_LOG_ELE"), QStringLiteral("1"));
    DataModule1->ReloadParameters();
    ASSERT_FALSE(GlobalParams.NO_LOG_ELE);
    const int avant = LogLines();
    // Each change carries the code, the stored text it was shown with, the new text and the
    // caption. The old texts are read from PARAM here because a save is refused when they no
    // longer match the row.
    const TParamSaveResult r = SaveParamChanges({
        {QStringLiteral("NOM_ECOLE"), Valeur(QStringLiteral("NOM_ECOLE")), QStringLiteral("Athénée du Parc"),
         QStringLiteral("Dénomination courte")},
        {QStringLiteral("REPA_LIMIT"), Valeur(QStringLiteral("REPA_LIMIT")), QStringLiteral("7,25"),
         QStringLiteral("Découvert")},
        {QStringLiteral("NO_LOG_ELE"), QStringLiteral("1"), ParamFlagText(QStringLiteral("NO_LOG_ELE"), true),
         QStringLiteral("Pas de connexion")},
        {QStringLiteral("ABS_WORD"), Valeur(QStringLiteral("ABS_WORD"), "ACTIF"),
         ParamFlagText(QStringLiteral("ABS_WORD"), true), QStringLiteral("Word")},
    });
    EXPECT_EQ(r.Written, (QStringList{"NOM_ECOLE", "REPA_LIMIT", "NO_LOG_ELE", "ABS_WORD"}));
    EXPECT_TRUE(r.Missing.isEmpty());
    EXPECT_EQ(Valeur(QStringLiteral("REPA_LIMIT")), QStringLiteral("7.25"));
    EXPECT_EQ(Valeur(QStringLiteral("ABS_WORD"), "ACTIF"), QStringLiteral("1"));
    // No ReloadParameters call stands in between: the new values can only come from the reload
    // made by the save.
    EXPECT_EQ(GlobalParams.NOM_ECOLE, QStringLiteral("Athénée du Parc"));
    EXPECT_DOUBLE_EQ(GlobalParams.REPA_LIMIT, 7.25);
    EXPECT_TRUE(GlobalParams.NO_LOG_ELE);
    EXPECT_TRUE(GlobalParams.ABS_WORD);
    const QStringList log = LogMessages().mid(avant);
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[0], QStringLiteral("SECRETARIAT|Paramètre de l'école « Dénomination courte » (NOM_ECOLE) : "
                                     "« Athénée du Parc »"));
    // The log gives the stored form, 7.25, for the 7,25 that was typed.
    EXPECT_TRUE(log[1].endsWith(QStringLiteral("(REPA_LIMIT) : « 7.25 »"))) << log[1].toStdString();
}

// Every flag rule of the loader reads back what the window writes.
TEST_F(ParamSave, FlagTextsReadBackThroughTheLoader)
{
    const struct
    {
        const char *code;
        bool TQuioGlobalParams::*field;
    } cases[] = {{"MERCRED_PM", &TQuioGlobalParams::MERCRED_PM}, {"NO_LOG_ELE", &TQuioGlobalParams::NO_LOG_ELE},
                 {"OLD_REGIST", &TQuioGlobalParams::OLD_REGIST}, {"PRJ_BULPVE", &TQuioGlobalParams::PRJ_BULPVE},
                 {"FIX_APOSTR", &TQuioGlobalParams::FIX_APOSTR}, {"SMTP_TLS", &TQuioGlobalParams::SMTP_TLS}};
    for (const auto &c : cases) {
        const QString code = QLatin1String(c.code);
        // On, off and on again goes through both changes of state, so a field that ignored the
        // reload would fail whatever it held at first.
        for (bool coche : {true, false, true}) {
            const QString texte = ParamFlagText(code, coche);
            Set(code, texte);
            DataModule1->ReloadParameters();
            EXPECT_EQ(GlobalParams.*c.field, coche) << c.code << " " << texte.toStdString();
            EXPECT_EQ(ParamFlagChecked(code, texte, QString()), coche) << c.code;
        }
    }
}

// Refusals leave every row as it was: the right, a bad value (even after
// good ones), another workstation's change meanwhile (after a first write).
TEST_F(ParamSave, RefusedAsAWhole)
{
    Set(QStringLiteral("TEL_ECOLE"), QStringLiteral("02/111"));
    Set(QStringLiteral("SMTP_PORT"), QStringLiteral("25"));
    const QList<TParamChange> bons{
        {QStringLiteral("TEL_ECOLE"), QStringLiteral("02/111"), QStringLiteral("02/222"), QStringLiteral("Téléphone")},
        {QStringLiteral("SMTP_PORT"), QStringLiteral("25"), QStringLiteral("587"), QStringLiteral("Port")}};
    // The bad address is put last, after two changes that could be written: a save that checked
    // each value only on writing it would already have touched those rows.
    auto mauvais = bons;
    mauvais.append({QStringLiteral("MAIL_ECOLE"), QString(), QStringLiteral("pas-une-adresse"),
                    QStringLiteral("Courriel")});
    const TUser lecture = UtilisateursDroits()[0].user;
    ASSERT_FALSE(lecture.DroitModification);
    const int logAvant = LogLines();
    const struct
    {
        const char *name;
        // Run before the save. The cases depend on their order: the first leaves a user without
        // the right, the second gives all rights back and the third relies on that.
        std::function<void()> avant;
        QList<TParamChange> changes;
        std::function<void(const std::exception &)> refus;
    } cases[] = {
        {"sans droit", [&] { CurrentUser = lecture; }, bons,
         [](const std::exception &e) { EXPECT_NE(dynamic_cast<const EDroitRefuse *>(&e), nullptr); }},
        {"valeur invalide", [] { CurrentUser = UtilisateurTousDroits(); }, mauvais,
         [](const std::exception &e) {
             auto *p = dynamic_cast<const EParamInvalide *>(&e);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->Message(), QStringLiteral("« Courriel » : « pas-une-adresse » n'est pas une adresse "
                                                    "e-mail valide."));
         }},
        {"autre poste",
         [&] {
             // A second connection plays the other workstation and moves the port from 25 to 110.
             // TEL_ECOLE still matches and comes first in the list, so its write must not survive
             // the refusal of the port.
             auto autre = env->Db().Connect(QStringLiteral("autre-poste"));
             autre->Execute(QStringLiteral("UPDATE PARAM SET VALEUR = '110' WHERE CODE_PARAM = 'SMTP_PORT'"));
         },
         bons,
         [](const std::exception &e) {
             auto *p = dynamic_cast<const EDatabaseError *>(&e);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(p->Kind(), DbErrorKind::RowChanged);
             EXPECT_TRUE(p->Message().contains(QStringLiteral("Port"))) << p->Message().toStdString();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.avant();
        // Read after avant(), which in the last case has made it 110: the refused save must keep
        // the other workstation's value, not go back to 25.
        const QString portAvant = Valeur(QStringLiteral("SMTP_PORT"));
        bool refuse = false;
        try {
            SaveParamChanges(c.changes);
        } catch (const std::exception &e) {
            refuse = true;
            c.refus(e);
        }
        EXPECT_TRUE(refuse);
        EXPECT_EQ(Valeur(QStringLiteral("TEL_ECOLE")), QStringLiteral("02/111"));
        EXPECT_EQ(Valeur(QStringLiteral("SMTP_PORT")), portAvant);
        EXPECT_EQ(Valeur(QStringLiteral("MAIL_ECOLE")), QString());
        // No line may remain for a change that was not kept, including TEL_ECOLE's in the last
        // case.
        EXPECT_EQ(LogLines(), logAvant);
    }
}

// A row missing is reported, not created; the others are written.
TEST_F(ParamSave, MissingRowReportedNotCreated)
{
    ExecSql(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = 'FACEBOOK'"));
    // The absent row comes first, to show that it neither raises an exception nor stops the change
    // after it.
    const TParamSaveResult r = SaveParamChanges(
        {{QStringLiteral("FACEBOOK"), QString(), QStringLiteral("fb.com/ecole"), QStringLiteral("Page Facebook")},
         {QStringLiteral("SITE_WEB"), QString(), QStringLiteral("ecole.be"), QStringLiteral("Site internet")}});
    EXPECT_EQ(r.Missing, QStringList{QStringLiteral("FACEBOOK")});
    EXPECT_EQ(r.Written, QStringList{QStringLiteral("SITE_WEB")});
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM PARAM WHERE CODE_PARAM = 'FACEBOOK'")).toInt(), 0);
    EXPECT_EQ(GlobalParams.SITE_WEB, QStringLiteral("ecole.be"));
}

// A secret is written enciphered, conditioned on the cipher text read, and
// its log line names the setting without its value.
TEST_F(ParamSave, SecretEncipheredAndNeverLogged)
{
    const QString clair = QStringLiteral("Tr3s-S3cret!");
    SaveParamChanges({{QStringLiteral("SMTP_PASS"), QString(), clair, QStringLiteral("Mot de passe du compte mail")}});
    const QString stocke = Valeur(QStringLiteral("SMTP_PASS"));
    // PARAM holds the cipher text, known by its prefix, while GlobalParams gets the clear text
    // back on reload.
    EXPECT_TRUE(stocke.startsWith(QStringLiteral("enc:"))) << stocke.toStdString();
    EXPECT_EQ(GlobalParams.SMTP_PASS, clair);
    EXPECT_FALSE(LogMessages().join(u'\n').contains(clair));
    EXPECT_TRUE(LogMessages().last().endsWith(QStringLiteral("(SMTP_PASS) : modifié")));

    // Conditioned on the cipher text: the clear text shown is no match.
    EXPECT_THROW(SaveParamChanges({{QStringLiteral("SMTP_PASS"), clair, QStringLiteral("autre"),
                                    QStringLiteral("Mot de passe du compte mail")}}),
                 EDatabaseError);
    EXPECT_EQ(Valeur(QStringLiteral("SMTP_PASS")), stocke);
    // With the cipher text as the old value the change goes through, and an emptied secret is
    // stored empty, not enciphered.
    SaveParamChanges({{QStringLiteral("SMTP_PASS"), stocke, QString(), QStringLiteral("Mot de passe")}});
    EXPECT_EQ(Valeur(QStringLiteral("SMTP_PASS")), QString());
    EXPECT_EQ(GlobalParams.SMTP_PASS, QString());
}

// Whatever a user types: refused with a reason, or written in a form the
// loader reads back to the value typed.
TEST(ParamEdition, RandomTypedValuesRefusedOrReadBackAlike)
{
    RandomInputs in(0x5EED0601);
    const char *codes[] = {"NB_J_LETR1", "CLASSDISPL", "SMTP_PORT", "REPA_LIMIT", "PRIX_REPAS",
                           "REPA_HEURE", "SYNCH_ABS",  "EMAIL_ABS", "NOM_ECOLE"};
    // Accepted inputs per kind. Refused ones skip the comparison, so without the minimum of ten
    // checked at the end the test could pass with everything refused.
    QHash<TParamKind, int> accepted;
    for (int i = 0; i < 4000; ++i) {
        const QString code = QString::fromLatin1(codes[in.Below(int(std::size(codes)))]);
        QString typed;
        // The shape is drawn independently of the code, so a date may land on a port. The time
        // shape goes up to 29:69 and so gives invalid hours and minutes as well as valid ones.
        switch (in.Below(5)) {
        case 0: typed = in.NumberText(); break;
        case 1: typed = in.DateText(); break;
        case 2: typed = QStringLiteral("%1:%2").arg(in.Below(30)).arg(in.Below(70), 2, 10, QLatin1Char('0')); break;
        case 3: typed = QString::number(in.AnyInt()); break;
        default: typed = in.AnyText(); break;
        }
        SCOPED_TRACE(QString(code + QStringLiteral(" ← ") + typed).toStdString());
        if (!ParamValueError(code, typed).isEmpty())
            continue;
        ++accepted[ParamValueKind(code)];
        const QString stored = ParamStoredText(code, typed);
        bool ok = false, okTyped = false;
        switch (ParamValueKind(code)) {
        case TParamKind::Integer:
        case TParamKind::Byte: {
            int a = 0, b = 0;
            ASSERT_TRUE(TryStrToInt(stored, a));
            ASSERT_TRUE(TryStrToInt(typed.trimmed(), b));
            EXPECT_EQ(a, b);
            break;
        }
        case TParamKind::Float: {
            const double a = ParseParamFloat(stored, &ok);
            const double b = ParseParamFloat(typed.trimmed(), &okTyped);
            ASSERT_TRUE(ok && okTyped);
            // The allowance is relative to the size of the value; for b = 0 it is zero and the two
            // must be equal.
            EXPECT_NEAR(a, b, std::abs(b) * 1e-12);
            break;
        }
        case TParamKind::Money: {
            const Currency a = ParseParamCurrency(stored, &ok);
            const Currency b = ParseParamCurrency(typed.trimmed(), &okTyped);
            ASSERT_TRUE(ok && okTyped);
            // Both sides went through Currency, so digits beyond its four decimals are rounded
            // alike before the comparison.
            EXPECT_EQ(a.ToSqlText(), b.ToSqlText());
            break;
        }
        case TParamKind::Time: {
            const TDateTime a = ParseParamTime(stored, &ok);
            const TDateTime b = ParseParamTime(typed.trimmed(), &okTyped);
            ASSERT_TRUE(ok && okTyped);
            EXPECT_EQ(FormatParamTime(a), FormatParamTime(b));
            break;
        }
        case TParamKind::DateTime:
            // An empty date has nothing to parse, so it is counted as accepted but not compared.
            if (!typed.trimmed().isEmpty()) {
                const TDateTime a = ParseParamDateTime(stored, &ok);
                const TDateTime b = ParseParamDateTime(typed.trimmed(), &okTyped);
                ASSERT_TRUE(ok && okTyped);
                EXPECT_EQ(FormatParamDateTime(a), FormatParamDateTime(b));
            }
            break;
        default:
            // Text gets no read-back comparison: it has to fit in 255 characters and, for a mail
            // address, still be valid in its stored form.
            EXPECT_LE(stored.size(), 255);
            if (IsParamMailAddress(code) && !stored.isEmpty())
                EXPECT_TRUE(IsValidMailAddress(stored));
            break;
        }
    }
    // The inputs reach every kind's written form, not only its refusal.
    for (TParamKind kind : {TParamKind::Integer, TParamKind::Byte, TParamKind::Float, TParamKind::Money,
                            TParamKind::Time, TParamKind::DateTime, TParamKind::Text})
        EXPECT_GE(accepted.value(kind), 10) << int(kind);
}

} // namespace
