#pragma once

#include "absences/ScanFichier.h"
#include "core/base/TDateTime.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TEcole;
class TEleve;
class TSaveTransaction;

// The open batch of integrated rows: one transaction, and the rows as they
// were before it, given back when it is rolled back.
class TLotScans
{
public:
    TLotScans();
    ~TLotScans();
    bool Ouvert() const { return m_transaction != nullptr; }
    int Debut() const { return m_debut; }
    // Opens a batch of at most `taille` rows at row p unless one is open
    // (or rows go one by one).
    void Ouvre(const std::vector<TLigneScan> &rows, int p, int taille);
    void Valide();
    // Rolls the batch back, puts its rows back as they were; its first row.
    int Annule(std::vector<TLigneScan> &rows);
    // Rows written one by one, each committed by its own writes.
    void SansTransaction(bool oui) { m_sans = oui; }

private:
    std::unique_ptr<TSaveTransaction> m_transaction;
    std::vector<TLigneScan> m_avant;
    int m_debut = 0;
    bool m_sans = false;
};
class TEntreeSortie;
class TPeriodeCours;

// What the integration tells its window; every member may be empty.
struct TSuiviIntegration
{
    // The row to select and focus (before a question or an error box).
    std::function<void(int row)> selectionne;
    // "p/n" or "p/n : name" for the progress label.
    std::function<void(const QString &texte)> progression;
    // The shared progress window (step, total, caption); false when cancelled.
    std::function<bool(int step, int total, const QString &caption)> etape;
    // Lets the window process its pending messages after each row.
    std::function<void()> traiteMessages;
};

// Results of AddRetard.
enum : int { kRetardEnregistre = 0, kRetardHorsPeriodes = 1, kRetardSansJustificatif = 2, kRetardRienAFaire = 3 };

inline const QString kMessageRetardHorsPeriodes =
    QStringLiteral("L'heure indiquée pour le retard se trouve en dehors des périodes de cours !");
inline const QString kMessageRetardSansJustificatif =
    QStringLiteral("Aucun justificatif par défaut pour un retard justifié n'a été défini dans Quio !");

// The records of scanned rows into the registers of one school year: late
// arrivals, absences and presence marks, entries and exits of today's
// register, lunch rows and meals. The desk scanning and the memory scanners
// share it.
class TIntegrationScans
{
public:
    // ecole: not owned. codeUser: who records (the justifications' user).
    TIntegrationScans(TEcole *ecole, const QString &codeUser);
    ~TIntegrationScans();
    TIntegrationScans(const TIntegrationScans &) = delete;
    TIntegrationScans &operator=(const TIntegrationScans &) = delete;

    TEcole *Ecole() const { return m_ecole; }
    TEntreeSortie &EntreeSortie() { return *m_entreeSortie; }
    TPeriodeCours &PeriodesCours() { return *m_periodes; }
    // The pupils whose registers are held since the last release.
    const QList<TEleve *> &ElevesTouches() const { return m_touches; }

    // Integrates every row with a pupil; false when the user stopped it or
    // an error ended it (rows already integrated stay).
    bool IntegrateScans(std::vector<TLigneScan> &rows, const TSuiviIntegration &suivi = {});

    void AddPresencePeriode(int periode, TEleve *eleve, TDateTime date);
    int AddRetard(TEleve *eleve, bool justifie, TDateTime heure, TDateTime date);
    void AddAbsenceDemiJour(TEleve *eleve, TDateTime date, TDateTime heure);
    void AddAbsencePeriode(TEleve *eleve, TDateTime date, TDateTime heure);
    void AddSortie(TEleve *eleve, TDateTime heure, TDateTime date);
    void AddSortiePeriode(int periode, TEleve *eleve, TDateTime heure, TDateTime date);

    // Lunch row of the pupil (TAbsencesMidi): true when written or already there.
    bool AjouteAbsenceMidi(TEleve *eleve, TDateTime date);

    // Rows written in one transaction.
    static constexpr int kLignesParLot = 500;

private:
    // One row with its question or error box; false when the user stops.
    bool IntegreAvecQuestions(std::vector<TLigneScan> &rows, int p, const TSuiviIntegration &suivi, TLotScans &lot);
    void GardeMemoireBornee(TEleve *eleve);
    void IntegreLigne(TLigneScan &row);
    // A late arrival or presence mark: the rows the 40-pupil bound counts.
    static bool CompteLigne(const TLigneScan &row);
    // A row that reads its pupil's register of the year.
    bool LitRegistre(const TLigneScan &row) const;
    void PrechargeFenetre();
    void PrechargeEntreesFenetre();
    // The time of a row's second field, each text parsed once.
    TDateTime HeureDeLigne(const QString &texte);

    TEcole *m_ecole;
    QString m_codeUser;
    std::unique_ptr<TEntreeSortie> m_entreeSortie;
    std::unique_ptr<TPeriodeCours> m_periodes;
    QList<TEleve *> m_touches;
    bool m_refus = false; // the last row's late arrival was refused
    std::vector<TLigneScan> *m_rows = nullptr; // while integrating
    int m_ligne = 0;
    QSet<int> m_entreesLues; // pupils whose entry of today was read ahead
    QHash<QString, TDateTime> m_heures;
};
