#pragma once

// The administration's student file (SIEL, ordinary or special teaching), the
// other school software's export (ProEco) and the fundamental schools' file:
// read as a grid, converted into the school's codes and checked row by row.
// No window here: the window chooses the file, shows the grid and answers
// the transfer's dialogs.

#include "core/base/TDateTime.h"
#include "model/school/EcritureEleves.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <utility>

class TEcole;

enum class TSourceSiel { Ordinaire, Specialise, ProEco, Fondamental };

// The fields a layout places; a field it does not list reads empty.
enum class TChampSiel {
    Annee,
    CodeImplantation,
    Matricule,
    Sexe,
    NaissanceDate,
    CodePaysNais,
    LieuNaissance,
    Nom,
    Prenom,
    Adresse,
    Numero,
    NumBoite,
    CodePostal,
    Localite,
    CodePays,
    CodeNationalite,
    Niss,
    ClasseCode,
    DateColonne1, // carried in the record, never written
    InscriptionDate,
    DateColonne2, // converted only
    SousClasse,
    TexteColonne, // carried in the record, never written
    NomResp,
    PrenomResp,
    QualiteResp,
    TelDomicile,
    TelBureau,
    Telephone3,
    Mail,
    Resp2Nom,
    Resp2Prenom,
    Resp2Qualite,
    Resp2Telephone1,
    Resp2Telephone2,
    Resp2Telephone3,
    Resp2Mail,
    GrilleCode,
    CodeReligion,
    Langue1,
    Langue2,
    Langue3,
    Langue4,
    Langue5,
    Langue6,
    CodeIntExt,
    Resp2Adresse,
    Resp2Numero,
    Resp2NumBoite,
    Resp2CodePostal,
    Resp2Localite,
    Resp2CodePays,
    Nombre
};

constexpr int kNbChampsSiel = int(TChampSiel::Nombre);

// Position of each field in a row (0 = first field), -1 when absent.
using TDispositionSiel = std::array<int, kNbChampsSiel>;

// The special-teaching file's fixed columns: its type, form, maturity and
// phase code, and its type of teaching.
constexpr int kSielColonneSpecialite = 22;
constexpr int kSielColonneType = 27;

// The layout of a kind; a special-teaching file takes its grid from another
// column when the school links its grids (PRJ_SPES).
const TDispositionSiel &DispositionSiel(TSourceSiel source, bool grillesSpes);

// The kind of file for the setting SRCINFELEV; false for a kind not read here.
bool SourceSielDuParametre(const QString &srcInfElev, TSourceSiel &source);

// One line of the file: fields separated by ";", a quoted field may hold ";"
// and doubled quotes; a spreadsheet's ="..." text wrapper is removed after.
QStringList SielDecoupeLigne(QStringView ligne);

// A national number's digits: the file and the database write it with or
// without separators.
QString SielNissChiffres(const QString &niss);

// The box of a file that cannot be opened, from the system's reason.
QString SielMessageOuverture(const QString &erreur);

// The settings the reading depends on, taken once when the window opens.
struct TParametresSiel
{
    QString source;                 // SRCINFELEV
    int annee = 0;                  // ANNEE
    QString implantations;          // IMPLANTA
    bool deuxAnnees = false;        // NOCHK_GRIL
    bool fondSpec = false;          // FOND_SPEC
    bool grillesSpes = false;       // PRJ_SPES
    TDateTime debutAnnee, finAnnee; // of the year ANNEE
};

// GlobalParams, and the first and last day of the year of `ecole`.
TParametresSiel ParametresSielCourants(const TEcole &ecole);

// The country and commune tables; by default those of a school year.
struct TReferentielsSiel
{
    std::function<QString(const QString &)> codePays; // by label; empty when unknown
    std::function<QString(const QString &)> commune;  // the name to keep; empty when unknown
};
TReferentielsSiel ReferentielsSiel(TEcole &ecole);

// What the conversion and the checks of one row need to know of the file.
struct TContexteSiel
{
    TSourceSiel source = TSourceSiel::Ordinaire;
    bool grillesSpes = false;
    bool deuxAnnees = false;
    int anneeFichier = 0;
    TDateTime aujourdhui;
};

// One row of the grid as read, then converted in place.
struct TLigneSiel
{
    QStringList cellules;
    QString statut;
    int anneeScolaire = 0; // the row's school year, 0 when unreadable
    // The birth country, nationality, address country and second
    // responsable's country names the country table does not know, as the
    // file gave them: the transfer keeps the pupil's stored codes.
    QList<std::pair<TChampSiel, QString>> paysInconnus;
};

QString SielValeur(const QStringList &cellules, const TDispositionSiel &d, TChampSiel champ);

// Before the conversion: the country names of a row (birth, nationality,
// address, second responsable) that the country table does not know (none
// for ProEco, which gives codes).
QList<std::pair<TChampSiel, QString>> PaysInconnusSiel(const QStringList &cellules, const TContexteSiel &c,
                                                       const TReferentielsSiel &r);
// The report's line of one such name.
QString LignePaysInconnuSiel(const QString &nom, const QString &prenom, const QString &matricule,
                             TChampSiel champ, const QString &pays);

// The school's codes in place of the administration's, in the file's order.
void NormaliseLigneSiel(QStringList &cellules, const TContexteSiel &c, const TReferentielsSiel &r);
QString SielReligion(const QString &texte);
QString SielLangue(const QString &texte);
QString SielQualiteProEco(const QString &texte);
// "2009/05/17" gives "17/05/2009"; any other text unchanged.
QString SielDateJourMoisAnnee(const QString &texte);

// A fundamental pupil: the fundamental file, or a special-teaching row of
// the maternal level (an "M" in its specialty column).
bool SielLigneFondamentale(const QStringList &cellules, const TContexteSiel &c);

// The birth date read leniently, and the pupil old enough for the level.
bool SielDateNaissanceValide(const QString &texte, bool fondamental, TDateTime aujourdhui);

// The first failing check's text, empty when the row passes.
QString ControleLigneSiel(const QStringList &cellules, const TContexteSiel &c);
// The non-blocking anomaly of a row that passed, empty when none.
QString AnomalieLigneSiel(const QStringList &cellules, const TContexteSiel &c);
// The box after the checks; empty without error nor anomaly.
QString ResumeControlesSiel(int erreurs, int anomalies);

// The row's school year: ProEco's first-column date, the fundamental date of
// effect, or the SIEL year column.
int AnneeProEco(const QString &date);
int AnneeFondamentale(const QString &dateEffet, int annee, TDateTime debutAnnee, TDateTime finAnnee);

// The record the writers take, from a converted row.
TInfoSiel InfoSielDeLigne(const QStringList &cellules, const TContexteSiel &c);

// One line of the anomaly report.
struct TAnomalieSiel
{
    QString Matricule, NomEleve, PrenomEleve, CodeClasse, SousClasse, Grille, Anomalie;
};

// The file as the window shows it, and the state a transfer starts from.
class TSiel
{
public:
    TSiel(TParametresSiel parametres, TReferentielsSiel referentiels);

    void SetStudentList(const QStringList &sites, bool fondamental);

    // Reads the file chosen by the user: false, after its box, when the kind
    // of file is not read here or the file cannot be opened.
    bool OpenFile(const QString &chemin);
    void CheckRows();
    TInfoSiel ReadRow(int ligne) const;

    const QStringList &Sites() const { return m_sites; }
    bool Fondamental() const { return m_fondamental; }
    TSourceSiel Source() const { return m_contexte.source; }
    const TDispositionSiel &Disposition() const;
    const QStringList &Entetes() const { return m_entetes; }
    const QList<TLigneSiel> &Lignes() const { return m_lignes; }
    int AnneeFichier() const { return m_anneeFichier; }
    bool TransfertPossible() const { return m_transfertPossible; }
    // The grid's pages are shown: the file passed the format check.
    bool GrilleVisible() const { return m_grilleVisible; }
    const QStringList &Messages() const { return m_messages; }
    const QList<int> &LignesEnErreur() const { return m_lignesErreur; }
    const QList<int> &LignesEnAnomalie() const { return m_lignesAnomalie; }
    QList<TAnomalieSiel> Anomalies() const;

    // The transfer writes each row's outcome where the checks wrote theirs,
    // and ends with the transfer disabled until a file is opened again.
    void SetStatut(int ligne, const QString &statut) { m_lignes[ligne].statut = statut; }
    void TermineTransfert() { m_transfertPossible = false; }
    // The transfer's lines go to the same message area.
    void AjouteMessage(const QString &ligne) { m_messages.append(ligne); }
    // "Mode 2 années": no change date is asked.
    bool DeuxAnnees() const { return m_contexte.deuxAnnees; }

    // The pupils the transfer handled and those whose row was in error.
    QSet<int> ElevesTraites;
    QSet<int> ElevesEnErreur;

    // Whether the file, as read before the site and special-teaching
    // filters, lists this pupil: such a pupil is never struck off.
    bool FichierContient(const QString &matricule, const QString &niss) const;

    // The "Mode 2 années" switch: writes NOCHK_GRIL and forgets the file.
    void SetDeuxAnnees(bool actif);
    void Vide();

private:
    bool GardeLigne(const QStringList &cellules) const;
    void CalculeAnnees();

    TParametresSiel m_parametres;
    TReferentielsSiel m_referentiels;
    TContexteSiel m_contexte;
    QStringList m_sites;
    QStringList m_implantations; // IMPLANTA cut at ","
    bool m_fondamental = false;
    QStringList m_entetes;
    QList<TLigneSiel> m_lignes;
    QSet<QString> m_matriculesFichier, m_nissFichier;
    int m_anneeFichier = 0;
    bool m_transfertPossible = false;
    bool m_grilleVisible = false;
    QStringList m_messages;
    QList<int> m_lignesErreur, m_lignesAnomalie;
};
