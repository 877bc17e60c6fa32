#pragma once

#include "core/TBaseClasse.h"
#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class TDatabase;
class TEleve;
class TTypeRepas;
class TTypesRepas;

constexpr int kSupplementsRepas = 10;
// The supplements chosen with a main dish, by slot; null for an empty slot.
using TSupplementsRepas = std::array<TTypeRepas *, kSupplementsRepas>;

// Whose meal a finder looks for: ELEVE_ID or PERSONNEL_ID.
constexpr int kRepasKindEleve = 0;
constexpr int kRepasKindPersonnel = 1;

// TYPE_RESERVATION: who made the row.
constexpr int kTypeReservationCommande = 1; // the creation operations (ordering terminal)
constexpr int kTypeReservationCompte = 2;   // the pupil and staff account windows
constexpr int kTypeReservationClasse = 3;   // the teachers' reservation window

// One meal of a pupil (PERSONNEL_ID 0) or of a staff member (ELEVE_ID 0); a
// row of REPAS_ELEVE or of its archive. Id is REPAS_ELEVE_ID.
class TRepasEleve : public TBaseObject
{
public:
    TDateTime DATE_REPAS; // the day, no time
    TDateTime HEURE_REPAS;
    int REPAS_TYPE_ID = 0;
    int ELEVE_ID = 0;
    Currency COUT;
    bool FLG_REPAS_PRIS = false;
    std::array<int, kSupplementsRepas> TYPE_SUPPLEMENT{}; // TYPE_SUPPLEMENT_1 ... _10; 0 = empty
    int PERSONNEL_ID = 0;
    bool FLG_FACTURER = false;
    bool FLG_RESERVATION = false;
    int ANNEE_SCOLAIRE = 0; // 0: the collection's year when saved
    int BORNE_ID = 0;
    int ACHAT_BY_ID = 0;
    QString CODE_RANGEE;
    int NUMERO = 0;
    QString CODE_USER;
    TDateTime DATE_ENREGISTREMENT; // set to now by every save
    bool FLG_FAIL_LMV = false;
    TDateTime DATE_RESERVATION;
    TDateTime DATE_REPAS_PRIS;
    std::uint8_t TYPE_REPAS_PRIS = 0;
    std::uint8_t TYPE_RESERVATION = 0;
    int PROF_ID = 0;
    QString MACHINE_PRIS;
    QString MACHINE_RESERVATION;
    QString VERSION_QUIO;
    int ID_LMV = 0;
    QString IMPORTER_PAR;
    int NUMERO_TICKET = 0;
    int NUMERO_COMMANDE = 0;
    int LIGNE_COMMANDE = 0;
    int RESERVATION_FOR_RESTO_ID = 0;

    // The school year's names of the supplement slot operations below.
    bool HasSupplement(int typeId) const;
    void AjouteSupplement(int typeId);
    void RetireSupplement(int typeId);
};

// Supplement slots of one meal; none of them saves.
// The identifier is in one of the ten slots.
bool RepasContientSupplement(const TRepasEleve *repas, int typeId);
// Empties the first slot holding it; nothing when none does.
void RepasRetireSupplement(TRepasEleve *repas, int typeId);
// Fills the first empty slot; nothing when all ten are used.
void RepasAjouteSupplement(TRepasEleve *repas, int typeId);

inline bool TRepasEleve::HasSupplement(int typeId) const
{
    return RepasContientSupplement(this, typeId);
}
inline void TRepasEleve::AjouteSupplement(int typeId)
{
    RepasAjouteSupplement(this, typeId);
}
inline void TRepasEleve::RetireSupplement(int typeId)
{
    RepasRetireSupplement(this, typeId);
}

// The meals of one school year, by day. A collection of a past year reads
// and writes ARCHIVES_REPAS_ELEVE when the school archives meals (ARCHIV_REP),
// still numbering new rows from the counter REPAS_ELEVE.
//
// The existence checks that query the database look at REPAS_ELEVE only and
// at saved rows only, unless they say otherwise.
class TRepasEleves : public TDistributor
{
public:
    TRepasEleves(int anneeScolaire, bool anneePassee, TDatabase *db = nullptr);

    const int AnneeScolaire;
    const bool AnneePassee;
    // REPAS_ELEVE, or its archive for an archived past year.
    QString TableName() const;

    TRepasEleve *GetItem(int index) const { return static_cast<TRepasEleve *>(Items[index]); }
    // Null when absent.
    TRepasEleve *FindById(int id) const;
    TRepasEleve *Add(TRepasEleve *item);
    // The row goes at the next Save; a row never saved is freed at once.
    void Delete(TRepasEleve *item);

    // ---- In the database.
    bool ExisteRepas(int eleveId, TDateTime date) const;
    bool ExisteRepasPersonnel(int personnelId, TDateTime date) const;
    // The database first, then the items in memory, saved or not.
    bool ExisteRepasType(int eleveId, int typeId, TDateTime date) const;
    bool ExisteRepasPersonnelType(int personnelId, int typeId, TDateTime date) const;
    // A reserved row (FLG_RESERVATION); the database first, then the items
    // in memory. kind: kRepasKindEleve or kRepasKindPersonnel.
    bool ExisteReservation(int personId, int typeId, TDateTime date, int kind) const;
    // A reserved row of the pupil in the database only.
    bool ExisteReservationEnBase(int typeId, int eleveId, TDateTime date) const;
    // The school year's name of ExisteReservationEnBase.
    bool ExisteReservationStockee(int typeId, int eleveId, TDateTime date) const
    {
        return ExisteReservationEnBase(typeId, eleveId, date);
    }
    // A row of the pupil that day holds the supplement in one of its slots.
    bool ExisteSupplement(int eleveId, int supplementTypeId, TDateTime date) const;
    // A reserved meal or sandwich of the day.
    bool ExisteReservationRepas(int eleveId, TDateTime date) const;
    bool ExisteReservationRepasPersonnel(int personnelId, TDateTime date) const;
    // The side products (neither meal nor sandwich) of the person that day.
    int CountAutresProduits(int personId, bool isEleve, TDateTime date) const;

    // ---- In memory, in collection order; null when none. kind:
    // kRepasKindEleve or kRepasKindPersonnel, any other finds nothing.
    TRepasEleve *FindRepasDuJour(int personId, int kind, TDateTime date) const;
    TRepasEleve *FindRepasType(int personId, int typeId, TDateTime date, int kind) const;
    // The first row of the person and day whose type is a sandwich of the
    // catalogue (types it does not hold are passed over).
    TRepasEleve *FindSandwich(int personId, const TTypesRepas *types, TDateTime date, int kind) const;
    // The school year's name of FindSandwich.
    TRepasEleve *GetRepasPrincipal(int personId, const TTypesRepas *types, TDateTime date,
                                   bool personnel) const
    {
        return FindSandwich(personId, types, date, personnel ? kRepasKindPersonnel : kRepasKindEleve);
    }
    // The first row of the pupil, day and type whose identifier is not in
    // the list (decimal texts).
    TRepasEleve *FindRepasHorsListe(int eleveId, int typeId, TDateTime date, const QStringList &ids) const;
    // The first reserved row of the type, pupil and day.
    TRepasEleve *FindReservation(int typeId, int eleveId, TDateTime date) const;
    // The school year's name of FindReservation.
    TRepasEleve *GetReservation(int typeId, int eleveId, TDateTime date) const
    {
        return FindReservation(typeId, eleveId, date);
    }

    // ---- Deletions, saved at once; they log nothing: callers log each row
    // first (TRepasSupprimer::LogDeletion).
    // The first row of the person, type and day; no save when none.
    void SupprimeRepasEleve(int eleveId, int typeId, TDateTime date);
    void SupprimeRepasPersonnel(int personnelId, int typeId, TDateTime date);
    // Every row of the person and day.
    bool SupprimeRepasJourEleve(int eleveId, TDateTime date);
    bool SupprimeRepasJourPersonnel(int personnelId, TDateTime date);

    // ---- Creation, pricing and numbering.
    // A new row (TYPE_RESERVATION 1, the computer's name, now), priced by
    // CalculeCout unless free, added and saved with the whole collection;
    // the new row. A row its save did not write is taken back, so that no
    // later save charges a meal the caller was told had failed: null when
    // the counter was missing (the user has been told), the save's
    // EDistributor raised again otherwise.
    TRepasEleve *AjouteRepasEleve(TTypeRepas *type, int eleveId, TDateTime date, bool pris,
                                  const TSupplementsRepas &supplements, bool gratuit, bool facturer,
                                  bool reservation, int categorie, int restoId, int numeroTicket,
                                  int numeroCommande, int ligneCommande);
    TRepasEleve *AjouteRepasPersonnel(TTypeRepas *type, int personnelId, TDateTime date, bool pris,
                                      const TSupplementsRepas &supplements, bool gratuit, bool reservation,
                                      int categorie, bool facturer, int restoId, int numeroTicket,
                                      int numeroCommande, int ligneCommande);
    // The main type's price plus its supplements', all in the category
    // (GetTarifRepas); 0 for a category outside 0 to 6.
    static Currency CalculeCout(const TTypeRepas *type, const TSupplementsRepas &supplements, int categorie);
    static Currency GetTarif(const TTypeRepas *type, int categorie);
    // The next order and ticket numbers (global counters); -1 when the
    // counter does not exist (the user has been told).
    static int NextNumeroCommande();
    static int NextNumeroTicket();

    // Reservations a teacher makes from his own window: his session writes
    // them as his own (core/Droits.h), holding neither the module nor the
    // meal account.
    void SetProfesseurReservant(int professeurId) { m_professeurReservant = professeurId; }

    // The codes of the present supplements, sorted without regard to case,
    // upper-cased, joined without separator.
    static QString GetCodesSupplements(const TSupplementsRepas &supplements);
    // The labels, sorted, each preceded by a blank.
    static QString GetLibellesSupplements(const TSupplementsRepas &supplements);

    // ---- Counts and sums over the items held (unsaved ones included, those
    // waiting for deletion left out); none reads the database
    // (meals/RepasComptes.cpp). A period takes first <= DATE_REPAS <= last;
    // a restaurant or purchaser filter of 0 takes every item; a null meal
    // type matches nothing.
    // Billed mode 0 looks at the unbilled items only (FLG_FACTURER off):
    // kind 0 the paying ones (COUT not 0), kind 1 the free ones; mode 1 takes
    // the billed items whatever their cost and kind. Other values take none.
    int CountRepasType(const TTypeRepas *type, int genre, TDateTime debut, TDateTime fin, int modeFacture,
                       int restoId) const;
    // As CountRepasType, except that the free unbilled items (mode 0, kind 1)
    // are the pupils' (ELEVE_ID not 0) when `eleves`, else the staff's.
    int CountRepasTypePublic(const TTypeRepas *type, int genre, TDateTime debut, TDateTime fin, int modeFacture,
                             bool eleves, int restoId) const;
    // As CountRepasType, of the items whose COUT is exactly `prix`.
    int CountRepasTypePrix(const TTypeRepas *type, int genre, TDateTime debut, TDateTime fin, int modeFacture,
                           Currency prix, int restoId) const;
    // Those items, each adding `prix`.
    Currency SumRepasTypePrix(const TTypeRepas *type, int genre, TDateTime debut, TDateTime fin, int modeFacture,
                              Currency prix, int restoId) const;
    // The staff member's items of the type bought by `achatById` (0: anyone)
    // whose COUT is `prix`: their count and the sum of their COUT.
    int CountAchatsPersonnel(const TTypeRepas *type, int personnelId, TDateTime debut, TDateTime fin, int achatById,
                             Currency prix) const;
    Currency SumAchatsPersonnel(const TTypeRepas *type, int personnelId, TDateTime debut, TDateTime fin,
                                int achatById, Currency prix) const;
    // The sum of COUT of the staff member's items (of the type).
    Currency SumRepasTypePersonnel(const TTypeRepas *type, int personnelId, TDateTime debut, TDateTime fin,
                                   int achatById) const;
    Currency SumRepasPersonnel(int personnelId, int achatById, TDateTime debut, TDateTime fin) const;
    // The sum of COUT (not 0) of the items whose type's TYPE_REPAS is one of
    // `genres` (decimal texts), an item of a type the catalogue lacks
    // counting too; mode 0 the unbilled items, mode 1 the billed ones.
    Currency SumCoutParGenre(const TTypesRepas *catalogue, const QStringList &genres, TDateTime debut,
                             TDateTime fin, int modeFacture, int restoId) const;
    // Clears the list, then each billed item of the staff member in the
    // period as its identifier in decimal text with the item.
    void ListRepasFacturesPersonnel(QList<QPair<QString, TRepasEleve *>> &liste, int personnelId,
                                    TDateTime debut, TDateTime fin) const;
    // The sum of COUT of the person's items of the collection's year (by
    // PERSONNEL_ID when `personnel`, else ELEVE_ID).
    Currency SumCoutAnnee(int personId, bool personnel) const;
    // The sum of COUT of the pupil's billed items.
    Currency SumRepasFactures(int eleveId) const;
    // Clears the list, then the items of one month of the school year, in
    // collection order; the sum of their COUT. Codes 1 to 7 are January to
    // July of the year after AnneeScolaire, 8 to 12 August to December of
    // AnneeScolaire, 13 August and 14 September of the year after; any other
    // code takes nothing.
    Currency ListRepasDuMois(int moisCode, QList<TRepasEleve *> &liste) const;
    // The first and last instants of that month; false for another code.
    bool PeriodeDuMois(int moisCode, TDateTime &debut, TDateTime &fin) const;

private:
    int m_professeurReservant = 0;

protected:
    // For the variants: they set their own fields, then call Load().
    struct DeferLoad
    {
    };
    TRepasEleves(int anneeScolaire, bool anneePassee, TDatabase *db, DeferLoad);

    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // A meal is charged to the meal account.
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{
            .Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas, .Professeur = m_professeurReservant};
    }
    // A changed meal the year's rows do not hold (recorded across the year
    // boundary, in another year than the select's) is written to its own row.
    bool SaveItem(TBaseObject *item, bool keepIds) override;

    // Sets SelectSQL to "SELECT * FROM <table> WHERE ANNEE_SCOLAIRE = :iAnnee"
    // + `where` + `order`, the key and counter, and binds the year; the
    // variant binds its own parameters after.
    void SetSelect(const QString &where, const QString &order);

private:
    void WriteRow(TQuery &q, TRepasEleve &r) const;
    bool Existe(const QString &personColumn, int personId, TDateTime date, const QString &more,
                int typeId) const;
    TRepasEleve *Ajoute(TTypeRepas *type, bool personnel, int personId, TDateTime date, bool pris,
                        const TSupplementsRepas &supplements, bool gratuit, bool facturer, bool reservation,
                        int categorie, int restoId, int numeroTicket, int numeroCommande, int ligneCommande);
    void SupprimePremier(bool personnel, int personId, int typeId, TDateTime date);
    bool SupprimeJour(bool personnel, int personId, TDateTime date);
    TDatabase *m_db;
};

// The meals of one person of the year (by ELEVE_ID, or by PERSONNEL_ID when
// `isEleve` is false).
class TRepasElevesReduit : public TRepasEleves
{
public:
    TRepasElevesReduit(int anneeScolaire, int personId, bool isEleve, bool anneePassee,
                       TDatabase *db = nullptr);
    const int PersonId;
    const bool IsEleve;

protected:
    void SetSQL() override;
};

// The meals of the year dated from `debut` to `fin` (days), by type.
class TRepasEleveByDate : public TRepasEleves
{
public:
    TRepasEleveByDate(int anneeScolaire, TDateTime debut, TDateTime fin, bool anneePassee,
                      TDatabase *db = nullptr);
    const TDateTime DateDebut;
    const TDateTime DateFin;

protected:
    void SetSQL() override;
};

using TRepasEleveLines = QList<QPair<QString, TEleve *>>;

// The meals of the year on one day, by type.
class TRepasDateDuJour : public TRepasEleves
{
public:
    TRepasDateDuJour(int anneeScolaire, TDateTime date, bool anneePassee, TDatabase *db = nullptr);
    const TDateTime Date;

    // A row of the day has that series code and number.
    bool ExisteRangee(const QString &codeRangee, int numero) const;
    // Clears the list, then the distinct ELEVE_IDs of the day, in row order.
    void ListEleves(QStringList &liste) const;
    // Clears `result`, then the distinct REPAS_TYPE_IDs of those pupils' rows.
    void ListTypesOfEleves(const QStringList &eleveIds, QStringList &result) const;
    // Clears `result`, then each listed pupil having a row of the type, once,
    // with the pupil attached to it in `eleves`.
    void ListElevesOfType(const TRepasEleveLines &eleves, int typeId, TRepasEleveLines &result) const;

protected:
    void SetSQL() override;
};
