/*
 * Stands up a database, a fake platform and an engine for each test, then takes them down in
 * reverse. The engine learns of the platform through stored values alone: SetUp writes the CA file
 * into QSettings and the address, the year and the start dates into PARAM, and creates the engine
 * last. Param and ValeurParam reach those rows through DataModule1, so they need a living
 * TestDataModule. Refusals of engines made by NouveauMoteur gather in m_refus. A test that changes
 * a row afterwards has the engine reload it, as PlateformeInjoignable does.
 */
#pragma once

// A fresh database with the synchronisation log, a fake platform of its own
// on a free port, WEB_URL naming it, and an interactive engine of the year
// 2024 whose refusals are kept.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "platform/TQuery.h"
#include "platformsync/PlatformSyncSchema.h"
#include "platformsync/SynchroLog.h"
#include "platformsync/SynchronisationAutomatique.h"
#include "platformsync/tests/fakeplatform/FakePlatform.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QSettings>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace synchrotest {

// Deletes before it inserts, so a second call for the same code replaces the row instead of adding
// one. Without a value it stops after the delete, which is how a test gets a missing row.
inline void Param(const QString &code, const std::optional<QString> &valeur)
{
    TQuery del(DataModule1->DBItm);
    del.SQL().Add(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = :c"));
    del.ParamByName(QStringLiteral("c")).SetAsString(code);
    del.ExecSQL();
    if (!valeur)
        return;
    TQuery ins(DataModule1->DBItm);
    ins.SQL().Add(QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR) VALUES (:c, :v)"));
    ins.ParamByName(QStringLiteral("c")).SetAsString(code);
    ins.ParamByName(QStringLiteral("v")).SetAsString(*valeur);
    ins.ExecSQL();
}

// The stored text; nullopt when the row is missing.
inline std::optional<QString> ValeurParam(const QString &code)
{
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = :c"));
    q.ParamByName(QStringLiteral("c")).SetAsString(code);
    q.Open();
    if (q.Eof())
        return std::nullopt;
    return q.Fields(0).AsString();
}

// Every row of the log, newest first.
inline std::vector<TLigneSynchroLog> LignesLog()
{
    return TSynchroLog(TDateTime::FromDays(1)).GetLignes();
}

// A base class because bases are built before members: a derived class can hold its TestDataModule
// as a plain member and still have the schema registered before that module exists.
struct EnregistreSynchroDabord
{
    EnregistreSynchroDabord() { RegisterPlatformSyncSchema(); }
};

class SynchroFixture : public ::testing::Test, private EnregistreSynchroDabord
{
protected:
    static void SetUpTestSuite() { s_pki = new TestPki; }
    static void TearDownTestSuite()
    {
        delete s_pki;
        s_pki = nullptr;
    }
    void SetUp() override
    {
        m_module = std::make_unique<TestDataModule>();
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), s_pki->CaFile());
        m_plateforme = std::make_unique<fakeplatform::TFaussePlateforme>(*s_pki);
        m_plateforme->Annee(2024);
        Param(QStringLiteral("WEB_URL"), m_plateforme->WebUrl());
        Param(QStringLiteral("ANNEE"), QStringLiteral("2024"));
        Param(QStringLiteral("SYNCH_ABS"), QStringLiteral("2024-09-01 08:00:00"));
        Param(QStringLiteral("SYNCH_PHOT"), QStringLiteral("2024-09-01 08:00:00"));
        CurrentUser.NomUtilisateur = QStringLiteral("Directrice Dupont");
        m_moteur = NouveauMoteur();
    }
    void TearDown() override
    {
        // The engine goes before the platform it talks to, and the database module goes last.
        m_moteur.reset();
        m_plateforme.reset();
        QSettings().remove(QStringLiteral("Deploiement"));
        // These globals outlive the test and would carry over into the next one.
        GlobalParams.ModeDebug = false;
        GlobalVar.SynchroLog = nullptr;
        CurrentUser.NomUtilisateur.clear();
        m_module.reset();
    }
    std::unique_ptr<TFrmSynchronisationAutomatique> NouveauMoteur()
    {
        auto m = std::make_unique<TFrmSynchronisationAutomatique>();
        m->InitParamAnnee(2024, true);
        // The callback holds the fixture's address, so an engine made here must not outlive the
        // fixture.
        m->OnRefus = [this](const QString &message) { m_refus << message; };
        return m;
    }
    // WEB_URL on a port nobody answers.
    void PlateformeInjoignable()
    {
        Param(QStringLiteral("WEB_URL"), QStringLiteral("127.0.0.1:%1").arg(localservers::ClosedPort()));
        m_moteur->RechargeParametres();
    }

    static TestPki *s_pki;
    std::unique_ptr<TestDataModule> m_module;
    std::unique_ptr<fakeplatform::TFaussePlateforme> m_plateforme;
    std::unique_ptr<TFrmSynchronisationAutomatique> m_moteur;
    QStringList m_refus;
};

inline TestPki *SynchroFixture::s_pki = nullptr;

} // namespace synchrotest
