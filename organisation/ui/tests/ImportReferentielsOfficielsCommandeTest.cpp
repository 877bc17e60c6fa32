// The Direction tab's import of the official evaluation tables, fed the
// demonstration set's own files: cancelled it reads nothing and says
// nothing; a refused line is shown and changes no table; accepted it says
// how many rows it wrote, and a rerun only updates them.

#include "organisation/ui/ImportReferentielsOfficielsCommande.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "model/evaluation/EvaluationSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

TEST(ImportReferentielsOfficielsCommande, CancelRefusalImportAndRerun)
{
    RegisterEvaluationSchema();
    auto env = std::make_unique<TestDataModule>();
    const TUser sauveUser = CurrentUser;
    CurrentUser = UtilisateurTousDroits();
    const auto garde = DemandeDossierReferentielsOfficiels();
    QTemporaryDir temp;
    const QDir source(QStringLiteral(QUIO_ROOT_DIR "/organisation/referentiels"));
    for (const QString &nom : source.entryList({QStringLiteral("*.csv")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(source.filePath(nom), temp.filePath(nom)));
    const auto lignes = [] {
        return FirstValue(
                   QStringLiteral("SELECT (SELECT COUNT(*) FROM TC_GRILLE_EVALUATION) + (SELECT COUNT(*) "
                                  "FROM LISTE_UAA) + (SELECT COUNT(*) FROM UAA_CRITERE) + (SELECT "
                                  "COUNT(*) FROM INDICATEUR)"))
            .toInt();
    };
    QFile criteres(temp.filePath(QStringLiteral("UAA_CRITERE.csv")));
    ASSERT_TRUE(criteres.open(QIODevice::ReadOnly));
    const QByteArray criteresValides = criteres.readAll();
    criteres.close();

    // The folder answered, the criteria file's content, the result, the box's
    // kind and text (its end for a refusal), the rows then.
    struct Cas
    {
        QString dossier;
        QByteArray criteres;
        bool importe;
        MessageKind genre;
        QString texte;
        int lignes;
    };
    const Cas cas[] = {
        {QString(), criteresValides, false, MessageKind::Warning, QString(), 0},
        {temp.path(), criteresValides + "5;1;x;Critère mal numéroté\n", false, MessageKind::Warning,
         QStringLiteral("Aucun référentiel n'a été modifié."), 0},
        {temp.path(), criteresValides, true, MessageKind::Information,
         QStringLiteral("Référentiels officiels importés : 29 ligne(s) ajoutée(s), 0 mise(s) à jour."), 29},
        {temp.path(), criteresValides, true, MessageKind::Information,
         QStringLiteral("Référentiels officiels importés : 0 ligne(s) ajoutée(s), 29 mise(s) à jour."), 29},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.texte.toStdString());
        ASSERT_TRUE(criteres.open(QIODevice::WriteOnly | QIODevice::Truncate));
        criteres.write(c.criteres);
        criteres.close();
        DemandeDossierReferentielsOfficiels() = [&c](QWidget *) { return c.dossier; };
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        EXPECT_EQ(ImporteReferentielsOfficiels(nullptr), c.importe);
        if (c.texte.isEmpty()) {
            EXPECT_TRUE(boites.Shown().isEmpty());
        } else {
            ASSERT_EQ(boites.Shown().size(), 1);
            EXPECT_EQ(boites.Shown().first().kind, c.genre);
            EXPECT_TRUE(boites.Shown().first().text.endsWith(c.texte))
                << boites.Shown().first().text.toStdString();
        }
        EXPECT_EQ(lignes(), c.lignes);
    }
    DemandeDossierReferentielsOfficiels() = garde;
    CurrentUser = sauveUser;
}
