#pragma once

#include "core/TBaseClasse.h"
#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

class TDatabase;

// TYPE_FAMILLE: the kind of childcare a slot belongs to.
constexpr int kGarderieIndefinie = 0;
constexpr int kGarderieMatin = 1;
constexpr int kGarderieSoir = 2;
constexpr int kGarderieMercredi = 3;
constexpr int kGarderieEtudes = 4;
constexpr int kGarderieMidi = 5;
// "indéfini", "garderie du matin" ... "garderie du midi"; empty outside 0 to 5.
QString TypeFamilleGarderieLabel(int typeFamille);

// TYPE_FORFAIT: how a slot is charged.
constexpr int kForfaitIndefini = 0;
constexpr int kForfaitPeriode = 1;
constexpr int kForfaitHeure = 2;
constexpr int kForfaitDemiHeure = 3;
constexpr int kForfaitQuartHeure = 4;
constexpr int kForfaitMinute = 5;
constexpr int kForfait2Minutes = 6;
// "indéfini", "par période (forfait)" ... "par 2 minutes"; empty outside 0 to 6.
QString TypeForfaitGarderieLabel(int typeForfait);

// TYPE_JOUR: 1 to 5 Monday to Friday (ISO weekday), and these two.
constexpr int kJourTousLesJours = 6;
constexpr int kJourSaufMercredi = 7;

// TYPE_SCAN: which part of the slot a scan pays for. Departure slots (1, 3)
// pay from the slot's start to the scan, arrival slots (2) from the scan to
// the end; only rows of 3 carry the activity deduction.
constexpr int kScanDepart = 1;
constexpr int kScanArrivee = 2;
constexpr int kScanDepartActivite = 3;

// The values of one tariff row, without the framework's state: the kiosks'
// tablets price presences from plain copies of them.
struct TLigneTarifGarderie
{
    std::uint8_t TYPE_FAMILLE = 0;
    std::uint8_t TYPE_JOUR = 0;
    TDateTime HEURE_DEBUT_SCAN; // time of day, date part 0
    TDateTime HEURE_FIN_SCAN;
    std::uint8_t TYPE_FORFAIT = 0;
    Currency TARIF_1; // category 0
    Currency TARIF_2; // category 1
    Currency TARIF_3; // category 2
    std::uint8_t TYPE_SCAN = 0;
    QString CODE_IMPLANTATION; // empty: every site
};

// One row of TARIF_GARDERIE; Id is TARIF_GARDERIE_ID.
class TTypeGarderie : public TBaseObject, public TLigneTarifGarderie
{
};

// The tariff rows in the table's order with the site mode: the one pricing
// rule of a presence, for the account window and the tablets alike.
// Pure: no database, no session.
struct TTarifsGarderie
{
    std::vector<TLigneTarifGarderie> Lignes; // by kind, day type, start, end, site
    // Per site unless the first row is for every site (no rows: per site).
    bool ParImplantation = true;

    // Sets ParImplantation from the rows.
    void DeduitModeImplantation();
    // The site code the rows are compared with: empty unless per site.
    QString Implantation(const QString &codeImplantation) const;
    // The row applies on that ISO weekday for that site (already passed
    // through Implantation) and has a scan type that prices something.
    bool LigneApplicable(const TLigneTarifGarderie &ligne, int jourIso, const QString &implantation) const;

    // The kind of the first applicable row whose slot holds the entry time
    // (when not 0), else the scan time (when not 0); 0 on Saturday, Sunday
    // or when none. Bounds included.
    int FindKind(int jourIso, const QString &codeImplantation, TDateTime heureEntree, TDateTime heureScan) const;
    // The rows of the kind, every day type and site, in order.
    QList<const TLigneTarifGarderie *> RowsOfKind(int typeFamille) const;
    // Over the kind's rows of the site, any day type; 23:59:59 / 0 when none.
    TDateTime GetEarliestStart(int typeFamille, const QString &codeImplantation) const;
    TDateTime GetLatestEnd(int typeFamille, const QString &codeImplantation) const;
    // Whatever the site: the latest end before 18:31; 0 when none.
    TDateTime GetLatestEndBefore1831(int typeFamille) const;
    // The cost of one presence: -1 when no kind (or no row of it) is found;
    // else the charges of the kind's rows that apply that day and site, each
    // added then rounded to the cent (halves away from zero), less the
    // activity hours before the scan when both activity times are set;
    // never negative. Category 0 to 2 pays TARIF_1 to TARIF_3, any other 0.
    Currency ComputeCost(int categorie, const QString &codeImplantation, TDateTime date, TDateTime heureEntree,
                         TDateTime heureScan, TDateTime debutActivite, TDateTime finActivite) const;

    // Price times the started units between the two times (either order);
    // 3600 s is one hour, 3601 s two. Mode 1 the price once, other modes 0.
    static Currency SlotCost(int typeForfait, TDateTime heure1, TDateTime heure2, Currency prix);
    // What the activity hours before the scan cost at the row's mode.
    static Currency ActivityDeduction(const TLigneTarifGarderie &ligne, TDateTime heureScan, Currency prix,
                                      TDateTime debutActivite, TDateTime finActivite);
    // The price of the category: TARIF_1 to TARIF_3 for 0 to 2, else 0.
    static Currency PrixCategorie(const TLigneTarifGarderie &ligne, int categorie);
};

// Every tariff row of the school (tariffs carry no school year). No window
// of the program edits them; the model writes every column anyway, with
// COUT and COUT_2E_ENFANT as copies of TARIF_1 and TARIF_2.
class TTypesGarderies : public TDistributor
{
public:
    explicit TTypesGarderies(TDatabase *db = nullptr);

    TTypeGarderie *GetItem(int index) const { return static_cast<TTypeGarderie *>(Items[index]); }
    // Null when absent.
    TTypeGarderie *FindById(int id) const;
    TTypeGarderie *Add(TTypeGarderie *item);
    void Delete(TTypeGarderie *item);

    // The rows as loaded (or changed since), a copy for pricing.
    TTarifsGarderie Tarifs() const;
    bool ParImplantation() const;

    int FindKind(int jourIso, const QString &codeImplantation, TDateTime heureEntree, TDateTime heureScan) const;
    // Clears the list; the rows of the kind in collection order.
    int RowsOfKind(int typeFamille, QList<TTypeGarderie *> &liste) const;
    TDateTime GetEarliestStart(int typeFamille, const QString &codeImplantation) const;
    TDateTime GetLatestEnd(int typeFamille, const QString &codeImplantation) const;
    TDateTime GetLatestEndBefore1831(int typeFamille) const;
    Currency ComputeCost(int categorie, const QString &codeImplantation, TDateTime date, TDateTime heureEntree,
                         TDateTime heureScan, TDateTime debutActivite, TDateTime finActivite) const;
    static Currency SlotCost(int typeForfait, TDateTime heure1, TDateTime heure2, Currency prix)
    {
        return TTarifsGarderie::SlotCost(typeForfait, heure1, heure2, prix);
    }
    static Currency ActivityDeduction(const TLigneTarifGarderie &ligne, TDateTime heureScan, Currency prix,
                                      TDateTime debutActivite, TDateTime finActivite)
    {
        return TTarifsGarderie::ActivityDeduction(ligne, heureScan, prix, debutActivite, finActivite);
    }

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Garderie};
    }
};
