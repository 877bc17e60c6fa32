// Booking bank lines by their structured communication: each code's target,
// the rights that refuse it, a second pass, the duplicate clean-up and a
// memorising that fails half-way.

#include "meals/tests/RepasAnneeFixture.h"

#include "core/PaymentReference.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "fees/PaiementsAutresModules.h"
#include "fees/ReservationsBancaires.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/PaiementsRepasExtraits.h"
#include "model/school/Class_Personnel.h"

#include <functional>

namespace {

// The condition must contain the parameter :iV, which receives the value. Table and condition are
// joined into the SQL as they are, so give them fixed texts.
int CompteLignes(const QString &table, const QString &condition, int valeur)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + condition);
    q.ParamByName(QStringLiteral("iV")).SetAsInteger(valeur);
    q.Open();
    return q.Fields(0).AsInteger();
}

// Tells in which school year a bank line is stored now, or 0 when the line does not exist. This is
// how a case sees that a line was moved to another year.
int AnneeExtrait(int extraitId)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("select ANNEE_SCOLAIRE from EXTRAITS where EXTRAIT_ID=:iV"));
    q.ParamByName(QStringLiteral("iV")).SetAsInteger(extraitId);
    q.Open();
    return q.Eof() ? 0 : q.Fields(0).AsInteger();
}

// The fee tables exist before the fixture's database is made.
struct SchemaFraisAvant
{
    SchemaFraisAvant() { RegisterFeesSchema(); }
};

// Base classes are built in the order they are listed, so SchemaFraisAvant must stay before
// RepasAnneeDb: the fee tables have to be registered when the database is created.
class ReservationsBancaires : private SchemaFraisAvant, public RepasAnneeDb
{
protected:
    ReservationsBancaires() : RepasAnneeDb(false)
    {
        // The current user is global. A copy is kept for the destructor, so that rights removed by
        // one case do not follow into the next.
        savedUser = CurrentUser;
        CurrentUser = UtilisateurTousDroits();
        GlobalParams.FLG_LIMITA = false;
        // Childcare is switched off, which is why code 5000 is expected to stay unknown below.
        GlobalParams.PRJ_GARDERI = false;
        // Registers the meal module's handling of bank lines for the whole program; the destructor
        // takes it out again by installing a null one.
        InstallePaiementsRepasExtraits();
        y = LoadYear();
        // The previous year is loaded as a school of its own, because booking looks there for a
        // pupil who is not in the current year.
        y1 = std::make_unique<TEcole>(QStringLiteral("0"), kYear - 1, QString(), false, TDateTime(),
                                      std::nullopt, false);
        eleve = PupilOfClass(*y, 'P');
        staffId = school.staffIds.front();
        extraits = std::make_unique<TExtraits>(kYear);
    }
    ~ReservationsBancaires() override
    {
        CurrentUser = savedUser;
        InstallePaiementsModule(TModulePaiement::Repas, nullptr);
    }

    // Builds a bank line whose structured communication carries the code and the person, and adds
    // it to extraits without saving. The movement has no stored id until SaveAndBookMovements or
    // extraits->Save() has run. The returned line only points at the movement held by the list.
    TLigneImport Ligne(int code, int personne, double montant = 12.5, int jour = 2)
    {
        auto *l = new TExtrait;
        l->DONNEUR_ORDRE = QStringLiteral("Payeur fictif");
        l->DATE_VIREMENT = Day(2024, 10, jour);
        l->MONTANT = Currency::FromDouble(montant);
        l->COMMUNICATION = GetCommunicationStructuree(code, personne);
        l->NUM_CPT_DONNEUR = QStringLiteral("BE00 0000 0000 0001");
        l->NUM_COMPTE = QStringLiteral("BE00 ECOLE");
        TLigneImport ligne;
        ligne.Movement = extraits->Add(l);
        return ligne;
    }

    // Lends the fixture's objects, which stay owned here: the year, the year before, no third
    // year, and the list of bank lines.
    TAnneesReservation Annees() { return {y.get(), y1.get(), nullptr, extraits.get()}; }

    TUser savedUser;
    std::unique_ptr<TEcole> y, y1;
    std::unique_ptr<TExtraits> extraits;
    // Points into y, so y must stay loaded as long as it is used. Cases that need fresh data load
    // another school under another name.
    TEleve *eleve = nullptr;
    int staffId = 0;
};

// Ten lines are memorised in one call: three for meals (99, 98, 90), three for fees (20000, 20024,
// 24) and four that must stay unknown. A second call on the same lines then has to leave both
// payment tables as they are.
TEST_F(ReservationsBancaires, EachCodeBooksItsAccountOnceAndUnknownsStay)
{
    ASSERT_NE(eleve, nullptr);
    const int id = eleve->ELEVE_ID;
    QList<TLigneImport> lignes{Ligne(99, id),        Ligne(98, id, 7),     Ligne(90, staffId, 9),
                               Ligne(20000, id, 30), Ligne(20024, id, 40), Ligne(24, id, 50),
                               Ligne(5000, id, 11),  Ligne(99, 99999, 13)};
    // A typed communication whose check fails must pay nobody.
    lignes << Ligne(99, id, 14);
    // Ligne wrote a valid communication first. This one still carries code 99 and a real pupil, so
    // the check alone stands between the line and a payment.
    lignes.last().Movement->COMMUNICATION =
        QStringLiteral("+++000/99%1/00+++").arg(id, 3, 10, QLatin1Char('0'));
    lignes << Ligne(0, 0, 15);
    lignes.last().Movement->COMMUNICATION = QStringLiteral("Cotisation voyage");

    const TResultatMemorisation m = SaveAndBookMovements(Annees(), lignes);
    EXPECT_EQ(m.Nouvelles, 10);
    EXPECT_EQ(m.Reservation.Comptabilises, 6);
    EXPECT_EQ(m.Reservation.Inconnus, 4); // childcare off, unknown pupil, bad check, free text
    // The value() call gives an empty text if the list is too short, so a missing message fails
    // the comparison instead of stopping the program.
    EXPECT_EQ(m.Reservation.Messages().value(1), QStringLiteral("6 mouvements ont été comptabilisés."));

    const struct
    {
        int row;
        TEtatMouvement etat;
        // The one table that must hold a payment for the line, or null when none may.
        const char *table;
    } attendus[] = {{0, TEtatMouvement::Comptabilise, "REPAS_PAIEMENT"},
                    {1, TEtatMouvement::Comptabilise, "REPAS_PAIEMENT"},
                    {2, TEtatMouvement::Comptabilise, "REPAS_PAIEMENT"},
                    {3, TEtatMouvement::Comptabilise, "FRAIS_PAIEMENT"},
                    {4, TEtatMouvement::Comptabilise, "FRAIS_PAIEMENT"},
                    {5, TEtatMouvement::Comptabilise, "FRAIS_PAIEMENT"},
                    {6, TEtatMouvement::Inconnu, nullptr},
                    {7, TEtatMouvement::Inconnu, nullptr},
                    {8, TEtatMouvement::Inconnu, nullptr},
                    {9, TEtatMouvement::Inconnu, nullptr}};
    for (const auto &a : attendus) {
        SCOPED_TRACE(std::to_string(a.row));
        EXPECT_EQ(lignes[a.row].Etat, a.etat);
        const int extraitId = lignes[a.row].Movement->Id;
        for (const char *table : {"REPAS_PAIEMENT", "FRAIS_PAIEMENT"})
            EXPECT_EQ(CompteLignes(QString::fromLatin1(table), QStringLiteral("EXTRAIT_ID=:iV"), extraitId),
                      a.table && qstrcmp(a.table, table) == 0 ? 1 : 0)
                << table;
    }
    // The paying body's line is marked, the staff line has no pupil.
    TRepasPaiements repas(kYear);
    // The counts above have already shown that these payments exist, so this loop looks at their
    // content only.
    for (int i = 0; i < repas.Count(); ++i) {
        const TRepasPaiement *p = repas.GetItem(i);
        if (p->EXTRAIT_ID == lignes[1].Movement->Id) {
            EXPECT_TRUE(p->FLG_CPAS);
            EXPECT_EQ(p->REMARQUE, QStringLiteral("Virement de l'organisme de paiement"));
        }
        if (p->EXTRAIT_ID == lignes[2].Movement->Id) {
            EXPECT_EQ(p->ELEVE_ID, 0);
            EXPECT_EQ(p->PERSONNEL_ID, staffId);
        }
    }

    // Memorising again writes nothing and books nothing twice.
    const int frais =
        CompteLignes(QStringLiteral("FRAIS_PAIEMENT"), QStringLiteral("ANNEE_SCOLAIRE=:iV"), kYear);
    const int repasAvant =
        CompteLignes(QStringLiteral("REPAS_PAIEMENT"), QStringLiteral("ANNEE_SCOLAIRE=:iV"), kYear);
    // The year is loaded again so that it contains the payments just written. The bank lines are
    // the same objects, now saved, hence no new one below.
    auto y2 = LoadYear();
    const TResultatMemorisation encore =
        SaveAndBookMovements({y2.get(), y1.get(), nullptr, extraits.get()}, lignes);
    EXPECT_EQ(encore.Nouvelles, 0);
    EXPECT_EQ(encore.Reservation.Comptabilises, 0);
    // Unknown lines are tried again at each pass and counted again; a line already booked is not
    // counted a second time.
    EXPECT_EQ(encore.Reservation.Inconnus, 4);
    EXPECT_EQ(CompteLignes(QStringLiteral("FRAIS_PAIEMENT"), QStringLiteral("ANNEE_SCOLAIRE=:iV"), kYear),
              frais);
    EXPECT_EQ(CompteLignes(QStringLiteral("REPAS_PAIEMENT"), QStringLiteral("ANNEE_SCOLAIRE=:iV"), kYear),
              repasAvant);
}

// The same pupil pays a fee and a meal. With the limit on and the user's fee and childcare rights
// off, the fee code must end as unknown while the meal code is booked as usual.
TEST_F(ReservationsBancaires, LimitedRightsRefuseOtherModulesCodes)
{
    ASSERT_NE(eleve, nullptr);
    QList<TLigneImport> lignes{Ligne(20000, eleve->ELEVE_ID), Ligne(99, eleve->ELEVE_ID, 3)};
    // BookMovements is called directly here, without the saving step of SaveAndBookMovements, so
    // the lines need their ids beforehand.
    ASSERT_TRUE(extraits->Save());
    GlobalParams.FLG_LIMITA = true;
    CurrentUser.CompteFraisUtilisateur = false;
    CurrentUser.CompteGarderieUtilisateur = false;
    const TResultatReservation r = BookMovements(Annees(), lignes);
    EXPECT_EQ(lignes[0].Etat, TEtatMouvement::Inconnu);
    EXPECT_EQ(lignes[1].Etat, TEtatMouvement::Comptabilise);
    EXPECT_EQ(r.Comptabilises, 1);
    EXPECT_EQ(r.Inconnus, 1);
    EXPECT_EQ(CompteLignes(QStringLiteral("FRAIS_PAIEMENT"), QStringLiteral("EXTRAIT_ID=:iV"),
                           lignes[0].Movement->Id),
              0);
}

// Five codes are tried for a pupil known in the previous year alone. Codes 20000, 99 and 20023
// take their bank line along to that year; 20024 and 98 do not.
TEST_F(ReservationsBancaires, PupilOfLastYearOnlyGetsTheLineMovedThere)
{
    // Another pupil whose study row is moved to Y-1: a pupil of that year only.
    int ancienId = 0;
    // Keeps the last pupil that fits. The fixture's own pupil and the boarder are left out, and
    // the pupil must be present in the current year before being moved.
    for (int id : school.studentIds)
        if (id != eleve->ELEVE_ID && id != school.boarderId && y->GetEleveById(id))
            ancienId = id;
    ASSERT_NE(ancienId, 0);
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("update ETUDES set ANNEE_SCOLAIRE=:iAnnee where ELEVE_ID=:iEleve"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kYear - 1);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(ancienId);
        q.ExecSQL();
    }
    // Both years are loaded again after the update: y and y1 were read by the constructor and
    // still show the pupil in his old place.
    auto annee = LoadYear();
    auto ancien = std::make_unique<TEcole>(QStringLiteral("0"), kYear - 1, QString(), false, TDateTime(),
                                           std::nullopt, false);
    ancien->CodeUtilisateur = QStringLiteral("SECR");
    ASSERT_EQ(annee->GetEleveById(ancienId), nullptr);
    ASSERT_NE(ancien->GetEleveById(ancienId), nullptr);

    QList<TLigneImport> lignes{Ligne(20000, ancienId, 21), Ligne(99, ancienId, 22),
                               Ligne(20023, ancienId, 23), Ligne(20024, ancienId, 24),
                               Ligne(98, ancienId, 25)};
    ASSERT_TRUE(extraits->Save());
    // The ids are noted now because a moved line loses its Movement pointer, and the database has
    // to be asked about it afterwards.
    QList<int> ids;
    for (const TLigneImport &l : lignes)
        ids << l.Movement->Id;
    const TResultatReservation r =
        BookMovements({annee.get(), ancien.get(), nullptr, extraits.get()}, lignes);
    EXPECT_EQ(r.Comptabilises, 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(std::to_string(i));
        // The movement has left this year's list, so the line no longer points at it. Code that
        // goes on using a booked line must expect null here.
        EXPECT_EQ(lignes[i].Movement, nullptr);
        EXPECT_EQ(lignes[i].Etat, TEtatMouvement::AnneeAnterieure);
        EXPECT_EQ(AnneeExtrait(ids[i]), kYear - 1);
    }
    // The year's own top-up finds no pupil of Y: the row is untouched;
    // the paying body's payment is for pupils of Y only.
    EXPECT_EQ(lignes[3].Etat, TEtatMouvement::Nouveau);
    EXPECT_EQ(lignes[4].Etat, TEtatMouvement::Inconnu);
    EXPECT_EQ(AnneeExtrait(ids[3]), kYear);
    // Codes 20000 and 20023 make the two fee payments of the earlier year; code 99 makes the
    // single meal payment checked next.
    EXPECT_EQ(CompteLignes(QStringLiteral("FRAIS_PAIEMENT"), QStringLiteral("ANNEE_SCOLAIRE=:iV"), kYear - 1),
              2);
    EXPECT_EQ(CompteLignes(QStringLiteral("REPAS_PAIEMENT"), QStringLiteral("ANNEE_SCOLAIRE=:iV"), kYear - 1),
              1);
}

// Five payments share one bank line. Of the three identical ones the two older go, the other two
// stay as they differ, so three rows remain and a second clean-up finds nothing.
TEST_F(ReservationsBancaires, CleanUpKeepsTheNewestOfIdenticalPaymentsOnly)
{
    ASSERT_NE(eleve, nullptr);
    QList<TLigneImport> lignes{Ligne(20000, eleve->ELEVE_ID, 30)};
    ASSERT_TRUE(extraits->Save());
    const int extraitId = lignes[0].Movement->Id;
    TPaiementsEleves p(kYear);
    // Stores a payment that differs from its neighbours by fee, amount or parent at most.
    // AddWithoutGuard is used because the case needs rows that are exactly alike.
    auto paie = [&](int fraisId, double montant, int parent) {
        auto *m = new TPaiementEleve;
        m->ELEVE_ID = eleve->ELEVE_ID;
        m->FRAIS_ID = fraisId;
        m->MONTANT = Currency::FromDouble(montant);
        m->TYPE_PAIEMENT = kPaiementFraisVirement;
        m->EXTRAIT_ID = extraitId;
        m->PARENT_PAIEMENT_ID = parent;
        m->DATE_PAIEMENT = Day(2024, 10, 2);
        return p.AddWithoutGuard(m);
    };
    paie(0, 30, 0);
    paie(0, 30, 0);
    // The pointer is kept because the id is read after Save; the last one added is the one that
    // must survive.
    TPaiementEleve *dernier = paie(0, 30, 0);
    paie(7, 30, 0); // another fee: a spread line, kept
    paie(0, 30, 1); // derived from another payment, kept
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(RemoveDuplicatePayments(*y), 2);
    EXPECT_EQ(CompteLignes(QStringLiteral("FRAIS_PAIEMENT"), QStringLiteral("EXTRAIT_ID=:iV"), extraitId), 3);
    // Read again from the database, since p still holds the five payments as they were added.
    TPaiementsEleves relu(kYear);
    EXPECT_NE(relu.FindById(dernier->Id), nullptr);
    EXPECT_EQ(RemoveDuplicatePayments(*y), 0);
}

// Two payments of one bank line, the second changed: only an exact pair of
// the year, free of any link, loses its older row.
TEST_F(ReservationsBancaires, CleanUpComparesEveryPartOfTheKey)
{
    ASSERT_NE(eleve, nullptr);
    struct Cas
    {
        const char *nom;
        // Empty when the pair is to stay identical. Calling an empty function would throw, so it
        // is tested before use.
        std::function<void(TPaiementEleve &)> change;
        bool lesDeux; // the change made to both rows
        // The year the pair is stored in. The clean-up always runs on the current year, so a pair
        // of the year before must be left alone.
        int annee;
        int supprimes;
    };
    // A single difference in amount, date, kind, pupil or fee is enough to keep both rows. A
    // carry-over mark or link on one of them, or no bank line at all, also protects the pair. Fee
    // 7 on both sides is still an exact pair and loses one row.
    const Cas cas[] = {
        {"identiques", {}, false, kYear, 1},
        {"autre montant", [](TPaiementEleve &p) { p.MONTANT = Currency::FromDouble(31); }, false, kYear, 0},
        {"autre date", [](TPaiementEleve &p) { p.DATE_PAIEMENT = Day(2024, 10, 3); }, false, kYear, 0},
        {"autre genre", [](TPaiementEleve &p) { p.TYPE_PAIEMENT = kPaiementFraisLiquide; }, false, kYear, 0},
        {"autre élève", [](TPaiementEleve &p) { p.ELEVE_ID += 1; }, false, kYear, 0},
        {"autre frais", [](TPaiementEleve &p) { p.FRAIS_ID = 7; }, false, kYear, 0},
        {"reporté dans Quio", [](TPaiementEleve &p) { p.FLG_REPORT_QUIO = true; }, false, kYear, 0},
        {"lié à un report", [](TPaiementEleve &p) { p.REPORT_ID = 5; }, false, kYear, 0},
        {"sans ligne bancaire", [](TPaiementEleve &p) { p.EXTRAIT_ID = 0; }, true, kYear, 0},
        {"année précédente", {}, false, kYear - 1, 0},
        {"même frais des deux côtés", [](TPaiementEleve &p) { p.FRAIS_ID = 7; }, true, kYear, 1},
    };
    int extrait = 900000;
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        // Each case gets a bank line number of its own. Rows of earlier cases stay in the
        // database, and with a shared number they could pair up with the new ones.
        ++extrait;
        TPaiementsEleves p(c.annee);
        auto paie = [&](bool change) {
            auto *m = new TPaiementEleve;
            m->ELEVE_ID = eleve->ELEVE_ID;
            m->MONTANT = Currency::FromDouble(30);
            m->TYPE_PAIEMENT = kPaiementFraisVirement;
            m->EXTRAIT_ID = extrait;
            m->DATE_PAIEMENT = Day(2024, 10, 2);
            if (change && c.change)
                c.change(*m);
            return p.AddWithoutGuard(m);
        };
        // The first row is changed only when the case asks for both; the second always is. The
        // second is the newer, hence the one that must still be there after the clean-up.
        paie(c.lesDeux);
        TPaiementEleve *second = paie(true);
        ASSERT_TRUE(p.Save());
        const int garde = second->Id;
        EXPECT_EQ(RemoveDuplicatePayments(*y), c.supprimes);
        TPaiementsEleves relu(c.annee);
        EXPECT_NE(relu.FindById(garde), nullptr);
        // Covers the rows left by the earlier cases too: none of them may have become a duplicate
        // in the meantime.
        EXPECT_EQ(RemoveDuplicatePayments(*y), 0);
    }
}

TEST_F(ReservationsBancaires, FailedMemorisingLeavesEverythingAsBefore)
{
    ASSERT_NE(eleve, nullptr);
    // The meal module's change right is missing: the fee line books, the
    // meal line after it fails, and the whole memorising goes.
    CurrentUser.Autorisation &= ~(qint64(1) << static_cast<int>(ModuleDroit::Repas));
    QList<TLigneImport> lignes{Ligne(20000, eleve->ELEVE_ID, 30), Ligne(99, eleve->ELEVE_ID, 4)};
    const int extraitsAvant =
        CompteLignes(QStringLiteral("EXTRAITS"), QStringLiteral("ANNEE_SCOLAIRE=:iV"), kYear);
    const int fraisAvant =
        CompteLignes(QStringLiteral("FRAIS_PAIEMENT"), QStringLiteral("ANNEE_SCOLAIRE=:iV"), kYear);
    try {
        SaveAndBookMovements(Annees(), lignes);
        // FAIL() leaves the test by a return and not by an exception, so the catch below does not
        // swallow it.
        FAIL() << "the memorising should have failed";
    } catch (const Exception &e) {
        // Lines are counted from 1 in the message: number 2 is the meal line, lignes[1].
        EXPECT_TRUE(e.Message().contains(QStringLiteral("mouvement 2"))) << e.Message().toStdString();
    }
    EXPECT_EQ(CompteLignes(QStringLiteral("EXTRAITS"), QStringLiteral("ANNEE_SCOLAIRE=:iV"), kYear),
              extraitsAvant);
    EXPECT_EQ(CompteLignes(QStringLiteral("FRAIS_PAIEMENT"), QStringLiteral("ANNEE_SCOLAIRE=:iV"), kYear),
              fraisAvant);
    // The objects in memory go back as well as the tables. State new and no positive id mean that
    // a later Save would still treat the line as one to insert.
    EXPECT_EQ(lignes[0].Etat, TEtatMouvement::Nouveau);
    EXPECT_LE(lignes[0].Movement->Id, 0);
    EXPECT_EQ(lignes[0].Movement->State, osNew);
}

} // namespace

namespace {

// Adds two fees and two pupils who owe both of them to the bank line fixture. Each case calls
// Frais() itself, before using annee or the fee ids.
class ReservationsFrais : public ReservationsBancaires
{
protected:
    // A method and not a constructor because ASSERT macros need a function they can return from.
    // It reads eleve without a test, so the caller checks that pointer first.
    void Frais()
    {
        TAllFrais frais(kYear);
        for (int montant : {60, 70}) {
            auto *f = new TFrais;
            f->LIBELLE = QStringLiteral("Frais %1").arg(montant);
            f->TYPE_FRAIS = kFraisSimple;
            f->MONTANT = Currency::FromDouble(montant);
            f->ANNEE_SCOLAIRE = kYear;
            frais.Add(f);
        }
        ASSERT_TRUE(frais.Save());
        // Ids are read after Save, and the fees sit in the order they were added: 60 first, then
        // 70.
        soixante = frais.GetItem(0)->Id;
        septante = frais.GetItem(1)->Id;
        autreEleve = PupilOfClass(*y, 'M');
        ASSERT_NE(autreEleve, nullptr);
        TFraisEleves2 lignes(kYear);
        // Both pupils owe both fees, so each has 60 + 70 = 130 to pay.
        for (int eleveId : {eleve->ELEVE_ID, autreEleve->ELEVE_ID})
            for (int fraisId : {soixante, septante}) {
                auto *r = new TFraisEleve2;
                r->ELEVE_ID = eleveId;
                r->FRAIS_ID = fraisId;
                lignes.Add(r);
            }
        ASSERT_TRUE(lignes.Save());
        // Loaded last, so that this school knows the fees and the pupils' lines; y was read before
        // they existed.
        annee = LoadYear();
    }

    // Amount per fee (0: none) of the payments carrying the line.
    static QMap<int, double> Paye(int extraitId)
    {
        QMap<int, double> m;
        TPaiementsEleves p(kYear);
        for (int i = 0; i < p.Count(); ++i)
            if (p.GetItem(i)->EXTRAIT_ID == extraitId)
                m[p.GetItem(i)->FRAIS_ID] += p.GetItem(i)->MONTANT.ToDouble();
        return m;
    }

    int soixante = 0, septante = 0;
    TEleve *autreEleve = nullptr;
    std::unique_ptr<TEcole> annee;
};

TEST_F(ReservationsFrais, WholeDebtIsSpreadOverOpenFeesAndAPartialOneFillsInListOrder)
{
    ASSERT_NE(eleve, nullptr);
    Frais();
    TLigneImport toutDu = Ligne(20000, eleve->ELEVE_ID, 130);
    TLigneImport cent = Ligne(20000, autreEleve->ELEVE_ID, 100);
    ASSERT_TRUE(extraits->Save());

    annee->EnregistrePaiementFraisExtrait(0, eleve->ELEVE_ID, *toutDu.Movement);
    EXPECT_EQ(Paye(toutDu.Movement->Id), (QMap<int, double>{{soixante, 60}, {septante, 70}}));
    // Booking the same line again writes nothing.
    annee->EnregistrePaiementFraisExtrait(0, eleve->ELEVE_ID, *toutDu.Movement);
    EXPECT_EQ(Paye(toutDu.Movement->Id).size(), 2);

    // The pupil is fetched from annee by id: autreEleve belongs to y, which was loaded without
    // these fees.
    annee->RepartitPaiementExtrait(annee->GetEleveById(autreEleve->ELEVE_ID), *cent.Movement);
    // The fees are filled in their list order: 100 pays the 60 in full and leaves 40 for the fee
    // of 70.
    EXPECT_EQ(Paye(cent.Movement->Id), (QMap<int, double>{{soixante, 60}, {septante, 40}}));
    // The line now pays two fees, and the search by bank line gives the first of them.
    EXPECT_EQ(annee->GetFraisByExtrait(cent.Movement->Id)->Id, soixante);
}

// One bank line receives a fee payment for one pupil and then a meal payment for another, so the
// pupil found shows which payment the search used.
TEST_F(ReservationsFrais, MealPaymentWinsOverTheFeeOneInTheLookUps)
{
    ASSERT_NE(eleve, nullptr);
    Frais();
    TLigneImport ligne = Ligne(20000, eleve->ELEVE_ID, 5);
    ASSERT_TRUE(extraits->Save());
    const int id = ligne.Movement->Id;
    // The type goes from 0 while nothing is booked to 1 with a fee payment and 2 once there is a
    // meal payment, even though the fee payment is still there.
    EXPECT_EQ(annee->GetTypeExtrait(id), 0);
    EXPECT_EQ(annee->GetEleveByExtrait(id), nullptr);
    annee->EnregistrePaiementFraisExtrait(0, eleve->ELEVE_ID, *ligne.Movement);
    EXPECT_EQ(annee->GetTypeExtrait(id), 1);
    EXPECT_EQ(annee->GetEleveByExtrait(id)->ELEVE_ID, eleve->ELEVE_ID);
    EXPECT_TRUE(
        annee->EnregistrePaiementRepasExtrait(autreEleve->ELEVE_ID, ligne.Movement, kReservationEleve));
    EXPECT_EQ(annee->GetTypeExtrait(id), 2);
    EXPECT_EQ(annee->GetEleveByExtrait(id)->ELEVE_ID, autreEleve->ELEVE_ID);
    // This search leaves the meal payment aside and still gives the pupil of the fee payment.
    EXPECT_EQ(annee->GetEleveByExtraitBase(id)->ELEVE_ID, eleve->ELEVE_ID);
    // A second meal booking of the line is refused; without the meal module
    // installed the look-ups see the fee payment only.
    EXPECT_FALSE(
        annee->EnregistrePaiementRepasExtrait(autreEleve->ELEVE_ID, ligne.Movement, kReservationEleve));
    // The meal payment stays stored; the type drops back from 2 to 1 only because the installed
    // module is what looks for it.
    InstallePaiementsModule(TModulePaiement::Repas, nullptr);
    EXPECT_EQ(annee->GetTypeExtrait(id), 1);
}

} // namespace
