#pragma once

#include "childcare/Class_TypeGarderie.h"
#include "core/TBaseClasse.h"
#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <cstdint>

class TDatabase;
class TGarderiesPaiements;

// One childcare presence (a row of PRESENCES); Id is PRESENCE_ID. The amount
// is fixed when the row is made: a later tariff change leaves it alone.
class TGarderieEleve : public TBaseObject
{
public:
    int ELEVE_ID = 0;
    TDateTime DATE_RELEVE;  // the day
    TDateTime HEURE_ENTREE; // times of day, date part 0
    TDateTime HEURE_SORTIE;
    // Not stored (TYPE_PRESENCE is always 1): found again from the tariffs at
    // each load, set by whoever makes the presence.
    std::uint8_t TypeGarderie = 0;
    Currency MONTANT;
    QString CODE_IMPLANTATION;
    QString CODE_USER;
    TDateTime DATE_ENREGISTREMENT; // set at each write
};

// The presences of one pupil over one school year (its first day to the end
// of its last), by date. The collection keeps a copy of the tariffs it was
// made with, so that it stays sound after the year's tariffs are released.
class TGarderiesEleve : public TDistributor
{
public:
    // The bounds of the school year of 1 September of the year.
    TGarderiesEleve(int eleveId, const QString &codeImplantation, TTarifsGarderie tarifs, int anneeScolaire,
                    TDatabase *db = nullptr);
    // The bounds given (the year object's own first and last day).
    TGarderiesEleve(int eleveId, const QString &codeImplantation, TTarifsGarderie tarifs, int anneeScolaire,
                    TDateTime premierJour, TDateTime dernierJour, TDatabase *db = nullptr);

    const int EleveId;
    const QString CodeImplantation;
    const int AnneeScolaire;
    TDateTime PremierJour() const { return m_premierJour; }
    TDateTime DernierJour() const { return m_dernierJour; }
    const TTarifsGarderie &Tarifs() const { return m_tarifs; }

    TGarderieEleve *GetItem(int index) const { return static_cast<TGarderieEleve *>(Items[index]); }
    // Null when absent.
    TGarderieEleve *FindById(int id) const;
    // A zero entry time becomes the kind's earliest start, a zero exit time
    // its latest end (for the collection's site); then the framework's Add.
    TGarderieEleve *Add(TGarderieEleve *item);
    void Delete(TGarderieEleve *item);

    // The pupil's rows of the payments (every type, signed) minus the
    // amounts of every presence of the collection.
    Currency Balance(const TGarderiesPaiements &paiements, int eleveId) const;
    // Clears the list; the presences of the month (1 to 7 in the year's
    // second calendar year, 8 to 12 in its first), their total.
    Currency PresencesOfMonth(int mois, QList<TGarderieEleve *> &liste) const;
    // Clears the list; the presences with debut <= DATE_RELEVE <= fin (date
    // and time compared), their total.
    Currency PresencesBetween(QList<TGarderieEleve *> &liste, TDateTime debut, TDateTime fin) const;
    // Clears the list; the source's presences of the kind, their total.
    static Currency FilterByKind(int typeGarderie, const QList<TGarderieEleve *> &source,
                                 QList<TGarderieEleve *> &liste);
    // A presence of the kind is dated exactly that (date and time).
    bool ExistsPresence(int typeGarderie, TDateTime date) const;
    // The 281.86 figures of one half of the school year: half 1 its January
    // to June, half 2 its September to December. The day count is the
    // number of distinct days with a presence that cost something; the
    // result the pupil's payments dated in the calendar year, refunds with
    // their sign, without the carry-over transfer (type 5) dated on the
    // year's last day (half 1) or first day (half 2). Other halves: 0, 0 days.
    Currency AttestationFigures(const TGarderiesPaiements &paiements, int eleveId, int anneeCivile, int moitie,
                                int &nombreJours) const;

protected:
    // For the all-pupils reader: no load here.
    struct TousLesEleves
    {
    };
    TGarderiesEleve(TousLesEleves, const QString &codeImplantation, TTarifsGarderie tarifs, TDateTime depuis,
                    TDatabase *db);

    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Garderie, .Compte = TCompteDroit::Garderie};
    }

    TTarifsGarderie m_tarifs;
    TDateTime m_premierJour;
    TDateTime m_dernierJour;
};

// The rows the 281.86 rule reads, already read (the attestation list reads
// a whole year's at once).
struct TPresenceAttestation
{
    TDateTime Date;
    Currency Montant;
};
struct TPaiementAttestation
{
    TDateTime Date;
    Currency Montant;
    int Type = 0;
};
// The 281.86 rule over one pupil's rows of the school year `anneeScolaire`
// (presences from the year's first day): what AttestationFigures answers.
Currency ChiffresAttestationGarderie(int anneeScolaire, const QList<TPresenceAttestation> &presences,
                                     const QList<TPaiementAttestation> &paiements, int anneeCivile, int moitie,
                                     int &nombreJours);

// Every pupil's presences dated on or after a day, to read (the platform's
// synchronisation); a Save with changes fails. Kinds are found with the
// given site for every row.
class TAllGarderiesEleveByDate : public TGarderiesEleve
{
public:
    TAllGarderiesEleveByDate(TTarifsGarderie tarifs, const QString &codeImplantation, TDateTime depuis,
                             TDatabase *db = nullptr);

protected:
    void SetSQL() override;
};
