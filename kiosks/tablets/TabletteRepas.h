#pragma once

// The offline meal tablet's files and its transfer: the meal types offered
// ("typerepas.qio"), the meals waiting for the database ("repaseleves.qio"),
// the press rules of a pupil's frame and the transfer of the waiting meals
// into REPAS_ELEVE (and the platform's reservations).

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "kiosks/tablets/OffLineEcole.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TEcole;
class TEchangeRepasLmv;
class TTypeRepas;

inline const QString kTabletteTypesRepasFichier = QStringLiteral("typerepas.qio");
inline const QString kTabletteRepasElevesFichier = QStringLiteral("repaseleves.qio");
// The workstation value naming the one site whose pupils the tablet loads
// (empty: every site); the school's TAB_IMPLAN then chooses the rows written.
inline const QString kTabletteSiteRegistre = QStringLiteral("QUIO_TABLETTE_SITE");
inline constexpr int kTabletteTypeSandwich = 2;
// CODE_USER of the rows the tablet writes.
inline const QString kTabletteCodeUser = QStringLiteral("Tablette");

// ---- meal types offered
struct TOffLineTypeRepasItem
{
    int Id = 0; // REPAS_TYPE_ID
    QString Libelle;
    int TypeFamille = 0;
    int TypeRepas = 0;
};

class TOffLineTypeRepas
{
public:
    TOffLineTypeRepas() = default;
    // Raises EOffLineFichier naming the file, and the line for a bad one.
    explicit TOffLineTypeRepas(const QString &fichier);

    int Count() const { return static_cast<int>(m_items.size()); }
    // Null past the end.
    const TOffLineTypeRepasItem *GetItem(int index) const;
    const TOffLineTypeRepasItem *FindById(int id) const;
    // The sandwiches (TYPE_REPAS 2), in file order.
    QList<const TOffLineTypeRepasItem *> Sandwichs() const;
    void Add(const TOffLineTypeRepasItem &item) { m_items.append(item); }

private:
    QList<TOffLineTypeRepasItem> m_items;
};

// The lines of the year's types flagged FLG_REPAS_CLASSE, in catalogue order.
QStringList LignesTypesRepasTablette(TEcole *ecole);
// Written whole through a temporary file; raises EInOutError.
void EcritTypesRepasTablette(TEcole *ecole, const QString &chemin);

// ---- meals waiting
struct TRepasEnAttente
{
    int EleveId = 0;
    TDateTime DateRepas; // the day
    int TypeId = 0;
    TDateTime Enregistre; // when it was pressed (the load time for a meal read back)
};

// An unreadable line of a file, kept as it is for the next run.
struct TErreurLigneTablette
{
    int ligne = 0;   // 1-based
    QString message; // French, names the file and the line
};

// "repaseleves.qio": one line per pupil and day, ELEVE_ID;date;type;moment.
// Every change is written at once, whole, through a temporary file: a
// tablet switched off never leaves half a file. Lines that cannot be read
// stay in the file untouched and are reported.
class TOffLineRepasEleves
{
public:
    // Reads the file when it exists. Raises EInOutError only when the file
    // exists and cannot be opened.
    explicit TOffLineRepasEleves(const QString &fichier);

    const QString &Fichier() const { return m_fichier; }
    int Count() const { return static_cast<int>(m_repas.size()); }
    // Null past the end.
    const TRepasEnAttente *GetItem(int index) const;
    const TRepasEnAttente *FindByEleveAndDate(int eleveId, TDateTime date) const;
    bool Contains(const TRepasEnAttente &repas) const
    {
        return FindByEleveAndDate(repas.EleveId, repas.DateRepas);
    }
    const QList<TErreurLigneTablette> &Erreurs() const { return m_erreurs; }

    // Each raises EInOutError when the file cannot be written; the list then
    // stays as it was.
    // Nothing when the pupil already has a meal that day.
    void Add(const TRepasEnAttente &repas);
    // The pupil's meal of that day takes the type; its line keeps the date
    // alone as moment. Add when there is none.
    void Update(const TRepasEnAttente &repas);
    void Delete(int eleveId, TDateTime date);
    // The meals of the list leave it (the others and the unreadable lines stay).
    void Remove(const QList<TRepasEnAttente> &repas);

private:
    void Ecrit(const QStringList &lignes);
    int LigneDe(int eleveId, TDateTime date) const;

    QString m_fichier;
    QStringList m_lignes;           // the file's lines, unreadable ones included
    QList<TRepasEnAttente> m_repas; // in file order
    QList<TErreurLigneTablette> m_erreurs;
};

// The line of a waiting meal; `avecHeure` false writes the date alone.
QString LigneRepasTablette(const TRepasEnAttente &repas, bool avecHeure);
// "repaseleves.qio-2025-3-7 9h5s3": the transferred meals' archive.
QString NomArchiveRepasTablette(const QString &fichier, TDateTime moment);

// ---- a press on a pupil's frame
enum class TPressionTablette {
    ChoisirType, // no meal and no type chosen: nothing changes
    Supprime,    // the meal is removed
    Change,      // the meal takes the chosen type
    Ajoute,      // a new meal
};
// `typeChoisi` 0: none. The day is the press's own.
TPressionTablette PresseEleve(TOffLineRepasEleves &attente, int eleveId, int typeChoisi,
                              TDateTime maintenant);
inline const QString kTabletteChoisirType =
    QStringLiteral("Veuillez choisir un type de repas dans le bandeau de droite.");
QString TexteRepasEnAttente(int nombre);

// ---- transfer
// COUT of a transferred meal: the price by FLG_TARIF and the pupil's
// tariff category, free for a boarder's meal or sandwich.
Currency PrixRepasTablette(bool flgTarif, bool interne, int categorie, const TTypeRepas &type);

struct TRapportTransfertTablette
{
    int enregistres = 0;
    int dejaEnregistres = 0;
    int enAttente = 0;        // kept: unknown pupil or type
    int echecsPlateforme = 0; // flagged FLG_FAIL_LMV and queued
    QStringList messages;     // one French line per meal kept or skipped
    bool interrompu = false;  // a database error stopped it
    QString erreur;           // its French message
    QString archive;          // the archive written, empty when none
};

using TStatutTablette = std::function<void(const QString &)>;

// Writes the waiting meals, one money transaction per day: a meal whose
// pupil already has a row that day is skipped and listed, one whose pupil or
// type the year lacks stays waiting and is listed. Each day committed leaves
// the waiting file (rewritten whole) for the archive; a database error stops
// at that day, which stays waiting whole. Platform posts (REPAS_LMV above 0)
// go through `lmv` after the commit; null sends nothing.
TRapportTransfertTablette TransfereRepasTablette(TEcole *ecole, TOffLineRepasEleves &attente,
                                                 TEchangeRepasLmv *lmv, const TStatutTablette &statut = {});
