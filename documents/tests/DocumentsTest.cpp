/*
 * Checks the reserved documents and letters that the schema creates, how documents load and save,
 * the built-in texts, and the upgrade step that fills the letter tables. The fixture registers the
 * schema, then builds the database, then a repository on its connection. Most tests arrange rows
 * with plain SQL, run Upgrade() and read the rows back with SQL. What a school wrote must survive,
 * and NULL and empty content mean different things: the built-in texts go where the content is
 * NULL, while an emptied text stays empty. RTF is mostly judged by the text a test reader finds in
 * it.
 */
#include "core/Class_DataRepository.h"
#include "core/Database.h"
#include "core/DatabaseUpgrade.h"
#include "core/LetterToRtf.h"
#include "core/base/tests/TestCases.h"
#include "documents/Class_DocUsers.h"
#include "documents/DefaultDocuments.h"
#include "documents/DefaultLetterTexts.h"
#include "documents/DocumentsSchema.h"
#include "platform/Schema.h"
#include "platform/rtf/tests/RtfTestReader.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <memory>

namespace {

// What the rows of the letter tables hold, to compare two moments.
QMap<QString, QVariant> LetterTablesSnapshot()
{
    QMap<QString, QVariant> rows;
    const struct
    {
        // Each select has four columns in the same order, as the loop reads them by position.
        // CARTE_ABSENCE gets NULL in place of the address flag.
        const char *select;
    } tables[] = {
        {"SELECT CODE_DOC, DESCRIPTION, CONTENU, FLG_ADRESSE FROM DOCUMENTS"},
        {"SELECT CODE_DOC, DESCRIPTION, CONTENU, NULL FROM CARTE_ABSENCE"},
        {"SELECT DOCUMENT_USER_ID, LIBELLE, CONTENU, FLG_ADRESSE FROM DOCUMENT_USER"},
    };
    for (const auto &t : tables) {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QString::fromLatin1(t.select));
        q.Open();
        while (!q.Eof()) {
            // The last word of the select is its table, so a key looks like "DOCUMENTS/LTRABS10MI"
            // and rows of different tables cannot overwrite each other.
            const QString key = QString::fromLatin1(t.select).section(QLatin1Char(' '), -1) + QLatin1Char('/') +
                                q.Fields(0).AsString();
            // NULL content is written as "<NULL>", because AsString alone would not show a change
            // between NULL and an empty text.
            rows[key] = QStringList{q.Fields(1).AsString(), q.Fields(2).IsNull() ? QStringLiteral("<NULL>")
                                                                                   : q.Fields(2).AsString(),
                                    q.Fields(3).AsString()};
            q.Next();
        }
    }
    return rows;
}

// The [Field] names of a text.
QSet<QString> BracketFields(const QString &text)
{
    // Only letters and digits count as a name, and the set keeps a repeated field once.
    static const QRegularExpression field(QStringLiteral("\\[([A-Za-z0-9]+)\\]"));
    QSet<QString> names;
    for (auto it = field.globalMatch(text); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

// Reduces an RTF to its paragraphs' text, one a line, so that tests can look for words and fields
// whatever the formatting codes around them.
QString RtfText(const QByteArray &rtf)
{
    const RtfTestDocument doc = ReadRtfForTest(rtf);
    QStringList lines;
    for (const RtfTestParagraph &p : doc.paragraphs)
        lines << p.Text();
    return lines.join(QLatin1Char('\n'));
}

class Documents : public ::testing::Test
{
protected:
    Documents()
    {
        // The order matters: the schema has to be known before the data module makes the database,
        // and the repository takes the connection that exists only after that.
        RegisterDocumentsSchema();
        env = std::make_unique<TestDataModule>();
        repo = std::make_unique<TDataRepository>(DataModule1->DBItm);
    }

    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }

    // Writes a text (or NULL) into one row, through a bound parameter.
    static void SetText(const char *table, const char *keyField, const QVariant &key, const char *field,
                        const QVariant &value)
    {
        TQueryInternal q;
        // Table and column names cannot be bound as parameters, so they are put into the
        // statement; the text and the key are bound.
        q.SQL().Add(QStringLiteral("UPDATE %1 SET %2 = :vValeur WHERE %3 = :vCle")
                        .arg(QLatin1String(table), QLatin1String(field), QLatin1String(keyField)));
        // A QVariant without a value writes NULL, while an empty string is a value and is stored
        // as an empty text.
        if (value.isValid())
            q.ParamByName(QStringLiteral("vValeur")).SetAsString(value.toString());
        else
            q.ParamByName(QStringLiteral("vValeur")).Clear();
        q.ParamByName(QStringLiteral("vCle")).SetValue(key);
        q.ExecSQL();
        // A wrong key or table would otherwise change nothing and go unnoticed. ASSERT only leaves
        // this helper: the calling test goes on, marked as failed.
        ASSERT_EQ(q.RowsAffected(), 1) << table << " " << key.toString().toStdString();
    }

    // The description is the same for each letter added here and differs from the default ones,
    // which lets a test tell the school's row from a default row. The address flag is not given.
    static void AddLetter(const char *code, const QString &content)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO DOCUMENTS (CODE_DOC, DESCRIPTION, CONTENU) VALUES (:sCode, "
                                   "'Lettre de l''école', :sContenu)"));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(QString::fromLatin1(code));
        q.ParamByName(QStringLiteral("sContenu")).SetAsString(content);
        q.ExecSQL();
    }

    // Returned as a QVariant so that tests can tell NULL, which is not valid, from an emptied
    // text, which is.
    static QVariant DocUserContent(int id)
    {
        return FirstValue(QStringLiteral("SELECT CONTENU FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = ") +
                          QString::number(id));
    }

    // Being a string, the result does not tell NULL from an empty text; the tests that need the
    // difference use DocUserContent.
    static QString LetterContent(const char *code)
    {
        return FirstValue(QStringLiteral("SELECT CONTENU FROM DOCUMENTS WHERE CODE_DOC = '%1'")
                              .arg(QLatin1String(code)))
            .toString();
    }

    // Runs the letters' step as the upgrade does; true when nothing failed.
    ::testing::AssertionResult Upgrade()
    {
        // Failures are collected in two places, the run and the repository. Both are joined into
        // the result, so ASSERT_TRUE(Upgrade()) prints the statements that failed with their
        // messages.
        TUpgradeRun run{*DataModule1->DBItm, *repo, false, {}};
        RunDocumentsUpgrade(run);
        QStringList failures = run.Failures;
        for (const TRepositoryFailure &f : repo->Failures())
            failures << f.statement + QStringLiteral(" : ") + f.message;
        if (failures.isEmpty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << failures.join(QLatin1Char('\n')).toStdString();
    }

    // Declared before repo, so it is destroyed after it: the repository goes while the database it
    // was built on still exists.
    std::unique_ptr<TestDataModule> env;
    std::unique_ptr<TDataRepository> repo;
};

// The complete list of 23 numbers: a fresh database must hold exactly these rows, so a new
// reserved document has to be added here too.
constexpr int kReservedIds[] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
                                112, 113, 114, 115, 116, 117, 118, 1001, 1002, 1003, 1004};

} // namespace

TEST_F(Documents, SchemaHoldsTheReservedDocumentsWithoutTextAndTheLettersTheFeeAndMealModulesEdit)
{
    for (int id : kReservedIds) {
        SCOPED_TRACE(id);
        // One count checks four things at once: the row exists, its text is NULL, it has a label
        // and its send mode is 0. NULL matters, since the upgrade fills these rows only in that
        // state.
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = %1 AND "
                                            "CONTENU IS NULL AND LIBELLE <> '' AND TYPE_ENVOI = 0")
                                 .arg(id))
                      .toInt(),
                  1);
    }
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_USER")).toInt(), int(std::size(kReservedIds)));
    // These seven letters start with an empty text and not NULL. The upgrade test counts them
    // again in its total.
    for (const char *code : {"FRAISRAP", "ETAL_RAP", "FRAISAPPRO", "APP_REPAS", "RAP_REPAS", "REPA_PERSO",
                             "APP_REPAS2"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTS WHERE CODE_DOC = '%1' AND CONTENU = '' "
                                            "AND DESCRIPTION <> ''")
                                 .arg(QLatin1String(code)))
                      .toInt(),
                  1);
    }

    // The school's changes survive the administrator's repair of missing rows.
    SetText("DOCUMENT_USER", "DOCUMENT_USER_ID", 112, "LIBELLE", QStringLiteral("Accès parents"));
    SetText("DOCUMENTS", "CODE_DOC", QStringLiteral("APP_REPAS"), "CONTENU", QStringLiteral("{\\rtf1 école}"));
    Exec(QStringLiteral("DELETE FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = 113"));
    // The repair must put back 113, deleted just above, and leave alone the label and the letter
    // changed before it.
    Schema::Ensure(*DataModule1->DBItm, true);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT LIBELLE FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = 112")).toString(),
              QStringLiteral("Accès parents"));
    EXPECT_EQ(LetterContent("APP_REPAS"), QStringLiteral("{\\rtf1 école}"));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = 113")).toInt(), 1);
}

TEST_F(Documents, SchoolDocumentsAreNumberedFrom2002AndLoadWithTheirFlags)
{
    {
        TDocUsers docs;
        for (const char *label : {"Fiche d'inscription", "Règlement signé"}) {
            auto *d = new TDocUser;
            d->Libelle = QString::fromUtf8(label);
            // Adresse is left unset between two flags that are set, so a mix-up of the columns
            // shows when the document is loaded again.
            d->EnTete = true;
            d->Virement = true;
            docs.Add(d);
        }
        ASSERT_TRUE(docs.Save());
        // The counter starts at 2001, the last number drawn.
        EXPECT_NE(docs.FindById(2002), nullptr);
        EXPECT_EQ(docs.FindById(2002)->Libelle, QStringLiteral("Fiche d'inscription"));
        EXPECT_NE(docs.FindById(2003), nullptr);
    }
    // A second collection, so the flags come from the database and not from the objects just
    // saved.
    TDocUsers docs;
    const TDocUser *mine = docs.FindById(2003);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->Libelle, QStringLiteral("Règlement signé"));
    EXPECT_TRUE(mine->EnTete);
    EXPECT_FALSE(mine->Adresse);
    EXPECT_TRUE(mine->Virement);
    EXPECT_FALSE(mine->Systeme);
    const TDocUser *reserved = docs.FindById(114);
    ASSERT_NE(reserved, nullptr);
    EXPECT_TRUE(reserved->Systeme);
    EXPECT_EQ(reserved->TypeDoc, 4);
    EXPECT_EQ(docs.FindById(999), nullptr);
}

TEST_F(Documents, ContentIsReadAndWrittenOnDemandAndNeedsItsRow)
{
    TDocUsers docs;
    TDocUser *doc = docs.FindById(1001);
    ASSERT_NE(doc, nullptr);
    // The text is NULL in the database at this point and reads as an empty byte array.
    EXPECT_TRUE(doc->GetContent().isEmpty());
    // Any byte of an RTF goes back unchanged, quotes and 8-bit bytes included.
    const QByteArray rtf("{\\rtf1\\ansi l'\xe9l\xe8ve \\'e9 \"ok\"}\r\n");
    // Written at once to the document's row, without a Save of the collection.
    doc->SaveContent(rtf);
    EXPECT_EQ(doc->GetContent(), rtf);
    // The neighbour must still be empty: the write touches one document only.
    EXPECT_EQ(docs.FindById(1002)->GetContent(), QByteArray());

    // docs still holds 1002 in memory after its row is gone. Saving the text must throw, as an
    // update that matches no row would lose it without a word.
    Exec(QStringLiteral("DELETE FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = 1002"));
    EXPECT_THROW(docs.FindById(1002)->SaveContent(rtf), EDistributor);
    // A document that was never saved has no row to read from, so even reading throws.
    TDocUser unsaved;
    EXPECT_THROW(unsaved.GetContent(), EDistributor);
}

// The school's LETRETPAR is in place before the first run, so one of the eighteen rows exists
// already and must be neither replaced nor doubled.
TEST_F(Documents, UpgradeAddsTheEighteenDefaultRowsOnceAndKeepsTheSchoolsText)
{
    const struct
    {
        const char *table;
        const char *code;
        const char *description;
        bool address;
        bool empty;
    } expected[] = {
        {"DOCUMENTS", "LTRABS30MA", "Lettre d'absence 30 demi jours non justifiés (majeur)", false, false},
        {"DOCUMENTS", "LTRABS30MI", "Lettre d'absence 30 demi jours non justifiés (mineur)", false, false},
        {"DOCUMENTS", "LTRABS20MA", "Lettre d'absence 20 demi jours non justifiés (majeur)", false, false},
        {"DOCUMENTS", "LTRABS20MI", "Lettre d'absence 20 demi jours non justifiés (mineur)", false, false},
        {"DOCUMENTS", "LTRABS10MA", "Lettre d'absence 10 demi jours non justifiés (majeur)", false, false},
        {"DOCUMENTS", "LTRABS10MI", "Lettre d'absence 10 demi jours non justifiés (mineur)", false, false},
        {"DOCUMENTS", "LTR_PMS_MA", "Lettre PMS (majeur)", false, false},
        {"DOCUMENTS", "LTR_PMS_MI", "Lettre PMS (mineur)", false, false},
        {"DOCUMENTS", "LTRABS_CAJ", "Lettre CAJ", false, false},
        {"DOCUMENTS", "LETRETPAR", "Lettre de retenue aux parents", false, false},
        {"DOCUMENTS", "LETRENPAR", "Lettre de renvoi aux parents", false, false},
        {"DOCUMENTS", "BILLETRETE", "Billet de Retenue", false, false},
        {"CARTE_ABSENCE", "CRTABS_CPL", "Texte Complémentaire", false, true},
        {"CARTE_ABSENCE", "CRTABS_BAS", "Texte de Bas de Page", false, false},
        {"CARTE_ABSENCE", "EMLABS_CPL", "Texte email Complémentaire", false, true},
        {"DOCUMENTS", "FRAISRAP1", "Frais de rappel niveau 1", true, false},
        {"DOCUMENTS", "FRAISRAP2", "Frais de rappel niveau 2", true, false},
        {"DOCUMENTS", "FRAISRAP3", "Frais de rappel niveau 3", true, false},
    };
    // The school already has its own detention letter.
    AddLetter("LETRETPAR", QStringLiteral("%B%Retenue de #NOM_ELEVE#"));

    ASSERT_TRUE(Upgrade());
    for (const auto &e : expected) {
        SCOPED_TRACE(e.code);
        const QString where = QStringLiteral(" FROM %1 WHERE CODE_DOC = '%2'").arg(QLatin1String(e.table),
                                                                                     QLatin1String(e.code));
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*)") + where).toInt(), 1);
        // AddLetter gave the school's letter another description, which the upgrade keeps, so this
        // row is left out of the comparison.
        if (QLatin1String(e.code) != QLatin1String("LETRETPAR"))
            EXPECT_EQ(FirstValue(QStringLiteral("SELECT DESCRIPTION") + where).toString(),
                      QString::fromUtf8(e.description));
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT CONTENU") + where).toString().isEmpty(), e.empty);
        // Only DOCUMENTS is asked for the address flag. A flag that is NULL counts as 0 here.
        if (QLatin1String(e.table) == QLatin1String("DOCUMENTS"))
            EXPECT_EQ(FirstValue(QStringLiteral("SELECT FLG_ADRESSE") + where).toInt() == 1, e.address);
    }
    EXPECT_EQ(LetterContent("LETRETPAR"), QStringLiteral("%B%Retenue de #NOM_ELEVE#"));
    // Of the eighteen rows three are in CARTE_ABSENCE, which leaves 15 here, plus the 7 letters of
    // the schema. A second LETRETPAR would make 23.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTS")).toInt(), 15 + 7);

    // A second run changes nothing, whatever the school has edited since.
    SetText("DOCUMENTS", "CODE_DOC", QStringLiteral("LTRABS10MI"), "CONTENU", QStringLiteral("Texte de l'école"));
    // The school may also empty a text. The first run filled this one and document 1003, and the
    // second must not fill them again.
    SetText("CARTE_ABSENCE", "CODE_DOC", QStringLiteral("CRTABS_BAS"), "CONTENU", QStringLiteral(""));
    SetText("DOCUMENT_USER", "DOCUMENT_USER_ID", 1003, "CONTENU", QStringLiteral(""));
    // Taken after the edits and before the second run, so any difference comes from the upgrade
    // alone.
    const auto before = LetterTablesSnapshot();
    ASSERT_TRUE(Upgrade());
    EXPECT_EQ(LetterTablesSnapshot(), before);
}

TEST_F(Documents, LetterTemplatesUseOnlyTheLanguagesMarkersAndPlaceholders)
{
    // The placeholders a letter may use. A default text with a new one fails until its name is
    // listed here.
    static const QSet<QString> known = {
        QStringLiteral("LIBELLE_ECOLE"), QStringLiteral("ADRESSE_ECOLE"), QStringLiteral("CP_ECOLE"),
        QStringLiteral("NUMERO_ECOLE"),  QStringLiteral("LOCALITE_ECOLE"), QStringLiteral("DATE_LONG"),
        QStringLiteral("NOM_ELEVE"),     QStringLiteral("PRENOM_ELEVE"),  QStringLiteral("CLASSE"),
        QStringLiteral("LIB_SANCTION"),  QStringLiteral("RESUME_FAIT"),   QStringLiteral("HORAIRE_SANCTION"),
        QStringLiteral("DATE_SANCTION"), QStringLiteral("HEURE_SANCTION"), QStringLiteral("LIEU_SANCTION"),
        QStringLiteral("NOM_PROFESSEUR"), QStringLiteral("TRAVAIL_IMPOSE"), QStringLiteral("SANCTION_REPORTEE"),
        QStringLiteral("NOM_RESP"),      QStringLiteral("PRENOM_RESP"),   QStringLiteral("RUE_RESP"),
        QStringLiteral("NUM_RESP"),      QStringLiteral("CODE_RESP"),     QStringLiteral("LOCAL_RESP"),
        QStringLiteral("PAYS_RESP"),
    };
    // Each match takes both of its marks, so "#CLASSE# #NOM_RESP#" gives the two names and not the
    // blank between them.
    static const QRegularExpression placeholder(QStringLiteral("#([^#]*)#"));
    static const QRegularExpression marker(QStringLiteral("%([^%]*)%"));
    ASSERT_TRUE(Upgrade());
    TQueryInternal q;
    q.SetRequestLive(false);
    // The fee reminders are left out because they are RTF and not written in this language, and
    // the schema's letters because they are empty. The absence card's texts are taken even when
    // empty.
    q.SQL().Add(QStringLiteral("SELECT CODE_DOC, CONTENU FROM DOCUMENTS WHERE CODE_DOC NOT LIKE 'FRAISRAP%' AND "
                               "CONTENU <> '' UNION ALL SELECT CODE_DOC, CONTENU FROM CARTE_ABSENCE"));
    q.Open();
    int letters = 0;
    while (!q.Eof()) {
        const QString code = q.Fields(0).AsString();
        const QString text = q.Fields(1).AsString();
        SCOPED_TRACE(code.toStdString());
        ++letters;
        // Finds a line feed that follows anything but a carriage return, or that opens the text.
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\\r]\\n|^\\n")))) << "lines end in CR LF";
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        for (const QString &line : lines) {
            for (auto it = placeholder.globalMatch(line); it.hasNext();)
                EXPECT_TRUE(known.contains(it.next().captured(1))) << line.toStdString();
            for (auto it = marker.globalMatch(line); it.hasNext();) {
                const QString m = it.next().captured(1);
                // The length is checked first because contains() alone would accept an empty
                // marker, and also "BS", which is a piece of the list.
                EXPECT_TRUE(m.size() == 1 && QStringLiteral("BSGDTR").contains(m)) << line.toStdString();
            }
        }
        // Must come before the next branch, since this code also begins with "CRTABS" but its text
        // is not empty.
        if (code == QLatin1String("CRTABS_BAS")) {
            // The absence card prints three lines.
            EXPECT_FALSE(text.trimmed().isEmpty());
            EXPECT_LE(lines.size(), 3);
        } else if (code.startsWith(QLatin1String("CRTABS")) || code.startsWith(QLatin1String("EMLABS"))) {
            EXPECT_TRUE(text.isEmpty());
        } else {
            // Every placeholder becomes a field in the RTF form.
            QBuffer rtf;
            // ConvertLetterToRtf writes to a device, so the buffer has to be open for writing
            // before the call.
            rtf.open(QIODevice::WriteOnly);
            ConvertLetterToRtf(lines, rtf);
            const QString converted = RtfText(rtf.data());
            // A "#" left over would be a placeholder that was not turned into a field. #NOM_ELEVE#
            // becomes [NomEleve], which each of these letters must have.
            EXPECT_FALSE(converted.contains(QLatin1Char('#'))) << converted.toStdString();
            EXPECT_TRUE(converted.contains(QStringLiteral("[NomEleve]")));
        }
        q.Next();
    }
    // Twelve letters and three texts of the absence card. This keeps the test from passing on a
    // query that returns too few rows.
    EXPECT_EQ(letters, 12 + 3);
}

TEST_F(Documents, TheFormerSchoolAccountOfTheFeeRemindersBecomesTheAccountField)
{
    const QString old = FormerFeeReminderAccount();
    // Makes sure there is a real account to look for, "BE" with two digits and three groups of
    // four, before the cases are built from it.
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^BE[0-9]{2}( [0-9]{4}){3}$")).match(old).hasMatch());
    // The first letter has the account twice and both must change; the second has another account,
    // which stays; the third already has the field and stays as it is.
    const struct
    {
        const char *code;
        QString before;
        QString after;
    } cases[] = {
        {"FRAISRAP1", QStringLiteral("{\\rtf1 Compte ") + old + QStringLiteral("\\par IBAN ") + old + "}",
         QStringLiteral("{\\rtf1 Compte [CompteBancaireEcole]\\par IBAN [CompteBancaireEcole]}")},
        {"FRAISRAP2", QStringLiteral("{\\rtf1 Compte BE12 3456 7890 1234}"),
         QStringLiteral("{\\rtf1 Compte BE12 3456 7890 1234}")},
        {"FRAISRAP3", QStringLiteral("{\\rtf1 Compte [CompteBancaireEcole]}"),
         QStringLiteral("{\\rtf1 Compte [CompteBancaireEcole]}")},
    };
    // Added before the upgrade, so the rows exist and their own text is what gets changed, not the
    // default one.
    for (const auto &c : cases)
        AddLetter(c.code, c.before);
    ASSERT_TRUE(Upgrade());
    for (const auto &c : cases)
        EXPECT_EQ(LetterContent(c.code), c.after) << c.code;
}

TEST_F(Documents, BuiltInUserDocumentsFillEmptyContentOnly)
{
    SetText("DOCUMENT_USER", "DOCUMENT_USER_ID", 1002, "CONTENU", QStringLiteral("{\\rtf1 Notre autorisation}"));
    SetText("DOCUMENT_USER", "DOCUMENT_USER_ID", 116, "CONTENU", QStringLiteral("")); // the school emptied it
    // The third state besides a text of its own and an emptied one: no row at all. The upgrade
    // must not bring the row back, which is the work of the schema's repair.
    Exec(QStringLiteral("DELETE FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = 1003"));
    ASSERT_TRUE(Upgrade());

    EXPECT_EQ(DocUserContent(1002).toString(), QStringLiteral("{\\rtf1 Notre autorisation}"));
    // Still an empty text and not NULL, which shows that the upgrade did not touch it.
    EXPECT_TRUE(DocUserContent(116).isValid());
    EXPECT_EQ(DocUserContent(116).toString(), QString());
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = 1003")).toInt(),
              0);
    // These three were still NULL and get exactly the built-in text. Going through Latin-1 loses
    // nothing, as the built-in RTF is 7-bit.
    for (int id : {1001, 1004, 112})
        EXPECT_EQ(DocUserContent(id).toString().toLatin1(), BuiltInDocUserRtf(id)) << id;
    // No built-in text exists for these numbers, so their content stays NULL.
    for (int id : {100, 113, 114, 115, 117, 118})
        EXPECT_FALSE(DocUserContent(id).isValid()) << id;
}

TEST_F(Documents, BuiltInLettersAreReadableRtfWithExactlyTheirFields)
{
    const struct
    {
        int id;
        // The exact set of fields: one missing and one too many both fail. 1003 has none.
        QStringList fields;
    } cases[] = {
        {1001,
         {"NomEcolePrec", "AdresseEcolePrec", "CPEcolePrec", "LocaliteEcolePrec", "LocaliteEcole", "DateJour",
          "NomEleve", "PrenomEleve", "DateNaissance", "NomDirection", "PrenomDirection", "FonctionDirection"}},
        {1002,
         {"CiviliteResponsable1", "NomResponsable1", "PrenomResponsable1", "NomEleve", "PrenomEleve", "AnneeEtude",
          "TypeEnseignement", "LocaliteEcole", "DateJour"}},
        {1003, {}},
        {1004,
         {"NomResponsable1", "PrenomResponsable1", "NomEleve", "PrenomEleve", "AnneeEtude", "TypeEnseignement",
          "LocaliteEcole", "DateJour"}},
        {112,
         {"NomEleve1", "NomEleve2", "NomEleve3", "NomEleve4", "PrenomEleve1", "PrenomEleve2", "PrenomEleve3",
          "PrenomEleve4", "ClasseEleve1", "ClasseEleve2", "ClasseEleve3", "ClasseEleve4", "LocaliteEcole",
          "DateJour", "AdresseLMV", "Login", "MotPasse", "NomDirection", "PrenomDirection", "FonctionDirection"}},
        {116,
         {"LocaliteEcole", "DateJour", "LibelleFrais", "Nom", "Prenom", "Classe", "DateFrais", "MontantFrais",
          "CompteBancaireEcole", "CommunicationStructuree", "DateLimitePaiement", "NomDirection", "PrenomDirection",
          "FonctionDirection"}},
    };
    QList<int> ids;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        ids << c.id;
        const QByteArray rtf = BuiltInDocUserRtf(c.id);
        // The upgrade tests turn these texts into strings and back, which is exact for 7-bit
        // characters whatever the encoding.
        for (char ch : rtf)
            ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << "7-bit RTF";
        const RtfTestDocument doc = ReadRtfForTest(rtf);
        ASSERT_TRUE(doc.valid);
        EXPECT_GT(doc.paragraphs.size(), 5);
        const QString text = RtfText(rtf);
        // The bytes are 7-bit, so an "é" found here comes from an RTF escape that was read
        // properly.
        EXPECT_TRUE(text.contains(QStringLiteral("é"))) << "accents read back";
        EXPECT_EQ(BracketFields(text), QSet<QString>(c.fields.cbegin(), c.fields.cend()));
    }
    // Compares the order as well, and makes a new built-in document fail here until it has its
    // case above.
    EXPECT_EQ(ids, QList<int>(BuiltInDocUserIds().cbegin(), BuiltInDocUserIds().cend()));

    for (int level = 1; level <= 3; ++level) {
        SCOPED_TRACE(level);
        const QString content = DefaultLetterContent(QStringLiteral("FRAISRAP") + QString::number(level));
        ASSERT_TRUE(ReadRtfForTest(content.toLatin1()).valid);
        const QSet<QString> fields = BracketFields(RtfText(content.toLatin1()));
        // Unlike the documents above, the reminders are checked for a minimum: they may have other
        // fields too.
        for (const char *f : {"Nom", "Prenom", "Classe", "LibelleFrais", "MontantRestantAPayer", "CompteBancaireEcole",
                              "CommunicationStructuree", "DateLimitePaiement"})
            EXPECT_TRUE(fields.contains(QLatin1String(f))) << f;
        // The defaults must hold the field, not the account that the upgrade replaces in existing
        // letters.
        EXPECT_FALSE(content.contains(FormerFeeReminderAccount()));
    }
}

TEST_F(Documents, SecondDocumentsProjectTurnsEmptyDisciplineDocumentsIntoRtf)
{
    const struct
    {
        // Value of the PRJ_DOCBIS parameter. Only "1" converts; "0" and an empty value leave the
        // documents as they were.
        const char *project;
        bool converted114, converted115;
    } cases[] = {
        {"1", true, true},
        {"0", false, false},
        {"", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.project);
        // Each case needs a fresh database. The repository goes first, as it was built on the old
        // one, and env is emptied before the next line because assigning directly would build the
        // new data module while the old one still exists.
        repo = nullptr;
        env = nullptr;
        env = std::make_unique<TestDataModule>();
        repo = std::make_unique<TDataRepository>(DataModule1->DBItm);
        ASSERT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM PARAM WHERE CODE_PARAM = 'PRJ_DOCBIS'")).toInt(), 1);
        SetText("PARAM", "CODE_PARAM", QStringLiteral("PRJ_DOCBIS"), "VALEUR", QString::fromLatin1(c.project));
        // The school's own detention letter is the one converted.
        AddLetter("LETRETPAR", QStringLiteral("%R%#LIBELLE_ECOLE#\r\n%B%Retenue de #PRENOM_ELEVE# #NOM_ELEVE#\r\n"
                                              "%D%#LOCALITE_ECOLE#, le #DATE_LONG#"));
        // Blanks and line ends only: this counts as empty and is converted when the project is on.
        SetText("DOCUMENT_USER", "DOCUMENT_USER_ID", 115, "CONTENU", QStringLiteral("  \r\n "));
        // A document with a text of its own, which must stay the same in all three cases.
        SetText("DOCUMENT_USER", "DOCUMENT_USER_ID", 117, "CONTENU", QStringLiteral("{\\rtf1 Notre lettre}"));
        ASSERT_TRUE(Upgrade());

        // No BILLETRETE was added by this test, so 114 is converted from the default letter that
        // the same upgrade run puts in.
        const QVariant doc114 = DocUserContent(114);
        EXPECT_EQ(doc114.isValid(), c.converted114);
        if (c.converted114) {
            const QByteArray rtf = doc114.toString().toLatin1();
            EXPECT_TRUE(ReadRtfForTest(rtf).valid);
            // The last character must close the RTF group.
            EXPECT_TRUE(rtf.trimmed().endsWith('}')) << "nothing behind the RTF";
            const QString text = RtfText(rtf);
            EXPECT_TRUE(text.contains(QStringLiteral("[NomEleve]")));
            EXPECT_TRUE(text.contains(QStringLiteral("[LibelleSanction]")));
        }
        const QString doc115 = DocUserContent(115).toString();
        if (c.converted115) {
            const QByteArray rtf = doc115.toLatin1();
            ASSERT_TRUE(ReadRtfForTest(rtf).valid);
            EXPECT_TRUE(rtf.trimmed().endsWith('}'));
            const RtfTestDocument read = ReadRtfForTest(rtf);
            // Three lines go in and two paragraphs come out: the line with the school's name is
            // not in the result. The size is asserted because the next lines index the paragraphs.
            ASSERT_EQ(read.paragraphs.size(), 2);
            EXPECT_EQ(read.paragraphs[0].Text(), QStringLiteral("Retenue de [PrenomEleve] [NomEleve]"));
            EXPECT_EQ(read.paragraphs[1].Text(), QStringLiteral("[LocaliteEcole], le [DateJour]"));
            // The line was marked %D%, which becomes right alignment, and #DATE_LONG# became
            // [DateJour].
            EXPECT_EQ(read.paragraphs[1].align, 'r');
        } else {
            // Not converted, so even the blanks are still there as written.
            EXPECT_EQ(doc115, QStringLiteral("  \r\n "));
        }
        EXPECT_EQ(DocUserContent(117).toString(), QStringLiteral("{\\rtf1 Notre lettre}"));
    }
}

TEST_F(Documents, SecondDocumentsProjectLeavesADocumentAloneWhenItsLetterIsMissingOrEmpty)
{
    SetText("PARAM", "CODE_PARAM", QStringLiteral("PRJ_DOCBIS"), "VALEUR", QStringLiteral("1"));
    // The row exists, so the upgrade does not replace it with the default letter, and a blank
    // letter gives nothing to convert: 114 stays NULL.
    AddLetter("BILLETRETE", QStringLiteral(" \r\n"));
    Exec(QStringLiteral("DELETE FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = 117"));
    ASSERT_TRUE(Upgrade());
    EXPECT_FALSE(DocUserContent(114).isValid());
    // A document whose row was deleted is passed over and not created again.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = 117")).toInt(), 0);
    // Converted from the default letter. This shows that the project was on, so that 114 was left
    // alone because of its letter and not because nothing ran.
    EXPECT_TRUE(DocUserContent(115).isValid());
}
