#pragma once

// Bank lines between two workstations: the fixture the fee, meal and
// childcare bookings share (a small school, every right, a second
// workstation), and the booking of one line into a module's account by both.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/PaymentReference.h"
#include "core/TransactionArgent.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_Extraits.h"
#include "fees/FeesSchema.h"
#include "fees/ReservationsBancaires.h"
#include "model/school/QUIOCLASSE.h"
#include "tests/support/datamodule/AutrePoste.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

inline std::unique_ptr<TEcole> AnneeSecretariat(int annee)
{
    auto e = std::make_unique<TEcole>(QStringLiteral("0"), annee, QString(), false, TDateTime(), std::nullopt,
                                      false);
    e->CodeUtilisateur = QStringLiteral("SECR");
    return e;
}

class DeuxPostesExtraits : public ::testing::Test
{
public:
    static constexpr int kAnnee = 2024;

protected:
    // `schemas`: the modules the test needs besides the demo school's and
    // the fees'; `nombre`: the pupils of the year kept in `eleves`.
    DeuxPostesExtraits(const std::function<void()> &schemas, int nombre)
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        if (schemas)
            schemas();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({6, 0, kAnnee});
        CurrentUser = UtilisateurTousDroits();
        GlobalParams.FLG_LIMITA = false;
        GlobalParams.PRJ_GARDERI = false;
        // A write that took no lock then fails, rather than waits for ever
        // behind the other workstation's row.
        if (TestDatabase::UsesPostgres())
            ExecSql(QStringLiteral("SET lock_timeout = 3000"));
        auto y = AnneeSecretariat(kAnnee);
        for (int id : school.studentIds)
            if (y->GetEleveById(id) && eleves.size() < nombre)
                eleves << id;
        autre = std::make_unique<TAutrePoste>();
    }
    ~DeuxPostesExtraits() override
    {
        TTransactionArgent::SetDelaiAttente(10000);
        CurrentUser = savedUser;
        GlobalParams = savedParams;
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    // The other workstation, its own connection to the same database.
    std::unique_ptr<TAutrePoste> autre;
    QList<int> eleves;
    TUser savedUser = CurrentUser;
    TQuioGlobalParams savedParams = GlobalParams;
};

// How a module books one bank line into a pupil's account.
struct TReservationModule
{
    int code;             // the structured communication's code
    QString table;        // the module's payments
    int typeExtrait;      // TEcole::GetTypeExtrait of a line it booked
    std::function<void(TEcole &)> chargePaiements;
    std::function<bool(TEcole &, const TExtrait *, int eleve)> reserve;
};

// The line booked by the other workstation after this one read the year's
// payments, then while the other holds the money lock: the second booking is
// refused in French (after the wait, then by the re-read) and the line pays
// once, to the first pupil.
inline void VerifieReservationUneFois(const TReservationModule &m, const QList<int> &eleves, TAutrePoste &autre)
{
    constexpr int annee = DeuxPostesExtraits::kAnnee;
    ASSERT_EQ(eleves.size(), 2);
    TTransactionArgent::SetDelaiAttente(300);
    int jour = 1;
    for (const bool verrou : {false, true}) {
        SCOPED_TRACE(verrou ? "lock held" : "committed before");
        int id = 0;
        {
            TExtraits lignes(annee);
            auto *l = new TExtrait;
            l->DONNEUR_ORDRE = QStringLiteral("Lambert");
            l->DATE_VIREMENT = TDateTime::EncodeDate(annee, 10, ++jour);
            l->MONTANT = Currency::FromDouble(30);
            l->COMMUNICATION = GetCommunicationStructuree(m.code, eleves[0]);
            l->NUM_CPT_DONNEUR = QStringLiteral("BE68 5390 0754 7034");
            l->NUM_COMPTE = QStringLiteral("BE00 ECOLE");
            lignes.Add(l);
            ASSERT_TRUE(lignes.Save());
            id = l->Id;
        }
        auto y = AnneeSecretariat(annee);
        m.chargePaiements(*y);
        TExtraits lignes(annee);
        TExtrait *ligne = lignes.FindById(id);
        ASSERT_NE(ligne, nullptr);
        const auto autreReserve = [&] {
            auto ya = AnneeSecretariat(annee);
            TExtraits la(annee);
            EXPECT_TRUE(m.reserve(*ya, la.FindById(id), eleves[0]));
        };
        const auto paiements = [&] {
            return FirstValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE EXTRAIT_ID = %2").arg(m.table).arg(id))
                .toInt();
        };
        if (verrou) {
            autre.TientVerrouArgent(autreReserve);
            EXPECT_EQ(MessageLeve([&] { m.reserve(*y, ligne, eleves[1]); }), MessageVerrouArgent());
            EXPECT_EQ(paiements(), 0);
            autre.Valide();
        } else {
            autre.Execute(autreReserve);
        }
        EXPECT_EQ(MessageLeve([&] { m.reserve(*y, ligne, eleves[1]); }), MessageExtraitDejaComptabilise());
        EXPECT_EQ(paiements(), 1);
        EXPECT_EQ(
            FirstValue(QStringLiteral("SELECT ELEVE_ID FROM %1 WHERE EXTRAIT_ID = %2").arg(m.table).arg(id)).toInt(),
            eleves[0]);
        // The year's payments are read again: the line shows booked.
        EXPECT_EQ(y->GetTypeExtrait(id), m.typeExtrait);
    }
}
