#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "model/student/LazyRecord.h"
#include "model/student/OwnedSlot.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>

// The school-year model's classes: the student refers to them, they own it.
class TEcole;
class TClasse;
class TParent;
class TParentEleve;
class TGrille;
class TProfesseur;
class TEcoleDetail;

// Per-student lists of later libraries, each defined with its collection.
class TAbsences;
class TBulletinEleve;
class TBulletinDASPA;
class TCompetencesEleve;
class TConseilsClasse;
class TDiplome;
class TDiplomes;
class TEpreuvesCertificatives;
class TEpreuvesEleve;
class TEpreuvesIntegrees;
class TEvaluationsStages;
class TStages;
class TVisaEvaluationsEleve;
class TDecisionsEleve;
class TDocumentEleve;
class TDocumentsEleve;
class TEvaluationsEleve;
class TEvaluationsCompetencesPIA;
class TEngagementsEleve;
class TEvaluationsMatiereEleve;
class TEvaluationsQualifications;
class TEleveUAAs;
class TEvaluationsPVEEleve;
class TAllFraisEleve;
class TFrais;
class TGarderiesEleve;
class TEmprunts;
class TRegistreDiscipline;
class TInfosApprentissage;
class TRegistreDisciplineReduit;
class TSortiesEleve;
class QImage;

// The pupil's identity record.
struct tInfoEleve
{
    QString SEXE_TYPE; // one character: "M" or "G" for a boy, "F" for a girl
    QString LIEU_NAISSANCE;
    QString CODE_PAYS_NAIS;
    QString CODE_NATIONALITE;
    QString NISS;
    QString TELEPHONE;
    std::uint8_t Sexe = 0; // 1 boy, 2 girl, 0 not recorded

    // Sets SEXE_TYPE (its first character) and the sex code from it.
    void SetSexeType(const QString &sexeType);
};

// Where the pupil stands in the attendance registers of a class; written by
// the class's register operations.
struct TInfoRegistreClasse
{
    QString CODE_IMPLANTATION;
    QString CLASSE_CODE;
    QString SOUS_CLASSE;
    QString GRILLE_CODE;
    TDateTime DATE_ENTREE;
    TDateTime DATE_SORTIE; // 0 while the pupil is still in the class
};

// The pupil's study row of the object's year (ETUDES with its grid and class).
struct tEtudeEleve
{
    int ETUDE_ID = 0;       // the row's own key
    int ANNEE_SCOLAIRE = 0; // the school year of the row
    QString ANNEE;
    QString DEGRE;
    TDateTime INSCRIPTION_DATE;
    QString GRILLE_CODE;
    QString CLASSE_CODE;
    QString SOUS_CLASSE;
    QString DESCRIPTIF;
    QString CODE_INTEXT; // "E" external, "I" boarder
    QString CODE_RELIGION;
    QString CODE_IMPLANTATION;
    QString CODE_LANGUE;
    QString CODE_LANGUE_2;
    QString CODE_LANGUE_3;
    QString ANCIENNE_ECOLE;
    TDateTime DATE_SORTIE;
    TDateTime DATE_INS_CLASSE;
    TDateTime DATE_LIBRE;
    bool FlgDateLibre = false;
    bool FlgDemandeRecouvrement = false; // DEMANDE_RECOUVREMENT is "1"
    std::uint8_t TYPE_ENSEIGNEMENT = 0;
    // The numbers below read 0 when the column holds no number.
    int TYPE_RESULTAT = 0;
    int RESULTAT = 0;
    QString TYPE;
    QString FORME;
    QString MATURITE;
    QString PHASE_SP;
    QString Phase; // NormalisePhase of PHASE_SP, or of the grid's PHASE when PHASE_SP is blank
    int NIVEAU = 0;
    int CEFA_ANNEE_DEGRE = 0;
    QString CODE_OPTION_GRP;
    QString HEURE_OPTION_GRP;
    QString CODE_DOMINANTE;
    QString CODE_ETNIC;
    int TYPE_OPTION_SPECIFIQUE = 0;
    QString SECTEUR_PROFESS;
    QString GROUPE_PROFESS;
    QString METIER;
    bool FlgArticle45 = false; // FLG_ARTICLE45 is 1 or the class code holds "P 45"
    QString DISPENSE_CG;
    QString IGNORE_AN_PHASE;
    TDateTime DATE_MAJ;
    TDateTime DATE_CERTIFICAT;
    TDateTime DATE_INTEGRATION;
    int FLG_HISTORIQUE = 0;
    bool FlgFondamental = false; // FLG_FONDAMENTAL is 1
    int ATTESTATION_ID = 0;
    int FORME_SECTION_AUTORISE = 0;
    int TITULAIRE_ID = 0; // 0: the class's titular teaches the pupil
    QString LIBELLE_OPTION;
    int ECOLE_ID = 0;
    QString RESTRICTIONS;
    QString CONSEIL;
    // RESTRICTION1..5 and CONSEIL1..5 with their form-and-section bits; index 0 is number 1.
    QString RESTRICTION_N[5];
    int RESTRICTION_N_FORMESECTION[5] = {};
    QString CONSEIL_N[5];
    int CONSEIL_N_FORMESECTION[5] = {};
    int FLG_SOUS_RESERVE = 0;
    QString MOTIVATION;
    int STAGE_EFFECTUE = 0; // 1 yes, 2 no
};

// An orientation or restriction of a year-end decision: a study's text
// ("Toutes" for a whole form-section) and a form-section 0 (none) to 6.
struct TRestriction
{
    QString Texte;
    std::uint8_t FormeSection = 0;
};

// The pupil's address row (ADRESSE) as the letters and lists read it.
struct tAdresseEleve
{
    QString ADRESSE;
    QString NUMERO;
    QString NUM_BOITE;
    QString CODE_POSTAL; // column CODE_POSTAL2
    QString LOCALITE;
    QString CODE_PAYS;
    QString LIBELLE_PAYS; // of CODE_PAYS in LISTE_PAYS; empty when unknown

    // Whom letters for the first responsable go to: the pupil himself once
    // of age, else NOM_RESP and PRENOM_RESP.
    QString NomDestinataire;
    QString PrenomDestinataire;
    QString NOM_RESP; // as stored
    QString PRENOM_RESP;
    QString QUALITE_RESP;          // empty for a pupil of age
    int RESPONSABLE1_CIVILITE = 0; // index of the courtesy titles
    QString TEL_DOMICILE;
    QString TEL_BUREAU;
    QString TEL_SMS;
    QString TEL_GSM;
    QString TELEPHONE3;
    QString MAIL;
    int FLG_RESPONSABLE1_MAIL = 0;
    QString RESPONSABLE1_NISS; // without blanks

    QString RESPONSABLE2_ADRESSE;
    QString RESPONSABLE2_NUMERO;
    QString RESPONSABLE2_NUM_BOITE;
    QString RESPONSABLE2_CODE_POSTAL;
    QString RESPONSABLE2_LOCALITE;
    QString RESPONSABLE2_CODE_PAYS;
    QString RESPONSABLE2_LIBELLE_PAYS;
    QString RESPONSABLE2_NOM;
    QString RESPONSABLE2_PRENOM;
    QString RESPONSABLE2_QUALITE;
    int RESPONSABLE2_CIVILITE = 0;
    QString RESPONSABLE2_TELEPHONE1;
    QString RESPONSABLE2_TELEPHONE2;
    QString RESPONSABLE2_TELEPHONE3;
    QString RESPONSABLE2_MAIL;
    int FLG_RESPONSABLE2_MAIL = 0;
    int FLG_RESPONSABLE2_COURRIER = 0;
    int FLG_RESPONSABLE2_SMS_TEL1 = 0;
    int FLG_RESPONSABLE2_SMS_TEL2 = 0;
    int FLG_RESPONSABLE2_SMS_TEL3 = 0;
    QString RESPONSABLE2_NISS; // without blanks
};

// A street line: street, a blank and number, then " bte " and the box when
// the box is not blank.
QString LigneAdresse(const QString &rue, const QString &numero, const QString &boite);

// A study phase as the lists compare it: trimmed, "OBS" and "P1" read as
// "1", "P2" as "2", "P3" as "3".
QString NormalisePhase(const QString &phase);

// The per-student caches, each emptied by its own Release operation.
enum class TCacheEleve : std::uint8_t {
    Documents,
    Bulletins,
    Evaluations,
    Garderies,
    RegistreDiscipline,
    Absences,
    FraisEleve,
    ConseilsClasse,
    DecisionsSpecialise,
    BulletinDASPA,
    CompetencesEleve,
    EvaluationsQualifications,
    EvaluationsStages,
    EpreuvesCertificatives,
    UAAs,
    EvaluationsPVE,
    Diplomes,
    Epreuves,
    PIA,
    InfosApprentissage,
    Emprunts
};

// A pupil's INFO_ELEVE row as read once for several readers (see
// TEleve::TLectureInfoEleve); stale for another pupil or after a write.
// One line of a pupil's period follow-up: its subject (identifier and
// official label) and up to three texts.
struct TLigneSuiviPeriode
{
    int MatiereId = 0;
    QString Matiere;
    QString Texte;
    QString Texte2;
    QString Texte3;
};

struct TLigneInfoEleve
{
    int EleveId = 0;
    int Generation = -1;
    QVariantHash Valeurs; // upper-case column names; NULL columns absent
    void Oublie() { EleveId = 0; }
};

// One pupil of one school year, owned by its class. The school-year load
// writes the fields, named after the columns they hold.
class TEleve
{
public:
    explicit TEleve(int anneeScolaire);
    ~TEleve();
    TEleve(const TEleve &) = delete;
    TEleve &operator=(const TEleve &) = delete;

    const int AnneeScolaire;

    int ELEVE_ID = -1;
    QString NOM;
    QString PRENOM;
    QString CTI_ID;
    QString MATRICULE;
    TDateTime NAISSANCE_DATE;
    TDateTime DATE_SORTIE;
    QString GRILLE_CODE;
    QString CLASSE_CODE;
    QString SOUS_CLASSE;
    QString CODE_CARTE;
    QString MATRICULE_QUIO;
    TDateTime DATE_INTEGRATION;
    QString CLASSE_CODE_DASPA;
    QString SOUS_CLASSE_DASPA;
    QString GRILLE_CODE_DASPA;
    QString CODE_IMPLANTATION_DASPA;
    QString TYPE;
    QString FORME;
    QString PHASE_SP;
    QString MATURITE;
    bool TEMPORAIRE = false; // the study row's TEMPORAIRE is "O"

    bool FlgSortie = false;    // left the school: see MarqueSortie
    bool FlgDateLibre = false; // the study row has a DATE_LIBRE
    bool FlgInterne = false;   // boarder: CODE_INTEXT is "I"
    bool FlgOrganisme = false; // an outside body pays for the pupil
    Currency SoldeRepasCache;  // written by the year's meal-balance pass

    TEcole *Ecole = nullptr;
    TClasse *Classe = nullptr;
    TGrille *Grille = nullptr;

    TInfoRegistreClasse InfoRegistre;

    // The lists of later libraries; see the typed getters below.
    TOwnedSlots<TCacheEleve> Cache;

    tInfoEleve GetInfo() const { return m_info; }
    void SetInfo(const tInfoEleve &info) { m_info = info; }

    // The exit flag: an exit date set and on or before the year's last day,
    // compared by calendar day.
    void MarqueSortie(TDateTime dateFinAnnee);

    QString GetNomMajuscule() const;
    QString GetNomPrenom() const;
    QString GetMatricule() const;
    QString GetMatriculeCle() const;
    bool IsSansMatricule() const;
    // Whole years today; 0 when the birth date is unknown.
    int GetAge() const;
    bool IsMajeur() const;
    QString GetLieuNaissance() const;
    bool IsIntegre() const;
    bool IsCodeClasseDASPA() const;
    bool IsTroncCommunS1() const;
    bool HasOrganisme() const { return FlgOrganisme; }
    // INFO_ELEVE.ORGANISME_ID as stored now; 0 when none.
    int GetOrganismeId() const;

    // Meals, defined with the meal collections (quio_meals).
    // The meal price category: 0 while tariffs by category are off
    // (FLG_TARIF) or no rule is chosen (REGL_TARIF 0), else 1 "Maternelle",
    // 2 "Primaire" or 3 "Secondaire" from the class code under REGL_TARIF.
    int GetCategorieTarif() const;
    // Read from the database at each call: the year's payments minus the
    // cost of the year's meals (the archive for an archived past year),
    // minus the outside body's part when there is one.
    Currency GetSoldeRepas() const;
    // The outside body's part: its payments (FLG_CPAS) minus the billed
    // meals (FLG_FACTURER) of the types it may be billed (FLG_CPAS).
    Currency GetSoldeRepasCPAS() const;
    // The payments held by the year's payment collection minus the cost of
    // the year's meals read afresh.
    Currency ComputeSoldeRepas() const;
    // The meals page's account, from the year's meal presences, monthly
    // payments (PAIEMENTS) and legacy fee rows (GetFraisEleve): the meals
    // due of the year plus the legacy dues; the monthly payments plus the
    // legacy payments; paid minus due.
    Currency GetTotalDuRepas();
    Currency GetTotalPayeRepas();
    Currency GetSoldeRepasMensuel();
    // The period's monthly payments minus the cost of its meals, plus the
    // legacy balance; both days included.
    Currency GetSoldeRepasPeriode(TDateTime fin, TDateTime debut);

    // Childcare, defined in quio_childcare. Read from the database at each
    // call: the year's childcare payments (GARDERIE_PAIEMENT) minus the cost
    // of the presences (PRESENCES) dated within the year; negative while
    // the family owes.
    Currency GetSoldeGarderie() const;

    // The study row of the year, an open one preferred; read once, and again
    // while its enrolment date is 0.
    tEtudeEleve GetEtude();
    // The wizard and the school year replace the cached records whole.
    void SetEtude(const tEtudeEleve &etude) { m_etude = etude; }
    bool IsDateLibre() { return GetEtude().FlgDateLibre; }

    // The address row, read once.
    tAdresseEleve GetAdresse();
    void SetAdresse(const tAdresseEleve &adresse) { m_adresse = std::make_unique<tAdresseEleve>(adresse); }
    QString GetAdresseComplete();
    QString GetAdresseResponsable1() { return GetAdresseComplete(); }
    QString GetAdresseResponsable2();
    QString GetAdresseCompleteResponsable2() { return GetAdresseResponsable2(); }
    // The last of the second responsable's phones flagged for SMS that holds
    // a number; empty when none.
    QString GetTelSmsResponsable2();

    // Writers of the pupil's rows. Every value is bound; each writes in one
    // transaction (the caller's when one is open). When no row changed, or on
    // a database error, the box "Aucune mise à jour n'a été effectuée." with
    // the reason is shown, the transaction rolled back and an Exception
    // raised; the cached values change only once written.
    // Only the values that differ from those the user was shown are
    // written, each conditioned on it (core/MajConditionnee.h): the cached
    // values for ELEVES and ADRESSE, `affiche` for the others (without it,
    // the value read at the write).
    // ELEVES (Class_Eleve_Ecriture.cpp):
    void SetIdentite(const QString &nom, const QString &prenom, const QString &gsm, const QString &niss,
                     const QString &lieuNaissance);
    // Failures: "Une erreur s'est produite pendant l'enregistrement du
    // matricule." / "... du numéro de carte.", raised after the box.
    void SetMatricule(const QString &matricule);
    void SetCodeCarte(const QString &codeCarte);
    // ELEVES.NOTES; the write does nothing when the row does not exist.
    QString GetNotes() const;
    void SetNotes(const QString &notes, const std::optional<QString> &affiche = std::nullopt);
    // ADRESSE (the cached address record follows):
    void SetContactResponsable1(const QString &qualite, const QString &telDomicile, const QString &telBureau);
    // Every RESPONSABLE2_ column and flag of the record, the civility included.
    void SetResponsable2(const tAdresseEleve &adresse);
    void SetGsmMail(const QString &mail, const QString &gsm);
    void SetTelSms(const QString &telSms);
    void SetNissResponsable1(const QString &niss);
    void SetNissResponsable2(const QString &niss);
    // INFO_ELEVE, the row inserted when missing:
    void SetMail(const QString &mail, const std::optional<QString> &affiche = std::nullopt); // trimmed
    // Only while SIEL_MAIL is off; nothing otherwise.
    void SetMailIfNoSielMail(const QString &mail, const std::optional<QString> &affiche = std::nullopt);
    void SetMailEleve(const QString &mail, const std::optional<QString> &affiche = std::nullopt); // trimmed
    void SetCompteBancaire(const QString &compte, const std::optional<QString> &affiche = std::nullopt);
    void SetLevelCompetence(const QString &niveau, const std::optional<QString> &affiche = std::nullopt);
    void SetTypeSortieAuto(int type, const std::optional<int> &affiche = std::nullopt); // 0, 1 or 2
    void SetPersonneAutorisee(const QString &personne, const std::optional<QString> &affiche = std::nullopt);
    void SetCourrierResponsable(bool actif, const std::optional<bool> &affiche = std::nullopt); // "1" or NULL
    void SetBiblioPaye(bool paye, const std::optional<bool> &affiche = std::nullopt);           // "1" or NULL
    void SetRemarquePaiement(const QString &remarque, const std::optional<QString> &affiche = std::nullopt);
    void SetOrganismeId(int organismeId, const std::optional<int> &affiche = std::nullopt); // 0 or less: NULL
    void SetTarifGarderie(int tarif, const std::optional<int> &affiche = std::nullopt);     // 0, 1 or 2
    // On: a password is drawn when the pupil has none (kept enciphered);
    // off: cleared.
    void EnableMailPassword(bool actif);
    // The pupil's PHOTO_ELEVE picture; false, the image left null, when none.
    bool GetPhoto(QImage &image) const;
    // ETUDES (defined with the school year, which knows the year's bounds):
    // the exit date on the year's row whose exit date is the cached one;
    // no such row: "Cet élève n'etait déjà plus inscrit dans
    // l'établissement." The exit flag follows the new date.
    void SetDateSortie(TDateTime date);
    // Two or more rows with those dates: "Impossible de modifier ces
    // informations. Veuillez contacter votre support QUIO", nothing written.
    void SetInfosEtude(bool anneePassee, bool dispense, TDateTime dateInscription, TDateTime dateSortie,
                       TDateTime dateLibre, bool ignorePhase, bool demandeRecouvrement, bool libre);
    // 0 writes NULL.
    void SetDateCertificat(bool anneeCourante, TDateTime date);
    void SetCefaAnneeDegre(int anneeDegre);
    // The year-end decision (defined with the study rows), each one write
    // conditioned on the cached study row: `anneeCourante` the year's open
    // row, else the year's row that ended last. Session 1 June, 2
    // September; the arrays are the ARéO's orientations (CONSEILn) and the
    // AOB's restrictions (RESTRICTIONn); `formesSections` the bits of the
    // form-sections allowed.
    void SetResultat(int session, int typeResultat, const TRestriction (&orientations)[5],
                     const TRestriction (&restrictions)[5], int formesSections, int attestationId,
                     bool anneeCourante, const QString &conseil, const QString &restriction);
    // Empties what SetResultat writes.
    void ClearResultat(bool anneeCourante);
    void SetMotivation(bool anneeCourante, const QString &motivation); // blank: NULL
    void SetSousReserve(bool anneeCourante, bool sousReserve);         // 1 or NULL
    void SetStageEffectue(bool anneeCourante, int valeur);             // 1, 2; 0 NULL
    // The cached study row's languages, former school and titular (-1 or 0:
    // none), conditioned on the cached values (what the record window
    // shows), DATE_MAJ stamped when something is written; the year's first
    // open row when the cached key is unknown. False, nothing written, when
    // there is no such row.
    bool SetEtudeAffichee(const QString &langue1, const QString &langue2, const QString &langue3,
                          const QString &ancienneEcole, int titulaireId);
    // The cached study record only.
    void SetLanguesTitulaire(const QString &langue1, const QString &langue2, int titulaireId,
                             const QString &langue3);
    // Every study row of the pupil, all years, with its class (NIVEAU,
    // TYPE_ENSEIGNEMENT) and grid (DESCRIPTIF), ordered by INSCRIPTION_DATE,
    // DATE_INS_CLASSE, DATE_MAJ, DATE_SORTIE descending; at most 49.
    QList<tEtudeEleve> GetHistoriqueEtudes() const;
    // Enrolment (Class_Eleve_Inscription.cpp). The next free numeric
    // matricule, from the counter "MATRICULE" raised above every numeric
    // ELEVES.MATRICULE (other ones are ignored); checked unused. Writes the
    // counter only: call it in the transaction that writes the matricule.
    QString NextMatricule() const;
    // MATRICULE_QUIO = `fase` followed by the identifier.
    void SetMatriculeQuio(const QString &fase);
    // INFO_ELEVE.ECOLE_PREC_ID, the row inserted when missing; cleared by Delete.
    void SetEcolePrecedente(int ecoleId);
    void DeleteEcolePrecedente();
    // The PHOTO_ELEVE picture as a JPEG of quality 80; a stored one is kept
    // (false) unless `remplacer`: the caller asks before. A null image
    // deletes the stored one.
    bool SavePhoto(const QImage &photo, bool remplacer);
    // The pupil's exit permissions (SORTIE_ELEVE), read once.
    TSortiesEleve *GetSorties();
    void ReleaseSorties();

    // While one lives, the INFO_ELEVE readers of the pupil share one read of
    // the row, kept in `ligne` (a window filling its pages keeps it from one
    // page to the next); a write through the pupil writers is seen at once.
    class TLectureInfoEleve
    {
    public:
        explicit TLectureInfoEleve(const TEleve &eleve, TLigneInfoEleve &ligne);
        ~TLectureInfoEleve();
        TLectureInfoEleve(const TLectureInfoEleve &) = delete;
        TLectureInfoEleve &operator=(const TLectureInfoEleve &) = delete;

    private:
        const TEleve &m_eleve;
        TLigneInfoEleve *m_avant;
    };

    // Readers of the pupil's INFO_ELEVE row, read afresh at each call: texts
    // trimmed; 0, false or empty when there is no row or it cannot be read.
    // The family's mail: the first responsable's when the school takes it
    // from the administration's files (SIEL_MAIL), else INFO_ELEVE.MAIL.
    QString GetMail();
    QString LoadMailInfoEleve() const;
    QString GetMailEleve() const;
    // Deciphered; raises Secrets::ESecretError when this workstation cannot read it.
    QString GetMailPassword() const;
    // Made when the commitments access is on (a password is stored) and the
    // pupil has none: MakeUserCode of the names, free among the pupils',
    // parents' and teachers' logins and the users' codes, else followed by
    // 1, 2...; stored at once.
    QString GetCodeLogin() const;

    // The pupil's platform accounts (parents' accounts of the year's
    // collections, TEcole::GetParents): the account of the pupil's last
    // first-responsable link (FLG_RESP2 = 0), or of the last second-
    // responsable link; null when none.
    TParent *GetResponsable1();
    TParent *GetResponsable2();
    // The pupil's last link to that account; null when none (or no account).
    TParentEleve *GetParentEleve(const TParent *account);
    // A new account for the first (or second) responsable named on the
    // address row, with a login free among the accounts (MakeUserCode then
    // TParents::RendLoginUnique) and eight random letters as password,
    // inactive, and the pupil's link to it (inactive, FLG_RESP2 = second);
    // both saved in one transaction. Returns the account.
    TParent *CreerResponsable(bool second);
    // Fills `list` with the ELEVE_ID texts of the pupils linked to this
    // pupil's first-responsable account whose second responsable's names,
    // upper-cased, equal this pupil's; true when it holds two or more.
    bool GetFratrie(QStringList &list);
    int GetTypeSortieAuto() const; // 0 none, 1 authorised, 2 particular
    QString GetPersonneAutorisee() const;
    bool IsCourrierResponsable() const;
    bool IsBiblioPaye() const;
    QString LoadCompteBancaire() const;
    QString LoadRemarquePaiement() const;
    QString LoadLevelCompetence() const;
    int GetTarifGarderie() const; // 0, 1 or 2
    bool GetStatutLmv() const;
    bool GetStatutLMV() const { return GetStatutLmv(); }

    // The DASPA class code and sub-class joined by a blank.
    QString GetCodeEtSousClasseDaspa() const;

    // The year's grid of the pupil's class and grid codes, created in the
    // year's grid list when missing. Defined with TGrilles in the
    // school-year library.
    TGrille *GetGrille();

    // The class's teaching type is nursery (10) or primary (11). Defined with
    // TClasse in the school-year library; the other names are the same test.
    bool IsClasseFondamental() const;
    bool IsClasseFondamentale() const { return IsClasseFondamental(); }
    bool IsFondamental() const { return IsClasseFondamental(); }
    bool IsClasseDASPA() const { return IsClasseFondamental(); }

    // Defined with the school year's classes, teachers and grids.
    // The titular the study row names when it is not the class's own, else
    // the class's.
    TProfesseur *GetTitulaire();
    // Null when the study row names a titular of its own, else the class's.
    TProfesseur *GetCotitulaire();
    QString GetEducateur() const;
    QString GetCodeOptionGroupe() const;
    // The year's class of the DASPA class code on the DASPA site; null when
    // the code is blank or there is no such class.
    TClasse *GetClasseDaspa() const;
    // The official label of the grid with the language markers replaced by
    // the pupil's languages and the gender forms by the pupil's; empty when
    // the grid has none.
    QString GetLibelleOfficielGrille();
    QString GetLibelleOfficielEtude() { return GetLibelleOfficielGrille(); }
    QString GetLibelleForme() const;
    QString GetLibelleForme2() const;
    QString GetLibelleForme3() const;
    QString GetLibelleSection() const;
    // The class code of the pupil's study row of that year, the open row
    // preferred; empty when none.
    QString GetCodeClasseAnnee(int anneeScolaire) const;
    // The class of the year where the pupil studied with these codes; null
    // when none.
    TClasse *GetClasseEtude(const QString &classeCode, const QString &grilleCode) const;
    // INFO_ELEVE.ECOLE_PREC_ID in LISTE_ECOLE, owned by the caller; null when
    // none or when it cannot be read.
    std::unique_ptr<TEcoleDetail> GetEcolePrecedente() const;

    // Created on first use into Cache, each defined in the library of its
    // class.
    TDocumentsEleve *GetDocuments();
    TBulletinEleve *GetBulletin();
    // The pupil's report cards beside the current one, defined with them.
    // A new card from the grid's definition, saved and loaded; null when a
    // card is cached already.
    TBulletinEleve *CreeBulletin();
    // The earlier card of the year (a class change); null when none.
    TBulletinEleve *GetAncienBulletin();
    // The earlier card's grades and remarks into the current card's periods
    // that hold nothing yet.
    void RecupereAncienBulletin();
    // The earlier card's competence evaluations onto the current card's lines
    // of the same subjects, period by period; nothing without both cards.
    void RecupereCompetencesAncienBulletin();
    // The cards of the previous year and of two years before (three-year
    // classes), held by those years' pupils; null when none.
    TBulletinEleve *GetBulletinAnneePrecedente();
    TBulletinEleve *GetBulletinDeuxAnsAvant();
    void ReleaseBulletinAnneePrecedente();
    // The pupil's class councils of its year.
    TConseilsClasse *GetConseilsClasse();
    // The pupil's results of the year, and the teachers' evaluations of his
    // class and sub-class they are given for; ReleaseEvaluations frees both.
    TEvaluationsEleve *GetEvaluations();
    TEvaluationsMatiereEleve *GetEvaluationsMatiere();
    // Defined in quio_evaluation. The specialised-education decisions of the
    // year.
    TDecisionsEleve *GetDecisionsSpecialise();
    // The DASPA card, its periods placed for the program's current year
    // (GlobalParams.ANNEE) on creation.
    TBulletinDASPA *GetBulletinDASPA();
    // The competence results of every year; ReleaseCompetencesEleve drops
    // them to be read again.
    TCompetencesEleve *GetCompetencesEleve();
    void ReleaseCompetencesEleve();
    // The qualification evaluations of the year and of the year before.
    TEvaluationsQualifications *GetEvaluationsQualifications();
    TEvaluationsQualifications *GetEvaluationsQualificationsPrecedentes();
    // The learning-unit results of every year, over the year's unit list,
    // and the company-pathway ratings of every year.
    TEleveUAAs *GetUAAs();
    TEvaluationsPVEEleve *GetEvaluationsPVE();
    // Defined in quio_internships. The internship grades of the year.
    TEvaluationsStages *GetEvaluationsStages();
    // Defined in quio_internships. The internships of every year, latest
    // start first, with their employers; ReleaseStagesEpreuves frees them too.
    TStages *GetStages();
    void ReleaseStages();
    // Defined in quio_internships. The employability visa sheets of the
    // year, with their teachers' rows; ReleaseStagesEpreuves frees them too.
    TVisaEvaluationsEleve *GetVisaEvaluations();
    // Defined in quio_internships. The user named as accompanying person of
    // the pupil's class (UTILISATEUR by USER_CODE); all empty when none.
    struct TAccompagnateur
    {
        QString NOM, PRENOM, TELEPHONE, MAIL;
    };
    TAccompagnateur GetAccompagnateur() const;
    // The certifying tests of the year; null when the pupil has no school
    // year.
    TEpreuvesCertificatives *GetEpreuvesCertificatives();
    // Whether a certifying test of the year names that subject.
    bool IsEpreuveCertificativeExiste(int matiereId);
    // Defined in quio_internships. The certificates of every year, kept
    // until the pupil is freed.
    TDiplomes *GetDiplomes();
    // The certificate of that type of the pupil's class and grid this year;
    // null when none.
    TDiplome *FindDiplome(int typeCertificat);
    // That one, or a new one of this year's class and grid with that result
    // and session, held by GetDiplomes (saved by the caller).
    TDiplome *GetOrCreateDiplome(int typeCertificat, int resultat, int session);
    // Defined in quio_internships. The grid code, followed for a sixth-year
    // general pupil by "-" and the three language codes joined by "-".
    QString GetCleAnnexe();
    void ReleaseStagesEpreuves();
    // Defined in quio_evaluation. The tests of the grid's class and grid
    // codes (index 0 of the Epreuves slots) and the integrated-test results
    // of every year, of the grid's definitions (index 1); ReleaseEpreuves
    // frees both.
    // Defined in quio_evaluation. The PIA evaluations of the year and the
    // commitments of every year, kept until the pupil is freed.
    TEvaluationsCompetencesPIA *GetEvaluationsCompetencesPIA();
    TEngagementsEleve *GetEngagements();
    TEpreuvesEleve *GetEpreuves();
    TEpreuvesIntegrees *GetEpreuvesIntegrees();
    // One test per definition of the grid, each brought in step and saved in
    // a transaction of its own.
    void MetAJourLesEpreuves(TGrille *grille);
    void ReleaseEpreuves();
    TGarderiesEleve *GetGarderies();
    // Defined in quio_library. The pupil's open library loans, kept until
    // ReleaseEmprunts; the library fee's state over the year's fee rows of
    // the library fees: 0 none due, 1 nothing paid, 2 partly, 3 all paid.
    TEmprunts *GetEmprunts();
    void ReleaseEmprunts();
    int GetStatutFraisBiblio();
    // Defined in quio_pedagogy. The follow-up lists of a report-card period
    // (1 to 3) of the pupil's year, read at each call (the caller keeps them):
    // the councils' observations (Texte) with their subject; the councils'
    // actions, each text once; the competences evaluated "NA" (Texte, by
    // subject); the commitments of those competences (Texte the competence,
    // Texte2 and Texte3 the two commitments, by subject).
    QList<TLigneSuiviPeriode> GetObservationsPeriode(int periode);
    QStringList GetActionsPeriode(int periode);
    QList<TLigneSuiviPeriode> GetCompetencesATravailler(int periode);
    QList<TLigneSuiviPeriode> GetEngagementsPeriode(int periode);
    // Also read at each call, empty when the card has no period n: the
    // disciplinary facts dated within the period (summary, else detail) and
    // its three absence lines (unjustified half-days, justified half-days,
    // unjustified late arrivals).
    QStringList GetDisciplinePeriode(int periode);
    QStringList GetAbsencesPeriode(int periode);
    // The June decision: 3 (postponement) when the study row's RESULTAT is
    // 2, else its TYPE_RESULTAT; with a decision, `ajournees` receives the
    // labels of the card's subjects marked postponed (defined in
    // quio_pedagogy, which reads the card).
    int GetResultatJuin(QStringList *ajournees = nullptr);
    // The September decision: TYPE_RESULTAT when RESULTAT is 2, else 0.
    int GetResultatSeptembre();
    // The June decision postpones and no September decision is stored yet.
    bool IsResultatEnAttente();
    // The two decisions of a study row, one rule for every reader.
    static int ResultatJuin(const tEtudeEleve &etude);
    static int ResultatSeptembre(const tEtudeEleve &etude);
    // Defined in quio_discipline. The learning-support records
    // (INFO_APPRENTISSAGE), kept until ReleaseInfosApprentissage.
    TInfosApprentissage *GetInfosApprentissage();
    void ReleaseInfosApprentissage();
    TRegistreDiscipline *GetRegistreDiscipline();
    // A register over those facts only (their identifiers as text), kept
    // while a later call asks for no other fact; defined with the register
    // and freed by ReleaseRegistreDiscipline.
    TRegistreDisciplineReduit *InitRegistreDisciplineReduit(const QStringList &faits);
    // The absence registers, defined with them: the year's, and those of the
    // two years before (always the archived rows); ReleaseAbsences frees all
    // three.
    TAbsences *GetAbsences();
    TAbsences *GetAbsencesAnneeMoins1();
    TAbsences *GetAbsencesAnneeMoins2();
    TAbsences *GetAbsencesAnneePrecedente() { return GetAbsencesAnneeMoins1(); }
    TAbsences *GetAbsencesDeuxAnsAvant() { return GetAbsencesAnneeMoins2(); }
    // The year counters, over the first to the last day of the school year;
    // the unjustified and absent half-days add ABSENCE_INIT (a closed year's
    // as its closing filed it in ABSENCES_INITIALE).
    int CountUnjustifiedHalfDays();
    int CountAbsentHalfDays();
    int CountHalfDaysJustifiedType1();
    int CountLateArrivals();
    int CountUnjustifiedLateArrivals();
    // The half-days excused by counted excuses are still below MAXDEMIJOU.
    bool IsBelowMaxDemiJours();
    // The pupil's own justification counter (ELEVES.COMPTEUR_ABS), kept only
    // when the school numbers justifications per pupil (CPT_ABSENC 3):
    // otherwise, or when it cannot be read (the error shown), -1. The setter
    // writes nothing under another mode and answers false when it could not
    // write (the error shown). Defined with the absence registers.
    int GetCompteurAbs();
    // With `affiche`, written only over that stored value (what the user was
    // shown): false when another workstation changed it since.
    bool SetCompteurAbs(int compteur, std::optional<int> affiche = std::nullopt);
    // The legacy fee rows of the pupil's year, over the year's fee list
    // (defined with the fees).
    TAllFraisEleve *GetFraisEleve();
    // The fee account of the pupil's year, from its fee collections (defined
    // with the fees; docs/fees.md): what he owes for his fees and adaptive
    // items, his movements (cancellations left out, refunds negative), and
    // paid minus due, which is the sum of his per-fee balances plus the
    // money on no fee of his. Negative when he owes.
    Currency GetTotalFrais();
    Currency GetTotalPaiementsFrais();
    Currency GetSoldeFrais();
    // The balance at a year's end: a spread fee not fully paid whose later
    // years are still to come asks only what was paid.
    Currency GetSoldeFraisReport();
    // What the per-fee balance of a spread fee shows as owed; 0 otherwise.
    Currency DonneFraisEtalementEnCoursRestantAPayer(const TFrais &fee);
    // PROV_FRAIS minus his non-refund money on no fee, plus all his refunds
    // (as positive amounts).
    Currency GetProvisionRestante();

    void ReleaseDocuments();
    void ReleaseBulletins();
    void ReleaseConseilsClasse();
    void ReleaseEvaluations();
    void ReleaseGarderies();
    void ReleaseRegistreDiscipline();
    void ReleaseAbsences();
    // Discards the legacy fee rows, read again at the next GetFraisEleve.
    void FreeFraisEleve();

    // The document log's writers: each writes one entry of type `type`
    // (TTypeCommunication) at once, then drops the cached log. An SMS entry
    // holds the text as NOM_DOCUMENT and SMS_TEXTE. False when the entry could
    // not be written. Defined with TDocumentsEleve.
    // Type 2: SMS_ID = identifiant; other types: MODELE_DOCUMENT_ID.
    bool AjouteDocument(const QString &texte, int type, int identifiant, TDateTime date);
    // The same with SMS_STATUS; an SMS keeps SMS_ID only when above 0.
    bool AjouteDocumentStatut(const QString &texte, int type, int statut, int identifiant, TDateTime date);
    // An SMS of the OVH gateway (SMS_OVH_ID) and of the new module (SMS_UID),
    // with the number it went to.
    bool AjouteSmsOVH(const QString &texte, int identifiant, const QString &numero, TDateTime date);
    bool AjouteSmsUid(const QString &texte, const QString &identifiant, const QString &numero, TDateTime date);

private:
    // The pupil's INFO_ELEVE column; null when absent or unreadable.
    QVariant LitInfoEleve(const char *colonne) const;
    QString LitTexteInfoEleve(const char *colonne) const;
    int LitEntierInfoEleve(const char *colonne) const;

    bool EnregistreDocument(TDocumentEleve *document);

    std::unique_ptr<TSortiesEleve> m_sorties;
    // The row shared by the readers under a TLectureInfoEleve.
    mutable TLigneInfoEleve *m_ligneInfoEleve = nullptr;
    tInfoEleve m_info;
    // Both made on first use: together they would weigh more than the rest
    // of the pupil.
    TLazyRecord<tEtudeEleve> m_etude;
    std::unique_ptr<tAdresseEleve> m_adresse;
};
