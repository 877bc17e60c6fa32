// The Direction tab's import of the diploma lists: cancelled it reads
// nothing; a refused line is shown and changes no list; accepted it says
// how many rows it wrote. The files are small and fictitious.

#include "internships/ui/ImportListesDiplomesCommande.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "internships/InternshipsSchema.h"
#include "model/student/StudentSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Writes a "#" line ahead of the column names, which the import has to skip. Truncate lets the
// second call replace the first file. A failed ASSERT leaves only this helper, not the calling
// test.
void EcritFichierDiplomes(const QTemporaryDir &dossier, const char *nom, const char *contenu)
{
    QFile f(dossier.filePath(QString::fromLatin1(nom)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("# Fichier fictif de test : ces listes ne sont pas les listes officielles.\n");
    f.write(contenu);
}

} // namespace

TEST(ImportListesDiplomesCommande, CancelRefusalAndImport)
{
    RegisterStudentSchema();
    RegisterInternshipsSchema();
    auto env = std::make_unique<TestDataModule>();
    // The user and the folder chooser are global, so both are kept here and put back at the end.
    const TUser sauveUser = CurrentUser;
    CurrentUser = UtilisateurTousDroits();
    const auto garde = DemandeDossierListesDiplomes();
    QString dossier;
    // dossier is captured by reference: it is still unset for the first import, which counts as a
    // cancelled choice, and assigning it later changes what the chooser answers.
    DemandeDossierListesDiplomes() = [&dossier](QWidget *) { return dossier; };
    const auto lignes = [] { return FirstValue(QStringLiteral("SELECT COUNT(*) FROM LISTE_DIPLOMES_REFERENCE")).toInt(); };
    // Counts are compared with this starting value, so rows already in the table do not matter.
    const int avant = lignes();
    {
        ScriptedMessageResponder boites;
        EXPECT_FALSE(ImporteListesDiplomes(nullptr));
        EXPECT_TRUE(boites.Shown().isEmpty());
    }
    QTemporaryDir temp;
    dossier = temp.path();
    {
        // The first row is valid and the second has "x" as its id. The count must still equal
        // avant, so one bad row holds back the good one too.
        EcritFichierDiplomes(temp, "LISTE_DIPLOMES_REFERENCE.csv",
                             "DIPLOME_ID;DIPLOME_TYPE;LIBELLE;PAYS_ID\n2;1;Bachelier fictif;19\nx;3;Brevet fictif;19\n");
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_FALSE(ImporteListesDiplomes(nullptr));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().first().kind, MessageKind::Warning);
        EXPECT_TRUE(boites.Shown().first().text.contains(QStringLiteral("LISTE_DIPLOMES_REFERENCE")));
        EXPECT_TRUE(boites.Shown().first().text.endsWith(QStringLiteral("Aucune liste n'a été modifiée.")));
        EXPECT_EQ(lignes(), avant);
    }
    {
        // Only the bad id changes, from x to 7. Both rows are now new, giving 2 added, 0 updated
        // and a count of avant + 2.
        EcritFichierDiplomes(temp, "LISTE_DIPLOMES_REFERENCE.csv",
                             "DIPLOME_ID;DIPLOME_TYPE;LIBELLE;PAYS_ID\n2;1;Bachelier fictif;19\n7;3;Brevet fictif;19\n");
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_TRUE(ImporteListesDiplomes(nullptr));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().first().text,
                  QStringLiteral("Listes des diplômes et attestations importées : 2 ligne(s) ajoutée(s), 0 mise(s) à jour."));
        EXPECT_EQ(lignes(), avant + 2);
    }
    DemandeDossierListesDiplomes() = garde;
    CurrentUser = sauveUser;
}
