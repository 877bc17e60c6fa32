#pragma once

#include "core/base/TDateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TEcole;
class TEleve;
class TFaitDiscipline;
class TSanction;
struct TLigneGestionSanction;

// The notices and letters of sanctions as data: the records handed to the
// printing library (one <Eleve> element a letter), the rows of the page
// printer's letters, and what is logged once they went out.

constexpr int kCanalCourrier = 1;
constexpr int kCanalMail = 3;

constexpr int kModeleBilletRetenue = 114;
constexpr int kModeleLettreRetenue = 115;
constexpr int kModeleLettreRenvoi = 117;

// A user document model as the letters use it.
struct TModeleLettre
{
    int Id = 0;
    QString Libelle;
    QByteArray Contenu;
    bool Adresse = false; // FLG_ADRESSE: print the address block
};

struct TAttributLettre
{
    QString Nom;
    QString Valeur;
};

// One letter: its attributes in order, and who and what it is about.
struct TLettreSanction
{
    QList<TAttributLettre> Attributs;
    int EleveId = 0;
    int FaitId = 0;
    int SanctionId = 0;
    QString TexteSuivi; // logged in the pupil's documents once sent

    QString Valeur(const QString &nom) const;
    bool Possede(const QString &nom) const;
};

// One schedule day of a sanction; a zero time is unset.
struct TJourSanction
{
    TDateTime Date;
    TDateTime Debut;
    TDateTime Fin;
};

// "lundi 3 mars de 9h00 à 10h00 et mercredi 5 mars à 13h00": the library's
// letters join the last day with " et "; the page printer's (`virgules`)
// join every day with ", ".
QString TexteHoraireSanction(const QList<TJourSanction> &jours, bool virgules);
QList<TJourSanction> JoursSanction(TSanction *sanction);
// 8h30
QString HeureLettre(TDateTime heure);

// Title " concernant les faits du " and the fact's full date.
QString TexteSuiviLettre(const QString &titre, TDateTime dateFait);

// Copies of a letter: the notice once; by post the second responsable only
// for a minor whose address asks for post; by e-mail when the address asks
// for e-mail.
int NombreExemplaires(int canal, bool billet, int flagCourrier2, int flagMail2, bool mineur);

// The attributes of one letter to responsable `responsable` (1 or 2), in the
// order the library's models read them.
TLettreSanction LettreSanction(TEcole *ecole, TEleve *eleve, TFaitDiscipline *fait, TSanction *sanction,
                               int responsable, int numRtf, const QString &titre,
                               const TModeleLettre &modele);

// Appends the letters of the ticked rows: one a sanction however many of its
// days are ticked, in its copies. Rows whose pupil or fact is gone are
// skipped. The pupils' registers are released afterwards.
void BuildLetterRecords(TEcole *ecole, const QList<const TLigneGestionSanction *> &lignes,
                        QList<TLettreSanction> &lettres, int canal, bool billet, int numRtf,
                        const QString &titre, const TModeleLettre &modele);

// The data file's text: declaration, <Root>, one <Eleve> a letter with its
// attributes in order. The bridge writes it in the declared encoding.
QString DonneesLettres(const QList<TLettreSanction> &lettres);
QStringList LignesDonneesLettres(const QList<TLettreSanction> &lettres);
// The letters of a data file, each attribute read back as typed; false with
// the reader's error in `erreur` for a malformed file.
bool LitDonneesLettres(const QString &xml, QList<TLettreSanction> &lettres, QString *erreur = nullptr);

// A sent letter to log: its pupil's document entry and its sanction's
// letter date.
struct TEnvoiLettre
{
    int EleveId = 0;
    int FaitId = 0;
    int SanctionId = 0;
    QString Texte;
};

// Logs the letters (communication type `type`, the moment `quand`) and sets
// their sanctions' letter date to that day, all in one transaction: on an
// error nothing is written and the error is thrown. A letter whose pupil is
// not in the year is skipped. Returns the number of entries logged.
int EnregistreEnvoiLettres(TEcole *ecole, const QList<TEnvoiLettre> &envois, int type, TDateTime quand);

// The page printer's letters (second route): one row a letter, fields by
// name, in order.
struct TLigneLettre
{
    QList<TAttributLettre> Champs;
    int SanctionId = 0;
    int EleveId = 0;
    int FaitId = 0;
    bool SansDateCourrier = false;
    TDateTime DateFait;
    QString Valeur(const QString &nom) const;
};

// Country of the second responsable from its code; empty for another code.
QString PaysResponsable2(const QString &code);

// Rows of the ticked rows: one a sanction, a second for responsable 2 when
// the pupil is a minor whose address asks for post.
QList<TLigneLettre> LignesLettresPageImprimante(TEcole *ecole,
                                                const QList<const TLigneGestionSanction *> &lignes,
                                                int *sanctionsTrouvees = nullptr);
// One row (exposed for its fields' order).
TLigneLettre LigneLettre(TEleve *eleve, TFaitDiscipline *fait, TSanction *sanction, int responsable);
