#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TDatabase;
class TRepasDateDuJour;

// The technician's repair of kiosk meals that never reached the database: a
// file of movements (header line, then "ELEVE_ID;REPAS_TYPE_ID;cost;
// DD/MM/YY;time" lines) is paired with the meal rows of the chosen day, and
// a taken meal is written for every movement left without a pair. The day is
// the one chosen, not the file's: a movement dated another day is listed
// and flagged, never paired nor written. Pairing is the kiosk journal's
// (ApparieRepas, time left out): each row pairs with one movement at most,
// first come first served. Nothing is written before RecordMissingMeals,
// which writes every missing row in one transaction or none.

// One movement of the file, as listed.
struct TMouvementRecup
{
    QStringList Champs; // the five fields as read
    int EleveId = 0;
    int TypeRepasId = 0;
    Currency Cout;
    TDateTime Date;         // the day of field 4
    TDateTime Heure;        // the time of day of field 5
    bool AutreJour = false; // dated another day than the chosen one
    int RepasId = 0;        // the paired or written row; 0 none
    bool Ecrit = false;     // written by the repair
};

// What a movement file gave: its movements in file order and one French
// message per line left out ("Fichier « x », ligne n : …").
struct TLectureMouvementsRecup
{
    QList<TMouvementRecup> Mouvements;
    QStringList Erreurs;
};

// Windows-1252 bytes (a UTF-8 byte-order mark read as UTF-8); the first line
// is the header, blank lines are skipped. A line with fewer than five
// fields, an identifier or type that is not a whole number above 0, a cost
// that is not a number (decimal comma or point, four decimals at most), a
// date that is not a real "DD/MM/YY" or a time that is not "HH:MM" or
// "HH:MM:SS" is named and left out.
TLectureMouvementsRecup LitMouvementsRecup(const QByteArray &octets, const QString &fichier);

// The repair of one school year's meals, on the day chosen.
class TRecupRepasBorne
{
public:
    explicit TRecupRepasBorne(int anneeScolaire, TDatabase *db = nullptr);
    ~TRecupRepasBorne();
    TRecupRepasBorne(const TRecupRepasBorne &) = delete;
    TRecupRepasBorne &operator=(const TRecupRepasBorne &) = delete;

    int AnneeScolaire() const { return m_annee; }
    // The day's meal rows read again; the pairing is redone on them.
    void SetDate(TDateTime jour);
    TDateTime Date() const { return m_jour; }
    // The rows of the day as read (and written by the repair).
    const TRepasDateDuJour *RepasDuJour() const { return m_repas.get(); }

    // Appended to those listed (a file opened twice is listed twice), then
    // MatchMovements.
    void AjouteMouvements(const QList<TMouvementRecup> &mouvements);
    const QList<TMouvementRecup> &Mouvements() const { return m_mouvements; }

    // Pairs every movement of the chosen day with a distinct row of the day
    // of the same pupil and type, in file order; written ones keep their row.
    void MatchMovements();

    // One row per movement of the day left without a pair (taken meal,
    // CODE_USER "Reparation", the machine and version, the day chosen), in
    // one money transaction. The number written. A failure raises and
    // writes nothing; the movements stay unpaired.
    int RecordMissingMeals(const QString &machine = QString(), const QString &version = QString());
    // Movements of the day without a pair (what RecordMissingMeals would write).
    int Manquants() const;

private:
    int m_annee;
    TDatabase *m_db;
    TDateTime m_jour;
    std::unique_ptr<TRepasDateDuJour> m_repas;
    QList<TMouvementRecup> m_mouvements;
};
