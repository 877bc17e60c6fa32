/*
 * Signs a user in to the main window against a fake platform, so that tests can drive the pupil
 * access and results windows and then read the database. The constructor works in a fixed order:
 * schemas, database and school, stored parameters, platform, then module installation; the
 * destructor takes it all down again. It does not open the window: a test calls Ouvre() first,
 * because OuvreConnexion() and OuvreResultats() both dereference m_main. A derived fixture adds
 * pupils with results and phone numbers for the publication tests.
 */
#pragma once

// The logged-in main window on the Lumeval tab with the fake platform behind
// the real engine: pupils' accesses and the results publication.

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineSchema.h"
#include "documents/DocumentsSchema.h"
#include "documents/SmsRoutes.h"
#include "fees/FeesSchema.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportEngine.h"
#include "platformsync/ConnexionEleves.h"
#include "platformsync/PlatformSyncSchema.h"
#include "platformsync/tests/SynchroFixture.h"
#include "platformsync/tests/fakeplatform/FakePlatform.h"
#include "platformsync/ui/Frm_ConnexionEleve.h"
#include "platformsync/ui/Frm_SynchroResultat.h"
#include "platformsync/ui/InstallPlatformSync.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace accesresultatstest {

using synchrotest::Param;

// Registers from a constructor so that it can serve as a base class and run before the fixture's
// own constructor body creates the database.
struct AerSchemas
{
    AerSchemas()
    {
        RegisterDemoSchema();
        RegisterPlatformSyncSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        RegisterFeesSchema();
        RegisterDisciplineSchema();
        RegisterDocumentsSchema();
    }
};

// Flattens the tree depth first, each parent before its children. The walk is a std::function
// because a lambda cannot call itself by name. The tree must not be null.
inline QList<QTreeWidgetItem *> AerNoeuds(QTreeWidget *arbre)
{
    QList<QTreeWidgetItem *> out;
    std::function<void(QTreeWidgetItem *)> parcours = [&](QTreeWidgetItem *item) {
        out << item;
        for (int i = 0; i < item->childCount(); ++i)
            parcours(item->child(i));
    };
    for (int i = 0; i < arbre->topLevelItemCount(); ++i)
        parcours(arbre->topLevelItem(i));
    return out;
}

// AerSchemas stands first in the base list, so its registrations are done before the rest of the
// fixture is built.
class AccesEtResultats : private AerSchemas, public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_pki = new TestPki; }
    static void TearDownTestSuite()
    {
        // A derived suite runs this pair again for itself, hence the pointer goes back to null.
        delete s_pki;
        s_pki = nullptr;
    }
    AccesEtResultats()
    {
        // Copied before anything below can change the global parameters; the destructor puts the
        // copy back.
        m_sauves = GlobalParams;
        m_env = std::make_unique<TestDataModule>();
        m_ecole = BuildSchoolFixture({20, 0, 2024});
        Param(QStringLiteral("ANNEE"), QStringLiteral("2024"));
        Param(QStringLiteral("WEB_VERS"), QStringLiteral("1"));
        Param(QStringLiteral("SYNCH_ABS"), QStringLiteral("2024-09-01 08:00:00"));
        Param(QStringLiteral("SYNCH_PHOT"), QStringLiteral("2024-09-01 08:00:00"));
        // The settings name the CA file of the same PKI the fake platform is built from, so both
        // ends use one set of certificates.
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), s_pki->CaFile());
        m_plateforme = std::make_unique<fakeplatform::TFaussePlateforme>(*s_pki);
        m_plateforme->Annee(2024);
        // The address exists only once the fake platform does, and LoadParameters() comes after
        // the last Param() so that it finds every value.
        Param(QStringLiteral("WEB_URL"), m_plateforme->WebUrl());
        DataModule1->LoadParameters();
        Secrets::SetSchoolKeyFile(m_cles.filePath(QStringLiteral("quio-ecole.key")));
        InstallPlatformSync();
        // Every pupil starts without access, each with a row.
        ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET FLG_STATUT_LMV = 0, MAIL_PASSWORD = NULL"));
        // The update above touches existing rows only, so a pupil without one gets it here. Pupils
        // left out by Presents() are not given a row.
        for (int id : Presents())
            if (FirstValue(QStringLiteral("SELECT COUNT(*) FROM INFO_ELEVE WHERE ELEVE_ID = %1").arg(id)).toInt() == 0)
                ExecSql(QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID, FLG_STATUT_LMV) VALUES (%1, 0)").arg(id));
    }
    ~AccesEtResultats() override
    {
        // The fixture sets neither hook. Clearing them keeps a replacement made by one test from
        // reaching the next.
        SetReportPreviewHandler(nullptr);
        SetAppelSpryngForTests({});
        // The window goes while the platform, the parameters and the database still exist; the
        // database module goes last.
        m_main.reset();
        m_plateforme.reset();
        Secrets::SetSchoolKeyFile(QString());
        // Removes the whole group, not just the FichierCA key written by the constructor.
        QSettings().remove(QStringLiteral("Deploiement"));
        GlobalParams = m_sauves;
        m_env.reset();
    }
    // The pupils present all year, the adult left out.
    QList<int> Presents() const
    {
        // Keeps the order of studentIds, so taking the first few gives the same pupils each time.
        QList<int> ids;
        for (int id : m_ecole.studentIds)
            if (!m_ecole.leftIds.contains(id) && id != m_ecole.adultId && id != m_ecole.withoutMatriculeId &&
                id != m_ecole.classChangerId)
                ids << id;
        return ids;
    }
    void Ouvre()
    {
        // Rights are a mask with one bit per module, so only Lumeval and Direction are granted
        // here.
        m_main = OuvreSessionPrincipale(QStringLiteral("DIRECTION"), (1 << ModuleDroit::Lumeval) | (1 << ModuleDroit::Direction),
                                        ModuleDroit::Lumeval, QSize(1300, 760));
    }
    // Both windows keep the pupil under the same role.
    static QTreeWidgetItem *Noeud(QTreeWidget *arbre, int eleveId)
    {
        // EleveDe() gives null for a node that holds no pupil, so it is tested before the
        // identifier is read. The first match wins.
        for (QTreeWidgetItem *item : AerNoeuds(arbre))
            if (const TEleve *e = TFrmConnexionEleve::EleveDe(item); e && e->ELEVE_ID == eleveId)
                return item;
        return nullptr;
    }
    static int NbEleves(QTreeWidget *arbre)
    {
        // Counts nodes, not distinct pupils: a pupil shown twice counts twice.
        int n = 0;
        for (QTreeWidgetItem *item : AerNoeuds(arbre))
            n += TFrmConnexionEleve::EleveDe(item) != nullptr;
        return n;
    }
    static QStringList Acces(int eleve)
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT MAIL_PASSWORD, FLG_STATUT_LMV, CODE_LOGIN FROM INFO_ELEVE WHERE ELEVE_ID = :i"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(eleve);
        q.Open();
        // A null column becomes the text "NULL", which keeps it apart from an empty string. The
        // order is password, status, login.
        QStringList out;
        for (int c = 0; c < 3; ++c)
            out << (q.Fields(c).IsNull() ? QStringLiteral("NULL") : q.Fields(c).AsString());
        return out;
    }
    void Capture(QWidget &w, const char *nom)
    {
        QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
        EXPECT_TRUE(w.grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/") + QLatin1String(nom)));
    }
    TFrmConnexionEleve *OuvreConnexion()
    {
        OuvreConnexionEleves(*m_main);
        // Null when another form is docked, so callers check it before use.
        return qobject_cast<TFrmConnexionEleve *>(m_main->DockedForm());
    }
    TFrmSynchroResultat *OuvreResultats()
    {
        OuvreSynchroResultat(*m_main);
        return qobject_cast<TFrmSynchroResultat *>(m_main->DockedForm());
    }

    static inline TestPki *s_pki = nullptr;
    TQuioGlobalParams m_sauves;
    QTemporaryDir m_cles;
    std::unique_ptr<TestDataModule> m_env;
    SchoolFixtureResult m_ecole;
    std::unique_ptr<fakeplatform::TFaussePlateforme> m_plateforme;
    std::unique_ptr<TFrmMain> m_main;
};

class PublicationFenetre : public AccesEtResultats
{
protected:
    PublicationFenetre()
    {
        // The base constructor has finished, so Presents() is usable. At least one pupil is
        // needed, since m_ids[0] is read below.
        m_ids = Presents().mid(0, 3);
        GlobalParams.NouveauModuleSmsActif = true;
        GlobalParams.SMS_ACRECO = QStringLiteral("ATHENEE");
        ExecSql(QStringLiteral("UPDATE ADRESSE SET FLG_RESPONSABLE2_SMS_TEL1 = 0, FLG_RESPONSABLE2_SMS_TEL2 = 0, "
                               "FLG_RESPONSABLE2_SMS_TEL3 = 0"));
        for (int i = 0; i < m_ids.size(); ++i) {
            ExecSql(QStringLiteral("UPDATE ETUDES SET RESULTAT = 1, TYPE_RESULTAT = 1 WHERE ELEVE_ID = %1").arg(m_ids[i]));
            // The numbers differ by pupil: 0470000010, 0470000011, then 0470000012.
            ExecSql(QStringLiteral("UPDATE ADRESSE SET TEL_SMS = '04700000%1' WHERE ELEVE_ID = %2").arg(i + 10).arg(m_ids[i]));
        }
        // The first pupil got his results by SMS already.
        ExecSql(QStringLiteral("INSERT INTO INFO_ELEVE_ANNEE (ELEVE_ID, ANNEE_SCOLAIRE, DATE_PUBLICATION_SMS) VALUES "
                               "(%1, 2024, '2025-06-27 18:05:00')")
                    .arg(m_ids[0]));
    }
    QList<int> m_ids;
};

} // namespace accesresultatstest
