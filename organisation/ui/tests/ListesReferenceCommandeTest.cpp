// The Direction tab's import of the countries, communes and other schools:
// cancelled it reads nothing; a refused line or a refused right is shown and
// changes no list; accepted it says how many rows it wrote.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "organisation/tests/fixtures/ListesReferenceFixture.h"
#include "organisation/ui/ImportListesReferenceCommande.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Each case starts from empty lists; the boxes are answered OK.
TEST(ImportListesReferenceCommande, CancelRefusalsAndImport)
{
    // Registered once, before the loop builds its first database.
    RegisterDemoSchema();
    QTemporaryDir mauvais;
    {
        // The inner block closes the file, so its content is on disk before the import reads it.
        QFile f(mauvais.filePath(QStringLiteral("LISTE_COMMUNE.csv")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("COMMUNE_ID;LIBELLE_COMMUNE1\n1;Namen\nx;Luik\n");
    }
    TUser sansModule = UtilisateurTousDroits();
    sansModule.Autorisation = 0;
    struct Cas
    {
        const char *nom;
        QString dossier; // empty: the user cancels
        TUser user;
        bool importe;
        // Compared for each box shown, so it has no effect in the cancelled case.
        MessageKind genre;
        QString boite; // empty: none shown
        int lignes;
    };
    const Cas cas[] = {
        {"annulé", QString(), UtilisateurTousDroits(), false, MessageKind::Plain, QString(), 0},
        {"ligne refusée", mauvais.path(), UtilisateurTousDroits(), false, MessageKind::Warning,
         QStringLiteral(
             "Le fichier LISTE_COMMUNE.csv, ligne 3 : la colonne COMMUNE_ID attend un nombre entier "
             "(« x »).\r\n\r\nAucune liste n'a été modifiée."),
         0},
        {"droit refusé", ListesReferenceFixtureDir(), sansModule, false, MessageKind::Warning,
         QStringLiteral("Vous n'êtes pas autorisé à faire cette action."), 0},
        {"importé", ListesReferenceFixtureDir(), UtilisateurTousDroits(), true, MessageKind::Information,
         QStringLiteral(
             "Listes des pays, communes et écoles importées : 9 ligne(s) ajoutée(s), 0 mise(s) à jour."),
         9},
    };
    const TUser sauveUser = CurrentUser;
    // The function returns a reference to the folder question, which lets the test replace it and
    // put it back.
    const auto garde = DemandeDossierListesReference();
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        // A new database for each turn, so the row counts start from zero and the cases do not
        // affect one another.
        TestDataModule env;
        CurrentUser = c.user;
        // Captures the case by reference, which holds because the question is asked within the
        // same turn.
        DemandeDossierListesReference() = [&c](QWidget *) { return c.dossier; };
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_EQ(ImporteListesReference(nullptr), c.importe);
        QStringList vues;
        for (const auto &b : boites.Shown()) {
            vues << b.text;
            EXPECT_EQ(b.kind, c.genre);
        }
        // Comparing whole lists checks the text and also that a single box appeared, or none.
        EXPECT_EQ(vues, c.boite.isEmpty() ? QStringList() : QStringList{c.boite});
        // The three tables are added up, to match the total announced in the message.
        EXPECT_EQ(
            FirstValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM LISTE_PAYS) + (SELECT COUNT(*) FROM "
                                      "LISTE_COMMUNE) + (SELECT COUNT(*) FROM LISTE_ECOLE)"))
                .toInt(),
            c.lignes);
    }
    // The loop uses EXPECT checks, which do not leave the test, so these two lines are reached
    // even after a failure. An ASSERT there would skip them and leave the changed user and
    // question to later tests.
    DemandeDossierListesReference() = garde;
    CurrentUser = sauveUser;
}
