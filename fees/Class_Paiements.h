#pragma once

#include "core/TBaseClasse.h"
#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <functional>

class TDatabase;

// A pupil's monthly meal payment (PAIEMENTS). MOIS is the calendar month:
// 9 to 12 of the year the school year begins, 1 to 8 of the next one. Id is
// PAIEMENT_ID.
class TPaiement : public TBaseObject
{
public:
    int ELEVE_ID = 0;
    int MOIS = 0;
    Currency MONTANT_VERSE;
};

// The monthly payments of one school year (TEcole::GetPaiements). MONTANT
// is always written 0: the amount lives in MONTANT_VERSE.
class TPaiements : public TDistributor
{
public:
    // `db`: the main database when null.
    explicit TPaiements(int anneeScolaire, TDatabase *db = nullptr);

    // The months' meals paid: meal money.
    static constexpr TDroitEcriture kDroit{.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas};

    const int AnneeScolaire;

    TPaiement *GetItem(int index) const { return static_cast<TPaiement *>(Items[index]); }
    TPaiement *Add(TPaiement *paiement);

    bool Exists(int eleveId, int mois) const;
    // The first row of the pupil and month; null when none.
    TPaiement *Find(int eleveId, int mois) const;
    // Its MONTANT_VERSE; 0 when none.
    Currency MontantVerse(int eleveId, int mois) const;
    Currency TotalVerse(int eleveId) const;
    // The months whose first or last day lies between the two dates, both
    // included; a month that begins before and ends after does not count.
    Currency TotalVerseBetween(int eleveId, TDateTime du, TDateTime au) const;

    // A month's payment written alone, in its own transaction (or the one
    // open on the connection), after reading the month again inside it:
    // PayeMois inserts only while the pupil has no row of the year and month;
    // AnnuleMois deletes the row `paiementId` only while it is still there
    // with the amount the user saw. False, nothing written, when another
    // workstation changed the month meanwhile (MessagePaiementMoisChange());
    // the collection then holds the month's rows as the database has them,
    // whatever the outcome. Other database errors raise and leave it as it
    // was.
    bool PayeMois(int eleveId, int mois, Currency montant);
    bool AnnuleMois(int eleveId, int mois, int paiementId, Currency montantVu);

    // Run between the reading again and the write, for tests of a
    // workstation writing just then; empty to remove.
    static void SetApresRelectureHookForTests(std::function<void()> hook);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override { return kDroit; }

private:
    struct LigneMois
    {
        int id;
        Currency montant;
    };
    QList<LigneMois> LitMois(int eleveId, int mois);
    void RemplaceMois(int eleveId, int mois, const QList<LigneMois> &lignes);
    // After a refusal: the month as the database now has it.
    void RelitMois(int eleveId, int mois);
};

// The refusal of a month's payment that another workstation changed since
// it was shown.
QString MessagePaiementMoisChange();
