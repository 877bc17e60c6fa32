#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TDatabase;
class TQuery;
class TRepasEleve;

// Four small stores around the meal rows: the numbered meal services, the
// midday presences, the log of deleted meals and the product groups by which
// the kiosks show the catalogue.

// ---------------------------------------------------------------- services

// A meal service (REPAS_SERVICE); classes and sub-classes name its number.
class TRepasService : public TBaseObject
{
public:
    int NUMERO_SERVICE = 0;
    QString LIBELLE;
};

// Every service, in the server's order; one per year (TEcole::GetRepasServices).
class TRepasServices : public TDistributor
{
public:
    TRepasServices();
    TRepasService *GetItem(int index) const { return static_cast<TRepasService *>(Items[index]); }
    TRepasService *Add(TRepasService *item) { return static_cast<TRepasService *>(TDistributor::Add(item)); }
    // The first loaded with that number; null when none.
    TRepasService *FindByNumero(int numero) const;
    TRepasService *FindById(int id) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Repas};
    }
};

// ---------------------------------------------------------------- presences

// The midday presences (PRESENCES_REPAS, one a pupil and day) of a range of
// days, as the year and the presence screen count them. The counts read the
// range once and again only after a change made through this object
// (IsStale); presences written elsewhere are seen by a new object.
class TPresencesRepas
{
public:
    // db null: the main database. The days are taken without their time.
    TPresencesRepas(TDatabase *db, TDateTime premierJour, TDateTime dernierJour);
    ~TPresencesRepas();
    TPresencesRepas(const TPresencesRepas &) = delete;
    TPresencesRepas &operator=(const TPresencesRepas &) = delete;

    TDateTime PremierJour() const { return m_premier; }
    TDateTime DernierJour() const { return m_dernier; }
    // The range must be read again before the next count.
    bool IsStale() const { return m_stale; }

    // Clears the list, then the ELEVE_ID of each presence of that day, as text.
    void ListElevesDuJour(QStringList &liste, TDateTime jour);
    // Records a presence. A presence already there for that pupil and day
    // raises EDatabaseError of kind DbErrorKind::KeyViolation; other database
    // errors raise too. Marks the range stale.
    void AjoutePresence(int eleveId, TDateTime jour, int typeRepas);
    // Deletes the pupil's presence of that day: true when there was one.
    // Marks the range stale first; database errors raise (EDatabaseError).
    bool SupprimePresence(int eleveId, TDateTime jour);
    // The pupil's presences of the range in that month (1-12).
    int CountPresencesMois(int eleveId, int mois);
    // The pupil's presences of the range whose day lies between the two
    // days, both included (their time is ignored).
    int CountPresencesEntre(int eleveId, TDateTime premier, TDateTime dernier);
    // Clears the list, then the days of those presences, each as the decimal
    // text of its date number ("45550"), sorted as texts.
    void ListDatesMois(int eleveId, int mois, QStringList &liste);

    // The school year's names of the same operations.
    int CompteMois(int eleveId, int mois) { return CountPresencesMois(eleveId, mois); }
    int GetDatesMois(int eleveId, int mois, QStringList &liste)
    {
        ListDatesMois(eleveId, mois, liste);
        return 0;
    }
    void GetElevesDate(QStringList &liste, TDateTime jour) { ListElevesDuJour(liste, jour); }

private:
    void RelitSiPerime();
    // The days read, by pupil, in the order the server gave them.
    const QList<TDateTime> &JoursEleve(int eleveId) const;
    TDatabase *m_db;
    TDateTime m_premier;
    TDateTime m_dernier;
    std::unique_ptr<TQuery> m_range;
    // Counts for one pupil are asked per month and per pupil of the year:
    // an index by pupil keeps each one proportional to that pupil's days.
    QHash<int, QList<TDateTime>> m_jours;
    bool m_stale = true;
};

// ---------------------------------------------------------------- deleted meals

// The log of deleted meal rows (REPAS_ELEVE_SUPPRIMER) since a moment, newest
// first; the year keeps one from 90 days back (TEcole::GetRepasSupprimer).
// A row is written by its column positions 1 to 12: the table's column order
// is checked when the log opens.
class TRepasSupprimer
{
public:
    // db null: the main database.
    explicit TRepasSupprimer(TDateTime depuis, TDatabase *db = nullptr);
    ~TRepasSupprimer();
    TRepasSupprimer(const TRepasSupprimer &) = delete;
    TRepasSupprimer &operator=(const TRepasSupprimer &) = delete;

    TDateTime Depuis() const { return m_depuis; }

    // Appends and posts at once one row for the meal about to be deleted:
    // its identifier, day, time, type, pupil, staff member, cost and year,
    // with the deletion's moment, user, workstation and the caller's
    // identifier (a teacher's, else 0). Database errors raise: the caller
    // then does not delete. Inside the caller's transaction when there is one.
    // Needs the rights of the meal's deletion (EDroitRefuse).
    void LogDeletion(const TRepasEleve &repas, const QString &codeUser, TDateTime quand, const QString &machine,
                     int identifiant);
    // Clears the list, then one line per row of the log (rows logged since
    // the log opened included): the twelve values of positions 1 to 12
    // joined by ";" (days "dd/MM/yyyy", times "hh:mm:ss", the deletion
    // "dd/MM/yyyy hh:mm:ss", the cost as the shortest decimal text).
    void ListLignes(QStringList &liste);
    int Count();

private:
    TDatabase *m_db;
    TDateTime m_depuis;
    std::unique_ptr<TQuery> m_query;
};

// The positions of the log's columns (REPAS_ELEVE_SUPPRIMER in its order).
extern const char *const kColonnesRepasSupprimer[13];

// ---------------------------------------------------------------- product groups

// A product group of the kiosks (GROUPE_PRODUIT).
class TGroupeProduit : public TBaseObject
{
public:
    QString LIBELLE;
};

class TGroupesProduits : public TDistributor
{
public:
    TGroupesProduits();
    TGroupeProduit *GetItem(int index) const { return static_cast<TGroupeProduit *>(Items[index]); }
    TGroupeProduit *FindById(int id) const;
    TGroupeProduit *Add(TGroupeProduit *item) { return static_cast<TGroupeProduit *>(TDistributor::Add(item)); }
    // The row goes at the next Save.
    void Remove(TGroupeProduit *item) { TDistributor::Delete(item); }

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Repas};
    }
};

// A catalogue item in a group (GROUPE_REPAS); an item may be in several.
class TGroupeRepas : public TBaseObject
{
public:
    int GROUPE_PRODUIT_ID = 0;
    int REPAS_TYPE_ID = 0;
};

class TGroupesRepas : public TDistributor
{
public:
    TGroupesRepas();
    TGroupeRepas *GetItem(int index) const { return static_cast<TGroupeRepas *>(Items[index]); }
    TGroupeRepas *Add(TGroupeRepas *item) { return static_cast<TGroupeRepas *>(TDistributor::Add(item)); }
    // The row goes at the next Save.
    void Remove(TGroupeRepas *item) { TDistributor::Delete(item); }
    // The first link of both; null when none.
    TGroupeRepas *FindByGroupeAndType(int groupeId, int repasTypeId) const;
    // Appends (the list is not cleared) the REPAS_TYPE_ID of each link of the group.
    void ListTypesOfGroupe(QStringList &liste, int groupeId) const;
    int CountByGroupe(int groupeId) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Repas};
    }
};
