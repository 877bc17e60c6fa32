#pragma once

// The orders overview of the kitchen and the secretariat ("Statistique des
// repas"): the meal groups of a period, the reservations still to serve with
// the pupil's absence of the day, their validation and deletion, the class
// list, and the data of the overview's documents and spreadsheet.

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "fees/DocumentsCompte.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class TEcole;
class TEchangeRepasLmv;
class TEleve;
class TJourAbsence;
class TRepasEleve;
class TRepasEleves;
class TTypeRepas;
class TTypesRepas;

// The product kinds of the filter, item n standing for TYPE_REPAS n + 1.
const QStringList &GenresCommandeRepas();

// What a row must match to be counted: its day in [Debut, Fin], its
// restaurant (0: any), its meal type known and of a ticked kind.
struct TFiltreCommandeRepas
{
    TDateTime Debut;
    TDateTime Fin;
    int RestoId = 0;
    std::array<bool, 9> Genres{}; // by TYPE_REPAS, 1 to 8

    static TFiltreCommandeRepas Tous(TDateTime debut, TDateTime fin, int restoId = 0);
    // The row's type when the row is in scope, else null.
    const TTypeRepas *EnPortee(const TRepasEleve &repas, const TTypesRepas &types) const;
    // The ticked kinds as decimal texts.
    QStringList GenresCoches() const;
};

// Money as the grids and documents show it: "2,5 €", "0 €".
QString MontantCommandeRepas(Currency montant);

// ---------------------------------------------------------------- meal groups

enum class TGroupeCommandeRepas { Comptabilises, Internes, GratuitsEleves, Factures, GratuitsPersonnel };

struct TLigneGroupeCommande
{
    const TTypeRepas *Type = nullptr;
    QString Libelle;
    Currency Prix; // the unit price of the priced groups, 0 for the free ones
    int Quantite = 0;
    Currency Total;
};

struct TGroupeLignesCommande
{
    TGroupeCommandeRepas Groupe;
    QString Titre;
    QList<TLigneGroupeCommande> Lignes; // by label, then price
};

struct TGroupesCommandeRepas
{
    // The five groups in the grid's order (by title, as the grid sorts them).
    QList<TGroupeLignesCommande> Groupes;
    // The paying unbilled rows of the ticked kinds (the total cell).
    Currency TotalComptabilises;
    // The billed rows of the ticked kinds.
    Currency TotalFactures;

    const TGroupeLignesCommande *Groupe(TGroupeCommandeRepas g) const;
};

QString TitreGroupeCommandeRepas(TGroupeCommandeRepas groupe);

// One pass over the period's collection.
TGroupesCommandeRepas ConstruitGroupesRepas(TEcole &ecole, const TRepasEleves &repas, const TTypesRepas &types,
                                            const TFiltreCommandeRepas &filtre);

// ---------------------------------------------------------------- reservations

// The absence text of a day: "Journée", "Matin", "Après midi", or period
// labels ("2e, 3e heure"); empty without a day or an absence. Only absent
// or late periods count; a present period is in no set.
QString TexteAbsenceJour(const TJourAbsence *jour, int totPeriodes, int finMatin, int debutApresMidi);

struct TOptionsReservationsRepas
{
    bool ParClasse = false;
    bool Fondamental = true;
    bool Secondaire = true;
    bool Personnel = true;
    bool Toutes = false; // the reservations already served included
};

struct TLigneReservationRepas
{
    TRepasEleve *Repas = nullptr;
    TEleve *Eleve = nullptr; // null for a staff member
    QString Nom;
    QString Classe; // the class, or the staff type
    QString TypeRepas;
    QString Date; // "dddd d mmmm"
    QString Absence;
    bool Absent = false; // the absence mark
    bool Pris = false;   // the mark of a served reservation (taken ones included only)
};

struct TEntreeReservationsRepas
{
    QString Libelle; // a class or a staff type
    QList<TLigneReservationRepas> Lignes;
};

struct TListeReservationsRepas
{
    QList<TLigneReservationRepas> Lignes;     // sorting by name
    QList<TEntreeReservationsRepas> Entrees; // sorting by class; none empty
    int Count() const;
};

TListeReservationsRepas ConstruitListeReservations(TEcole &ecole, const TRepasEleves &repas,
                                                   const TTypesRepas &types, TDateTime debut, TDateTime fin,
                                                   const TOptionsReservationsRepas &options);

// Marks the rows eaten now, saved in one transaction. False with the reason
// shown (rights, database) and nothing written.
bool ValideReservationsRepas(TEcole &ecole, TRepasEleves &repas, const QList<TRepasEleve *> &lignes);
// Logs and deletes the rows in one transaction; then, for the pupils' rows
// and under the window's platform gate, the deletion online and the new
// balance of each pupil. False with the reason shown and nothing written.
bool SupprimeReservationsRepas(TEcole &ecole, TRepasEleves &repas, const QList<TRepasEleve *> &lignes,
                               TEchangeRepasLmv *plateforme);

// ---------------------------------------------------------------- class list

struct TEntreeClasseRepas
{
    QString Classe;
    QList<std::pair<QString, QString>> Repas; // the pupil's name, the meal with its supplements
};
// The period's reservations of the pupils, class by class in the year's
// order; classes without reservation left out.
QList<TEntreeClasseRepas> ConstruitListeClassesRepas(TEcole &ecole, const TRepasEleves &repas,
                                                     const TTypesRepas &types, TDateTime debut, TDateTime fin);

// ---------------------------------------------------------------- documents

// The titles offered on the print request, by index.
const QStringList &DocumentsCommandeRepas();

// What every document names: the school, the year, the period.
struct TContexteDocumentsRepas
{
    QString NomEcole;
    QString AnneeScolaire;
    QString Restaurant; // empty when no restaurant is chosen
    TDateTime Debut;
    TDateTime Fin;
    TDateTime Maintenant;
};

// Index 0, template "DocCommande".
TDocumentCompte DocumentListeRepasConsommes(const TGroupesCommandeRepas &groupes,
                                            const TContexteDocumentsRepas &contexte);

// The boarders' attendance of one day as a grid: columns with their widths
// in pixels, one line per boarder.
struct TGrillePresencesInternes
{
    QStringList Titres;
    QList<int> Largeurs;
    QList<QStringList> Lignes;
};
// Index 1: the boarders with a meal that day, in row order.
TGrillePresencesInternes GrillePresencesInternes(TEcole &ecole, const TRepasEleves &repas,
                                                 const TTypesRepas &types, TDateTime jour);
// Template "PresenceRepas": a line a pupil, fields C0, C1 ... by column.
TDocumentCompte DocumentPresencesInternes(const TGrillePresencesInternes &grille, TDateTime jour,
                                          const TContexteDocumentsRepas &contexte);
// The spreadsheet: every boarder of the year, class by class, "X" under each
// boarders' meal type he has that day.
TGrillePresencesInternes TableauPresencesInternes(TEcole &ecole, const TRepasEleves &repas,
                                                  const TTypesRepas &types, TDateTime jour);
// Written into the exports folder; the file's path, empty with the reason.
QString ExportePresencesInternes(const TGrillePresencesInternes &tableau, QString &erreur);

// Index 7, template "ListeEleveRefectoire": the nursery and primary pupils'
// meals of `jour` by service (in numeric order), then meal, then pupil.
TDocumentCompte DocumentRefectoire(TEcole &ecole, const TTypesRepas &types, TDateTime jour,
                                   const TContexteDocumentsRepas &contexte);
// Index 8, template "DocCommandeClasse"; printed even when empty.
TDocumentCompte DocumentRepasParClasse(const QList<TEntreeClasseRepas> &classes,
                                       const TContexteDocumentsRepas &contexte);

// ---------------------------------------------------------------- kitchen documents

// The meal kiosk's kitchen prints, filled by the kiosk module; the overview
// drives one for each kitchen document and frees it after.
class TBorneCuisineRepas
{
public:
    virtual ~TBorneCuisineRepas() = default;
    virtual void Prepare() = 0;
    // The service's orders of the day for a print model.
    virtual void LoadDayOrders(int modele, int nbClassesService, int service, TDateTime jour) = 0;
    virtual void PrintDayOrder() = 0;
    // Numbered by meal type, or by reservation order.
    virtual void PrintPreparationSheet(bool parTypeRepas) = 0;
    virtual void PrintDayOrderTimes(int service, TDateTime jour) = 0;
};
using TFabriqueBorneCuisine = std::function<std::unique_ptr<TBorneCuisineRepas>()>;
void SetFabriqueBorneCuisine(TFabriqueBorneCuisine fabrique);
bool BorneCuisineInstallee();

extern const QString kDocumentBornesIndisponible;

// The print model of a kitchen document index (2 to 6, 9, 10); 0 otherwise.
int ModeleDocumentCuisine(int index);
// Runs a kitchen document for the day. `choisitService` gets the year's
// service numbers (when there are some) and gives the chosen one, or nothing
// to cancel. Without the kiosk module: its message, nothing asked.
// Returns the message to show, empty when done or cancelled.
QString ImprimeDocumentCuisine(TEcole &ecole, int index, TDateTime jour,
                               const std::function<std::optional<int>(const QStringList &)> &choisitService);
