#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TClasse;
class TEcole;
class TEleve;
class TMatiere;
class TProfBulletin;

// The offline gradebook: four files of fixed-size records, no header, little-
// endian numbers, texts as a length byte and their room in Windows-1252. A
// character outside the code page is written "?"; padding and the bytes past
// a text are zeros, so that the same data gives the same files.

inline constexpr int kTailleCoteCarnet = 136;
inline constexpr int kTailleEleveCarnet = 84;
inline constexpr int kTailleBulletinCarnet = 68;
inline constexpr int kTailleMatiereCarnet = 48;

inline const QString kFichierCotes = QStringLiteral("Cote.txt");
inline const QString kFichierEleves = QStringLiteral("eleve.txt");
inline const QString kFichierBulletins = QStringLiteral("Bulletin.txt");
inline const QString kFichierMatieres = QStringLiteral("Matiere.txt");
inline const QString kFichierPupitrelle = QStringLiteral("Pupitrelle.exe");
// The workstation setting naming the offline program's file, which the
// program does not ship.
inline const QString kReglagePupitrelle = QStringLiteral("Deploiement/Pupitrelle");

// "Cote.txt": one pupil, card period and class subject.
struct TCoteCarnet
{
    int EleveId = 0;
    int BulletinId = 0;
    int PeriodeNum = 0;
    int MatiereId = 0;        // the catalogue subject of the line
    int MatiereClasseId = 0;  // the class subject of the line
    QString Cote;             // string[6]
    QString CoteComportement; // string[6]
    QString Remarques;        // string[100]
    bool operator==(const TCoteCarnet &) const = default;
};

// "eleve.txt": one pupil node of the tree.
struct TEleveCarnet
{
    int NumeroMatiere = 0; // 1 for the first record of "Matiere.txt"
    int MatiereId = 0;     // of the pupil's last "Cote.txt" record
    QString Classe;        // string[20]
    int EleveId = 0;
    QString Nom; // string[40]
    int BulletinClasseId = 0;
    bool operator==(const TEleveCarnet &) const = default;
};

// "Bulletin.txt": one period of a class report-card definition.
struct TBulletinCarnet
{
    int BulletinClasseId = 0;
    int PeriodeNum = 0;
    QString Libelle; // string[40]
    bool Comportement = false;
    float CoteTotal = 0;
    float CoteComportement = 0;
    double DateFin = 0; // days from 30 December 1899
    bool operator==(const TBulletinCarnet &) const = default;
};

// "Matiere.txt": one subject of the teacher.
struct TMatiereCarnet
{
    int Numero = 0;
    QString Libelle; // string[40]
    bool operator==(const TMatiereCarnet &) const = default;
};

struct TCarnetNotes
{
    QList<TCoteCarnet> Cotes;
    QList<TEleveCarnet> Eleves;
    QList<TBulletinCarnet> Bulletins;
    QList<TMatiereCarnet> Matieres;
    // Periods of a pupil's card without a line of the subject: no record.
    int LignesAbsentes = 0;
    // Pupils of the tree without a report card: no record.
    int ElevesSansBulletin = 0;
};

namespace CodecCarnet {
QByteArray Encode(const TCoteCarnet &r);
QByteArray Encode(const TEleveCarnet &r);
QByteArray Encode(const TBulletinCarnet &r);
QByteArray Encode(const TMatiereCarnet &r);
// `octets` holds one record of the type's size; false when a length byte
// says more than its room or a text holds a NUL byte.
bool Decode(const char *octets, TCoteCarnet &r);
bool Decode(const char *octets, TEleveCarnet &r);
bool Decode(const char *octets, TBulletinCarnet &r);
bool Decode(const char *octets, TMatiereCarnet &r);
// The text as a string[room] gives it back: cut to `room` characters, "?"
// for what Windows-1252 lacks.
QString TexteLu(const QString &texte, int room);
} // namespace CodecCarnet

// The folder text followed by the file name (a separator added when the text
// has none at its end).
QString FichierCarnet(const QString &dossier, const QString &nom);

// Writes the program's bytes as "Pupitrelle.exe" and the four files into the
// folder, each through a saved copy: either all five land or none changes.
// Empty on success, else the French message.
QString WriteGradebook(const QString &dossier, const TCarnetNotes &carnet, const QByteArray &programme);

// Reads "Cote.txt" of the folder whole. A size that is not a multiple of 136
// or a length byte above its room refuses the file. Empty on success, else
// the French message (and `cotes` empty).
QString ReadGradebook(const QString &dossier, QList<TCoteCarnet> &cotes);

// The class's short label (CLASSE_CODE and SOUS_CLASSE at level 0; else the
// level, the teaching type's abbreviation, a blank and SOUS_CLASSE for type 1
// or GRILLE_CODE for the others).
QString LibelleCourtClasse(const TClasse &classe);

// Position, maximum and the pupil's name, after each pupil or record.
using TProgressionCarnet = std::function<void(int position, int maximum, const QString &detail)>;

// One pupil node of the teacher's ordinary tree, in tree order.
struct TNoeudCarnet
{
    TMatiere *Matiere = nullptr; // the subject entry (grandparent node)
    TClasse *Classe = nullptr;   // the class node
    TEleve *Eleve = nullptr;
};
// The teacher's tree as the workspace shows it on that day: his subjects in
// order, under each the classes by label and their pupils by name.
QList<TNoeudCarnet> NoeudsArbreCarnet(TProfBulletin &professeur);

// The records of the teacher's gradebook, walking the tree's pupil nodes; the
// progress maximum counts the subject and class nodes too, as the tree holds
// them. Each pupil's cached cards are released after him.
TCarnetNotes ConstruitCarnetNotes(TProfBulletin &professeur, const QList<TNoeudCarnet> &noeuds,
                                  const TProgressionCarnet &progression = {});

// The writer of the gradebook panel: checks the teacher and the folder, reads
// the program's file named by the workstation setting, then builds and writes
// the files. Empty on success, else the French message (nothing written).
QString CreeCarnetNotes(TProfBulletin *professeur, const QString &dossier,
                        const TProgressionCarnet &progression = {}, TCarnetNotes *carnet = nullptr);

// What a recovery did.
struct TRecuperationCarnet
{
    QString Erreur;      // French message when nothing was applied
    int Lus = 0;         // records of the file
    int Appliques = 0;   // records that changed a line
    int Inchanges = 0;   // records equal to the stored line
    int Ignores = 0;     // unknown pupil, no open period, other period, stale card, foreign line
    QStringList Refuses; // a value a setter refused: the pupil, the subject and the message
    // The text shown at the end.
    QString Bilan() const;
};

// Applies "Cote.txt" of the folder to the period open for teachers, in one
// transaction: a record applies only to the pupil's current card and the
// line of its class subject; only the changed fields are written; a remark
// equal to the first 100 characters of the stored one is unchanged.
TRecuperationCarnet RecupereCarnetNotes(TEcole &ecole, const QString &dossier,
                                        const TProgressionCarnet &progression = {});
// The same over records already read.
TRecuperationCarnet AppliqueCotesCarnet(TEcole &ecole, const QList<TCoteCarnet> &cotes,
                                        const TProgressionCarnet &progression = {});
