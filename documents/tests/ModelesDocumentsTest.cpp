/*
 * Checks the collection of document models against a test database, from adding and deleting to
 * what a reload gives back. A test fills the tables through a collection or with raw SQL, acts on
 * a TModelesDocuments, calls Save, then looks at the row itself or at a second collection.
 * Building a collection loads the table as it stands, so rows must be in place first, and changes
 * stay in memory until Save.
 */
#include "core/Database.h"
#include "core/base/tests/TestCases.h"
#include "documents/Class_ModelesDocuments.h"
#include "documents/DocumentsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QVariant>
#include <memory>
#include <optional>

namespace {

// Base classes are built in the order listed and before the members, so registering from the first
// base runs ahead of env below. The fixture's constructor body would be too late, as env exists by
// then.
struct ModelesSchemaFirst
{
    ModelesSchemaFirst() { RegisterDocumentsSchema(); }
};

class ModelesDocuments : private ModelesSchemaFirst, public ::testing::Test
{
protected:
    // A saved model; its identifier.
    static int SaveModele(const QString &libelle, int famille = 1, int sousFamille = 0,
                          const QByteArray &layout = QByteArray())
    {
        TModelesDocuments modeles;
        auto *m = new TModeleDocument;
        m->Libelle = libelle;
        m->Famille = static_cast<std::uint8_t>(famille);
        m->SousFamille = sousFamille;
        m->SetLayout(layout);
        EXPECT_EQ(modeles.AddModele(m), m);
        modeles.Save();
        // Read after Save and while modeles still owns m; the pointer must not leave this
        // function.
        return m->Id;
    }

    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }

    // A row of a pupil's document log naming the model.
    static void LogUse(int modeleId)
    {
        // Static, so the keys go on rising from one test to the next and no two log rows of a run
        // share one.
        static int next = 1;
        Exec(QStringLiteral("INSERT INTO DOCUMENT_ELEVE (DOCUMENT_ELEVE_ID, ELEVEID, MODELE_DOCUMENT_ID) "
                            "VALUES (%1, 1, %2)")
                 .arg(next++)
                 .arg(modeleId));
    }

    // A column of the model's row, as the server gives it back; null when the row is gone.
    static std::optional<QVariant> Column(int id, const char *column)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT %1 FROM MODELES_DOCUMENTS WHERE MODELEID = %2")
                        .arg(QLatin1String(column))
                        .arg(id));
        q.Open();
        // Two kinds of nothing are kept apart: no row gives an empty optional, a NULL column an
        // optional holding a null QVariant. So has_value() asks whether the row survived, isNull()
        // whether the column was filled.
        if (q.Eof())
            return std::nullopt;
        return q.Fields(0).IsNull() ? QVariant() : q.Fields(0).Value();
    }

    TestDataModule env;
};

} // namespace

// Empty and repeated titles are refused with a reason and change nothing;
// the refused model is still the caller's. Titles compare with case.
TEST_F(ModelesDocuments, AddRefusesEmptyAndRepeatedTitles)
{
    SaveModele(QStringLiteral("Attestation"));
    const struct
    {
        const char *libelle;
        const char *refusal; // part of the reason; null when accepted
    } cases[] = {
        {"", "titre"},
        {"   ", "titre"},
        {"Attestation", "existe déjà"},
        {"attestation", nullptr},
        {"Convocation", nullptr},
    };
    // Built after the save above, so it already holds "Attestation" and the count starts at 1.
    TModelesDocuments modeles;
    int expected = modeles.Count();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.libelle);
        // The test owns the model until it is accepted: a refused one is freed at the end of the
        // turn, an accepted one must be released or it would be deleted twice.
        auto m = std::make_unique<TModeleDocument>();
        m->Libelle = QString::fromUtf8(c.libelle);
        m->Description = QStringLiteral("gardée");
        QString refusal;
        TModeleDocument *added = modeles.AddModele(m.get(), &refusal);
        if (c.refusal) {
            EXPECT_EQ(added, nullptr);
            EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.refusal))) << refusal.toStdString();
            EXPECT_EQ(m->Description, QStringLiteral("gardée"));
        } else {
            EXPECT_EQ(added, m.get());
            EXPECT_TRUE(refusal.isEmpty());
            EXPECT_EQ(m->State, osNew);
            m.release(); // the collection's now
            ++expected;
        }
        EXPECT_EQ(modeles.Count(), expected);
    }
    modeles.Save();
    TModelesDocuments relu;
    EXPECT_EQ(relu.Count(), 3);

    // A held model renamed onto another's title is refused; keeping its own is an edit.
    TModeleDocument *convocation = relu.FindByLibelle(QStringLiteral("Convocation"));
    ASSERT_NE(convocation, nullptr);
    convocation->Libelle = QStringLiteral("Attestation");
    EXPECT_EQ(relu.AddModele(convocation), nullptr);
    EXPECT_EQ(convocation->State, osNoChange);
    convocation->Libelle = QStringLiteral("Convocation");
    // Handing back a held model is how an edit is declared. The search for repeats has to leave
    // out the model itself, or none could be edited without a new title.
    EXPECT_EQ(relu.AddModele(convocation), convocation);
    EXPECT_EQ(convocation->State, osModified);
}

// Only an absence model of a level that a document log names is retired;
// any other model is deleted, used or not.
TEST_F(ModelesDocuments, DeleteRetiresOnlyUsedAbsenceModelsOfALevel)
{
    // Retiring needs three things at once: family 11, a sub-family above 0 and a log row. The
    // first case has all three; each of the others lacks at least one, as 11/0 has no level and
    // 4/2 is another family.
    const struct
    {
        const char *libelle;
        int famille;
        int sousFamille;
        bool used;
        // Both what DeleteModele returns and whether the row outlives Save.
        bool retired;
    } cases[] = {
        {"Absence niveau 2 utilisée", 11, 2, true, true},     {"Absence niveau 2 libre", 11, 2, false, false},
        {"Absence sans niveau utilisée", 11, 0, true, false}, {"Courrier utilisé", 4, 2, true, false},
        {"Discipline utilisée", 10, 0, true, false},
    };
    std::vector<int> ids;
    for (const auto &c : cases) {
        ids.push_back(SaveModele(QString::fromUtf8(c.libelle), c.famille, c.sousFamille));
        if (c.used)
            LogUse(ids.back());
    }
    TModelesDocuments modeles;
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(modeles.DeleteModele(modeles.FindById(ids[i])), cases[i].retired) << cases[i].libelle;
    modeles.Save();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].libelle);
        const std::optional<QVariant> obsolete = Column(ids[i], "FLG_OBSOLETE");
        ASSERT_EQ(obsolete.has_value(), cases[i].retired);
        if (obsolete)
            EXPECT_EQ(obsolete->toInt(), 1);
    }
    TModelesDocuments relu;
    // One of the five is left. Retired models are still loaded, so a caller that lists models has
    // to look at Obsolete.
    ASSERT_EQ(relu.Count(), 1);
    EXPECT_TRUE(relu.GetItem(0)->Obsolete);
    EXPECT_EQ(relu.GetItem(1), nullptr);
}

// A deletion decided on an unused model is checked again when it is
// written: a log row added in between retires the model.
TEST_F(ModelesDocuments, SaveRetiresAModelUsedSinceItsDeletion)
{
    const int id = SaveModele(QStringLiteral("Absences niveau 3"), 11, 3);
    TModelesDocuments modeles;
    EXPECT_FALSE(modeles.DeleteModele(modeles.FindById(id)));
    LogUse(id);
    modeles.Save();
    // The row is still there: Save turned the planned deletion into a retirement, though
    // DeleteModele had answered false.
    ASSERT_TRUE(Column(id, "FLG_OBSOLETE").has_value());
    EXPECT_EQ(Column(id, "FLG_OBSOLETE")->toInt(), 1);
    // Save must not leave a transaction open, or later statements on the same connection would
    // fall into it.
    EXPECT_FALSE(DataModule1->DBItm->InTransaction());
    // A model never saved is simply dropped.
    auto *nouveau = new TModeleDocument;
    nouveau->Libelle = QStringLiteral("Brouillon");
    modeles.AddModele(nouveau);
    EXPECT_FALSE(modeles.DeleteModele(nouveau));
    EXPECT_EQ(modeles.FindByLibelle(QStringLiteral("Brouillon")), nullptr);
    // Deleted holds what the next Save has to remove. The first model left it when it was saved,
    // and the draft has no row to remove.
    EXPECT_TRUE(modeles.Deleted.isEmpty());
}

// Stored values as other versions left them, read by the rules of the rows.
TEST_F(ModelesDocuments, ReadingRulesOfStoredRows)
{
    // By column: a family of 255 reads as 0, and so does a sub-family of 255, while -1 stays -1.
    // TRACE_PRINT is true when positive (1 and 2, not 0 or -1), FLG_COURRIER when exactly 1 (2 is
    // false), and FLG_OBSOLETE is false for both NULL and 0.
    const struct
    {
        const char *values; // FAMILLE_DOC, SOUS_FAMILLE, TRACE_PRINT, FLG_COURRIER, FLG_OBSOLETE
        int famille;
        int sousFamille;
        bool trace;
        bool courrier;
        bool obsolete;
    } cases[] = {
        {"255, 255, 0, 0, NULL", 0, 0, false, false, false},
        {"255, -1, 2, 1, NULL", 0, -1, true, true, false},
        {"11, 3, 1, 2, 1", 11, 3, true, false, true},
        {"12, 1, -1, 1, 0", 12, 1, false, true, false},
    };
    int id = 0;
    // arg fills both %1 at once, so the first row gets identifier 1 and title M1. Identifiers run
    // from 1, which is why case i is looked up as i + 1.
    for (const auto &c : cases)
        Exec(QStringLiteral("INSERT INTO MODELES_DOCUMENTS (MODELEID, LIBELLE, FAMILLE_DOC, SOUS_FAMILLE, "
                            "TRACE_PRINT, FLG_COURRIER, FLG_OBSOLETE) VALUES (%1, 'M%1', %2)")
                 .arg(++id)
                 .arg(QLatin1String(c.values)));
    TModelesDocuments modeles;
    ASSERT_EQ(modeles.Count(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.values);
        const TModeleDocument *m = modeles.FindById(i + 1);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(int(m->Famille), c.famille);
        EXPECT_EQ(m->SousFamille, c.sousFamille);
        EXPECT_EQ(m->TracePrint, c.trace);
        EXPECT_EQ(m->Courrier, c.courrier);
        EXPECT_EQ(m->Obsolete, c.obsolete);
        EXPECT_TRUE(m->GetLayout().isEmpty());
    }
}

// What a save writes: no family chosen is the byte 255, a disabled
// sub-family -1; the flags as 1/0 and 1/NULL. Read back by the rules.
TEST_F(ModelesDocuments, WritingRulesRoundTrip)
{
    const struct
    {
        int famille; // as the wizard sets it: -1 for no choice
        int sousFamille;
        bool trace;
        bool courrier;
        bool obsolete;
        // The stored and the read family differ in the first case: -1 cast to a byte is 255, which
        // is stored as it is and read back as 0.
        int storedFamille;
        int readFamille;
    } cases[] = {
        {-1, -1, true, false, false, 255, 0},
        {11, 2, false, true, true, 11, 11},
        {12, 0, true, true, false, 12, 12},
    };
    std::vector<int> ids;
    {
        TModelesDocuments modeles;
        int n = 0;
        for (const auto &c : cases) {
            auto *m = new TModeleDocument;
            m->Libelle = QStringLiteral("Modèle %1").arg(++n);
            m->Famille = static_cast<std::uint8_t>(c.famille);
            m->SousFamille = c.sousFamille;
            m->TracePrint = c.trace;
            m->Courrier = c.courrier;
            m->Obsolete = c.obsolete;
            ASSERT_EQ(modeles.AddModele(m), m);
        }
        modeles.Save();
        // Identifiers are taken after Save, in the collection's order, which has to match the
        // order of adding for ids[i] to belong to cases[i].
        for (int i = 0; i < modeles.Count(); ++i)
            ids.push_back(modeles.GetItem(i)->Id);
    }
    TModelesDocuments relu;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(Column(ids[i], "FAMILLE_DOC")->toInt(), c.storedFamille);
        EXPECT_EQ(Column(ids[i], "SOUS_FAMILLE")->toInt(), c.sousFamille);
        EXPECT_EQ(Column(ids[i], "TRACE_PRINT")->toInt(), c.trace ? 1 : 0);
        EXPECT_EQ(Column(ids[i], "FLG_COURRIER")->toInt(), c.courrier ? 1 : 0);
        // Not set is stored as NULL here, not as 0 like the two flags above.
        const QVariant obsolete = *Column(ids[i], "FLG_OBSOLETE");
        EXPECT_EQ(obsolete.isNull(), !c.obsolete);
        const TModeleDocument *m = relu.FindById(ids[i]);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(int(m->Famille), c.readFamille);
        EXPECT_EQ(m->SousFamille, c.sousFamille);
        EXPECT_EQ(m->TracePrint, c.trace);
        EXPECT_EQ(m->Courrier, c.courrier);
        EXPECT_EQ(m->Obsolete, c.obsolete);
    }
}

// A Word file of 1.5 MB (every byte value, zeros included) comes back byte
// for byte, also after an edit of the row and a replaced file.
TEST_F(ModelesDocuments, LayoutRoundTripsByteForByte)
{
    QByteArray layout(1536 * 1024, '\0');
    QRandomGenerator random(26);
    for (char &b : layout)
        b = static_cast<char>(random.bounded(256));
    const int id = SaveModele(QStringLiteral("Lourd"), 4, 0, layout);
    {
        TModelesDocuments modeles;
        TModeleDocument *m = modeles.FindById(id);
        ASSERT_NE(m, nullptr);
        // Compared inside EXPECT_TRUE so that a mismatch does not print the whole file twice.
        EXPECT_TRUE(m->GetLayout() == layout);
        // An edit that does not touch the file: the save must not empty or cut the stored layout.
        m->Description = QStringLiteral("modifié");
        modeles.AddModele(m);
        modeles.Save();
    }
    QByteArray second = layout;
    // Same length, changed at its two ends; code that took the bytes for a C string would lose the
    // final zero.
    second[0] = 'P';
    second[second.size() - 1] = '\0';
    {
        TModelesDocuments modeles;
        TModeleDocument *m = modeles.FindById(id);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->Description, QStringLiteral("modifié"));
        EXPECT_TRUE(m->GetLayout() == layout);
        m->SetLayout(second);
        modeles.AddModele(m);
        modeles.Save();
    }
    TModelesDocuments relu;
    ASSERT_NE(relu.FindById(id), nullptr);
    EXPECT_EQ(relu.FindById(id)->GetLayout().size(), second.size());
    EXPECT_TRUE(relu.FindById(id)->GetLayout() == second);
}

TEST_F(ModelesDocuments, LabelsAndTheYearsCollection)
{
    // Families outside the list, such as 13 and -1, give an empty label and no sub-families
    // instead of an error. Of these cases 11 and 12 have sub-families, 4 and 2 of them.
    const struct
    {
        int famille;
        const char *label;
        int sousFamilles;
    } cases[] = {{0, "", 0},         {1, "Attestations", 0},  {7, "Contrats de Stage", 0},
                 {11, "Absence", 4}, {12, "Signalétique", 2}, {13, "", 0},
                 {-1, "", 0}};
    EXPECT_EQ(FamillesDocuments().size(), kFamillesDocuments);
    for (const auto &c : cases) {
        EXPECT_EQ(FamilleDocumentLabel(c.famille), QString::fromUtf8(c.label)) << c.famille;
        EXPECT_EQ(SousFamillesDocuments(c.famille).size(), c.sousFamilles) << c.famille;
    }
    // The position in the list is the sub-family number: 2 is level 2, as SousFamille holds it in
    // the tests above.
    EXPECT_EQ(SousFamillesAbsence().at(2), QStringLiteral("Absences niveau 2"));
    EXPECT_EQ(SousFamillesSignaletique().at(1), QStringLiteral("Frais scolaires impayés"));

    const int id = SaveModele(QStringLiteral("Attestation"));
    TEcole ecole(QStringLiteral("0"), 2025, QString(), false, TDateTime(), std::nullopt, false);
    TModelesDocuments *modeles = ecole.GetModelesDocuments();
    ASSERT_NE(modeles, nullptr);
    // A second call gives the same object, so callers share one set of models and their edits.
    EXPECT_EQ(ecole.GetModelesDocuments(), modeles);
    EXPECT_NE(modeles->FindById(id), nullptr);
}
