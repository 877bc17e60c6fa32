/*
 * Checks the collection of user documents, the field pickers and the preview and transfer form
 * values against a database made afresh for each test. The fixture registers the documents' schema
 * before the test data module is built and puts the global settings back at the end. Tests mostly
 * save through one TDocUsers and read through another, so what they compare has been through the
 * database. Numbers such as 2002 follow from the order of the saves, so a save added in front
 * shifts them.
 */
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "core/base/tests/TestCases.h"
#include "documents/Class_DocUsers.h"
#include "documents/DocumentsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <memory>
#include <optional>

namespace {

// A base class is constructed before the members of the class derived from it. Registering in the
// constructor body of DocUsers would come too late, since env is already built by then.
struct DocUsersSchemaFirst
{
    DocUsersSchemaFirst() { RegisterDocumentsSchema(); }
};

// A fresh database with the reserved documents; the settings put back after.
class DocUsers : private DocUsersSchemaFirst, public ::testing::Test
{
protected:
    // The body runs before the members are destroyed, so m_params can still be read here.
    ~DocUsers() override { GlobalParams = m_params; }

    // A school document, saved; its number.
    static int AddDocument(const QString &libelle, int typeDoc, int typeEnvoi = kDocUserCourrier)
    {
        // A collection of its own for each call: collections the test already holds do not get the
        // new document.
        TDocUsers docs;
        auto *d = new TDocUser;
        d->Libelle = libelle;
        d->TypeDoc = typeDoc;
        d->TypeEnvoi = typeEnvoi;
        docs.Add(d);
        // EXPECT and not ASSERT, because ASSERT leaves with a plain return, which a function
        // returning int cannot have.
        EXPECT_TRUE(docs.Save());
        // Read after Save, when the number has been given. The return value is taken before docs
        // is destroyed, while d can still be read.
        return d->Id;
    }

    // Gives the labels in list order and checks on the way that each one is the Libelle of the
    // document paired with it.
    static QStringList Labels(const TDocUserLines &lines)
    {
        QStringList labels;
        for (const auto &[label, doc] : lines) {
            EXPECT_EQ(label, doc->Libelle);
            labels << label;
        }
        return labels;
    }

    TestDataModule env;

private:
    // Members are initialised in the order they are declared, so this copy is taken once env is
    // built.
    TQuioGlobalParams m_params = GlobalParams;
};

// Inserting a name again would silently replace its value, so a name that comes twice is reported
// before it is lost in the hash.
QHash<QString, QString> DocUsersAsHash(const QList<QPair<QString, QString>> &pairs)
{
    QHash<QString, QString> hash;
    for (const auto &[name, value] : pairs) {
        EXPECT_FALSE(hash.contains(name)) << name.toStdString() << " twice";
        hash.insert(name, value);
    }
    return hash;
}

} // namespace

// Lists by category are in French order whatever the server's collation
// (SQLite sorts capitals and accents apart), also for a document just added.
TEST_F(DocUsers, FindsAndListsByCategoryInFrenchOrder)
{
    for (const char *label : {"zoo", "Élève absent", "avis de passage", "Zèbre", "école"})
        AddDocument(QString::fromUtf8(label), dcInscription);
    AddDocument(QStringLiteral("Rappel de cotisation"), dcFraisScolaire, kDocUserMail);

    // Built before the next document is saved. The checks further down rely on this order: docs
    // must not know the document that AddDocument saves through another collection.
    TDocUsers docs;
    const int added = AddDocument(QStringLiteral("bulletin d'entrée"), dcInscription);
    // TypeDoc is left alone, yet the dcInscription list below expects this document, so that is
    // the category a new one starts with.
    auto *late = new TDocUser;
    late->Libelle = QStringLiteral("Avant tout");
    docs.Add(late);
    ASSERT_TRUE(docs.Save());

    // The order ignores case and accents at first: "avis de passage" comes between "Avant tout"
    // and "Choix", and "école" before "Élève absent" because c precedes l. A category without
    // documents and the number 42 both give an empty list.
    const struct
    {
        int type;
        QStringList labels;
    } cases[] = {
        {dcInscription,
         {"Autorisation de diffusion de photos", "Avant tout", "avis de passage",
          "Choix du cours de religion, de morale ou de philosophie",
          "Déclaration de choix du cours philosophique", "Demande d'informations administratives", "école",
          "Élève absent", "Zèbre", "zoo"}},
        {dcDiscipline,
         {"Billet de retenue", "Lettre de renvoi aux parents", "Lettre de retenue aux parents"}},
        {dcActivites, {"Avis d'activité"}},
        {dcStage, {}},
        {42, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        // The list starts with a stale entry, to show that ListByType replaces what it is given
        // instead of adding to it.
        TDocUserLines lines = {{QStringLiteral("ancien"), nullptr}};
        docs.ListByType(c.type, lines);
        EXPECT_EQ(Labels(lines), c.labels);
    }
    // The one made by another collection is not in this one until it loads.
    EXPECT_EQ(docs.FindById(added), nullptr);
    // The temporary collection lives until the end of this statement, so the pointer is only
    // compared with null and not kept.
    EXPECT_NE(TDocUsers().FindById(added), nullptr);

    // "zoo" was the first document saved by this test, so it has 2002. 1001 comes with the
    // database but is not marked Systeme, unlike 114.
    const struct
    {
        int id;
        const char *libelle; // null: absent
        bool systeme;
    } finds[] = {
        {114, "Billet de retenue", true},
        {1001, "Demande d'informations administratives", false},
        {2002, "zoo", false},
        {999, nullptr, false},
        {0, nullptr, false},
        {-1, nullptr, false},
    };
    for (const auto &f : finds) {
        SCOPED_TRACE(f.id);
        const TDocUser *d = docs.FindById(f.id);
        // Presence must match before anything else is compared. After this line a document that
        // was found also has an expected label.
        ASSERT_EQ(d != nullptr, f.libelle != nullptr);
        if (d) {
            EXPECT_EQ(d->Libelle, QString::fromUtf8(f.libelle));
            EXPECT_EQ(d->Systeme, f.systeme);
        }
    }
}

// A document keeps the send mode it was given; reserved documents cannot
// be removed, the school's can.
TEST_F(DocUsers, SendModeIsKeptAndOnlyTheSchoolsDocumentsAreRemoved)
{
    const int mine = AddDocument(QStringLiteral("Fiche santé"), dcInscription);
    {
        TDocUsers docs;
        const struct
        {
            // AddDocument gave the first one kDocUserCourrier, so its change to mail is a real
            // one.
            int id;
            int typeEnvoi;
        } changes[] = {{mine, kDocUserMail}, {112, kDocUserMail}, {1002, kDocUserCourrier}};
        for (const auto &c : changes) {
            TDocUser *d = docs.FindById(c.id);
            ASSERT_NE(d, nullptr) << c.id;
            d->TypeEnvoi = c.typeEnvoi;
            // The document is already in docs; handing it to Add again after the edit is how this
            // test passes the change on to Save.
            docs.Add(d);
        }
        ASSERT_TRUE(docs.Save());
    }
    // A new collection, so the send modes compared are those read back from the database.
    TDocUsers docs;
    EXPECT_EQ(docs.FindById(mine)->TypeEnvoi, kDocUserMail);
    EXPECT_EQ(docs.FindById(112)->TypeEnvoi, kDocUserMail);
    EXPECT_EQ(docs.FindById(1002)->TypeEnvoi, kDocUserCourrier);

    const int count = docs.Count();
    for (int id : {114, 100, 999 /* none */}) {
        TDocUser *reserved = docs.FindById(id);
        // 999 has no document and ends here; 114 and 100 go on to the refusal.
        if (!reserved)
            continue;
        try {
            docs.Remove(reserved);
            // Reached only when Remove returns normally. An exception of another type is not
            // caught here and fails the test as well.
            ADD_FAILURE() << id << " removed";
        } catch (const EDistributor &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Impossible de supprimer ce document.\nCe document est "
                                                  "indispensable au fonctionnement du module."));
        }
    }
    // 1003 was there from the start like 114, yet it can be removed: the refusal does not cover
    // all the documents that come with the database. Both removals reach the database with Save,
    // hence the count less two.
    docs.Remove(docs.FindById(mine));
    docs.Remove(docs.FindById(1003));
    ASSERT_TRUE(docs.Save());
    TDocUsers again;
    EXPECT_EQ(again.Count(), count - 2);
    EXPECT_EQ(again.FindById(mine), nullptr);
    EXPECT_EQ(again.FindById(1003), nullptr);
    EXPECT_NE(again.FindById(114), nullptr);
}

// What the editor saves comes back whole from the database: accents, a
// character outside the code page, a table.
TEST_F(DocUsers, RichTextRoundTripKeepsAccentsAndATable)
{
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Tahoma"), 10));
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("Chère Madame [NomResponsable1], l'élève « Zoé » a reçu 12 € — Ω."));
    // Inserting the table leaves the cursor inside it, so the closing sentence needs the move to
    // the end of the document first.
    QTextTable *table = cursor.insertTable(2, 2);
    const QStringList cells = {QStringLiteral("Libellé"), QStringLiteral("Montant"),
                               QStringLiteral("Excursion à Han"), QStringLiteral("15,50 €")};
    // Cells are filled row by row: i = 3 gives row 1, column 1, which holds "15,50 €". The reading
    // loop at the end uses the same numbering.
    for (int i = 0; i < 4; ++i)
        table->cellAt(i / 2, i % 2).firstCursorPosition().insertText(cells[i]);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("Veuillez agréer nos salutations distinguées."));

    const int id = AddDocument(QStringLiteral("Lettre accentuée"), dcInscription);
    {
        TDocUsers docs;
        // SaveContent writes the text by itself; no Save of the collection follows.
        docs.FindById(id)->SaveContent(WriteRtf(doc));
    }
    const QByteArray stored = TDocUsers().FindById(id)->GetContent();
    // The stored RTF must be plain 7-bit text, with accents and symbols written as escapes, so
    // that no character set conversion on the way can alter it.
    for (const char b : stored)
        ASSERT_EQ(static_cast<unsigned char>(b) & 0x80, 0);
    QTextDocument back;
    QString error;
    ASSERT_TRUE(ReadRtf(stored, back, &error)) << error.toStdString();
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    QTextTable *read = nullptr;
    // currentTable gives null for a block outside a table, so the loop passes the opening
    // paragraph and stops at the first block that lies in a cell.
    for (QTextBlock b = back.begin(); b.isValid() && !read; b = b.next())
        read = QTextCursor(b).currentTable();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->rows(), 2);
    ASSERT_EQ(read->columns(), 2);
    for (int i = 0; i < 4; ++i) {
        const QTextTableCell cell = read->cellAt(i / 2, i % 2);
        // Compares the first block of the cell, which is enough as each cell was given a single
        // paragraph.
        EXPECT_EQ(back.findBlock(cell.firstPosition()).text(), cells[i]);
    }
}

// Both calls must return the same pointer, so a change made through one is seen through the other.
// Finding 116 shows that the collection is loaded and not just created.
TEST_F(DocUsers, TheYearKeepsOneCollection)
{
    TEcole ecole(QStringLiteral("0"), 2025, QString(), false, TDateTime(), std::nullopt, false);
    TDocUsers *docs = ecole.GetDocUsers();
    ASSERT_NE(docs, nullptr);
    EXPECT_EQ(ecole.GetDocUsers(), docs);
    EXPECT_NE(docs->FindById(116), nullptr);
}

// Each category's picker: its entries in order, headings inserting nothing.
TEST_F(DocUsers, PickersListTheirCategorysFields)
{
    const struct
    {
        int category;
        int count;
        int headings;
        std::pair<const char *, const char *> first, last; // label, field ("" for a heading)
        std::pair<const char *, const char *> spot;
        // Counted from zero. An entry from the middle reveals an insertion or a swap that the
        // first and last entries would not show.
        int spotIndex;
    } cases[] = {
        {dcInscription,
         73,
         8,
         {"----Info élève----", ""},
         {"Année scolaire", "[AnneeScolaire]"},
         {"Lieu de naissance mère", "[LieuPaysNaissanceMere]"},
         47},
        {dcRepas,
         15,
         0,
         {"Nom", "[Nom]"},
         {"Solde repas", "[SoldeRepas]"},
         {"Code Postal", "[CodePostal]"},
         5},
        {dcFraisScolaire,
         23,
         0,
         {"Nom", "[Nom]"},
         {"Ecole localité", "[LocaliteEcole]"},
         {"code postal", "[CodePostal]"},
         5},
        {dcGarderies,
         13,
         0,
         {"Nom", "[Nom]"},
         {"Solde garderie", "[SoldeGarderie]"},
         {"Date du jour", "[DateJour]"},
         11},
        {dcLumeval,
         25,
         4,
         {"---- Info élèves ----", ""},
         {"Année scolaire", "[AnneeScolaire]"},
         {"Classe du 4e enfant", "[ClasseEleve4]"},
         12},
        {dcDiscipline,
         18,
         3,
         {"---- Info élèves ----", ""},
         {"Date du jour", "[DateJour]"},
         {"---- Discipline ----", ""},
         5},
        {dcActivites,
         19,
         3,
         {"---- Info élèves ----", ""},
         {"Localité école", "[LocaliteEcole]"},
         {"Intra-Extra Muros", "[TypeActivite]"},
         15},
        {dcAbsences, 0, 0, {}, {}, {}, 0},
        {dcSignaletique, 0, 0, {}, {}, {}, 0},
        {dcPersonnel, 0, 0, {}, {}, {}, 0},
        {13, 0, 0, {}, {}, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.category);
        const QList<TDocUserField> &picker = DocUserFieldPicker(c.category);
        // Must stop on a wrong size, because first(), last() and the index below need the entries
        // to exist.
        ASSERT_EQ(picker.size(), c.count);
        int headings = 0;
        for (const TDocUserField &f : picker) {
            // Ties the two signs of a heading together: IsHeading() must agree with a label that
            // begins with two dashes.
            EXPECT_EQ(f.IsHeading(), f.label.startsWith(QLatin1String("--"))) << f.label.toStdString();
            if (f.IsHeading())
                ++headings;
            else
                EXPECT_TRUE(f.field.startsWith(u'[') && f.field.endsWith(u']')) << f.field.toStdString();
        }
        EXPECT_EQ(headings, c.headings);
        // An empty picker has no first or last entry to compare.
        if (!c.count)
            continue;
        const auto is = [](const TDocUserField &f, const std::pair<const char *, const char *> &want) {
            return f.label == QString::fromUtf8(want.first) && f.field == QLatin1String(want.second);
        };
        EXPECT_TRUE(is(picker.first(), c.first)) << picker.first().label.toStdString();
        EXPECT_TRUE(is(picker.last(), c.last)) << picker.last().label.toStdString();
        EXPECT_TRUE(is(picker[c.spotIndex], c.spot)) << picker[c.spotIndex].label.toStdString();
    }
}

// The preview's record has a value for every field a picker offers; the
// settings give the school's ones.
TEST_F(DocUsers, PreviewRecordCoversEveryPickerField)
{
    GlobalParams.ANNEE = 2025;
    GlobalParams.DIR_NOM = QStringLiteral("Verhaegen");
    GlobalParams.DIR_PRENOM = QStringLiteral("Claire");
    GlobalParams.DIR_FONCT = QStringLiteral("Directrice");
    // Grouped unevenly on purpose: the preview must show it in fours, as "BE12 3456 7890 1234".
    GlobalParams.REPA_COMPT = QStringLiteral("BE12 3456789012 34");
    GlobalParams.LOCA_ECOLE = QStringLiteral("Namur");
    const TDateTime today = D(2026, 3, 2);
    const QHash<QString, QString> fields = DocUsersAsHash(DocUserPreviewFields(104, true, today));
    QSet<QString> offered;
    for (int category = 0; category < kDocUserCategories; ++category)
        for (const TDocUserField &f : DocUserFieldPicker(category))
            if (!f.IsHeading()) {
                // Drops the brackets: "[Nom]" has 5 characters, so 3 are taken from index 1,
                // giving "Nom".
                const QString name = f.field.mid(1, f.field.size() - 2);
                offered.insert(name);
                EXPECT_FALSE(fields.value(name).trimmed().isEmpty()) << name.toStdString();
            }
    // The loop has shown that each offered name has a value, so this size leaves room for exactly
    // one name that no picker offers. The set counts a field once even when several pickers have
    // it.
    EXPECT_EQ(fields.size(), offered.size() + 1);

    // The flag passed to DocUserPreviewFields comes back as "1" or "0", and the fee's label
    // depends on the document: 104 and 116 differ.
    const struct
    {
        int document;
        bool coordonnee;
        const char *field;
        const char *value;
    } cases[] = {
        {104, true, "COORDONNEE", "1"},
        {104, false, "COORDONNEE", "0"},
        {104, true, "AnneeScolaire", "2025 - 2026"},
        {104, true, "CompteBancaireEcole", "BE12 3456 7890 1234"},
        {104, true, "NomDirection", "Verhaegen"},
        {104, true, "PrenomDirection", "Claire"},
        {104, true, "FonctionDirection", "Directrice"},
        {104, true, "CommunicationStructuree", "+++265/7270/19105+++"},
        {104, true, "LocaliteEcole", "Namur"},
        {104, true, "DateJour", "2 mars 2026"},
        {104, true, "LibelleFrais", "Frais de photocopies"},
        {116, true, "LibelleFrais", "Excursion au château de Namur"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(DocUsersAsHash(DocUserPreviewFields(c.document, c.coordonnee, today))
                      .value(QLatin1String(c.field)),
                  QString::fromUtf8(c.value));
    }
}

// One variable a box of the transfer form, a blank past the text.
TEST_F(DocUsers, TransferFormHasOneCharacterABox)
{
    // Stored with blanks, but the boxes take the 16 characters without them, so CB5 is "3" and not
    // a blank.
    GlobalParams.REPA_COMPT = QStringLiteral("BE12 3456 7890 1234");
    GlobalParams.REPA_BIC = QStringLiteral("GEBABEBB");
    GlobalParams.REPA_ECOLE = QStringLiteral("Institut des Deux Rives");
    GlobalParams.REPA_ADRES = QStringLiteral("Rue des Deux Rives 12");
    GlobalParams.REPA_CP = QStringLiteral("5000");
    GlobalParams.REPA_LOCAL = QStringLiteral("Namur");
    const QHash<QString, QString> variables = DocUsersAsHash(DocUserTransferFormVariables(D(2026, 3, 2)));
    const struct
    {
        const char *prefix;
        int boxes;
        const char *text;
    } zones[] = {
        {"CB", 16, "BE12345678901234"},
        {"BIC", 8, "GEBABEBB"},
        {"NOM", 26, "Institut des Deux Rives"},
        {"1ADRESSE", 26, "Rue des Deux Rives 12"},
        {"2ADRESSE", 26, "5000 Namur"},
        {"COMMUNICATION", 34, "+++265/7270/19105+++"},
        {"DATE", 6, "020326"},
    };
    int total = 0;
    for (const auto &z : zones) {
        SCOPED_TRACE(z.prefix);
        const QString text = QString::fromUtf8(z.text);
        // Boxes count from 1 and characters from 0. The school's name has 23 characters, so NOM23
        // is "s" and NOM24 to NOM26 are blanks. The "<absent>" default keeps a missing variable
        // from passing for a blank one.
        for (int n = 1; n <= z.boxes; ++n)
            EXPECT_EQ(
                variables.value(QLatin1String(z.prefix) + QString::number(n), QStringLiteral("<absent>")),
                n <= text.size() ? QString(text[n - 1]) : QStringLiteral(" "))
                << n;
        EXPECT_FALSE(variables.contains(QLatin1String(z.prefix) + QString::number(z.boxes + 1)));
        EXPECT_FALSE(variables.contains(QLatin1String(z.prefix) + QStringLiteral("0")));
        total += z.boxes;
    }
    // The zones add up to 142 boxes, so a variable outside them would show here.
    EXPECT_EQ(variables.size(), total);
}

// The street comes from GlobalParams and the number from the NUM_ECOLE parameter; a blank joins
// them. Comparing lists and not hashes also fixes the order of the variables.
TEST_F(DocUsers, SchoolVariablesJoinStreetAndNumber)
{
    ASSERT_TRUE(SetParamValeur(NumeroParam(QLatin1String("NUM_ECOLE")), QStringLiteral("12")));
    GlobalParams.NOM_ECOLE = QStringLiteral("Institut des Deux Rives");
    GlobalParams.ADRS_ECOLE = QStringLiteral("Rue des Deux Rives");
    GlobalParams.CP_ECOLE = QStringLiteral("5000");
    GlobalParams.LOCA_ECOLE = QStringLiteral("Namur");
    GlobalParams.TEL_ECOLE = QStringLiteral("081/12.34.56");
    const QList<QPair<QString, QString>> expected = {
        {"NomEcole", "Institut des Deux Rives"},
        {"AdresseEcole", "Rue des Deux Rives 12"},
        {"CPEcole", "5000"},
        {"LocaliteEcole", "Namur"},
        {"TelephoneEcole", "081/12.34.56"},
        {"DateJour", "2 mars 2026"},
    };
    EXPECT_EQ(DocUserSchoolVariables(D(2026, 3, 2)), expected);
}
