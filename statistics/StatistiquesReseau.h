#pragma once

// The network's yearly statistics file: one or more certificate rows per
// secondary pupil (the file sent), or one row per pupil with every outcome
// as a column (the file the wizard writes at its verification step).
//
// The rows are built from a snapshot of the pupil (TEleveStatistique) taken
// once from the year's model (LireEleveStatistique), so that the codes are
// plain functions a test can call case by case.

#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class TEcole;
class TEleve;
class TEcolesWBE;

// A certificate of the pupil (DIPLOME) for the year.
struct TCertificatStatistique
{
    int TypeCertificat = 0;
    int TypeResultat = 0;
    int TypeSession = 0;
    QString ClasseCode;
    QString GrilleCode;
};

// What the rows read of one pupil.
struct TEleveStatistique
{
    int EleveId = 0;
    QString Nom;
    QString Prenom;
    QString LibelleClasse;
    QString Matricule; // as stored, "12345-6"
    QString NumeroCti;
    int AnneeNaissance = 0;
    QString Sexe;            // SEXE_TYPE
    int CodeNationalite = 0; // numeric code of LISTE_PAYS, 0 unknown
    QString CodePostal;
    QString Localite;
    int CodePays = 0; // numeric code of the address country, 0 unknown
    bool Sorti = false;
    bool IntegreDaspa = false;

    // The class of the year.
    bool AClasse = false;
    QString ClasseCode;
    QString GrilleCode;
    QString SousClasse;
    QString CodeImplantation;
    int Niveau = 0;
    int NiveauC3D = 0;
    int TypeEnseignement = 0; // 10 nursery, 11 primary

    // The study row of the year.
    bool DateLibre = false;
    bool DispenseCg = false;
    int TypeResultat = 0;
    int Resultat = 0;
    QString CodeOptionGrpEtude;
    QString CodeOptionGrpGrille;
    std::array<int, 5> RestrictionsFormeSection{}; // RESTRICTION1..5_FORMESECTION
    int AttestationId = 0;
    int FormeSectionAutorise = 0;
    bool SuiviDq6Tq = false; // an ETUDES row in "1 DQ 6 TQ", any year

    QList<TCertificatStatistique> Certificats; // of the year
    // First period's subjects of the current report card: French,
    // mathematics, language, science; nullopt when the card cannot be read.
    std::optional<std::array<QString, 4>> Pourcentages;
    // Some pupil of the same year, class code and sub-class has a decision.
    bool DecisionDansClasse = false;
};

// What the rows read of the school and the day.
struct TContexteStatistique
{
    TDateTime DateServeur;
    int Annee = 0;            // first calendar year of the school year
    bool AnneePassee = false; // the year is before the program's year
    bool ModeReseau = false;  // TYPE_PO = 1
    int NumeroFase = 0;       // of the network's school record
    QString NomEcole;
    int Zone = 0;
    QString Fase;             // PARAM FASE as stored
    QString CodeFase2;        // PARAM CODE_FASE2
    QString IdentifiantEnvoi; // the network's 11-digit sender identifier
};

// Reads the pupil of `ecole` (class, study, identity, address, certificates,
// report card); the report card and certificates are freed again.
TEleveStatistique LireEleveStatistique(TEcole &ecole, TEleve &eleve, int programYear);
// The same for every pupil of one year: the study rows, addresses,
// certificates and countries read at once (one query each) instead of
// several queries per pupil.
class TLectureStatistiqueAnnee
{
public:
    explicit TLectureStatistiqueAnnee(TEcole &ecole);
    ~TLectureStatistiqueAnnee();
    TLectureStatistiqueAnnee(const TLectureStatistiqueAnnee &) = delete;
    TLectureStatistiqueAnnee &operator=(const TLectureStatistiqueAnnee &) = delete;
    TEleveStatistique Lire(TEleve &eleve, int programYear);

private:
    struct TDonnees;
    TEcole &m_ecole;
    std::unique_ptr<TDonnees> m_d;
};
// The year's pupils still present, class by class, each read once through
// one TLectureStatistiqueAnnee; `chacun` sees every one.
void ParcoursElevesStatistique(TEcole &ecole, int programYear,
                               const std::function<void(TEleve &, const TEleveStatistique &)> &chacun);
// Whether the pupil holds a certificate of that type with one of the results
// (and of that session, 0 for any).
bool ACertificatStatistique(const TEleveStatistique &e, int type, std::initializer_list<int> resultats,
                            int session = 0);
// The CEB and CE1D fields of the pupil rows (network file and AGE file):
// the written study code when obtained, else "N", or in network mode the
// network's own marks.
void AjouteCebCe1d(QStringList &f, const TEleveStatistique &e, bool modeReseau, const QString &court,
                   const QString &ecrit);
// The school part; `wbe` may be null (then the school fields stay 0/empty).
TContexteStatistique LireContexteStatistique(TEcole &ecole, const TEcolesWBE *wbe);

// Pupils who go into the network files: a class neither nursery nor
// primary, not left, not an integrated DASPA pupil.
bool EleveStatistiqueRetenu(const TEleveStatistique &e);
// The certificate file adds: a matricule or a CTI number.
bool EleveFichierCertificatsRetenu(const TEleveStatistique &e);

// Long study code ("D12C", ...), empty when no rule applies. `age` applies
// the administration file's differences.
QString GetStudyCode(const TEleveStatistique &e, int annee, bool age = false);
// The network's short form ("2C", "4TQ", ...), empty for any other code.
QString GetShortStudyCode(const QString &studyCode);
QString GetDegreeCode(const QString &classeCode);
// The grid's code followed by ";", or ";" when emptied, or "erreur".
QString GetOptionGroupCode(const TEleveStatistique &e);
// "BG", "BT", "BQ" or "BA" from the five restriction form-sections.
QString GetAobFamily(const std::array<int, 5> &restrictions);
QString GetCertificateClassCode(const TEleveStatistique &e);
// French, mathematics, language, science; empty texts when not applicable.
std::array<QString, 4> GetSubjectPercentages(const TEleveStatistique &e, const QString &studyCode);
// The slot (0 French, 1 mathematics, 2 language, 3 science) a report-card
// subject label fills among the slots not yet taken; -1 for none.
int GetSubjectSlot(const QString &libelle, const std::array<bool, 4> &pris);
// NUMERO_FASE + CODE_FASE2 + "_" + year + "_" + ddmmyyyy.
QString BuildFileBaseName(const TContexteStatistique &c, int annee);

QString BuildRowPrefix(const TContexteStatistique &c, const TEleveStatistique &e);
void BuildCertificateRows(const TContexteStatistique &c, QStringList &rows, const TEleveStatistique &e);
// The 39-field row; `champs` (when given) gets the field values.
QString BuildPupilRow(const TContexteStatistique &c, const TEleveStatistique &e,
                      QStringList *champs = nullptr);

// A text file as the statistics servers read it: Windows-1252, CRLF after
// each line, no header, written to `dossier` under `nom` through a temporary
// file renamed at the end. A character outside the code page refuses the
// file: nothing written, `anomalies` gets one sentence per line at fault.
// false with `erreur` set when refused or not written.
bool EcrireFichierStatistique(const QString &dossier, const QString &nom, const QStringList &lignes,
                              QStringList *anomalies, QString *erreur);

// The network files of a year, with their rows and counts.
struct TFichierReseau
{
    QString Nom; // with ".csv"
    QStringList Lignes;
    int NbEleves = 0; // pupils who gave rows
};
// Reads every pupil of `ecole` (progress after each pupil, may be null) and
// builds the certificate file (`certificats` true) or the pupil file.
TFichierReseau
ConstruitFichierReseau(TEcole &ecole, const TContexteStatistique &c, bool certificats, int programYear,
                       const std::function<void(int, int, const TEleveStatistique &)> &progression = {});
