#pragma once

// The transfer of a read and checked student file into the school's database,
// and the exit of the pupils the file no longer lists. No window here: the
// questions go through core/base/Messages.h, the dialogs through the
// callbacks the window supplies.

#include "core/base/TDateTime.h"
#include "model/school/EcritureEleves.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TEcole;
class TEleve;
class TSiel;
struct SielTrPlan;

// The statuses a transfer writes into a row's status cell.
namespace StatutSiel {
inline const QString DansAnnee = QStringLiteral("Eleve dans l'année");
inline const QString DansAnneeSansMatricule = QStringLiteral("Élève dans l'année sans matricule");
inline const QString Nouveau = QStringLiteral("Nouvel élève");
inline const QString Preinscrit = QStringLiteral("Élève préinscrit");
inline const QString AncienIdentifie = QStringLiteral("Ancien élève identifié");
} // namespace StatutSiel

// What asks for a change date: a class change, or the official integration
// of a pupil coming from the reception class.
enum class TGenreChangementSiel { Classe = 1, Integration = 4 };

// The dialogs and the screen updates of a run, supplied by the window. An
// absent callback answers as a cancelled dialog (no date, no choice) and an
// absent screen update does nothing.
struct TDialoguesSiel
{
    // "Recherche d'élèves préinscrits": the index in `candidats` of the pupil
    // chosen for the record, -1 when none.
    std::function<int(const TInfoSiel &fiche, const QStringList &candidats)> choisitPreinscrit;
    // "Modification des informations d'études": the date typed, zero for
    // anything but OK. `texte` is the question of that kind.
    std::function<TDateTime(TEleve *eleve, const TInfoSiel &fiche, const QString &texte)> dateChangement;
    // "Sortie d'un élève": the exit date, zero when none was given.
    std::function<TDateTime(TEleve *eleve)> dateSortie;
    // "Liaison Grille Horaire SPES" for a special-teaching grid the school
    // does not hold: false when cancelled, else `fiche` keeps the grid chosen.
    // `premier`: the first such dialog of the run (opens on its welcome page).
    std::function<bool(TInfoSiel &fiche, bool premier)> lieGrilleSpes;
    // After each row: the row's rank from 1, the count, "NOM Prénom". Writes
    // may be pending: repaint the panel, process no events.
    std::function<void(int ligne, int total, const QString &nom)> progression;
    // Lets pending window messages through; called with nothing pending, at
    // least every 200 ms and after the last row.
    std::function<void()> messages;
    // The window's year freed and loaded again; returns the new one.
    std::function<TEcole *()> rechargeEcole;
};

// The text the change-date dialog shows for a kind.
QString SielTexteChangement(TGenreChangementSiel genre);

// Whether a change date is to be asked of this pupil of the year
// `anneeScolaire` for this record on `aujourdhui`; never in "Mode 2 années".
bool SielChangementADater(const TEleve &eleve, const TInfoSiel &fiche, bool deuxAnnees, int anneeScolaire,
                          TDateTime aujourdhui);

// The grids of the class "1 DQ DFP 6" that the school lacks among
// `grilles`, created; false, after the message, when one could not be
// written (the others are).
bool SielCreeGrillesDfp(TEcole &ecole, const QStringList &grilles);

struct TBilanTransfertSiel
{
    bool termine = false;      // went to its end (not stopped)
    bool annule = false;       // stopped by a cancelled dialog
    bool clotureAnnee = false; // the year was closed: the pupils went into the next
    int anciens = 0;
    int nouveaux = 0;
    int sortis = 0; // pupils given an exit date
};

class TTransfertSiel
{
public:
    // `ecole` is the window's year; it is replaced through rechargeEcole.
    TTransfertSiel(TSiel &siel, TEcole *&ecole, TDialoguesSiel dialogues);
    ~TTransfertSiel();

    // "Démarrer le transfert": every row not in error into the database,
    // then the exits unless the year was closed or the run stopped. The
    // run's lines go to Messages(); the transfer ends disabled.
    TBilanTransfertSiel Transfer();

    // The pupils of the year the transfer did not handle and the file does
    // not list; after the mass-exit question when more than 10. Returns the
    // number given an exit date.
    int ProcessExits();

    // The change date of kind `genre` (zero: changed in place).
    TDateTime AskChangeDate(TEleve *eleve, const TInfoSiel &fiche, TGenreChangementSiel genre);

    // The lines written for the message area.
    const QStringList &Messages() const { return m_messages; }
    // The date of the day; tests set it.
    void SetAujourdhui(TDateTime jour) { m_aujourdhui = jour; }

private:
    struct Etat;
    struct Lot;
    // The pupil's identity and study row, whole or not at all.
    bool Ecrit(TEcole &ecole, int eleveId, int mode, const TInfoSiel &fiche, const SielTrPlan &plan,
               const TEleve *connu, int &id);
    // The row's record; false when the grid link dialog was cancelled.
    bool LitFiche(int ligne, Etat &etat, TInfoSiel &fiche);
    void Progression(int ligne, int total);
    void Recharge();

    TSiel &m_siel;
    TEcole *&m_ecole;
    TDialoguesSiel m_dialogues;
    QStringList m_messages;
    TDateTime m_aujourdhui;
    std::unique_ptr<Lot> m_lot;
};
