// The meal kiosk's network watch with a probe the test answers and a fixed
// clock: the loss time and the failed checks, a person choosing meanwhile,
// the return, an offline kiosk left alone, and a scan during a loss served
// offline at once and journaled once.

#include "kiosks/mealkiosk/ControleurBorneRepas.h"

#include "kiosks/KiosksSchema.h"
#include "meals/tests/RepasAnneeFixture.h"

#include <QTemporaryDir>

namespace {

// Lets a test play the network: the probe keeps the callback handed to Ping and runs it when the
// test calls Repond. Two tests drive a bare TSurveillanceReseau with Tick, the others drive the
// one inside a controller with NetworkTick over a seeded database. A question stays open until
// Repond and a tick meanwhile asks nothing, so the tests alternate ticks and answers.
class SurvSonde final : public TSondeServeur
{
public:
    void Ping(std::function<void(bool)> reponse) override
    {
        ++questions;
        attente = std::move(reponse);
    }
    void Repond(bool ok)
    {
        ASSERT_TRUE(attente);
        // The callback is moved out and the member emptied before the call, so a callback that
        // pings again can store its successor without losing it. A second Repond without a new
        // Ping stops at the ASSERT above.
        auto r = std::move(attente);
        attente = nullptr;
        r(ok);
    }
    int questions = 0;
    std::function<void(bool)> attente;
};

TEST(SurveillanceReseau, LossTimeAndCountThenReturn)
{
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 12, 4, 5));
    TSurveillanceReseau s;
    SurvSonde sonde;
    s.SetSonde(&sonde);
    int changes = 0;
    s.OnChange = [&] { ++changes; };
    EXPECT_EQ(s.TexteHeurePerte(), QStringLiteral("Heure de la perte :"));
    EXPECT_EQ(s.TexteTentatives(), QStringLiteral("Nombre de tentative :"));

    // The steps run in order on one watch, so changes is a running total. The failure that starts
    // a loss shows 0, the next ones 1 and 2. A good answer with no loss before it raises no
    // change, hence the 0 of the first row.
    const struct
    {
        bool ok;
        bool perdu;
        QString heure;
        QString tentatives;
        int changes;
    } etapes[] = {
        {true, false, "Heure de la perte :", "Nombre de tentative :", 0},
        {false, true, "12:04:05", "0", 1},
        {false, true, "12:04:05", "1", 2},
        {false, true, "12:04:05", "2", 3},
        {true, false, "Heure de la perte :", "Nombre de tentative :", 4},
        {false, true, "12:04:05", "0", 5}, // a new loss starts its own count
    };
    int n = 0;
    for (const auto &e : etapes) {
        SCOPED_TRACE(n++);
        ASSERT_TRUE(s.Tick(false));
        // A tick while the question is out asks nothing more.
        EXPECT_FALSE(s.Tick(false));
        sonde.Repond(e.ok);
        EXPECT_EQ(s.Perdu(), e.perdu);
        EXPECT_EQ(s.TexteHeurePerte(), e.heure);
        EXPECT_EQ(s.TexteTentatives(), e.tentatives);
        EXPECT_EQ(changes, e.changes);
    }
    EXPECT_EQ(sonde.questions, 6);
    Clock::Reset();
}

TEST(SurveillanceReseau, AnOfflineKioskIsNeverWatchedAndAnAnswerAfterTheWatchIsGoneIsDropped)
{
    // Declared outside the block so that it outlives the watch and still holds the last callback
    // when the block ends.
    SurvSonde sonde;
    {
        TSurveillanceReseau s;
        s.SetSonde(&sonde);
        EXPECT_TRUE(s.Tick(false));
        sonde.Repond(false);
        ASSERT_TRUE(s.Perdu());
        // Tick(true) is the offline case: it clears the loss already shown and sends no question,
        // so the count stays at 1.
        EXPECT_FALSE(s.Tick(true));
        EXPECT_FALSE(s.Perdu());
        EXPECT_EQ(sonde.questions, 1);
        // This question is still unanswered when the closing brace destroys the watch.
        EXPECT_TRUE(s.Tick(false));
    }
    sonde.Repond(false); // the watch is gone: nothing happens
}

class SurvKiosquesDabord
{
public:
    // Bases are built in the order they are listed, so as the first base of the fixture this
    // registers the kiosk schema before RepasAnneeDb is constructed.
    SurvKiosquesDabord() { RegisterKiosksSchema(); }
};

class SurveillanceBorne : private SurvKiosquesDabord, public RepasAnneeDb
{
protected:
    SurveillanceBorne()
    {
        GlobalParams.ANNEE = kYear;
        GlobalParams.REPA_LIMIT = -1000;
        GlobalParams.CODE_BORNE = 0;
        GlobalParams.BORNE_EXTE = 0;
        ExecSql(QStringLiteral("UPDATE REPAS_TYPE SET FLG_RESTO = 1, FLG_EXTERNE = 1, FLG_INTERNE = 1, "
                               "FLG_PERSONNEL = 1, FLG_FACTURER = 1"));
        auto ecole = LoadYear();
        for (int id : school.studentIds) {
            const TEleve *e = ecole->GetEleveById(id);
            if (e && !e->FlgSortie && id != school.boarderId && !e->MATRICULE.isEmpty()) {
                eleveId = id;
                matricule = e->GetMatricule();
                break;
            }
        }
        KioskIniFile file(dir.path() + QStringLiteral("/ParametreRepas.ini"));
        file.Load();
        file.WriteString(QStringLiteral("Mode"), QStringLiteral("1"));
        file.Save();
    }

    std::unique_ptr<TControleurBorneRepas> Borne(bool offline = false)
    {
        auto c = std::make_unique<TControleurBorneRepas>(dir.path());
        c->Ini().Poste = {QStringLiteral("00-11-22-33-44-77"), QStringLiteral("cantine"),
                          QStringLiteral("BORNE-S"), QStringLiteral("9.0")};
        EXPECT_TRUE(c->Start(offline)) << c->StartMessage().toStdString();
        // The probe is a fixture member, so it outlives the controllers, which are locals of the
        // tests.
        c->Surveillance().SetSonde(&sonde);
        return c;
    }

    int Lignes() const
    {
        // A second journal object on the same folder reads what was written there, not what the
        // controller holds in memory.
        TJournalBorne journal(dir.path());
        QList<TLigneMouvement> lignes;
        QString erreur;
        journal.ReadMovementLines(Clock::Today(), lignes, erreur);
        return int(lignes.size());
    }

    QTemporaryDir dir;
    SurvSonde sonde;
    int eleveId = 0;
    QString matricule;
};

TEST_F(SurveillanceBorne, APersonChoosingKeepsThePageAndTheChoiceThroughALossAndItsEnd)
{
    auto borne = Borne();
    ASSERT_EQ(borne->HandleScan(matricule), TIssueScan::ChoixRepas);
    ASSERT_TRUE(borne->MealButtons().first().Down); // the first meal, pressed at once
    borne->NetworkTick();
    sonde.Repond(false);
    EXPECT_TRUE(borne->Surveillance().Perdu());
    EXPECT_EQ(borne->Page(), TPageBorne::SelectionRepas);
    borne->NetworkTick();
    sonde.Repond(true);
    EXPECT_FALSE(borne->Surveillance().Perdu());
    EXPECT_EQ(borne->Page(), TPageBorne::SelectionRepas);
    EXPECT_FALSE(borne->Offline());
    EXPECT_EQ(borne->ValidateOrder(), 0);
    EXPECT_EQ(Stored(false, eleveId, Clock::Today()).size(), 1);
}

TEST_F(SurveillanceBorne, AScanDuringALossGoesOfflineAtOnceAndIsJournaledOnce)
{
    auto borne = Borne();
    borne->NetworkTick();
    sonde.Repond(false);
    ASSERT_TRUE(borne->Surveillance().Perdu());
    int etapes = 0;
    borne->SetEtapeHook([&](TEtapeBorne) { ++etapes; });
    ASSERT_EQ(borne->HandleScan(matricule), TIssueScan::ChoixRepas);
    EXPECT_TRUE(borne->Offline());
    EXPECT_FALSE(borne->Surveillance().Perdu()); // offline: the watch shows nothing
    ASSERT_TRUE(borne->MealButtons().first().Down);
    EXPECT_EQ(borne->ValidateOrder(), 0);
    EXPECT_EQ(etapes, 0);
    EXPECT_EQ(Lignes(), 1);
    // One journal line and no stored row: the order taken offline has not reached the database.
    EXPECT_EQ(Stored(false, eleveId, Clock::Today()).size(), 0);
    // Offline, the ticks ask nothing.
    const int avant = sonde.questions;
    borne->NetworkTick();
    EXPECT_EQ(sonde.questions, avant);
}

} // namespace
