/*
 * Checks that secrets stored in clear in an older database get protected: office login passwords
 * are hashed, the others enciphered under the school's key. PlantAnOlderDatabase writes known
 * clear values next to values that must not change; a test then runs the protection directly,
 * through a connection or through the upgrade menu, with or without the key. The outcome is read
 * back with Stored for one planted value, SecretColumns for the columns that hold secrets, and
 * ClearValuesFound for the text columns of the schema. The key file path and APPDATA are
 * process-wide, so the fixture sets them before each test and resets them after.
 */
#include "core/Database.h"
#include "core/DatabaseUpgrade.h"
#include "core/Secrets.h"
#include "core/base/Messages.h"
#include "core/base/TraceLogs.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "platform/Schema.h"
#include "platform/TQuery.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace secretsenclairtest {

// The values an older database held in clear, where they were.
struct Planted
{
    const char *table;
    const char *column;
    const char *keyColumn;
    const char *key;
    const char *clear;
    bool hashed; // an office login password: hashed, not enciphered
};
// Seven values, one hashed and six enciphered. The same literals are written out in
// PlantAnOlderDatabase, so the two must change together. Counts based on std::size follow a new
// entry by themselves, but the log line expected by the first test has 6 and 1 in its text. No
// value may be part of another, since ClearValuesFound looks for them with contains().
const Planted kPlanted[] = {
    {"UTILISATEUR", "MOTPASSE", "USER_CODE", "ANCIEN", "Bureau-Clair-46", true},
    {"PROFESSEUR", "MOT_PASSE", "PROFESSEUR_ID", "9001", "Prof-Clair-44", false},
    {"INFO_ELEVE", "MAIL_PASSWORD", "ELEVE_ID", "9001", "Fam-Clair-43", false},
    {"PARENT", "MOT_PASSE", "PARENT_ID", "9001", "Parent-Clair-45", false},
    {"PARAM", "VALEUR", "CODE_PARAM", "SMTP_PASS", "Smtp-Clair-41", false},
    {"PARAM", "VALEUR", "CODE_PARAM", "SCAN_FTP_P", "Ftp-Clair-47", false},
    {"PARAM_ECOLE", "VALEUR", "PARAM_ECOLE_ID", "1", "Sms-Cle-Clair-42", false},
};

class SecretsEnClair : public ::testing::Test
{
protected:
    SecretsEnClair()
    {
        RegisterDemoSchema();
        // The workstation's exception log goes to a folder of the test's own.
        m_appData = qgetenv("APPDATA");
        qputenv("APPDATA", keys.path().toUtf8());
        // The file does not exist yet: the last test finds it still absent after planting without
        // a key. The path is set before the data module is made, so that whatever runs at its
        // construction sees the test's key path and not the workstation's.
        Secrets::SetSchoolKeyFile(keys.filePath(QStringLiteral("ecole.key")));
        env = std::make_unique<TestDataModule>();
        // Removed after the data module is built, so that the log a test reads holds only what
        // happened since.
        QFile::remove(ExceptionLogPath());
    }
    ~SecretsEnClair() override
    {
        // The data module goes first, while the key path and APPDATA are still the test's; left to
        // the member's own destruction, it would go after both had been reset.
        env.reset();
        Secrets::SetSchoolKeyFile(QString());
        qputenv("APPDATA", m_appData);
    }
    TDatabase &Db() { return *DataModule1->DBItm; }

    void Exec(const QString &sql, const QStringList &texts)
    {
        TQuery q(&Db());
        q.SQL().Add(sql);
        for (int i = 0; i < texts.size(); ++i)
            q.ParamByName(QStringLiteral("s%1").arg(i)).SetAsString(texts[i]);
        q.ExecSQL();
    }

    // The planted clear values, and beside them values that must stay: a
    // hash, an enciphered family password, a blank one, settings that are
    // no secrets.
    // withKey false: a database that never had a key (no record, nothing
    // enciphered).
    void PlantAnOlderDatabase(bool withKey = true)
    {
        const QString enciphered =
            withKey ? Secrets::Encrypt(QStringLiteral("Fam-Chiffre-2")) : QStringLiteral("Fam-Chiffre-2");
        InsertUser(Db(), {QStringLiteral("ANCIEN"), QStringLiteral("Bureau-Clair-46")});
        InsertUser(Db(), {QStringLiteral("DUPONT"), HashOf(QStringLiteral("Dupont-Hache-1")), 2048,
                          QStringLiteral("1")});
        InsertTeacher(Db(), 9001, QStringLiteral("prof.clair"), QStringLiteral("Prof-Clair-44"),
                      QStringLiteral("Nom"), QStringLiteral("Prénom"), 0);
        InsertTeacher(Db(), 9002, QStringLiteral("prof.hache"), HashOf(QStringLiteral("Prof-Hache-2")),
                      QStringLiteral("Nom"), QStringLiteral("Prénom"), 0);
        InsertTeacher(Db(), 9003, QStringLiteral("prof.blanc"), QStringLiteral("   "), QStringLiteral("Nom"),
                      QStringLiteral("Prénom"), 0);
        InsertFamily(Db(), 9001, QStringLiteral("famille.clair"), QStringLiteral("Fam-Clair-43"));
        if (withKey)
            InsertFamily(Db(), 9002, QStringLiteral("famille.chiffree"), enciphered);
        Exec(QStringLiteral(
                 "INSERT INTO PARENT (PARENT_ID, CODE_LOGIN, MOT_PASSE, NOM) VALUES (9001, :s0, :s1, "
                 "'Parent')"),
             {QStringLiteral("parent.clair"), QStringLiteral("Parent-Clair-45")});
        // Code and value alternate, hence the step of 2 below: with i = 2 the code is SCAN_FTP_P
        // and its value Ftp-Clair-47. XCLAIR is the setting that must stay readable.
        const QStringList params{QStringLiteral("SMTP_PASS"),  QStringLiteral("Smtp-Clair-41"),
                                 QStringLiteral("SCAN_FTP_P"), QStringLiteral("Ftp-Clair-47"),
                                 QStringLiteral("XCLAIR"),     QStringLiteral("Pas-Un-Secret")};
        for (int i = 0; i < params.size(); i += 2) {
            Exec(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = :s0"), {params[i]});
            Exec(QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR) VALUES (:s0, :s1)"),
                 {params[i], params[i + 1]});
        }
        Exec(QStringLiteral("DELETE FROM PARAM_ECOLE WHERE PARAM_ECOLE_ID IN (1, 3)"), {});
        Exec(QStringLiteral("INSERT INTO PARAM_ECOLE (PARAM_ECOLE_ID, VALEUR) VALUES (1, :s0), (3, :s1)"),
             {QStringLiteral("Sms-Cle-Clair-42"), QStringLiteral("Texte-Ecole-3")});
    }

    // Every value of the columns that hold secrets, by table, column and key.
    QMap<QString, QString> SecretColumns()
    {
        // The map's key is the table and the row's key, such as "PARAM.SMTP_PASS"; the column can
        // be left out, since each table here gives one column. NULL gets a mark of its own, so
        // that a NULL turned into an empty text shows as a change.
        QMap<QString, QString> all;
        const char *const columns[][3] = {
            {"UTILISATEUR", "MOTPASSE", "USER_CODE"},    {"PROFESSEUR", "MOT_PASSE", "PROFESSEUR_ID"},
            {"INFO_ELEVE", "MAIL_PASSWORD", "ELEVE_ID"}, {"PARENT", "MOT_PASSE", "PARENT_ID"},
            {"PARAM", "VALEUR", "CODE_PARAM"},           {"PARAM_ECOLE", "VALEUR", "PARAM_ECOLE_ID"}};
        for (const auto &c : columns) {
            TQuery q(&Db());
            q.SQL().Add(QStringLiteral("SELECT %1, %2 FROM %3")
                            .arg(QLatin1String(c[2]), QLatin1String(c[1]), QLatin1String(c[0])));
            q.Open();
            for (; !q.Eof(); q.Next())
                all.insert(QStringLiteral("%1.%2").arg(QLatin1String(c[0]), q.Fields(0).AsString()),
                           q.Fields(1).IsNull() ? QStringLiteral("<NULL>") : q.Fields(1).AsString());
        }
        return all;
    }

    // "table.key" of every secret still in clear: neither blank, nor
    // enciphered, nor a hash.
    QStringList ClearSecretColumns()
    {
        QStringList clear;
        const QMap<QString, QString> all = SecretColumns();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            const QString table = it.key().section(QLatin1Char('.'), 0, 0);
            const QString key = it.key().section(QLatin1Char('.'), 1);
            // PARAM and PARAM_ECOLE also hold ordinary settings, which may stay readable: only the
            // codes that IsSecretParamCode accepts and the ids 1 and 2 count. In the other four
            // tables every row is looked at.
            if ((table == QLatin1String("PARAM") && !Secrets::IsSecretParamCode(key)) ||
                (table == QLatin1String("PARAM_ECOLE") && key != QLatin1String("1") &&
                 key != QLatin1String("2")))
                continue;
            // Teacher 9003's three spaces, family 9002's enciphered password and DUPONT's hash are
            // all passed over here, so that of the planted rows only the seven clear values are
            // kept.
            const QString value = it.value();
            if (value == QLatin1String("<NULL>") || value.trimmed().isEmpty() ||
                Secrets::IsEncrypted(value) || value.startsWith(QLatin1String("pbkdf2$")))
                continue;
            clear << it.key();
        }
        return clear;
    }

    QString Stored(const Planted &p)
    {
        TQuery q(&Db());
        q.SQL().Add(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :sCle")
                        .arg(QLatin1String(p.column), QLatin1String(p.table), QLatin1String(p.keyColumn)));
        q.ParamByName(QStringLiteral("sCle")).SetAsString(QString::fromLatin1(p.key));
        q.Open();
        return q.IsEmpty() ? QString() : q.Fields(0).AsString();
    }

    // "table.column" of every text column of every table that holds one of
    // the planted clear values.
    QStringList ClearValuesFound()
    {
        // The search covers the declared schema and not only the secret columns, so a clear copy
        // left in another table would be found too. Modules of other databases are passed over,
        // since the queries run on DBItm.
        QStringList found;
        for (const SchemaModule &m : Schema::Modules()) {
            if (m.database.compare(QLatin1String("dbitm"), Qt::CaseInsensitive) != 0)
                continue;
            for (const TableDef &t : m.tables) {
                QStringList texts;
                for (const ColumnDef &c : t.columns)
                    if (c.type == ColType::Text || c.type == ColType::Memo)
                        texts << c.name;
                if (texts.isEmpty())
                    continue;
                TQuery q(&Db());
                q.SQL().Add(
                    QStringLiteral("SELECT %1 FROM %2").arg(texts.join(QStringLiteral(", ")), t.name));
                try {
                    q.Open();
                } catch (const EDatabaseError &) {
                    continue; // a project's table never switched on
                }
                // An entry ends with the value found, for instance "PARAM.VALEUR Smtp-Clair-41",
                // so the two secrets of PARAM.VALEUR remain two entries when duplicates are
                // removed.
                for (; !q.Eof(); q.Next())
                    for (int i = 0; i < texts.size(); ++i)
                        for (const Planted &p : kPlanted)
                            if (q.Fields(i).AsString().contains(QString::fromLatin1(p.clear)))
                                found << t.name + QLatin1Char('.') + texts[i] + QLatin1Char(' ') +
                                             QString::fromLatin1(p.clear);
            }
        }
        // A table that two modules declare is read twice.
        found.removeDuplicates();
        return found;
    }

    int LogIn(const QString &code, const QString &password)
    {
        // The handler must be in place before ShowModal: it receives the open dialog, types into
        // it and clicks, and returns the dialog's result. Key clicks take no accented letter, so
        // code and password have to be plain ASCII.
        ScopedModalHandler handler([&](QDialog &d) {
            QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("edtCode")), code);
            QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("edtMotPasse")), password);
            QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
            return d.result();
        });
        TFrmLogin dialog;
        return ShowModal(dialog);
    }

    QString ExceptionLog()
    {
        QFile f(ExceptionLogPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Built before the constructor's body runs and destroyed after the other members, so it spans
    // the data module's whole life. The temporary folder too is removed only after env is gone.
    GlobalsSnapshot globals;
    QTemporaryDir keys;
    QByteArray m_appData;
    std::unique_ptr<TestDataModule> env;
};

TEST_F(SecretsEnClair, TheStartProtectsEveryClearSecretOnceAndLoginsStillWork)
{
    PlantAnOlderDatabase();
    const QMap<QString, QString> before = SecretColumns();
    ASSERT_EQ(ClearValuesFound().size(), int(std::size(kPlanted)));
    // Clear office passwords let nobody in until they are hashed.
    EXPECT_EQ(VerifyLogin(QStringLiteral("ANCIEN"), QStringLiteral("Bureau-Clair-46")).Kind,
              TLoginKind::Refuse);

    EXPECT_EQ(ProtectClearSecretsAtStart(Db()), QString());
    EXPECT_TRUE(ClearSecretsWarning().isEmpty());
    EXPECT_EQ(ClearValuesFound(), QStringList());
    for (const Planted &p : kPlanted) {
        SCOPED_TRACE(std::string(p.table) + " " + p.key);
        const QString stored = Stored(p);
        const QString clear = QString::fromLatin1(p.clear);
        if (p.hashed) {
            EXPECT_TRUE(stored.startsWith(QLatin1String("pbkdf2$"))) << stored.toStdString();
            EXPECT_TRUE(Secrets::VerifyPassword(clear, stored));
        } else {
            EXPECT_TRUE(Secrets::IsEncrypted(stored)) << stored.toStdString();
            EXPECT_EQ(Secrets::Decrypt(stored), clear);
        }
    }
    // Everything else as it was: hashes, enciphered and blank values, the
    // settings that are no secrets.
    QMap<QString, QString> after = SecretColumns();
    // Equal sizes show that the number of rows stayed the same; then exactly seven values may
    // differ. The count covers rows that the list below does not name, while the list tells which
    // row went wrong.
    EXPECT_EQ(after.size(), before.size());
    int changed = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (after.value(it.key()) != it.value())
            ++changed;
    EXPECT_EQ(changed, int(std::size(kPlanted)));
    for (const char *kept : {"UTILISATEUR.DUPONT", "PROFESSEUR.9002", "PROFESSEUR.9003", "INFO_ELEVE.9002",
                             "PARAM.XCLAIR", "PARAM_ECOLE.3"})
        EXPECT_EQ(after.value(QString::fromLatin1(kept)), before.value(QString::fromLatin1(kept))) << kept;

    // The logins go against the protected values, with near misses: "Prof-Clair-4" lacks the last
    // digit and "Fam-Clair-44" ends in another one. DUPONT, prof.hache and famille.chiffree were
    // protected before and must still get in.
    const struct
    {
        const char *code;
        const char *password;
        TLoginKind kind;
    } logins[] = {
        {"ANCIEN", "Bureau-Clair-46", TLoginKind::Utilisateur},
        {"ancien", "bureau-clair-46", TLoginKind::Refuse},
        {"DUPONT", "Dupont-Hache-1", TLoginKind::Utilisateur},
        {"prof.clair", "Prof-Clair-44", TLoginKind::Professeur},
        {"prof.clair", "Prof-Clair-4", TLoginKind::Refuse},
        {"prof.hache", "Prof-Hache-2", TLoginKind::Professeur},
        {"famille.clair", "Fam-Clair-43", TLoginKind::Famille},
        {"famille.chiffree", "Fam-Chiffre-2", TLoginKind::Famille},
        {"famille.clair", "Fam-Clair-44", TLoginKind::Refuse},
    };
    for (const auto &l : logins)
        EXPECT_EQ(VerifyLogin(QString::fromLatin1(l.code), QString::fromLatin1(l.password)).Kind, l.kind)
            << l.code << " / " << l.password;

    // Logged as counts, never a value.
    const QString log = ExceptionLog();
    EXPECT_TRUE(
        log.contains(QStringLiteral("Secrets en clair protégés dans la base de données : 6 chiffré(s) sous "
                                    "la clé de l'école, 1 mot(s) de passe d'utilisateur haché(s).")))
        << log.toStdString();
    for (const Planted &p : kPlanted)
        EXPECT_FALSE(log.contains(QString::fromLatin1(p.clear))) << p.clear;

    // The next start finds nothing to do.
    const Secrets::TClearSecrets again = Secrets::ProtectClearSecrets(Db());
    // All three counts are added, so a value that could not be protected would show here too. The
    // comparison with after also shows that the nine logins changed none of these columns.
    EXPECT_EQ(again.Enciphered + again.Hashed + again.Left, 0);
    EXPECT_EQ(SecretColumns(), after);
}

// Secrets written in clear after the start (an older program on another
// workstation, a table restored): the menu's upgrade protects them at once,
// and says which it could not without the key.
TEST_F(SecretsEnClair, TheMenusUpgradeLeavesNoSecretInClear)
{
    // A start with nothing planted yet: it returns no warning, and what the menu protects later
    // was written after it.
    EXPECT_EQ(ProtectClearSecretsAtStart(Db()), QString());
    PlantAnOlderDatabase();
    const QString ownKey = Secrets::SchoolKeyFile();
    auto main = OuvreSessionPrincipale(QStringLiteral("ADMIN"), (1 << 15) - 1, 0);
    const QStringList planted = ClearSecretColumns();
    // Eight are expected, the seven planted and one more in the database by then; the first case
    // leaves six, so two have been hashed.
    ASSERT_EQ(planted.size(), int(std::size(kPlanted)) + 1) << planted.join(QLatin1Char(' ')).toStdString();

    // The case without the key has to come first: once the second has protected everything, there
    // would be nothing left to warn about.
    const struct
    {
        const char *name;
        const char *keyFile; // null: the database's own
        int leftInClear;     // every secret but the two login passwords
    } cases[] = {
        {"no key on this workstation", "absente.key", int(std::size(kPlanted)) - 1},
        {"the school's key", nullptr, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Secrets::SetSchoolKeyFile(c.keyFile ? keys.filePath(QString::fromLatin1(c.keyFile)) : ownKey);
        ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::Ok});
        main->mnuMiseAJourBase->trigger();
        ASSERT_GE(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("La base de données est à jour."));
        EXPECT_EQ(ClearSecretColumns().size(), c.leftInClear)
            << ClearSecretColumns().join(QLatin1Char(' ')).toStdString();
        // With nothing left in clear, the only box is the one that says the database is up to
        // date; the warning checked below belongs to the other case.
        if (c.leftInClear == 0) {
            EXPECT_EQ(boxes.Shown().size(), 1);
            continue;
        }
        ASSERT_EQ(boxes.Shown().size(), 2);
        EXPECT_EQ(boxes.Shown()[1].kind, MessageKind::Warning);
        EXPECT_TRUE(
            boxes.Shown()[1].text.contains(QStringLiteral("La clé de l'école est absente de ce poste")))
            << boxes.Shown()[1].text.toStdString();
    }
    EXPECT_EQ(ClearValuesFound(), QStringList());
    for (const Planted &p : kPlanted) {
        SCOPED_TRACE(std::string(p.table) + " " + p.key);
        const QString stored = Stored(p);
        if (p.hashed)
            EXPECT_TRUE(Secrets::VerifyPassword(QString::fromLatin1(p.clear), stored));
        else
            EXPECT_EQ(Secrets::Decrypt(stored), QString::fromLatin1(p.clear));
    }
    EXPECT_EQ(VerifyLogin(QStringLiteral("prof.clair"), QStringLiteral("Prof-Clair-44")).Kind,
              TLoginKind::Professeur);
    EXPECT_EQ(VerifyLogin(QStringLiteral("ADMIN"), QStringLiteral("-")).Kind, TLoginKind::Utilisateur);
}

// Without the database's key, each start leaves every value as it was and
// says why; the first start with the key protects them.
TEST_F(SecretsEnClair, WithoutTheKeyOnlyLoginPasswordsAreHashedAndEachStartSaysSo)
{
    // The two cases differ in what is on the disk: absente.key is never written, while autre.key
    // exists with other contents. The warning must tell one from the other.
    const struct
    {
        const char *name;
        const char *keyFile;
        bool otherKey;
        const char *said;
    } cases[] = {
        {"no key on this workstation", "absente.key", false, "La clé de l'école est absente de ce poste"},
        {"another school's key", "autre.key", true, "n'est pas celle de cette base de données"},
    };
    // Planted once for both cases: the second finds ANCIEN already hashed and the other secrets as
    // planted, so the same snapshot serves both.
    PlantAnOlderDatabase();
    const QMap<QString, QString> before = SecretColumns();
    const QString ownKey = Secrets::SchoolKeyFile();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The log is started afresh for each case, as its entries are counted at the end: without
        // this the second case would count 4 instead of 2.
        QFile::remove(ExceptionLogPath());
        const QString path = keys.filePath(QString::fromLatin1(c.keyFile));
        if (c.otherKey) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // bounded(256) gives 0 to 255, so each of the 32 bytes can take any value. A key drawn
            // at random will not in practice match the school's.
            QByteArray bytes(32, '\0');
            for (char &b : bytes)
                b = static_cast<char>(QRandomGenerator::global()->bounded(256));
            f.write(bytes);
        }
        Secrets::SetSchoolKeyFile(path);
        // In place before the two starts, so that a box shown by one of them would be recorded.
        // The single answer is for the box at login.
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        // Connect() stands for a start of the program and runs the protection, which this test
        // does not call itself. Two in a row show that the warning comes again.
        for (int start = 1; start <= 2; ++start) {
            ASSERT_TRUE(DataModule1->Connect()) << start;
            EXPECT_TRUE(
                ClearSecretsWarning().startsWith(QStringLiteral("Des mots de passe ou des secrets sont "
                                                                "encore enregistrés en clair")));
            EXPECT_TRUE(ClearSecretsWarning().contains(QString::fromUtf8(c.said)))
                << ClearSecretsWarning().toStdString();
        }
        // No box before anyone logs in (kiosks, unattended modes); then one
        // for a user who holds the change right.
        EXPECT_TRUE(boxes.Shown().isEmpty());
        EXPECT_EQ(LogIn(QStringLiteral("DUPONT"), QStringLiteral("Dupont-Hache-1")), QDialog::Accepted);
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Warning);
        EXPECT_EQ(boxes.Shown()[0].text, ClearSecretsWarning());
        // Only the office login password changed: hashing needs no key, and
        // its user can log in on this workstation too.
        const QMap<QString, QString> now = SecretColumns();
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            // The login's upgrade writes the program's version.
            if (it.key() == QLatin1String("PARAM.VERSIONDB"))
                continue;
            if (it.key() == QLatin1String("UTILISATEUR.ANCIEN"))
                EXPECT_TRUE(now.value(it.key()).startsWith(QLatin1String("pbkdf2$"))) << now.value(it.key()).toStdString();
            else
                EXPECT_EQ(now.value(it.key()), it.value()) << it.key().toStdString();
        }
        // One entry for each of the two starts; the login repeats the warning in a box but adds
        // none to the log.
        EXPECT_EQ(ExceptionLog().count(QStringLiteral("encore enregistrés en clair")), 2);
        EXPECT_EQ(VerifyLogin(QStringLiteral("ANCIEN"), QStringLiteral("Bureau-Clair-46")).Kind,
                  TLoginKind::Utilisateur);
    }

    Secrets::SetSchoolKeyFile(ownKey);
    ASSERT_TRUE(DataModule1->Connect());
    EXPECT_TRUE(ClearSecretsWarning().isEmpty());
    EXPECT_EQ(ClearValuesFound(), QStringList());
    EXPECT_EQ(VerifyLogin(QStringLiteral("ANCIEN"), QStringLiteral("Bureau-Clair-46")).Kind,
              TLoginKind::Utilisateur);
}

// A database that never had a key: no key is made for it here, since every
// other workstation would then lack what was enciphered with it.
TEST_F(SecretsEnClair, NoKeyIsMadeToProtectThem)
{
    PlantAnOlderDatabase(false);
    const QMap<QString, QString> before = SecretColumns();
    EXPECT_FALSE(QFile::exists(Secrets::SchoolKeyFile()));
    const QString warning = ProtectClearSecretsAtStart(Db());
    EXPECT_TRUE(warning.contains(QStringLiteral("La clé de l'école est absente de ce poste")))
        << warning.toStdString();
    EXPECT_FALSE(QFile::exists(Secrets::SchoolKeyFile()));
    QMap<QString, QString> after = SecretColumns();
    // take() removes the entry while returning it, so the one row allowed to change is out of both
    // maps and the rest can be compared whole. A missing row would give an empty string and fail
    // the prefix check.
    EXPECT_TRUE(after.take(QStringLiteral("UTILISATEUR.ANCIEN")).startsWith(QLatin1String("pbkdf2$")));
    QMap<QString, QString> expected = before;
    expected.remove(QStringLiteral("UTILISATEUR.ANCIEN"));
    EXPECT_EQ(after, expected);
    // Every planted value but the office password is still there to protect.
    EXPECT_EQ(ClearValuesFound().size(), int(std::size(kPlanted)) - 1);
}

} // namespace secretsenclairtest
