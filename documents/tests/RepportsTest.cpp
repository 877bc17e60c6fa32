/*
 * Checks that saved lists, their columns and document layouts survive a trip through the database.
 * Tests write through the container classes or direct SQL, then compare what a newly built
 * container loads, or what a raw query counts, with what was written. Containers read their rows
 * when constructed, so an object built before a change keeps the older picture; several tests
 * depend on that. Writes go through Add followed by Save, while deleting a list takes effect
 * without a Save.
 */
#include "core/Database.h"
#include "core/base/tests/TestCases.h"
#include "documents/Class_Repports.h"
#include "documents/DocumentsSchema.h"
#include "documents/ModelesDocumentsQuio.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Googletest builds a new fixture for each test, so the exact row counts below rely on starting
// from empty tables.
class SavedLists : public ::testing::Test
{
protected:
    SavedLists()
    {
        // The schema has to be registered before the data module is constructed, so that it is
        // already known when the test environment comes up.
        RegisterDocumentsSchema();
        env = std::make_unique<TestDataModule>();
    }
    // A saved list with one column a code.
    int SaveList(const QString &nom, const QList<int> &codes, int groupe = 0)
    {
        TRepports lists;
        auto *r = new TRepport;
        r->Nom = nom;
        r->GroupeId = groupe;
        lists.Add(r);
        // The list is saved before its columns because they refer to it through ParentRepportId,
        // and its Id is what the caller gets back.
        lists.Save();
        for (int i = 0; i < codes.size(); ++i) {
            auto *c = new TRepportItem;
            c->CodeDocument = codes[i];
            c->Titre = QStringLiteral("Colonne %1").arg(i);
            c->Position = i;
            r->GetItems()->Add(c);
        }
        r->GetItems()->Save();
        return r->Id;
    }
    // toInt yields 0 for a missing or non-numeric value, so this suits COUNT queries, not telling
    // NULL from zero.
    static int Count(const QString &sql) { return FirstValue(sql).toInt(); }
    std::unique_ptr<TestDataModule> env;
};

} // namespace

TEST_F(SavedLists, ColumnsRoundTripUnderTheirOwnList)
{
    const int a = SaveList(QStringLiteral("Classes"), {92, 17});
    // Both lists hold code 17, and 92 is a column of the first but only the group of the second. A
    // lookup that leaked across lists or confused group with column would show up below.
    const int b = SaveList(QStringLiteral("Adresses"), {17, 29, 32}, 92);
    TRepports lists;
    ASSERT_EQ(lists.Count(), 2);
    // By name.
    EXPECT_EQ(lists.GetItem(0)->Id, b);
    TRepport *liste = lists.FindById(b);
    ASSERT_NE(liste, nullptr);
    EXPECT_EQ(liste->GroupeId, 92);
    ASSERT_EQ(liste->GetItems()->Count(), 3);
    EXPECT_EQ(lists.FindById(a)->GetItems()->Count(), 2);
    TRepportItem *adresse = liste->GetItems()->FindByCode(29);
    ASSERT_NE(adresse, nullptr);
    EXPECT_EQ(adresse->ParentRepportId, b);
    // Code 29 sits at index 1 of {17, 29, 32}, hence the title "Colonne 1" and position 1.
    EXPECT_EQ(adresse->Titre, "Colonne 1");
    EXPECT_EQ(adresse->Position, 1);
    EXPECT_EQ(liste->GetItems()->FindByCode(92), nullptr);

    // Every column value and list option comes back; a list saved without a
    // group no longer has one.
    adresse->Operateur1 = QStringLiteral("in");
    // The apostrophe and the comma check that the value is stored whole, neither breaking the SQL
    // nor being split.
    adresse->Condition1 = QStringLiteral("Rue de l'Eglise 4,Place Verte 1");
    adresse->Operateur2 = QStringLiteral("<>");
    adresse->Condition2 = QStringLiteral("Place Verte 1");
    adresse->Longueur = 61;
    adresse->IndexPos = 2;
    // Adding an object the list already holds submits its changes; the following Save updates the
    // existing row.
    liste->GetItems()->Add(adresse);
    liste->GetItems()->Save();
    liste->GroupeId = 0;
    liste->PrintTotalGroupe = true;
    liste->GroupeParPage = true;
    liste->Orientation = 2;
    lists.Add(liste);
    lists.Save();
    // Group 0 stands for no group: the column holds no value, yet it loads as 0 again.
    EXPECT_FALSE(FirstValue(QStringLiteral("SELECT GROUPE_ID FROM REPPORT WHERE REPPORT_ID = %1").arg(b)).isValid());
    TRepports relues;
    TRepport *relue = relues.FindById(b);
    EXPECT_EQ(relue->GroupeId, 0);
    EXPECT_TRUE(relue->PrintTotalGroupe);
    EXPECT_TRUE(relue->GroupeParPage);
    EXPECT_EQ(relue->Orientation, 2);
    const TRepportItem *c = relue->GetItems()->FindByCode(29);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Operateur1, "in");
    EXPECT_EQ(c->Condition1, "Rue de l'Eglise 4,Place Verte 1");
    EXPECT_EQ(c->Operateur2, "<>");
    EXPECT_EQ(c->Condition2, "Place Verte 1");
    EXPECT_EQ(c->Longueur, 61);
    EXPECT_EQ(c->IndexPos, 2);
}

// The window saves a list and its columns, then saves them again as the
// user goes on: the rows it wrote are the ones it changes.
TEST_F(SavedLists, ColumnsSavedTwiceByTheSameList)
{
    TRepports lists;
    auto *r = new TRepport;
    r->Nom = QStringLiteral("Deux fois");
    RunInRepportTransaction([&] {
        lists.Add(r);
        lists.Save();
        for (int code : {17, 18}) {
            auto *c = new TRepportItem;
            c->CodeDocument = code;
            r->GetItems()->Add(c);
        }
        r->GetItems()->Save();
    });
    // The same objects are reused without reloading, so they must still match the rows the first
    // transaction wrote. A second insert would make the count of lists 2 instead of 1.
    RunInRepportTransaction([&] {
        r->Nom = QStringLiteral("Deux fois, changée");
        lists.Add(r);
        lists.Save();
        TRepportItem *nom = r->GetItems()->FindByCode(17);
        nom->Titre = QStringLiteral("Nom de famille");
        nom->Longueur = 40;
        r->GetItems()->Add(nom);
        r->GetItems()->Delete(r->GetItems()->FindByCode(18));
        r->GetItems()->Save();
    });
    TRepports relues;
    ASSERT_EQ(relues.Count(), 1);
    EXPECT_EQ(relues.GetItem(0)->Nom, "Deux fois, changée");
    ASSERT_EQ(relues.GetItem(0)->GetItems()->Count(), 1);
    EXPECT_EQ(relues.GetItem(0)->GetItems()->GetItem(0)->Titre, "Nom de famille");
    EXPECT_EQ(relues.GetItem(0)->GetItems()->GetItem(0)->Longueur, 40);
}

TEST_F(SavedLists, ABlankNameIsRefused)
{
    for (const char *nom : {"", "   "}) {
        TRepports lists;
        // The test keeps ownership, since a refused Add leaves the object out of the list.
        auto r = std::make_unique<TRepport>();
        r->Nom = QString::fromLatin1(nom);
        try {
            lists.Add(r.get());
            FAIL() << "accepted «" << nom << "»";
        } catch (const ERepportError &e) {
            EXPECT_EQ(e.Message(), "Un nom est obligatoire pour ce rapport");
        }
        EXPECT_EQ(lists.Count(), 0);
        // Saving after the refusal shows that nothing was left pending; the table must still be
        // empty at the end.
        lists.Save();
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPPORT")), 0);
}

TEST_F(SavedLists, AListGoesWithItsColumnsInOneTransaction)
{
    const int gardee = SaveList(QStringLiteral("Gardée"), {17});
    const int id = SaveList(QStringLiteral("Supprimée"), {17, 18});
    const QString colonnes = QStringLiteral("SELECT COUNT(*) FROM REPPORT_ITEM WHERE PARENT_REPPORT_ID = %1");
    const QString liste = QStringLiteral("SELECT COUNT(*) FROM REPPORT WHERE REPPORT_ID = %1");
    {
        // Another workstation renamed the list since it was read: the list's
        // delete is refused, and its columns stay with it.
        TRepports lists;
        // The update must come after the list is loaded: only then does the copy in memory differ
        // from the row, which makes the delete fail.
        DataModule1->DBItm->Execute(
            QStringLiteral("UPDATE REPPORT SET NOM = 'Renommée' WHERE REPPORT_ID = %1").arg(id));
        EXPECT_THROW(lists.Delete(lists.FindById(id)), EDistributor);
        // The failed delete must also close the transaction it opened, or later work would run
        // inside it.
        EXPECT_FALSE(DataModule1->DBItm->InTransaction());
        EXPECT_EQ(Count(liste.arg(id)), 1);
        EXPECT_EQ(Count(colonnes.arg(id)), 2);
    }
    {
        // Inside a caller's transaction, its rollback takes both back.
        TRepports lists;
        DataModule1->DBItm->StartTransaction();
        // This container was loaded after the rename, so its copy matches the row and the delete
        // is accepted.
        lists.Delete(lists.FindById(id));
        EXPECT_EQ(Count(liste.arg(id)), 0);
        DataModule1->DBItm->Rollback();
        EXPECT_EQ(Count(liste.arg(id)), 1);
        EXPECT_EQ(Count(colonnes.arg(id)), 2);
    }
    // A new container is needed because the previous one already dropped the list that the
    // rollback restored.
    TRepports lists;
    lists.Delete(lists.FindById(id));
    EXPECT_EQ(Count(liste.arg(id)), 0);
    EXPECT_EQ(Count(colonnes.arg(id)), 0);
    EXPECT_EQ(Count(colonnes.arg(gardee)), 1);
    EXPECT_EQ(TRepports().Count(), 1);
}

TEST_F(SavedLists, BuiltInLayoutsRoundTrip)
{
    EXPECT_EQ(TModelesDocumentsQuio().Count(), 0);
    // The length is explicit because the data starts with a zero byte, which would otherwise end
    // the string at once: 3 raw bytes plus 12 characters make 15.
    const QByteArray layout("\x00\x01\xFFmise en page", 15);
    {
        TModelesDocumentsQuio modeles;
        for (bool custom : {true, false}) {
            auto *m = new TModeleModeleDocumentQuio;
            m->TypeModule = 3;
            m->TypeSousModule = 1;
            m->TypeFonction = 7;
            m->Libelle = custom ? QStringLiteral("Bulletin adapté") : QStringLiteral("Sans mise en page");
            m->Layout = custom ? layout : QByteArray();
            m->Custom = custom;
            m->Version = 2;
            modeles.Add(m);
        }
        modeles.Save();
    }
    // An empty layout and a false flag are both stored as NULL, so exactly one of the two rows
    // matches.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_QUIO WHERE LAYOUT IS NULL AND FLG_CUSTOM IS NULL")),
              1);
    TModelesDocumentsQuio relus;
    ASSERT_EQ(relus.Count(), 2);
    const TModeleModeleDocumentQuio *m = relus.GetItem(0);
    EXPECT_GT(m->Id, 0);
    EXPECT_EQ(m->Libelle, "Bulletin adapté");
    EXPECT_EQ(m->Layout, layout);
    EXPECT_TRUE(m->Custom);
    EXPECT_EQ(m->TypeFonction, 7);
    EXPECT_EQ(m->Version, 2);
    EXPECT_TRUE(relus.GetItem(1)->Layout.isEmpty());
    EXPECT_FALSE(relus.GetItem(1)->Custom);
}
