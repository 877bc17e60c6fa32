// The meal kiosk at the collection counter: today's reservations handed over
// at once or chosen one by one, a meal attributed under REPA_BONUS, products
// added under the balance floor, two counters marking one person's meals,
// a refused marking and an offline counter.

#include "kiosks/mealkiosk/ControleurBorneRepas.h"

#include "core/base/ComputerFacts.h"
#include "kiosks/KiosksSchema.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "platform/DbError.h"
#include "tests/support/datamodule/AutrePoste.h"

#include <QTemporaryDir>

namespace {

// Registers the kiosk schema from a constructor, so that it can be placed among the base classes
// of the fixture and run before the base that follows it.
struct RecKiosquesDabord
{
    RecKiosquesDabord() { RegisterKiosksSchema(); }
};

// The order of the bases matters: C++ constructs them as listed, so the kiosk schema is registered
// before RepasAnneeDb is built. Swapping them would build the database fixture first.
class ReceptionBorne : private RecKiosquesDabord, public RepasAnneeDb
{
protected:
    // GlobalParams is shared by the whole program and several tests change it, so the values the
    // tests rely on are set again here for each new fixture. A test that needs another value sets
    // it before it builds its controller.
    ReceptionBorne()
    {
        GlobalParams.ANNEE = kYear;
        GlobalParams.REPA_LIMIT = -1000;
        GlobalParams.CODE_BORNE = 0;
        GlobalParams.BORNE_EXTE = 0;
        GlobalParams.BORNE_INTE = 0;
        GlobalParams.BORNE_FACT = 0;
        GlobalParams.BORNE_PERS = 0;
        GlobalParams.REPA_BONUS = false;
        GlobalParams.CODE_REPAS = false;
        // Opens the meal types to all kinds of person, so that no test loses a meal to these
        // flags.
        ExecSql(QStringLiteral("UPDATE REPAS_TYPE SET FLG_RESTO = 1, FLG_EXTERNE = 1, FLG_INTERNE = 1, "
                               "FLG_PERSONNEL = 1, FLG_FACTURER = 1"));
        auto ecole = LoadYear();
        // Takes the first pupil who is still at school, is not the boarder and has a MATRICULE,
        // since the tests identify him by scanning it. With no such pupil eleveId would stay 0 and
        // matricule empty.
        for (int id : school.studentIds) {
            const TEleve *e = ecole->GetEleveById(id);
            if (e && !e->FlgSortie && id != school.boarderId && !e->MATRICULE.isEmpty()) {
                eleveId = id;
                matricule = e->GetMatricule();
                break;
            }
        }
        // Two folders stand for two counters. Number 7 hands over the day's reservations at once;
        // number 8 has MultiReceptionReservation and lets them be chosen one by one. The numbers
        // later tell in the BorneID column which counter marked a row.
        Reglages(dir.path(), {{"Mode", "2"}, {"BorneID", "7"}});
        Reglages(dir2.path(), {{"Mode", "2"}, {"BorneID", "8"}, {"MultiReceptionReservation", "1"}});
    }

    // Load comes before the writes so that keys already in the file survive Save. That lets a test
    // add a single key, such as MultipleRepas, to what the constructor wrote.
    static void Reglages(const QString &folder, const QList<std::pair<const char *, QString>> &valeurs)
    {
        KioskIniFile file(folder + QStringLiteral("/ParametreRepas.ini"));
        file.Load();
        for (const auto &[cle, valeur] : valeurs)
            file.WriteString(QLatin1String(cle), valeur);
        file.Save();
    }

    // Poste is filled in before Start. A failed start is reported with EXPECT_TRUE because the
    // ASSERT macros cannot be used in a function that returns a value; the controller is returned
    // all the same.
    std::unique_ptr<TControleurBorneRepas> Borne(const QString &folder, bool offline = false) const
    {
        auto c = std::make_unique<TControleurBorneRepas>(folder);
        c->Ini().Poste = {QStringLiteral("00-11-22-33-44-66"), QStringLiteral("cantine"),
                          QStringLiteral("BORNE-R"), QStringLiteral("9.0")};
        EXPECT_TRUE(c->Start(offline)) << c->StartMessage().toStdString();
        return c;
    }

    // A reservation of today for the pupil, made elsewhere (terminal, platform).
    int Reserve(int typeId, bool prise = false, QList<int> supplements = {}) const
    {
        TRepasElevesReduit liste(kYear, eleveId, true, false);
        auto *r = new TRepasEleve;
        r->ELEVE_ID = eleveId;
        r->REPAS_TYPE_ID = typeId;
        r->DATE_REPAS = Clock::Today();
        r->FLG_RESERVATION = true;
        r->FLG_REPAS_PRIS = prise;
        r->ANNEE_SCOLAIRE = kYear;
        r->CODE_RANGEE = QStringLiteral("B");
        r->NUMERO = 12;
        // A shelf number is given once a day and letter: the last reservation,
        // the one shown, holds B12, an earlier one of the day moves aside.
        TQuery aside(DataModule1->DBItm);
        // Adding the row's own identifier keeps the numbers moved aside distinct: row 5 gets 1005
        // and row 6 gets 1006. The update must run before Save, while the new row is not yet
        // stored, or it would move that one too.
        aside.SQL().Add(QStringLiteral("UPDATE REPAS_ELEVE SET NUMERO = 1000 + REPAS_ELEVE_ID WHERE "
                                       "DATE_REPAS = :dJour AND CODE_RANGEE = 'B' AND NUMERO = 12"));
        aside.ParamByName(QStringLiteral("dJour")).SetAsDateTime(r->DATE_REPAS);
        aside.ExecSQL();
        // Supplements fill the slots from 0 in the order given, so the caller must not pass more
        // than TYPE_SUPPLEMENT can hold.
        for (int i = 0; i < supplements.size(); ++i)
            r->TYPE_SUPPLEMENT[size_t(i)] = supplements[i];
        liste.Add(r);
        liste.Save();
        // Read after Save, as callers use it as REPAS_ELEVE_ID in their own SQL.
        return r->Id;
    }

    // The first argument selects pupils' meals, not staff meals. Rows of another day are left out,
    // so a test that needs one has to query it directly.
    QList<StoredMeal> Rows() const { return Stored(false, eleveId, Clock::Today()); }
    int Pris() const
    {
        int n = 0;
        for (const StoredMeal &m : Rows())
            n += m.pris ? 1 : 0;
        return n;
    }

    QTemporaryDir dir, dir2;
    int eleveId = 0;
    QString matricule;
};

// The expected number follows the label: B12 when there is something to hand over, empty when the
// label is red. One reservation already taken is enough to refuse the person, even with another
// still free, and REPA_BONUS then turns the dead button into "Attribuer un repas".
TEST_F(ReceptionBorne, InfoCommandeShowsWhatThePersonReservedOrWhyNothingIsHandedOver)
{
    const struct
    {
        const char *cas;
        QList<std::pair<int, bool>> reservations; // type, taken
        bool bonus;
        QString libelle;
        bool rouge;
        QString caption;
        bool actif;
    } cas[] = {
        {"une", {{repas.id, false}}, false, "Repas chaud", false, "Valider", true},
        {"deux", {{repas.id, false}, {sandwich.id, false}}, false, "Repas chaud + Sandwich", false, "Valider", true},
        {"aucune", {}, false, "Cette personne n'a commandé aucun repas pour aujourd'hui", true, "Valider", false},
        {"aucune, bonus", {}, true, "Cette personne n'a commandé aucun repas pour aujourd'hui", true,
         "Attribuer un repas", true},
        {"une prise après une libre", {{repas.id, false}, {sandwich.id, true}}, false,
         "Cette personne est déjà venu chercher son repas", true, "Valider", false},
        {"prise, bonus", {{repas.id, true}}, true, "Cette personne est déjà venu chercher son repas", true,
         "Attribuer un repas", true},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.cas);
        // The cases share one pupil and one day, so rows left by the previous case would change
        // the label of the next.
        ExecSql(QStringLiteral("DELETE FROM REPAS_ELEVE"));
        GlobalParams.REPA_BONUS = c.bonus;
        for (const auto &[type, prise] : c.reservations)
            Reserve(type, prise);
        auto borne = Borne(dir.path());
        ASSERT_EQ(borne->HandleScan(matricule), TIssueScan::Reception);
        EXPECT_EQ(borne->Page(), TPageBorne::InfoCommande);
        const TInfoCommande &info = borne->InfoCommande();
        EXPECT_EQ(info.Libelle, c.libelle);
        EXPECT_EQ(info.LibelleRouge, c.rouge);
        EXPECT_EQ(info.CaptionValider, c.caption);
        EXPECT_EQ(info.ValiderActif, c.actif);
        EXPECT_EQ(borne->AttributionMode(), c.bonus);
        EXPECT_EQ(info.Numero, c.rouge ? QString() : QStringLiteral("B12"));
    }
}

// The letters are stored as c then a, in the order of the reserved supplements, and shown as "AC":
// in capitals and not in reservation order. With letters the shelf number is not shown, although
// the row still holds B12.
TEST_F(ReceptionBorne, SupplementsFollowTheLabelAsLabelsOrAsLetters)
{
    ExecSql(QStringLiteral("UPDATE REPAS_TYPE SET CODE = 'c' WHERE REPAS_TYPE_ID = %1").arg(crudites.id));
    ExecSql(QStringLiteral("UPDATE REPAS_TYPE SET CODE = 'a' WHERE REPAS_TYPE_ID = %1").arg(sauce.id));
    Reserve(sandwich.id, false, {crudites.id, sauce.id});
    for (const bool codes : {false, true}) {
        SCOPED_TRACE(codes);
        GlobalParams.CODE_REPAS = codes;
        auto borne = Borne(dir.path());
        ASSERT_EQ(borne->HandleScan(matricule), TIssueScan::Reception);
        EXPECT_EQ(borne->InfoCommande().Libelle,
                  codes ? QStringLiteral("Sandwich + AC") : QStringLiteral("Sandwich + Crudités Sauce"));
        EXPECT_EQ(borne->InfoCommande().Numero, codes ? QString() : QStringLiteral("B12"));
    }
}

TEST_F(ReceptionBorne, ConfirmationMarksEveryReservationOfTodayWithTheCounterColumns)
{
    Reserve(repas.id);
    Reserve(sandwich.id);
    // A reservation for tomorrow, made by hand because Reserve works on today. It must remain
    // unmarked when the counter marks the day's two rows.
    const int autreJour = [&] {
        TRepasElevesReduit liste(kYear, eleveId, true, false);
        auto *r = new TRepasEleve;
        r->ELEVE_ID = eleveId;
        r->REPAS_TYPE_ID = repas.id;
        r->DATE_REPAS = TDateTime(Clock::Today().Value() + 1);
        r->FLG_RESERVATION = true;
        liste.Add(r);
        liste.Save();
        return r->Id;
    }();
    auto borne = Borne(dir.path());
    ASSERT_EQ(borne->HandleScan(matricule), TIssueScan::Reception);
    ASSERT_TRUE(borne->ValidateOrderInfo());
    EXPECT_EQ(borne->Page(), TPageBorne::Accueil);
    EXPECT_EQ(borne->ResultatAccueil().Commande, QStringLiteral("Repas chaud + Sandwich"));
    const QList<StoredMeal> rows = Rows();
    ASSERT_EQ(rows.size(), 2);
    // Both rows must carry the same trace of the handover: the computer, the application version,
    // the time and BorneID 7 from the settings file.
    for (const StoredMeal &m : rows) {
        EXPECT_TRUE(m.pris);
        EXPECT_EQ(m.typeRepasPris, 1);
        EXPECT_EQ(m.machine, GetComputerNameStr());
        EXPECT_EQ(m.version, GetVersionApplication());
        EXPECT_EQ(m.borneId, 7);
        EXPECT_FALSE(m.dateRepasPris.IsZero());
    }
    // COALESCE reads a flag that was never written as 0, so both NULL and 0 count as not taken.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COALESCE(FLG_REPAS_PRIS, 0) FROM REPAS_ELEVE WHERE "
                                        "REPAS_ELEVE_ID = %1")
                             .arg(autreJour))
                  .toInt(),
              0);
}

// With no reservation, ValidateOrderInfo has nothing to mark and opens the meal page instead. The
// meal is then recorded by ValidateOrder, as for an ordinary order, at the price of its type.
TEST_F(ReceptionBorne, BonusAttributesAMealThroughTheMealPageAndTheOrderRule)
{
    GlobalParams.REPA_BONUS = true;
    auto borne = Borne(dir.path());
    ASSERT_EQ(borne->HandleScan(matricule), TIssueScan::Reception);
    ASSERT_TRUE(borne->ValidateOrderInfo());
    ASSERT_EQ(borne->Page(), TPageBorne::SelectionRepas);
    // Without MultipleRepas the first meal of the table is pressed already.
    ASSERT_FALSE(borne->MealButtons().isEmpty());
    EXPECT_TRUE(borne->MealButtons().first().Down);
    EXPECT_EQ(borne->ValidateOrder(), 0);
    const QList<StoredMeal> rows = Rows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].typeId, repas.id);
    EXPECT_EQ(rows[0].cout, repas.montant);
}

TEST_F(ReceptionBorne, MultiReceptionPressesALoneReservationAndMarksEveryRowOfAChosenType)
{
    Reserve(repas.id);
    auto borne = Borne(dir2.path());
    ASSERT_EQ(borne->HandleScan(matricule), TIssueScan::Reception);
    ASSERT_EQ(borne->Page(), TPageBorne::MultiReception);
    ASSERT_EQ(borne->ReservationButtons().size(), 1);
    EXPECT_TRUE(borne->ReservationButtons()[0].Down);
    EXPECT_EQ(borne->ValidateMultiReception(), 0);
    EXPECT_TRUE(borne->MealTaken());
    EXPECT_EQ(Pris(), 1);

    // Two of one type and a sandwich: pressing the meal marks both meals only.
    ExecSql(QStringLiteral("DELETE FROM REPAS_ELEVE"));
    // The first two buttons are rows of the same type. Pressing button 0 must mark both and leave
    // the sandwich free, since the choice goes by type and not by row. With three reservations
    // nothing is pressed in advance, so validating at once returns -1.
    Reserve(repas.id);
    Reserve(repas.id);
    Reserve(sandwich.id);
    ASSERT_EQ(borne->HandleScan(matricule), TIssueScan::Reception);
    ASSERT_EQ(borne->ReservationButtons().size(), 3);
    for (const TBoutonReservation &b : borne->ReservationButtons())
        EXPECT_FALSE(b.Down);
    EXPECT_EQ(borne->ValidateMultiReception(), -1);
    EXPECT_EQ(borne->Message(), QStringLiteral("Vous n'avez sélectionné aucun repas."));
    borne->ReservationButtonClick(0);
    EXPECT_EQ(borne->ValidateMultiReception(), 0);
    for (const StoredMeal &m : Rows())
        EXPECT_EQ(m.pris, m.typeId == repas.id) << m.id;
    EXPECT_EQ(borne->Page(), TPageBorne::Accueil);
}

TEST_F(ReceptionBorne, ProductsGoThroughTheBalanceFloorAndAreRecordedLikeAnyOrder)
{
    Reserve(repas.id);
    Reglages(dir2.path(), {{"MultipleRepas", "1"}});
    // The floor lets 2,80 € through but not 2,80 € and 3,50 €.
    const Currency solde = LoadYear()->GetEleveById(eleveId)->GetSoldeRepas();
    // The floor lies 5,00 € under the present balance. A sandwich at 2,80 € fits; with a meal at
    // 3,50 € the total is 6,30 €, which does not. It is set before the controller is built.
    GlobalParams.REPA_LIMIT = (solde - Cents(500)).ToDouble();
    GlobalParams.BORNE_EXTE = 2;
    auto borne = Borne(dir2.path());
    ASSERT_EQ(borne->HandleScan(matricule), TIssueScan::Reception);
    // Returns a copy, so it has to be called again after each click to see the new state. A
    // missing type is reported as a failure, because the default button returned could otherwise
    // satisfy a check for false.
    auto bouton = [&](int typeId) {
        for (const TBoutonRepas &x : borne->MealButtons())
            if (x.TypeId == typeId)
                return x;
        ADD_FAILURE() << typeId;
        return TBoutonRepas();
    };
    borne->MealButtonClick(sandwich.id);
    // 2,80 € taken, 3,50 € more would pass the floor: that product cannot be pressed.
    EXPECT_TRUE(bouton(sandwich.id).Down);
    EXPECT_FALSE(bouton(repas.id).Enabled);
    // The click reaches the controller even though the button is disabled, and must be refused
    // there too. Nothing is marked in the database before the validation.
    borne->MealButtonClick(repas.id);
    EXPECT_FALSE(bouton(repas.id).Down);
    EXPECT_EQ(Pris(), 0);
    EXPECT_EQ(borne->ValidateMultiReception(), 0);
    const QList<StoredMeal> rows = Rows();
    // The reservation is marked in its own row and the sandwich gets a new one: the product does
    // not replace the reserved meal.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].pris);
    EXPECT_EQ(rows[1].typeId, sandwich.id);
    EXPECT_EQ(rows[1].cout, sandwich.montant);
    EXPECT_EQ(rows[1].borneId, 8);
    EXPECT_TRUE(borne->CanCancelLastOrder());
}

TEST_F(ReceptionBorne, TwoCountersMarkingOnePersonsMealsMarkEachRowOnce)
{
    Reserve(repas.id);
    Reserve(sandwich.id);
    auto a = Borne(dir.path());
    auto b = Borne(dir2.path());
    // Both counters scan before either marks anything, so each still believes the two meals are
    // free. The second to confirm must find out from the database, not from what its page shows.
    ASSERT_EQ(a->HandleScan(matricule), TIssueScan::Reception);
    ASSERT_EQ(b->HandleScan(matricule), TIssueScan::Reception);
    b->ReservationButtonClick(0);
    b->ReservationButtonClick(1);
    TAutrePoste autre;
    // Starts at a value different from the expected 0, so the check also fails if the action never
    // ran.
    int issue = -2;
    autre.Execute([&] { issue = b->ValidateMultiReception(); });
    EXPECT_EQ(issue, 0);
    EXPECT_FALSE(a->ConfirmReception());
    EXPECT_EQ(a->Message(), QStringLiteral("Cette personne est déjà venu chercher son repas"));
    for (const StoredMeal &m : Rows()) {
        EXPECT_TRUE(m.pris);
        // Counter 8 came first; a 7 here would mean the late counter had overwritten its mark.
        EXPECT_EQ(m.borneId, 8);
    }
}

TEST_F(ReceptionBorne, ARefusedMarkingMarksNothingAndKeepsThePage)
{
    Reserve(repas.id);
    Reserve(sandwich.id);
    auto borne = Borne(dir2.path());
    ASSERT_EQ(borne->HandleScan(matricule), TIssueScan::Reception);
    borne->ReservationButtonClick(0);
    borne->ReservationButtonClick(1);
    // The hook throws when the controller reaches the marking step, which stands in for a refused
    // write. An error of kind Other must not switch the kiosk to offline mode.
    borne->SetEtapeHook([](TEtapeBorne e) {
        if (e == TEtapeBorne::Reception)
            throw EDatabaseError(DbErrorKind::Other, QStringLiteral("écriture refusée"));
    });
    EXPECT_EQ(borne->ValidateMultiReception(), -1);
    EXPECT_EQ(borne->Message(), QStringLiteral("Les repas n'ont pas été marqués comme pris : écriture refusée"));
    EXPECT_EQ(Pris(), 0);
    EXPECT_FALSE(borne->Offline());
    EXPECT_EQ(borne->Page(), TPageBorne::MultiReception);
    EXPECT_TRUE(borne->ReservationButtons()[0].Down && borne->ReservationButtons()[1].Down);

    // With the hook removed, the same validation succeeds without a new scan or click, because the
    // page and the pressed buttons were kept.
    borne->SetEtapeHook({});
    EXPECT_EQ(borne->ValidateMultiReception(), 0);
    EXPECT_EQ(Pris(), 2);
}

TEST_F(ReceptionBorne, AReservationWhoseMealTypeIsGoneIsShownAndStillHandedOver)
{
    const int id = Reserve(repas.id);
    // Points the row at a type that the catalogue does not hold. The reservation must not vanish:
    // it gets a replacement label and a message, and can still be marked as taken.
    ExecSql(QStringLiteral("UPDATE REPAS_ELEVE SET REPAS_TYPE_ID = 999999 WHERE REPAS_ELEVE_ID = %1").arg(id));
    auto borne = Borne(dir.path());
    ASSERT_EQ(borne->HandleScan(matricule), TIssueScan::Reception);
    EXPECT_EQ(borne->InfoCommande().Libelle, QStringLiteral("Repas retiré du catalogue"));
    EXPECT_EQ(borne->Message(),
              QStringLiteral("Un repas réservé n'est plus au catalogue : il est montré comme « Repas retiré du "
                             "catalogue »."));
    EXPECT_TRUE(borne->ValidateOrderInfo());
    EXPECT_EQ(Pris(), 1);
}

TEST_F(ReceptionBorne, OfflineTheCounterSaysSoAndMarksNothing)
{
    Reserve(repas.id);
    { auto online = Borne(dir.path()); } // the cache files
    auto borne = Borne(dir.path(), true);
    ASSERT_TRUE(borne->Offline());
    EXPECT_EQ(borne->HandleScan(matricule), TIssueScan::Refuse);
    EXPECT_EQ(borne->Message(), QStringLiteral("Cette fonction n'est pas encore disponible en mode hors connexion"));
    EXPECT_EQ(borne->Page(), TPageBorne::Accueil);
    EXPECT_EQ(Pris(), 0);
}

} // namespace
