/*
 * Checks the rules that the data module attaches to its datasets: calculated labels, protected
 * rows, required fields and the messages shown to the user. Rows are mostly inserted with plain
 * SQL through Exec(), then read or edited through the module's own datasets, because that is where
 * the rules run. A ScriptedMessageResponder stands in for the message boxes, supplying the answer
 * and recording what was shown. Count() queries the table again to confirm what was really stored.
 */
#include <gtest/gtest.h>

#include "core/CoreSchema.h"
#include "core/Database.h"
#include "core/base/Messages.h"
#include "tests/support/datamodule/TestDataModule.h"

namespace {
class DatasetRules : public ::testing::Test
{
protected:
    // The schema has to be registered before the test data module is built, which is why env is
    // created in the body and not in an initialiser list.
    DatasetRules()
    {
        RegisterCoreSchema();
        env = std::make_unique<TestDataModule>();
    }
    void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }
    int Count(const QString &table)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        q.Open();
        return q.Fields(0).AsInteger();
    }
    std::unique_ptr<TestDataModule> env;
    // In place before the constructor body runs, so it also covers the creation of env. It has no
    // scripted answers; a test that expects a box declares its own responder, which receives the
    // messages while it is in scope.
    ScriptedMessageResponder noBox;
};
} // namespace

TEST_F(DatasetRules, RightsListAndFullName)
{
    // Bit n stands for the nth name of the list, counted from 1: 6 is bits 1 and 2, so "Absences,
    // Bulletins". 32766 is exactly bits 1 to 14 and gets the short form; 32767 adds bit 0 and
    // loses it, so the fourteen names are written out. In the last case bits 3 and 14 give names
    // and bit 15 gives none.
    const struct
    {
        int rights;
        const char *list;
    } cases[] = {
        {6, "Absences, Bulletins"},
        {0, ""},
        {1, ""},  // bit 0 is never listed
        {32766, "Tous les modules"},
        {32767, "Absences, Bulletins, Certificats, Discipline, Etablissement, Prêt du livre, Stage, Direction, "
                "Frais Scolaire, Repas, Lumeval, Personnel, Garderie, Activité"},
        {(1 << 14) | (1 << 15) | (1 << 3), "Certificats, Activité"},
    };
    int n = 0;
    for (const auto &c : cases)
        Exec(QStringLiteral("INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM, MOTPASSE, AUTORISATION) "
                            "VALUES ('U%1', 'Nom%1', 'Prénom', 'x', %2)")
                 .arg(++n)
                 .arg(c.rights));
    // Opened after the inserts so that the dataset reads the new users.
    TQuery &users = DataModule1->TblUtilisateur;
    users.Open();
    // Numbering restarts so that U1 to U6 meet their cases again in the same order.
    n = 0;
    for (const auto &c : cases) {
        ASSERT_TRUE(users.Locate(QStringLiteral("USER_CODE"), QStringLiteral("U%1").arg(++n)));
        // Neither this field nor NOMPRENOM is in the insert above: the dataset computes both, from
        // AUTORISATION and from the two name columns.
        EXPECT_EQ(users.FieldByName(QStringLiteral("LISTE_AUTORISATION")).AsString(), QString::fromUtf8(c.list))
            << c.rights;
        EXPECT_EQ(users.FieldByName(QStringLiteral("NOMPRENOM")).AsString(), QStringLiteral("Nom%1 Prénom").arg(n));
    }
}

TEST_F(DatasetRules, ProtectedUsersAreComparedExactly)
{
    // The two system accounts come with the schema.
    Exec(QStringLiteral("INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM, MOTPASSE) VALUES "
                        "('zavezuzid', 'Homonyme', 'C', 'x')"));
    // The user added above differs from a system account only by case. It must stay free to rename
    // and delete, so the protection has to compare codes exactly.
    TQuery &users = DataModule1->TblUtilisateur;
    users.Open();
    const QString warning = QStringLiteral(
        "Cet utilisateur est nécessaire au bon fonctionnement du système et ne peut donc pas être supprimé!");

    for (const char *code : {"ROVADUVAVO", "ZAVEZUZID"}) {
        ASSERT_TRUE(users.Locate(QStringLiteral("USER_CODE"), QString::fromLatin1(code)));
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        // The warning is shown first, then EAbort stops the deletion, and the row stays current
        // for the edit that follows.
        EXPECT_THROW(users.Delete(), EAbort) << code;
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Warning);
        EXPECT_EQ(boxes.Shown()[0].text, warning);

        // The code is locked, the rest of the row stays editable.
        users.Edit();
        // The refused assignment must leave the row in edit mode, or setting PRENOM and posting
        // would fail.
        EXPECT_THROW(users.FieldByName(QStringLiteral("USER_CODE")).SetAsString(QStringLiteral("AUTRE")),
                     EDatabaseError);
        users.FieldByName(QStringLiteral("PRENOM")).SetAsString(QStringLiteral("Modifié"));
        users.Post();
    }
    // The two system accounts and the added user are all still there.
    EXPECT_EQ(Count(QStringLiteral("UTILISATEUR")), 3);

    ASSERT_TRUE(users.Locate(QStringLiteral("USER_CODE"), QStringLiteral("zavezuzid")));
    users.Edit();
    users.FieldByName(QStringLiteral("USER_CODE")).SetAsString(QStringLiteral("homonyme"));
    users.Post();
    // Delete() acts on the current row, which after the post is still the renamed user.
    users.Delete();
    EXPECT_EQ(Count(QStringLiteral("UTILISATEUR")), 2);
    EXPECT_TRUE(noBox.Shown().isEmpty());
}

// Year and teaching labels are derived separately: XA has a known type, 4, and gets its teaching
// label although its level is a letter. The year label also handles the ordinal, "1re" for 1 but
// "3e" for 3. The remaining cases cover NULL, zero, negative and too high values, which must give
// no label rather than an error.
TEST_F(DatasetRules, ClassLabelsFromTypeAndLevel)
{
    const struct
    {
        const char *code;
        const char *niveau;  // nullptr: NULL
        const char *type;    // nullptr: NULL
        const char *teaching;
        const char *year;
    } cases[] = {
        {"3A", "3", "1", "général", "3e année"},
        {"P1", "1", "11", "primaire", "1re année"},
        {"XA", "A", "4", "technique de transition", ""},
        {"XN", nullptr, nullptr, "", ""},
        {"X8", "8", "12", "", ""},
        {"X0", "0", "0", "", ""},
        {"XM", "-1", "-1", "", ""},
    };
    for (const auto &c : cases) {
        // NIVEAU is written as quoted text and TYPE_ENSEIGNEMENT as a bare number. A null pointer
        // becomes the keyword NULL without quotes, which would otherwise store the word itself.
        auto sqlValue = [](const char *v, bool text) {
            if (!v)
                return QStringLiteral("NULL");
            return text ? QStringLiteral("'%1'").arg(QString::fromLatin1(v)) : QString::fromLatin1(v);
        };
        Exec(QStringLiteral("INSERT INTO CLASSE (CLASSE_CODE, DEGRE, ANNEE, NIVEAU, TYPE_ENSEIGNEMENT) "
                            "VALUES ('%1', 'D', 'A', %2, %3)")
                 .arg(QString::fromLatin1(c.code), sqlValue(c.niveau, true), sqlValue(c.type, false)));
    }
    TQuery &classes = DataModule1->TBLCLASSE;
    classes.Open();
    for (const auto &c : cases) {
        ASSERT_TRUE(classes.Locate(QStringLiteral("CLASSE_CODE"), QString::fromLatin1(c.code)));
        EXPECT_EQ(classes.FieldByName(QStringLiteral("LIBELLE_ENSEIGNEMENT")).AsString(), QString::fromUtf8(c.teaching))
            << c.code;
        EXPECT_EQ(classes.FieldByName(QStringLiteral("LIBELLE_ANNEE")).AsString(), QString::fromUtf8(c.year)) << c.code;
    }
}

TEST_F(DatasetRules, RequiredFieldsOfAGridAreCheckedBeforePost)
{
    TQuery &grids = DataModule1->TBLGRILLE;
    grids.Open();
    const struct
    {
        const char *classe, *grille;
        const char *message;  // nullptr: posted
    } cases[] = {
        {"3A", "G1", nullptr},
        {"3A", "", "Une valeur pour le champs \"Code Grille\" est obligatoire !"},
        {"", "G2", "Une valeur pour le champs \"Code Classe\" est obligatoire !"},
    };
    for (const auto &c : cases) {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        grids.Append();
        grids.FieldByName(QStringLiteral("CLASSE_CODE")).SetAsString(QString::fromLatin1(c.classe));
        grids.FieldByName(QStringLiteral("GRILLE_CODE")).SetAsString(QString::fromLatin1(c.grille));
        if (!c.message) {
            // Post() runs the required field check itself; no test code calls it here.
            grids.Post();  // DESCRIPTIF left empty: not required
            EXPECT_TRUE(boxes.Shown().isEmpty());
            continue;
        }
        EXPECT_THROW(grids.Post(), EAbort);
        // The refused post leaves the new row pending. Cancelling drops it so that the next
        // Append() starts from a clean state.
        grids.Cancel();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Plain);
        EXPECT_EQ(boxes.Shown()[0].text, QString::fromLatin1(c.message));
    }
    // Only the first case was posted.
    EXPECT_EQ(Count(QStringLiteral("GRILLE")), 1);

    // A column without a label is named by its column name.
    TQuery other(DataModule1->DBItm);
    other.SQL().Add(QStringLiteral("select * from CLASSE"));
    // Marks the column as required for this query alone, before it is opened.
    other.SetFieldRequired(QStringLiteral("NIVEAU"));
    other.SetRequestLive(true);
    other.Open();
    other.Append();
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    // Called directly, the check returns false after its message; the EAbort seen above comes from
    // Post().
    EXPECT_FALSE(DataModule1->CheckRequiredFields(other));
    EXPECT_EQ(boxes.Shown().value(0).text, QStringLiteral("Une valeur pour le champs \"NIVEAU\" est obligatoire !"));
}

// The window's callback learns which field to focus, after the message and
// only when one is empty.
TEST_F(DatasetRules, RequiredFieldCheckNamesTheFieldToFocus)
{
    // With both codes empty, only CLASSE_CODE is reported: the check stops at the first missing
    // field, so the user gets one message and one field to focus.
    TQuery &grids = DataModule1->TBLGRILLE;
    grids.Open();
    const struct
    {
        const char *classe, *grille;
        const char *focused;  // nullptr: nothing to focus
    } cases[] = {
        {"3A", "G1", nullptr},
        {"3A", "", "GRILLE_CODE"},
        {"", "", "CLASSE_CODE"},
    };
    for (const auto &c : cases) {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        grids.Append();
        grids.FieldByName(QStringLiteral("CLASSE_CODE")).SetAsString(QString::fromLatin1(c.classe));
        grids.FieldByName(QStringLiteral("GRILLE_CODE")).SetAsString(QString::fromLatin1(c.grille));
        QStringList focused;
        // Starts at -1 to tell a callback that never ran from one that ran before any box was
        // shown, which would give 0.
        int boxesBeforeFocus = -1;
        const bool ok = DataModule1->CheckRequiredFields(grids, [&](const QString &name) {
            focused << name;
            boxesBeforeFocus = static_cast<int>(boxes.Shown().size());
        });
        grids.Cancel();
        EXPECT_EQ(ok, c.focused == nullptr) << c.classe << "/" << c.grille;
        EXPECT_EQ(focused, c.focused ? QStringList{QString::fromLatin1(c.focused)} : QStringList())
            << c.classe << "/" << c.grille;
        if (c.focused)
            EXPECT_EQ(boxesBeforeFocus, 1) << "the message comes first";
    }
}

TEST_F(DatasetRules, DuplicateKeyMessage)
{
    const QString message = QStringLiteral("Il existe déjà un enregistrement similaire.\n\r"
                                           "Veuillez vérifier que vous n'avez pas introduit deux codes identiques.");
    // The phrase is searched for anywhere in the text and without regard to case. A unique key
    // violation is not taken for a duplicate primary key.
    const struct
    {
        const char *text;
        bool shown;
    } texts[] = {
        {"Violation of PRIMARY KEY constraint 'PK_CLASSE'.", true},
        {"[Microsoft][ODBC] vIoLaTiOn Of PrImArY kEy", true},
        {"Violation of UNIQUE KEY constraint", false},
        {"", false},
    };
    for (const auto &t : texts) {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        EXPECT_EQ(DataModule1->ShowDuplicateKeyError(QString::fromLatin1(t.text)), t.shown) << t.text;
        EXPECT_EQ(boxes.Shown().size(), t.shown ? 1 : 0) << t.text;
        if (t.shown) {
            EXPECT_EQ(boxes.Shown()[0].text, message);
        }
    }

    // The database's own refusal, whatever its wording.
    Exec(QStringLiteral("INSERT INTO CLASSE (CLASSE_CODE, DEGRE, ANNEE) VALUES ('1A', 'D', 'A')"));
    TQuery &classes = DataModule1->TBLCLASSE;
    classes.Open();
    classes.Append();
    classes.FieldByName(QStringLiteral("CLASSE_CODE")).SetAsString(QStringLiteral("1A"));
    classes.FieldByName(QStringLiteral("DEGRE")).SetAsString(QStringLiteral("D"));
    classes.FieldByName(QStringLiteral("ANNEE")).SetAsString(QStringLiteral("A"));
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    // Here the exception itself is passed, so the duplicate is recognised without relying on the
    // English phrase tested above.
    try {
        classes.Post();
        // ADD_FAILURE records the error without leaving the test, so the lines after the try block
        // still run.
        ADD_FAILURE() << "a second class 1A was posted";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(DataModule1->ShowDuplicateKeyError(e));
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, message);
    }
    classes.Cancel();
    // A database error of another kind must return false, leaving it to the caller to report.
    EXPECT_FALSE(DataModule1->ShowDuplicateKeyError(EDatabaseError(DbErrorKind::RowChanged, QStringLiteral("x"))));
}
