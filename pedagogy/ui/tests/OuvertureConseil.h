/*
 * Gives the council tests a filled database, a fixed date and, on request, a real main window. The
 * constructor of the fixture prepares the data and registers the window's commands; a test then
 * calls OuvreSession, which must come before anything that reads the main window. Docke triggers
 * the toolbar command and selects a pupil in the tree, so tests take the same path as a user.
 * Councils and observations are written through the model's own lists and saved at once. On the
 * way out the main window goes first, then its commands, then the data.
 */
#pragma once

// The council windows on the fixture school: today in February of the
// year, the report cards written, four remediation types offered to every
// class, the session on the "Bulletins" tab and the council window docked
// from its command.

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_ConseilsClasse.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/ConseilsClasse.h"
#include "pedagogy/ui/Frm_ConseildeClasse.h"
#include "platform/TDatabase.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QToolBar>
#include <QTreeWidget>

#include <memory>

namespace ouvertureconseil {

inline int AnneeDuJour()
{
    return SchoolYearOf(Clock::Now());
}

// Undone by its destructor, so the fixed date does not leak into the next test.
struct SchemasEtFevrier
{
    SchemasEtFevrier()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        // The year is read from the real clock before the date is fixed. A school year of 2024
        // gives 10 February 2025.
        const int annee = AnneeDuJour();
        Clock::SetFixed(TDateTime::FromDate(QDate(annee + 1, 2, 10)));
    }
    ~SchemasEtFevrier() { Clock::Reset(); }
};

inline int Compte(const QString &sql)
{
    // A result that is not a number counts as 0.
    return FirstValue(sql).toInt();
}

// The texts come in the order in which the boxes were shown.
inline QStringList TextesBoites(const ScriptedMessageResponder &boites)
{
    QStringList l;
    for (const MessageRequest &m : boites.Shown())
        l << m.text;
    return l;
}

inline void Capture(QWidget &w, const QString &nom)
{
#ifdef QUIO_SCREENSHOT_DIR
    // A failed save is reported without stopping the test. When the folder is not defined at build
    // time, the function does nothing.
    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    QDir().mkpath(dossier);
    EXPECT_TRUE(w.grab().save(dossier + QLatin1Char('/') + nom + QStringLiteral(".png")));
#else
    (void)w;
    (void)nom;
#endif
}

// The private base comes first on purpose: bases are built before members, so the schemas are
// registered and the date fixed before the database and the school exist. It is destroyed last,
// after all that depends on it.
class FenetreConseilBase : private SchemasEtFevrier, public ::testing::Test
{
protected:
    // AnneeDuJour already reads the fixed February date here.
    FenetreConseilBase() : school(BuildSchoolFixture({24, 0, AnneeDuJour()}))
    {
        DataModule1->DBItm->StartTransaction();
        AddReportCards(school);
        DataModule1->DBItm->Commit();
        GlobalParams.ANNEE = school.year;
        DataModule1->DBItm->Execute(
            QStringLiteral("INSERT INTO TYPE_REMEDIATION (TYPE_REMEDIATION_ID, LIBELLE, TYPE_CHAMPS, DEGRE, "
                           "OBSOLETE) VALUES (1, 'Etude dirigée', 0, 0, NULL), (2, 'Contrat', 1, 0, NULL), "
                           "(3, 'Cours de rattrapage', 2, 0, NULL), (4, 'Tutorat', 3, 0, NULL)"));
        // Done before a test opens its session, as Docke looks for the command's button in the bar
        // of the main window.
        InstallConseildeClasseCommands();
    }
    ~FenetreConseilBase() override
    {
        // Closed by hand because this body runs before the members are destroyed: otherwise the
        // commands would be unregistered while the window still shows them.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnConseilClasse2"));
        UnregisterModuleCommand(QStringLiteral("btnConseilClasseTitulaire"));
    }

    void OuvreSession()
    {
        const int module = ModuleIndex(QStringLiteral("Bulletins"));
        // The mask has the one bit of this module: an index of 3 would give 8.
        main = OuvreSessionPrincipale(QStringLiteral("CONSEIL"), 1 << module, module, QSize(1400, 900));
    }

    TEleve *Eleve(int id) const { return main->Ecole()->GetEleveById(id); }

    // Present secondary pupils whose report card has subject lines.
    QList<int> Secondaires() const
    {
        QList<int> ids;
        for (int id : school.studentIds) {
            TEleve *e = Eleve(id);
            // Leaves out pupils who left, the one who changes class, those without a class and the
            // classes whose code starts with M or P.
            if (school.leftIds.contains(id) || id == school.classChangerId || !e || !e->Classe ||
                e->Classe->ClasseCode.startsWith(QLatin1Char('M')) ||
                e->Classe->ClasseCode.startsWith(QLatin1Char('P')))
                continue;
            // The answer is kept before the report cards are released, and the release happens
            // with or without lines.
            const bool lignes = !LignesPremierePeriode(*e).isEmpty();
            e->ReleaseBulletins();
            if (lignes)
                ids << id;
        }
        return ids;
    }

    // The window docked from the tab, showing the pupil.
    TFrmConseildeClasse *Docke(int eleveId)
    {
        QAction *a = main->barModule->findChild<QAction *>(QStringLiteral("btnConseilClasse2"));
        EXPECT_NE(a, nullptr);
        // A fatal assertion cannot be used in a function that returns a value, hence the check
        // followed by a return. Callers have to test the pointer.
        if (!a)
            return nullptr;
        a->trigger();
        auto *f = dynamic_cast<TFrmConseildeClasse *>(main->DockedForm());
        EXPECT_NE(f, nullptr);
        // An id of 0 leaves the selection of the tree as it is.
        if (f && eleveId)
            Selectionne(eleveId);
        return f;
    }

    void Selectionne(int eleveId)
    {
        QTreeWidgetItem *noeud = SelectionneEleveArbre(main->tvArbreItm, eleveId, true);
        // Fatal for this helper alone: the calling test goes on after it.
        ASSERT_NE(noeud, nullptr) << eleveId;
        main->tvArbreItm->setCurrentItem(noeud);
    }

    // A stored council of the pupil.
    TConseilClasse *Conseil(TEleve *e, TDateTime date, int periode = 0, const QString &educateur = {})
    {
        // The returned council is the very object put in the pupil's list, so a test can go on to
        // add observations to it.
        TConseilsClasse *liste = e->GetConseilsClasse();
        auto *c = new TConseilClasse(liste);
        c->DATE_CONSEIL = date;
        c->PERIODE_BULLETIN = periode;
        c->SUIVI_EDUCATEUR = educateur;
        liste->Add(c);
        EXPECT_TRUE(liste->Save());
        return c;
    }

    void Observation(TConseilClasse *c, int matiereId, const QString &texte)
    {
        auto *s = new TSuiviScolaire;
        s->MATIERE_ID = matiereId;
        s->OBSERVATION = texte;
        c->GetSuivis()->Add(s);
        c->GetSuivis()->Save();
    }

    // Members are built in this order and destroyed in reverse. The database must precede the
    // school written into it, and the globals are captured before the constructor changes the
    // year.
    GlobalsSnapshot globals;
    // A box nobody expected fails the test instead of waiting for a click.
    ScriptedMessageResponder boitesImprevues;
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
};

} // namespace ouvertureconseil
