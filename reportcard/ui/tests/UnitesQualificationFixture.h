/*
 * Prepares the database rows and the open session from which tests of the qualification-unit grid
 * start. The constructor rewrites the rows of class 5G and of the report-card model before any
 * session exists. The static helpers then add units and set the option code, and Ouvre opens the
 * session and picks the pupil. Tests seed units and codes before Ouvre, but need it first for
 * anything that uses eleveId or grille.
 */
#pragma once

// A qualifying fifth year ("5G" taught as technical qualification) whose
// report cards use the qualification-unit model 352 and whose grids have no
// grouped option; the user holds the report cards' and the school's rights.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/StringGrid.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "reportcard/ui/tests/OuvertureBulletin.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <memory>

namespace unitesqualificationtest {

using namespace ouverturebulletin;

constexpr int kModeleUnites = 352;

class UnitesQualificationBase : public FenetreBulletinBase
{
protected:
    UnitesQualificationBase()
    {
        ExecSql(QStringLiteral("UPDATE CLASSE SET TYPE_ENSEIGNEMENT = 3 WHERE CLASSE_CODE = '5G'"));
        // The three tables share MODELEID, so they change together; a table left at 320 would no
        // longer match the two others.
        for (const char *table : {"BULLETIN_MODELE", "BULLETIN_MODELE_PERIODE", "BULLETIN_CLASSE"})
            ExecSql(QStringLiteral("UPDATE %1 SET MODELEID = %2 WHERE MODELEID = 320")
                        .arg(QLatin1String(table))
                        .arg(kModeleUnites));
        // A null code is the starting state; a test that wants an option calls CodeGrilles.
        ExecSql(QStringLiteral("UPDATE GRILLE SET CODE_OPTION_GRP = NULL WHERE CLASSE_CODE = '5G'"));
        // Lifts both counters above the ids that tests insert by hand, 9101 to 9902, so that an id
        // drawn from them cannot collide.
        ExecSql(QStringLiteral(
            "UPDATE COUNTERS SET VALUE = 20000 WHERE TABLE_NAME IN ('LISTE_UAA', 'ELEVE_UAA')"));
    }

    // The school's own units of option "8327": numbers 1 and 2.
    static void UnitesPropres()
    {
        // LIBELLE and PROFIL_FORMATION stay null here, unlike in UnitesProfil, so the option's
        // name cannot come from these rows.
        ExecSql(QStringLiteral("INSERT INTO LISTE_UAA (LISTE_UAA_ID, TYPE_ETUDE, NUM_OPTION, LIBELLE, "
                               "NUM_UUA, PROFIL_FORMATION, "
                               "ANNEE_VALIDATION, LIBELLE_UQ, ABREVIATION_UQ, FLG_INTERNE) VALUES "
                               "(9101, 'TQ', '8327', NULL, 1, NULL, 5, 'Accueil du client', 'ACC', '1'), "
                               "(9102, 'TQ', '8327', NULL, 2, NULL, 6, 'Vente conseil', 'VTE', '1')"));
    }
    // Two certification profiles of the SFMQ, options "2000" and "1500",
    // read in the fifth and sixth years.
    static void UnitesProfil()
    {
        // The trailing blank of 'Accueillir ' matters: joined with 'le client' it gives
        // "Accueillir le client".
        ExecSql(QStringLiteral(
            "INSERT INTO LISTE_UAA (LISTE_UAA_ID, TYPE_ETUDE, NUM_OPTION, LIBELLE, NUM_UUA, "
            "PROFIL_FORMATION, "
            "ANNEE_VALIDATION, LIBELLE_UQ, ABREVIATION_UQ, FLG_INTERNE, ANNEE_DEPART, LIBELLE_UAA, "
            "LIBELLE_UAA_2) "
            "VALUES (9201, 'TQ', '2000', 'Vendeur', 1, 'VEN', 56, 'UQ 1', NULL, NULL, 2015, 'Accueillir ', "
            "'le client'), "
            "(9202, 'TQ', '2000', 'Vendeur', 2, 'VEN', 56, 'UQ 2', NULL, NULL, 2015, 'Encaisser', NULL), "
            "(9301, 'TQ', '1500', 'Agent de maintenance', 1, 'MNT', 6, 'UQ 1', NULL, NULL, 2015, "
            "'Entretenir', "
            "NULL)"));
    }
    // Sets the code on every grid of 5G, whichever one the pupil follows.
    static void CodeGrilles(const QString &code)
    {
        ExecSql(
            QStringLiteral("UPDATE GRILLE SET CODE_OPTION_GRP = '%1' WHERE CLASSE_CODE = '5G'").arg(code));
    }

    // The ASSERT macros need a void function and leave only this one when they fail, not the test
    // that called it.
    void Ouvre()
    {
        OuvreSession(1 << ModuleIndex(QStringLiteral("Etablissement")));
        eleveId = PremierEleve(QStringLiteral("5G"));
        ASSERT_GT(eleveId, 0);
        eleve = main->Ecole()->GetEleveById(eleveId);
        grille = eleve->GetGrille();
        ASSERT_NE(grille, nullptr);
    }

    // Reads the table rather than the loaded grid object, so it shows what was really stored.
    // Ouvre must have set grille.
    QVariant CodeStocke() const
    {
        return FirstValue(QStringLiteral("SELECT CODE_OPTION_GRP FROM GRILLE WHERE CLASSE_CODE = '5G' AND "
                                         "GRILLE_CODE = '%1'")
                              .arg(grille->GrilleCode));
    }
    static int NombreUnites(const QString &option)
    {
        return FirstValue(
                   QStringLiteral("SELECT COUNT(*) FROM LISTE_UAA WHERE NUM_OPTION = '%1'").arg(option))
            .toInt();
    }

    // Both are null until Ouvre and belong to the session's objects; the fixture never deletes
    // them.
    TEleve *eleve = nullptr;
    TGrille *grille = nullptr;
};

} // namespace unitesqualificationtest
