#pragma once

// The opening the report-card window tests share: the demo school of the
// school year with its report cards, today in February of that year, the
// user's session on the "Bulletins" module, a pupil chosen by class, the
// window docked from a command of the module bar, the boxes' texts and the
// screenshots.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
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

namespace ouverturebulletin {

inline int AnneeScolaireDuJour()
{
    return SchoolYearOf(Clock::Now());
}

// Registered before the test database is built; `enPlus` registers the
// schemas a test reads beyond the report cards'.
struct SchemasEtFevrier
{
    explicit SchemasEtFevrier(int annee, void (*enPlus)() = nullptr)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        if (enPlus)
            enPlus();
        Clock::SetFixed(TDateTime::FromDate(QDate(annee + 1, 2, 10)));
    }
    ~SchemasEtFevrier() { Clock::Reset(); }
};

// User "BULLETINS" on the report-card module, holding its right and
// `autresDroits`.
inline std::unique_ptr<TFrmMain> SessionBulletins(int autresDroits = 0)
{
    const int module = ModuleIndex(QStringLiteral("Bulletins"));
    return OuvreSessionPrincipale(QStringLiteral("BULLETINS"), (1 << module) | autresDroits, module,
                                  QSize(1400, 900));
}

// The first present pupil of `classe` in creation order; 0 without one.
inline int PremierEleveDeClasse(TFrmMain &main, const SchoolFixtureResult &school, const QString &classe)
{
    for (int id : school.studentIds) {
        TEleve *e = main.Ecole()->GetEleveById(id);
        if (!school.leftIds.contains(id) && e && e->Classe && e->Classe->ClasseCode == classe)
            return id;
    }
    return 0;
}

// Selects the pupil in the tree and runs the module bar's command; the
// docked report-card window, null (with a failure) when either is missing.
inline TFrmBulletinEleve *DockeBulletin(TFrmMain &main, int eleveId,
                                        const QString &commande = QStringLiteral("btnBulletinEleve"))
{
    QTreeWidgetItem *noeud = SelectionneEleveArbre(main.tvArbreItm, eleveId, true);
    EXPECT_NE(noeud, nullptr) << eleveId;
    if (!noeud)
        return nullptr;
    main.tvArbreItm->setCurrentItem(noeud);
    QAction *action = main.barModule->findChild<QAction *>(commande);
    EXPECT_NE(action, nullptr) << commande.toStdString();
    if (!action)
        return nullptr;
    action->trigger();
    return qobject_cast<TFrmBulletinEleve *>(main.DockedForm());
}

inline QStringList TextesBoites(const ScriptedMessageResponder &boites)
{
    QStringList l;
    for (const MessageRequest &m : boites.Shown())
        l << m.text;
    return l;
}

// `nom`.png in the tests' screenshot folder.
inline void CaptureEcran(QWidget &w, const QString &nom)
{
    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    QDir().mkpath(dossier);
    EXPECT_TRUE(w.grab().save(dossier + QLatin1Char('/') + nom + QStringLiteral(".png")));
}

// The demo school of `annee` (24 pupils) with its report cards and the
// report-card window's commands; the test opens the session.
class FenetreBulletinBase : private SchemasEtFevrier, public ::testing::Test
{
protected:
    explicit FenetreBulletinBase(int annee = AnneeScolaireDuJour(), void (*enPlus)() = nullptr)
        : SchemasEtFevrier(annee, enPlus), school(BuildSchoolFixture({24, 0, annee}))
    {
        DataModule1->DBItm->StartTransaction();
        AddReportCards(school);
        DataModule1->DBItm->Commit();
        GlobalParams.ANNEE = school.year;
        RegisterBulletinEleveCommands();
    }
    ~FenetreBulletinBase() override
    {
        main.reset();
        UnregisterBulletinEleveCommands();
    }

    void OuvreSession(int autresDroits = 0) { main = SessionBulletins(autresDroits); }

    int PremierEleve(const QString &classe) const { return PremierEleveDeClasse(*main, school, classe); }

    // The window docked for `eleveId`, showing that tab.
    TFrmBulletinEleve *Fenetre(int onglet)
    {
        TFrmBulletinEleve *f = DockeBulletin(*main, eleveId);
        if (f)
            f->TabVue->setCurrentIndex(onglet);
        return f;
    }
    TFrmBulletinEleve *Evaluations() { return Fenetre(TFrmBulletinEleve::OngletEvaluations); }

    // The evaluation grid's row of that label, from row `depuis`; -1 without one.
    static int Ligne(TFrmBulletinEleve *f, const QString &libelle, int depuis = 0)
    {
        for (int r = depuis; r < f->grdEvaluation->rowCount(); ++r)
            if (f->grdEvaluation->cellText(r, 0) == libelle)
                return r;
        return -1;
    }
    static QStringList Colonne0(TFrmBulletinEleve *f)
    {
        QStringList l;
        for (int r = 0; r < f->grdEvaluation->rowCount(); ++r)
            l << f->grdEvaluation->cellText(r, 0);
        return l;
    }

    static QStringList Textes(const ScriptedMessageResponder &boites) { return TextesBoites(boites); }
    static void Capture(QWidget &w, const QString &nom) { CaptureEcran(w, nom); }

    GlobalsSnapshot globals;
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
    int eleveId = 0;
};

} // namespace ouverturebulletin
