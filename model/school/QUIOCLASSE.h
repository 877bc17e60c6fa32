#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"
#include "model/student/OwnedSlot.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QImage;
class QPainter;
class QRect;
class TBarcode;
class TMemTable;

class TEcole;
class TClasse;
class TGrille;
class TAllNewGrilles;
class TClasses2;
class TCompetences;
class TCompetencesPIA;
class TConge;
class TConges;
class TDocDiscipline;
class TEleve;
class TGarderies;
class TImplantation;
class TImplantations;
class TInfosElevesAnnees;
class TLibSorties;
class TListeCommunes;
class TListeEcole;
class TListePays;
class TMatiere;
class TMatiereClasse;
class TMatieres;
class TMatieresModules;
class TOrganismes;
class TParents;
class TParentsEleves;
class TPersonnels;
class TProfesseur;
class TProfesseurs;
class TProfesseursEffectifs;
class TGroupeClasses;
class TQuery;
class TSousClasse;
class TSousClasses;
struct TListeEleveRow;

// Collections of later libraries, each defined there with the getters that
// return it.
class TBulletinClasseCommunication;
class TClasseBulletin;
class TEpreuveIntegreeClasse;
class TEpreuvesIntegreesClasse;
class TJurysClasse;
class TListesDiplomes;
class TMatieresClasse;

// The year's cached collections of later libraries (evaluation, absences,
// discipline, documents, fees, meals, childcare and activities, internships
// and certificates, staff types); each getter is defined with its class.
class TAbsencesGlobale;
class TActivites;
class TActivitesEleves;
class TAllActivite;
class TAllActiviteEleve;
class TAllEvaluationsPVEEleveByDateModif;
class TAllFrais;
class TAttestations;
class TClassesBulletins;
class TCodesDocuments;
class TCommentaires;
class TCompetenceEngagements;
class TConseilRemediation;
class TDisciplineEcole2;
class TDisciplineEleve;
class TDocUsers;
class TEmployeurs;
class TEvaluationsPVEGrilles;
class TFraisEleves2;
class TFraisItems;
class TFraisItemsEleves;
class TGarderieSupprimer;
class TGrillesEvaluations;
class TGrillesPrecedentes;
class TJurys;
class TListeFrais;
class TListeUAA;
class TModeleJustificatifs;
class TModelesBulletins;
class TModelesDocuments;
class TPaiements;
class TPaiementsEleves;
class TParamDiplomes;
class TParamResultatDiplomes;
class TPersonnelsTypes;
class TRemediationsTypes;
class TRepasEleves;
class TRepasPaiements;
class TRepasServices;
class TRepasSupprimer;
class TResultatsPVE;
class TSynthesesClasses;
class TTypeSanctions;
class TTypesRepas;

// Lines of text, each with the object it stands for (the string lists with
// objects of the windows).
using TEleveLines = QList<QPair<QString, TEleve *>>;
using TClasseLines = QList<QPair<QString, TClasse *>>;
using TGrilleObjLines = QList<QPair<QString, TGrille *>>;
using TMatiereLines = QList<QPair<QString, TMatiere *>>;
using TImplantationLines = QList<QPair<QString, TImplantation *>>;

// ---------------------------------------------------------------- class

enum class TCacheClasse : std::uint8_t { MatieresClasse, Communications };

// One class of a school year: the pupils sharing a site, a class code and a
// sub-class (or a grid when the year groups classes by grid). It owns its
// pupils; there is no limit on their number.
class TClasse : public TBaseObject
{
public:
    explicit TClasse(TEcole *ecole);
    ~TClasse() override;
    TClasse(const TClasse &) = delete;
    TClasse &operator=(const TClasse &) = delete;

    TEcole *Ecole; // not owned
    int NbElevesPresents = 0;
    QString CleClasse;
    QString ClasseCode;
    QString SousClasse;
    QString GrilleCode;
    QString Annee;
    int Niveau = 0;
    int NiveauC3D = 0;
    std::uint8_t TypeEnseignement = 0;
    bool Transition = false;
    QString Descriptif;
    QString LibelleOfficiel;
    QString CodeImplantation;
    QString Libelle1;
    QString Libelle2;
    // The class-subject list (set by its users) and the report-card
    // communications, owned; their getters live with their collections.
    TOwnedSlots<TCacheClasse> Cache;

    int NbEleves() const { return static_cast<int>(m_eleves.size()); }
    TEleve *AjouteEleve(int eleveId, std::unique_ptr<TEleve> eleve);
    // Lists a pupil that stays owned by its own class (copies of a class
    // for printing).
    void AjouteEleveEmprunte(TEleve *eleve);
    // nullptr out of range.
    TEleve *GetEleve(int index) const;
    TEleve *GetEleveById(int eleveId) const;
    void TriListeEleveAlphabetique();
    bool TousSortis() const;

    QString GetLibelle() const;
    QString GetCodeEtSousClasse() const;
    QString GetLibelleOfficiel() const;
    static QString TraitementSubdivision(const QString &text);
    QString GetLibelleTypeEnseignement() const;
    QString GetLibelleType() const;
    QString GetNiveauEnLettres() const;
    QString GetLibelleNiveau() const;
    QString GetLibelleAnneeEtude() const;
    bool HasLibelleSousClasse() const;
    TImplantation *GetImplantation() const;
    QString GetLibelleImplantation() const;

    bool IsFondamental() const;
    bool IsCodeDASPA() const;
    bool IsAnneeComplementaire() const;
    bool IsClasseD3C() const;

    // The class's settings of the year, kept in its sub-class row; nothing
    // is written until the year's sub-classes are saved.
    TProfesseur *GetTitulaire() const;
    void SetTitulaire(TProfesseur *teacher);
    TProfesseur *GetCotitulaire() const;
    void SetCotitulaire(TProfesseur *teacher);
    QString GetEducateur() const;
    void SetEducateur2(const QString &userCode);
    QString GetAccompagnateur() const;
    void SetAccompagnateur2(const QString &userCode);
    TDateTime GetDatePublication() const;
    void SetDatePublication(TDateTime value);
    TDateTime GetDatePublicationSms() const;
    void SetDatePublicationSms(TDateTime value);
    TDateTime GetDatePublicationMail() const;
    void SetDatePublicationMail(TDateTime value);
    TDateTime GetDatePublication2Sess() const;
    void SetDatePublication2Sess(TDateTime value);
    TDateTime GetDatePublicationSms2Sess() const;
    void SetDatePublicationSms2Sess(TDateTime value);
    TDateTime GetDatePublicationMail2Sess() const;
    void SetDatePublicationMail2Sess(TDateTime value);
    bool GetIsCoursMercrediPM() const;
    void SetIsCoursMercrediPM(bool value);
    void SetNumeroServiceRepas(int value);
    int GetNumeroServiceRepas() const;

    // Defined with the report-card communications of the evaluation model.
    TBulletinClasseCommunication *GetCommunicationBulletin(int periode);
    bool SetCommunicationBulletin(TBulletinClasseCommunication *communication);

    void ReleaseMatieresClasse();

    // Attendance registers: each clears the list, fills it with the pupils
    // and their register fields, sorts it and returns its count. The class
    // code and sub-class arguments are the callers'; the class's own are used.
    int GetListeEleveInscritClasseAvant2Octobre(TEleveLines &liste, TDateTime dateSortieMin,
                                                TDateTime dateEntreeMax);
    int GetRegistreListeEleveInscritClasse15SeptembreInclus(const QString &classeCode,
                                                            const QString &sousClasse, TDateTime dateDebut,
                                                            TDateTime dateFin,
                                                            const QString &codeImplantation,
                                                            TEleveLines &liste);
    int GetRegistreListeEleveInscritClasseApres15Septembre(const QString &classeCode,
                                                           const QString &sousClasse, TDateTime dateDebut,
                                                           TDateTime dateFin, const QString &codeImplantation,
                                                           TEleveLines &liste);
    int GetRegistreListeEleveInscritClasseAvandDateDebut(const QString &classeCode, const QString &sousClasse,
                                                         TDateTime dateDebut, TDateTime dateFin,
                                                         const QString &codeImplantation, TEleveLines &liste);
    int GetRegistreListeEleveInscritClasseDansIntervalle(const QString &classeCode, const QString &sousClasse,
                                                         TDateTime dateDebut, TDateTime dateFin,
                                                         const QString &codeImplantation, TEleveLines &liste);

private:
    enum class Registre { QuinzeSeptembreInclus, Apres15Septembre, AvantDateDebut, DansIntervalle };
    int ListeRegistre(Registre kind, TDateTime dateDebut, TDateTime dateFin, const QString &codeImplantation,
                      TEleveLines &liste);
    // The class's row of the year's sub-classes; nullptr when none.
    TSousClasse *LigneSousClasse() const;
    template <class T> T LitSousClasse(T TSousClasse::*column) const;
    // Changes the column and marks the row changed in its collection.
    template <class T> void EcritSousClasse(T TSousClasse::*column, const T &value);

    std::vector<TEleve *> m_eleves;                 // in list order
    std::vector<std::unique_ptr<TEleve>> m_possedes; // those this class owns
};

// ---------------------------------------------------------------- grids

enum class TCacheGrille : std::uint8_t {
    JurysClasse,
    MatieresClasse,
    MatieresClassePrecedentes,
    Autre,
    EpreuvesIntegreesClasse
};

// One course grid of a school year and what hangs off it.
class TGrille
{
public:
    TGrille(const QString &classeCode, const QString &grilleCode);
    TGrille(const TGrille &) = delete;
    TGrille &operator=(const TGrille &) = delete;

    QString ClasseCode;
    QString GrilleCode;
    TEcole *Ecole = nullptr;                   // not owned
    TClasseBulletin *ClasseBulletin = nullptr; // owned by the year's report-card definitions
    // The juries, both subject lists, a further cache and the integrated
    // tests, owned; their getters live with their collections.
    TOwnedSlots<TCacheGrille> Cache;

    TJurysClasse *GetJurysClasse();
    TClasseBulletin *GetClasseBulletin();
    TMatieresClasse *GetMatieresClasse();
    TMatieresClasse *GetMatieresClassePrecedentes();
    QString GetClasseCodePrecedent();
    QString GetGrilleCodePrecedent();
    TEpreuvesIntegreesClasse *GetEpreuvesIntegreesClasse();
    void GetMatieresEpreuves(TMatiereLines &liste);
    void GetEpreuvesMatiere(QList<TEpreuveIntegreeClasse *> &epreuves, TMatiere *matiere);

    void ReleaseMatieresClassePrecedentes();

    // From the year's first class of the grid's codes; 0 or empty without one.
    int GetNiveau() const;
    int GetTypeEnseignement() const;
    QString GetLibelleOfficiel() const;
    QString GetNiveauEnLettres() const;

    // The grid's option code as the year holds it: read from GRILLE on first
    // use; set when the row is written, or in memory only by the listing of
    // the qualifying grids (QUIOCLASSE_Options.cpp).
    QString GetCodeOptionGrp();
    void SetCodeOptionGrp(const QString &code) { m_codeOptionGrp = code; }

private:
    TClasse *PremiereClasse() const;
    std::optional<QString> m_codeOptionGrp;
};

// The grids met among the pupils of a school year.
class TGrilles
{
public:
    explicit TGrilles(TEcole *ecole);

    TEcole *Ecole; // not owned

    int Count() const { return static_cast<int>(m_grilles.size()); }
    TGrille *GetItem(int index) const;
    // Codes compared exactly.
    TGrille *GetGrille(const QString &classeCode, const QString &grilleCode) const;
    TGrille *GetOrCreateGrille(const QString &classeCode, const QString &grilleCode);
    void ReleaseMatieresClasse();

private:
    static QString Cle(const QString &classeCode, const QString &grilleCode);
    std::vector<std::unique_ptr<TGrille>> m_grilles;
    QHash<QString, TGrille *> m_parCodes;
};

// ---------------------------------------------------------------- student list

// One study row of the year's student list, named after its columns.
struct TListeEleveRow
{
    QString CLASSE_CODE;
    QString SOUS_CLASSE;
    QString GRILLE_CODE;
    QString ANNEE;
    QString NIVEAU;
    int TYPE_ENSEIGNEMENT = 0;
    QString NOM;
    QString PRENOM;
    TDateTime NAISSANCE_DATE;
    int ELEVE_ID = 0;
    QString DESCRIPTIF;
    QString LIBELLE_OFFICIEL;
    QString CODE_IMPLANTATION;
    QString CTI_ID;
    QString SEXE_TYPE;
    QString LIEU_NAISSANCE;
    QString CODE_PAYS_NAIS;
    QString CODE_NATIONALITE;
    QString NISS;
    QString TELEPHONE;
    TDateTime DATE_SORTIE; // 0 for NULL
    TDateTime DATE_LIBRE;
    QString TEMPORAIRE;
    int SECTION = 0;
    QString MATRICULE;
    int NIVEAU_C3D = 0;
    QString CODE_CARTE;
    QString MATRICULE_QUIO;
    QString CLASSE_CODE_DASPA;
    QString GRILLE_CODE_DASPA;
    QString SOUS_CLASSE_DASPA;
    QString CODE_IMPLANTATION_DASPA;
    QString TYPE;
    TDateTime DATE_INTEGRATION;
    QString FORME;
    QString PHASE_SP;
    QString MATURITE;
    QString CODE_INTEXT;
    int FLG_DFPC_6TQ = 0;
};

// The rows of one school year's student list, one per pupil, in the order of
// their index.
class TListeEleveDataset
{
public:
    std::vector<TListeEleveRow> Rows;
    QString IndexFieldNames;

    bool Active() const { return m_active; }
    int RecordCount() const { return static_cast<int>(Rows.size()); }
    void Fill(std::vector<TListeEleveRow> rows);
    void Close();

private:
    bool m_active = false;
};

// ---------------------------------------------------------------- year

// Pupils under their "NAME First name", sorted, with the site their classes
// belong to.
class TListeEleves
{
public:
    QString CodeImplantation;
    TEleveLines Lignes;

    int Count() const { return static_cast<int>(Lignes.size()); }
    void Sort();
};

// Pupil lists under a label (a year of study), each owned.
class TGroupementEleves
{
public:
    struct Groupe
    {
        QString Libelle;
        std::unique_ptr<TListeEleves> Liste;
    };
    std::vector<Groupe> Groupes;

    int Count() const { return static_cast<int>(Groupes.size()); }
};

// The planned sanctions picked from one school-wide list. The picks share
// that list: the year replacing its own list later never frees it under
// them.
struct TSanctionsPlanifiees
{
    std::shared_ptr<TDisciplineEcole2> Source;
    QList<TDisciplineEleve *> Items;
};

// The year's cached collections whose classes belong to later libraries. A
// collection built over another comes after it: the year frees the slots
// from the last to the first.
enum class TCacheEcole : std::uint8_t {
    // evaluation model
    ModelesBulletins,
    ClassesBulletins,
    GrillesEvaluations,
    GrillesPrecedentes,
    RemediationsTypes,
    SynthesesClasses,
    Commentaires,
    CompetenceEngagements,
    EvaluationsPVEModifiees,
    ConseilRemediation,
    ListeUAA,
    EvaluationsPVEGrilles,
    ResultatsPVE,
    // absences
    AbsencesGlobale,
    ModeleJustificatifs,
    AbsencesMidi,
    // discipline
    TypeSanctions,
    // documents
    ModelesDocuments,
    CodesDocuments,
    DocUsers,
    // fees
    AllFrais,
    FraisItems,
    FraisItemsEleves,
    FraisEleves,
    PaiementsEleves,
    ListeFrais,
    Paiements,
    // meals
    TypesRepas,
    RepasServices,
    RepasSupprimer,
    RepasEleves,
    RepasPaiements,
    PresencesRepas,
    // childcare and activities
    GarderieSupprimer,
    AllActivite,
    AllActiviteEleve,
    Activites,
    ActivitesEleves,
    // internships, certificates and juries
    Employeurs,
    Jurys,
    Attestations,
    ParamDiplomes,
    ParamResultatDiplomes,
    // staff types
    PersonnelsTypes,
    Count
};

// One school year in memory: its classes and pupils, loaded at creation, and
// the collections of the database it creates on first use and keeps until
// their release or its own end. Callers never free what it hands out.
class TEcole
{
public:
    // listeImplantations: the site codes whose pupils are loaded when a site
    // restriction is given; none loads no pupil from 2020 on.
    TEcole(const QString &niveauFiltre, int anneeScolaire, const QString &codeImplantationFiltre,
           bool parGrille, TDateTime dateDebutForcee, const std::optional<QStringList> &listeImplantations,
           bool anneePassee);
    ~TEcole();
    TEcole(const TEcole &) = delete;
    TEcole &operator=(const TEcole &) = delete;

    int NbElevesPresents = 0;
    int NbElevesSortis = 0;
    int NbEleves = 0;
    std::uint8_t ModeCompteurAbsences = 0;
    QString CodeImplantationFiltre;
    bool ParGrille = false;
    TDateTime DateDebutForcee;
    std::unique_ptr<TGrilles> Grilles;
    QString SourceInfoEleves;
    std::unique_ptr<TProfesseurs> Professeurs;
    int MaxAbsMatin = 0;
    int MaxAbsMidi = 0;
    QString CodesNC;
    QStringList ListeCodesNC;
    std::unique_ptr<TImplantations> Implantations;
    bool AnneePassee = false;
    std::optional<QStringList> ListeImplantations;
    std::unique_ptr<TSousClasses> SousClasses;
    std::unique_ptr<TConges> Conges;
    std::unique_ptr<TClasses2> Classes2;
    // The pupils whose platform meal reservations failed, filled by the
    // meal-reservation import's loader; null while it has not run.
    std::unique_ptr<QStringList> ElevesEchecRepasLmv;
    // Run by the constructor: when the platform meal exchange is on
    // (REPAS_LMV not 0), the list above holds the ELEVE_ID of every pupil
    // with a meal of the parameters' year (ANNEE) flagged FLG_FAIL_LMV;
    // otherwise it stays null.
    void ChargeElevesEchecRepasLmv();
    // The reference lists of diplomas, owned; created by their own library.
    TOwnedSlot ListesDiplomes;
    // Made on the first call, then the same object (internships library);
    // the staff members' diploma lists look their references up in it.
    TListesDiplomes *GetListesDiplomes();
    QString CodeImplantationEtudes;
    bool LectureSeule = false;
    bool RestrictionEducateurs = false;
    QString CodeUtilisateur;
    int AnneeScolaire = 0;
    QString NiveauFiltre;
    // The year's own student list, one row per pupil.
    TListeEleveDataset cdsListeEleve;

    // Cached collections of this library and the ones below it.
    std::unique_ptr<TMatieres> Matieres;
    std::unique_ptr<TLibSorties> LibSorties;
    std::unique_ptr<TListePays> ListePays;
    std::unique_ptr<TListeCommunes> ListeCommunes;
    std::unique_ptr<TParents> Parents;
    std::unique_ptr<TParentsEleves> ParentsEleves;
    std::unique_ptr<TListeEcole> ListeEcole;
    std::unique_ptr<TOrganismes> Organismes;
    std::unique_ptr<TInfosElevesAnnees> InfosElevesAnnees;
    // Made by the getters, which the evaluation library defines.
    TOwnedPtr<TCompetences> Competences;
    TOwnedPtr<TCompetencesPIA> CompetencesPIA;
    std::unique_ptr<TDocDiscipline> DocDiscipline;
    std::unique_ptr<TMatieresModules> MatieresModules;
    std::unique_ptr<TAllNewGrilles> AllNewGrilles;
    std::unique_ptr<TGarderies> Garderies;
    std::unique_ptr<TEcole> EcolePrecedente;
    std::unique_ptr<TEcole> EcoleAvantPrecedente;
    std::unique_ptr<TPersonnels> Personnels;
    std::unique_ptr<TProfesseursEffectifs> ProfesseursEffectifs;
    // One list per class code and site, in the order of their first use.
    std::vector<std::unique_ptr<TGroupeClasses>> GroupesClasses;
    std::unique_ptr<TGroupementEleves> GroupementEleves;
    std::unique_ptr<TListeEleves> ListeEleves;
    // The pupils with special needs and the integrated ones, filled by their
    // tests; the pupils are the classes'.
    std::unique_ptr<QList<TEleve *>> ElevesBesoinsSpecifiques;
    std::unique_ptr<QList<TEleve *>> ElevesIntegration;
    // The duplicate search's query, kept between searches.
    std::unique_ptr<TQuery> QueryDoublons;
    // The last school-wide list of planned sanctions.
    std::shared_ptr<TDisciplineEcole2> DisciplineEcole;
    // True while RepasEleves is loaded.
    bool RepasCharges = false;

    // The year's student list becomes the program's (dmComposant's
    // cdsListeEleve) until this year is freed or another one is marked.
    void MarqueEcolePrincipale();
    bool IsEcolePrincipale() const;

    // The year's student query, one row per study row, with the parameter
    // :iAnneeScolaire.
    static QStringList LignesListeEleves(bool anneePassee, const QString &niveauFiltre);

    // Classes, in load order.
    int NbClasses() const { return static_cast<int>(m_classes.size()); }
    TClasse *GetClasse(int index) const;
    TClasse *AjouteClasse(const QString &key, std::unique_ptr<TClasse> classe);

    // Cached collections: created on the first call, the same object after.
    TProfesseurs *GetProfesseurs();
    TConges *GetConges();
    TClasses2 *GetClasses2();
    TMatieres *GetMatieres();
    TLibSorties *GetLibSorties();
    TListePays *GetListePays();
    TListeCommunes *GetListeCommunes();
    TParents *GetParents();
    TParentsEleves *GetParentsEleves();
    TListeEcole *GetListeEcole();
    TOrganismes *GetOrganismes();
    TInfosElevesAnnees *GetInfosElevesAnnees();
    TCompetences *GetCompetences();
    TCompetencesPIA *GetCompetencesPIA();
    TDocDiscipline *GetDocDiscipline();
    TMatieresModules *GetMatieresModules();
    TAllNewGrilles *GetAllNewGrilles();
    TGarderies *GetGarderies();
    // The previous years, loaded in past-year mode with this year's filters.
    TEcole *GetEcolePrecedente();
    TEcole *GetEcoleAvantPrecedente();
    TPersonnels *GetPersonnels();
    TProfesseursEffectifs *GetProfesseursEffectifs();
    // The class groups of a class code and site (any site on a single-site
    // school), codes compared exactly.
    TGroupeClasses *GetGroupeClasses(const QString &code, const QString &implantation);

    // The slot of a collection of a later library.
    TOwnedSlot &Cache(TCacheEcole which) { return m_cache[static_cast<std::size_t>(which)]; }
    bool IsCached(TCacheEcole which) const { return !m_cache[static_cast<std::size_t>(which)].IsEmpty(); }

    // Cached collections of later libraries, each defined with its class.
    TGrillesEvaluations *GetGrillesEvaluations();
    TClassesBulletins *GetClassesBulletins();
    TModelesBulletins *GetModelesBulletins();
    TGrillesPrecedentes *GetGrillesPrecedentes();
    TRemediationsTypes *GetRemediationsTypes();
    TSynthesesClasses *GetSynthesesClasses();
    TCommentaires *GetCommentaires();
    TCompetenceEngagements *GetCompetenceEngagements();
    TAllEvaluationsPVEEleveByDateModif *GetEvaluationsPVEModifiees();
    TConseilRemediation *GetConseilRemediation();
    TListeUAA *GetListeUAA();
    TEvaluationsPVEGrilles *GetEvaluationsPVEGrilles();
    TResultatsPVE *GetResultatsPVE();
    TAbsencesGlobale *GetAbsencesGlobale();
    TModeleJustificatifs *GetModeleJustificatifs();
    TTypeSanctions *GetTypeSanctions();
    TModelesDocuments *GetModelesDocuments();
    TCodesDocuments *GetCodesDocuments();
    TDocUsers *GetDocUsers();
    TAllFrais *GetAllFrais();
    TFraisItems *GetFraisItems();
    TFraisItemsEleves *GetFraisItemsEleves();
    TFraisEleves2 *GetFraisEleves();
    TPaiementsEleves *GetPaiementsEleves();
    TListeFrais *GetListeFrais();
    TPaiements *GetPaiements();
    TTypesRepas *GetTypesRepas();
    TRepasServices *GetRepasServices();
    TRepasSupprimer *GetRepasSupprimer();
    TRepasEleves *GetRepasEleves();
    TRepasPaiements *GetRepasPaiements();
    TGarderieSupprimer *GetGarderieSupprimer();
    TAllActivite *GetAllActivite();
    TAllActiviteEleve *GetAllActiviteEleve();
    TActivites *GetActivites();
    TActivitesEleves *GetActivitesEleves();
    TEmployeurs *GetEmployeurs();
    TJurys *GetJurys();
    TAttestations *GetAttestations();
    TParamDiplomes *GetParamDiplomes();
    TParamResultatDiplomes *GetParamResultatDiplomes();
    TPersonnelsTypes *GetPersonnelsTypes();

    // Releases: the next getter call loads again; pending changes of what is
    // freed are lost. Whatever points into a freed collection is freed or
    // pointed again first.
    void ReleaseProfesseurs();
    void ReleaseCompetences();
    void ReleaseConges();
    void ReleaseCodesDocuments();
    void ReleaseRepas();
    void ReleasePaiements();
    // The fee movements and fee rows only (defined with the fee collections).
    void ReleasePaiementsFrais();
    void ReleaseTypesRepas();
    void ReleaseFraisItemsEleves();
    void ReleaseActivites();
    void ReleaseEvaluationsPVEModifiees();
    void ReleaseListesApprentissage();
    void ReleaseQueryDoublons();
    // Per-student caches of every pupil, exited ones included.
    void ReleaseDocumentsEleves();
    void ReleaseBulletinsEleves();
    void ReleaseGarderiesEleves();
    void ReleaseRegistresDiscipline();
    void ReleaseAbsencesEleves();
    void EffaceRegistres();

    // Small tests of the year.
    bool IsClassesBulletinsCharge() const { return IsCached(TCacheEcole::ClassesBulletins); }
    bool IsAnneeDepuis2020() const { return AnneeScolaire >= 2020; }
    // Defined with the fee collections.
    bool IsFraisAttribue(int fraisParentId, int eleveId);

    // Bank statement lines and the payments carrying them (EXTRAIT_ID).
    // Look-ups use the year's cached payments: childcare (module on) wins
    // over meals, meals over fees. Defined with the fee collections, the
    // meal booking with the meal ones.
    TEleve *GetEleveByExtrait(int extraitId);
    // 0 none, 1 fee, 2 meal, 3 childcare payment.
    int GetTypeExtrait(int extraitId);
    // Asks the database, every year: fee payments first, then meal ones.
    TEleve *GetEleveByExtraitBase(int extraitId);
    class TPersonnel *GetPersonnelByExtrait(int extraitId);
    class TFrais *GetFraisByExtrait(int extraitId);
    // Books the line to the pupil's fee (0: no fee) unless the year holds a
    // fee payment of it; a line equal to the whole debt is spread. Under the
    // money lock: a line another workstation booked since the year's
    // payments were read is refused (RowChanged), nothing written.
    void EnregistrePaiementFraisExtrait(int fraisId, int eleveId, const class TExtrait &extrait);
    void RepartitPaiementExtrait(TEleve *eleve, const class TExtrait &extrait);
    // Flags of fees/PaiementsAutresModules.h (kReservationPersonnel,
    // kReservationOrganisme). True when a payment was written; refused as
    // the fee booking is when another workstation booked the line meanwhile.
    bool EnregistrePaiementRepasExtrait(int personId, const class TExtrait *extrait, unsigned flags);
    int GetFraisOuvertsEleve(int eleveId, QStringList &liste);
    // The attribution wizard's end: the year keeps nothing of it.
    void FinAttributions() {}

    // Services.
    TDateTime GetDateServeur() const;
    // The next internal pupil number of that calendar year, drawn from a
    // counter so that two workstations never get the same one; empty when
    // the counter cannot be drawn.
    // Internal numbers and enrolment matricules share the year's range.
    QString GetProchainCtiId(std::int32_t annee);
    // The number the next draw of that year would give, drawing nothing
    // (what the enrolment shows before its save draws).
    QString GetNouveauMatricule(std::int32_t annee);
    void GenereMotDePasse(QString &motDePasse) const;
    // Writing pupils, searches, integration, imports
    // (QUIOCLASSE_Ecriture.cpp, QUIOCLASSE_Doublons.cpp, QUIOCLASSE_Daspa.cpp,
    // QUIOCLASSE_Import.cpp). Every value is bound. An operation that writes
    // several rows runs in one transaction (the caller's when one is open):
    // a failure raises and leaves the pupil as before. The loaded pupils take
    // the new values only once the rows are written.
    // The identity row; -1 draws a new identifier. Returns the identifier,
    // or 0 when nothing was written (no such row, or the counter failed: the
    // message is shown).
    int SaveEleve(int eleveId, const QString &nom, const QString &prenom, const QString &sexe,
                  const QString &lieuNaissance, const QString &codePaysNais, TDateTime naissanceDate,
                  const QString &codeNationalite, const QString &niss, const QString &matricule);
    void SaveAdresse(int eleveId, const QString &adresse, const QString &numero, const QString &codePostal,
                     const QString &localite, const QString &telDomicile, const QString &telBureau,
                     const QString &nomResp, const QString &prenomResp, const QString &codePays,
                     const QString &qualiteResp, const QString &numBoite, std::uint8_t civilite);
    // Only for a pupil of the year.
    void SetMailResponsable1(int eleveId, bool actif);
    // The open row of the year, or the pupil's temporary row (any year).
    void SaveEtudeEleve(int eleveId, const QString &classeCode, const QString &grilleCode,
                        TDateTime dateInscription, const QString &sousClasse, const QString &codeReligion,
                        const QString &codeLangue, const QString &codeImplantation, const QString &codeLangue2,
                        const QString &codeLangue3, const QString &ancienneEcole, bool temporaire,
                        int titulaireId);
    // Closes the open row the day before and opens one in the new class.
    void ChangeClasseEleve(TEleve *eleve, const QString &classeCode, const QString &grilleCode,
                           TDateTime dateChangement, const QString &sousClasse, const QString &codeReligion,
                           const QString &codeLangue, const QString &codeImplantation,
                           const QString &codeLangue2, const QString &codeLangue3);
    void RemplaceCodeGrille(const QString &classeCode, const QString &codeIndex, const QString &codeSpes);

    // The first pupil of the database judged the same (newest first), 0 when
    // none. The stored rows are read and folded once, until
    // ReleaseQueryDoublons.
    int ChercheDoublon(const QString &nom, const QString &prenom, const QString &lieuNaissance,
                       const QString &codePaysNais, const QString &nomResp1, const QString &prenomResp1,
                       const QString &nomResp2, const QString &prenomResp2, const QString &adresse,
                       const QString &codePostal, TDateTime naissanceDate, const QString &matricule);
    // Without separators, upper-cased and sorted, the identifiers at the same
    // places.
    void ChargeListeNiss(QStringList &listeNiss, QStringList &listeIds);
    // A binary search of lists made by ChargeListeNiss. Raises Exception when
    // the number is longer than 11 characters without its separators.
    void ChercheEleveParNiss(const QString &niss, const QStringList &listeNiss, const QStringList &listeIds,
                             struct TEleveTrouve &eleve);
    void ChargeEleveTrouve(int eleveId, struct TEleveTrouve &eleve);

    // Reception-class (DASPA) integration. Each raises Exception "Aucun élève
    // n'a été trouvé" before writing when the year does not hold the pupil.
    void IntegreEleveDaspa(int eleveId, const QString &codeImplantation, const QString &classeCode,
                           const QString &grilleCode, const QString &sousClasse, TDateTime dateIntegration);
    void ChangeClasseIntegration(int eleveId, const QString &codeImplantation, const QString &classeCode,
                                 const QString &grilleCode, const QString &sousClasse, TDateTime dateDebut);
    void AnnuleIntegration(int eleveId, const QString &codeImplantation, const QString &classeCode,
                           const QString &grilleCode, const QString &sousClasse);
    void SetClasseDaspa(int eleveId, const QString &classeCode, const QString &grilleCode,
                        const QString &sousClasse);
    void ModifieDatesEtude(int eleveId, const struct tEtudeEleve &etude, TDateTime dateInsClasse,
                           TDateTime dateSortie);
    // The periods 1 to 3 of the DASPA report card from the year before on
    // (model 308, else 801), in year and period order; unused entries zero.
    // More than six raises Exception (the six first are kept).
    void ChargePeriodesDaspa(struct TPeriodeDaspa (&periodes)[6]);
    // Zero when no period has that year and number.
    void GetPeriodeDaspa(int anneeScolaire, int periode, struct TPeriodeDaspa &resultat);

    // Imports of the administration's student files and of the other school
    // software (source: the SRCINFELEV setting).
    // mode 1: the existing pupil eleveId; mode 2: a new pupil, found again by
    // matricule (eleveIdTrouve gets the identifier either way). False when
    // nothing of the pupil was written: the name change was refused, or the
    // rows are not as the mode expects.
    bool ImporteIdentiteEleve(int eleveId, const struct TInfoSiel &info, int mode, int &eleveIdTrouve);
    void MajEtudeImport(int eleveId, const struct TInfoSiel &info, TDateTime dateChangement);
    void AjouteEtudeImport(int eleveId, const struct TInfoSiel &info, TDateTime dateEntree);
    void AjouteEtudeAnterieure(int eleveId, const struct TInfoSiel &info, TDateTime date, bool historique);
    // One pupil of a file: identity and address, then the open row updated
    // (mode 1) or added (mode 2), with its missing class and grid, in one
    // transaction. False as ImporteIdentiteEleve, nothing written then. These
    // writers raise Exception, before writing anything, for a record the
    // database could not keep (a NUL, a date outside the years 1 to 9999, a
    // matricule, class or grid code longer than its column).
    bool ImporteEleve(int eleveId, const struct TInfoSiel &info, int mode, TDateTime dateChangement,
                      int &eleveIdTrouve);
    void VerifieClasse(const QString &classeCode);
    void NiveauxClasseSiel(const QString &classeCode, QString &degre, QString &niveau,
                           std::uint8_t &typeEnseignement) const;
    void NiveauxClasseProEco(const QString &classeCode, QString &degre, QString &niveau,
                             std::uint8_t &typeEnseignement) const;
    void VerifieGrille(const QString &classeCode, const QString &grilleCode, const QString &phase,
                       const QString &descriptif);
    void CopieInfosGrille(const QString &classeCode, const QString &grilleSource,
                          const QString &grilleDestination);
    // End of writing pupils, searches, integration, imports
    // Year closing, merges and duplicate files (QUIOCLASSE_Cloture.cpp,
    // QUIOCLASSE_Fusions.cpp). Every value is bound; each operation that
    // writes runs in one transaction (the caller's when one is open) and
    // raises on failure, leaving the database as before.
    // Closes the active year of PARAM (re-read in the transaction): counters
    // reset, initial absences archived, open rows of the year closed on
    // 15 August, report periods closed, ANNEE moved on. Raises Exception when
    // PARAM's year is not GlobalParams.ANNEE (closed by another workstation);
    // GlobalParams.ANNEE moves only after the commit.
    void ClotureAnnee();
    // The duplicate `doublonId` merged into `resteId`, which takes its
    // identity, address (when it has one), photo (when not NULL) and rows;
    // the duplicate stays, its name marked "[FUSIONE]". Nothing for one file.
    void FusionneEleves(int doublonId, int resteId);
    // The loaded pupil takes the other's names, identity and address; the
    // previous year's sorted pupil list is rebuilt on next use.
    void CopieIdentiteEleve(TEleve *cible, TEleve *source);
    // True when ETUDES holds rows of at most one school year for the pupil.
    bool IsEleveUneAnnee(int eleveId);
    // Moves from `sourceId` to `cibleId`; each returns the rows moved. The
    // target's unjustified absences at a day and period where the source has
    // a justified one go first; the source's absences at a day and period the
    // target already has stay with the source.
    int FusionneAbsences(int sourceId, int cibleId);
    int TransfereFaitsDiscipline(int sourceId, int cibleId);
    int TransfereFraisEleve(int sourceId, int cibleId);
    int TransferePaiementsFrais(int sourceId, int cibleId);
    int TransfereDocumentsEtSuivi(int sourceId, int cibleId);
    int TransferePaiementsRepas(int sourceId, int cibleId);
    int TransfereRepas(int sourceId, int cibleId);
    // Copies the ELEVES row into TECH_ELEVES and deletes it, together; an
    // unknown pupil touches nothing. Other tables keep their rows.
    void SupprimeEleve(int eleveId);
    // The pupils the year holds that share a non-empty matricule with
    // another file: present ones with an exited namesake, and those exited
    // ones. Clears both lists.
    void GetElevesDoublonsMatricule(QList<TEleve *> &presents, QList<TEleve *> &sortis);
    // The pre-enrolled files of the year (program number, no matricule)
    // whose national number another file shares, each merged into that file
    // in a transaction of its own; stops at the first refusal.
    void FusionneDoublonsNiss(int anneeScolaire);
    // Deletes the other files of that number that have no study row when
    // there are several; false, after the message, when several remain.
    bool VerifieDoublonsNiss(const QString &niss, int eleveId);
    // The pre-enrolled file's study rows (and photo, when the other has none)
    // go to the one other file of that number, and the file is deleted.
    // Several other files: the message; none: nothing changes.
    void FusionneEleveNiss(const QString &niss, int eleveId);
    void SupprimeEleveSansEtude(int eleveId);
    // End of year closing, merges and duplicate files
    // Study rows upkeep and justification numbers (QUIOCLASSE_Etudes.cpp,
    // QUIOCLASSE_DonneesEleves.cpp). Every value is bound.
    // Of two open rows of a pupil in the same year with the same inscription
    // date, the older goes: first among those of the same class, sub-class,
    // grid and site, then among all.
    void SupprimeDoublonsEtudes();
    // Copies the pupil's row last changed within the second of `dateMaj`
    // into ETUDES_SUPPRIMEE, with the user's code, and deletes it, in one
    // transaction; several such rows: a message, nothing touched.
    void SupprimeEtude(int eleveId, const QString &codeUtilisateur, TDateTime dateMaj);
    // The same for the pupil's row of that ETUDE_ID; an unknown row (or
    // another pupil's) raises Exception and touches nothing.
    void SupprimeEtudeId(int eleveId, int etudeId, const QString &codeUtilisateur);
    // The open row of the year takes the file's options and languages.
    void MetAJourEtudeSiel(int eleveId, const struct TInfoSiel &siel);
    // The next justification number by the mode of CPT_ABSENC (1 the user's,
    // 2 the school's, 3 the pupil's), drawn by one update-and-read in a
    // transaction; -1 for another mode or after the failure's message.
    int GetNumeroJustificatif(int eleveId);
    int IncrementeCompteurUtilisateur();
    int IncrementeCompteurGlobal(const QString &nom);
    int IncrementeCompteurAbs(int eleveId);
    // One row per pupil of the year (the study row he was loaded with) into
    // the report's table, each merge field named by the NOM_CODE of its
    // CODE_DOCUMENTS number; the last row is left for the caller to post.
    // The first is defined with the merge-field codes (documents library).
    void RemplitDonneesEleves(class TMemTable &donnees, bool avecSortis);
    void RemplitDonneesEleves(class TMemTable &donnees, bool avecSortis,
                              const std::function<QString(int)> &nomChamp);
    // The meal and fee balances (codes 133, 134) into the rows already
    // there, the money fields named by `nomChamp` (the first: by
    // CODE_DOCUMENTS); defined in the meals library, which sees both.
    void AjouteSoldesEleves(class TMemTable &donnees, bool avecSortis);
    void AjouteSoldesEleves(class TMemTable &donnees, bool avecSortis,
                            const std::function<QString(int)> &nomChamp);
    bool IsEleveDansListe(const TEleve *eleve, const TEleveLines &liste) const;
    // End of study rows upkeep and justification numbers
    // Defined with the late arrivals (absences library): the pupils whose
    // late-arrival step (unjustified late arrivals of the year div n) is above
    // the highest late level of their facts of the year; none when n is 0.
    int GetElevesNiveauRetard(QList<TEleve *> &liste, int n);
    // Deliberation figures (defined with the report cards): one "P;F" line a
    // present secondary pupil, P his annual percentage (3 significant
    // digits), F his subjects failed over the year. Read again at every
    // query, so that marks changed since the last one count.
    QList<QPair<QString, TEleve *>> ResultatsDeliberation;
    // The lines of ResultatsDeliberation whose P is not 0 and lies in
    // [borneInf, borneSup), with at least `minEchecs` failures (-1: any);
    // returns their number. `progression` (running number from 1, present
    // pupils, name) may be empty.
    int GetElevesDeliberation(const std::function<void(int, int, const QString &)> &progression,
                              QList<QPair<QString, TEleve *>> &resultat, int borneInf, int borneSup,
                              int minEchecs);
    // Figures of the year's statistics windows (statistics library).
    // Distinct pupils with a study row of the year enrolled by that day and
    // not gone before it.
    int GetNbElevesInscrits(TDateTime jour);
    // The pupils absent that day, each counted once by his day's card codes:
    // "M" in either half-day, else "E", else "O"; one pupil's absences held
    // at a time, the interface's messages processed between pupils.
    void GetAbsencesDuJour(int &nbM, int &nbE, TDateTime jour, int &nbO);
    // The shares (percent) of "I", "F", "B", "TB" among the marks of that
    // subject in the fourth period of the present pupils of "1 D1 1C".
    void GetRepartitionMentions(int matiereId, double &partI, double &partF, double &partB, double &partTB);
    // Per subject of the general courses taught in nearly every grid of the
    // class code: its official label, then its success and failure rates
    // over the fifth period ("87,5 %"), each line with its subject.
    void GetTauxReussiteMatieres(QList<QPair<QString, TMatiere *>> &matieres,
                                 QList<QPair<QString, TMatiere *>> &reussites,
                                 QList<QPair<QString, TMatiere *>> &echecs, const QString &classeCode);
    // "2023 - 2024" and the number of qualification decisions of that year,
    // newest year first.
    void GetNbCertificatsParAnnee(QStringList &annees, QStringList &nombres);
    // The share (percent) of the option's present pupils of the class code
    // holding the year's qualification certificate; `moyenneEpreuves` the
    // mean share of integrated tests passed by those holders.
    double GetTauxReussiteOption(const QString &classeCode, const QString &codeOption, double &moyenneEpreuves);
    // The integrated tests of the year's final evaluation passed and failed
    // by a pupil; `requete` is the caller's, opened on the first call for its
    // class code and reused as it is by the later ones.
    void GetResultatsEpreuvesEleve(TQuery &requete, const QString &classeCode, const TEleve *eleve,
                                   int &reussies, int &echouees);
    // Present pupils made free before 15 May of the year's end whose
    // recovery was asked, by their age on that day; returns their number.
    int GetNbElevesLibres(int &moinsDe18, int &majeurs);
    int CountExpectedPupils(TDateTime jour) { return GetNbElevesInscrits(jour); }
    void CountAbsentPupils(int &medical, int &justifies, int &nonJustifies, TDateTime jour)
    {
        GetAbsencesDuJour(medical, justifies, jour, nonJustifies);
    }
    void GetDiagnosticRates(int matiereId, double &partI, double &partF, double &partB, double &partTB)
    {
        GetRepartitionMentions(matiereId, partI, partF, partB, partTB);
    }
    void GetSubjectPassRates(QList<QPair<QString, TMatiere *>> &matieres,
                             QList<QPair<QString, TMatiere *>> &reussites, const QString &classeCode,
                             QList<QPair<QString, TMatiere *>> &echecs)
    {
        GetTauxReussiteMatieres(matieres, reussites, echecs, classeCode);
    }
    void GetAocCounts(QStringList &annees, QStringList &nombres) { GetNbCertificatsParAnnee(annees, nombres); }
    int GetFreePupilCounts(int &moinsDe18, int &majeurs) { return GetNbElevesLibres(moinsDe18, majeurs); }
    double GetQualificationRates(const QString &classeCode, const QString &codeOption, double &moyenneEpreuves)
    {
        return GetTauxReussiteOption(classeCode, codeOption, moyenneEpreuves);
    }
    // Defined with the discipline collections.
    void GetFaitsDisciplineParFamille(const QString &famille, bool avecRealisees, TDateTime debut,
                                      TDateTime fin, TSanctionsPlanifiees &liste);

    // Lookups over the loaded pupils, first match in class then slot order;
    // an empty key finds nobody.
    TEleve *GetEleveById(int eleveId) const;
    TEleve *GetEleveByMatricule(const QString &code) const;
    TEleve *GetEleveByMatriculeControle(const QString &code) const;
    TEleve *GetEleveByNiss(const QString &niss) const;
    TEleve *GetEleveByNomPrenom(const QString &nom, const QString &prenom) const;
    TEleve *GetEleveByCodeCarte(const QString &code) const;
    TClasse *GetClasseByKey(const QString &cle) const;
    TClasse *FindClasseByCle(const QString &cle) const { return GetClasseByKey(cle); }
    TClasse *GetClasseByGrille(const QString &classeCode, const QString &grilleCode) const;
    TClasse *GetClasseByCodeSousClasse(const QString &classeCode, const QString &sousClasse) const;

    // The n-th pupil (from 1) in class then slot order; nullptr out of range.
    TEleve *GetEleveByNum(int n) const;
    TEleve *GetEleveActifByNum(int n) const;
    QString GetCleClasseEleve(int eleveId) const;
    // The first match of the last class holding one; `sauf` is skipped.
    TEleve *GetEleveHomonyme(const QString &nom, const QString &prenom, const TEleve *sauf) const;
    // Element 0 receives the count (999999 past 100 matches), elements 1 on
    // the pupils' identifiers.
    void RechercheEleves(const QString &debutNom, const QString &debutPrenom, bool avecSortis,
                         std::array<std::int32_t, 101> &resultat) const;
    bool IsEducateur(const QString &userCode) const;
    TGroupementEleves *GetGroupementEleves();
    TListeEleves *GetListeEleves();

    void GetListeCodesClasses(QStringList &liste) const;
    void GetListeCodesClassesSecondaire(QStringList &liste) const;
    void GetListeCodesClassesImplantation(QStringList &liste, const QString &codeImplantation) const;
    void GetListeImplantations(TImplantationLines &liste) const;
    void GetListeImplantationsActives(TImplantationLines &liste) const;
    void GetListeImplantationsEleves(QStringList &liste) const;
    // Adds to `liste`, which is not cleared.
    void GetListeGrillesEleves(const TEleveLines &eleves, QStringList &liste) const;

    // The class subjects of the year's grids, by their display name.
    void GetMatieresClasse(QStringList &liste, const QString &classeCode) const;
    void GetMatieresClasseCours(TMatiereLines &liste, const QString &classeCode) const;
    // Adds to `liste`, which is not cleared.
    void GetMatieresClasseGrilleType(QStringList &liste, const QString &classeCode, const QString &grilleCode,
                                     int categorie) const;
    TMatiereClasse *GetMatiereClasseEleveByNom(TEleve *eleve, const QString &nom) const;
    TMatiereClasse *GetMatiereClasseEleveById(int matiereClasseId, TEleve *eleve) const;

    // Adds to `liste`, which is not cleared.
    void GetElevesSiteClasse(TEleveLines &liste, const QString &classeCode,
                             const QString &codeImplantation) const;
    static void TrieElevesParGrille(TEleveLines &liste);
    void GetElevesMatiere(QList<TEleve *> &liste, const QString &classeCode, const QString &nomMatiere) const;
    static void FiltreElevesReligion(QList<TEleve *> &liste, const QString &code);
    static void FiltreElevesSexe(QList<TEleve *> &liste, const QString &code);
    // A language number other than 1 to 3 empties the list.
    static void FiltreElevesLangue(QList<TEleve *> &liste, const QString &code, int langue);

    void GetClassesParCode(const QString &classeCode, TClasseLines &liste) const;
    void GetSousClassesParCode(const QString &classeCode, TClasseLines &liste) const;
    void GetGrillesClasse(const TClasse *classe, TGrilleObjLines &liste) const;
    int GetElevesClasse(const QString &classeCode, const QString &sousClasse, const QString &grilleCode,
                        QList<TEleve *> &liste) const;
    void GetElevesClasseGrille(QList<TEleve *> &liste, const QString &classeCode, const QString &grilleCode,
                               bool vider) const;
    int GetElevesGrilleFormePhase(QList<TEleve *> &liste, const QString &grilleCode, const QString &forme,
                                  const QString &phase) const;
    void GetClassesDesEleves(const QList<TEleve *> &eleves, QList<TClasse *> &classes) const;
    void GetElevesSansMatricule(TEleveLines &liste) const;
    int GetNbElevesPresentsSecondaire() const;
    int GetNbElevesPresentsFondamental() const;
    // The same count for the platform's childcare balances (platformsync).
    int CompteElevesFondamental() const;
    int GetNbElevesSortisSecondaire() const;

    // A pupil's name, card code, matricule or national number changed in
    // memory: the lookups read the pupils again.
    void InvalidateIndexEleves() const;

    // Dates, labels and settings of the year.
    TDateTime GetDateDebutAnnee() const;
    TDateTime GetDateFinAnnee() const;
    bool IsDateDansAnnee(TDateTime date) const;
    // Half-days of lessons of a month (and of the months of the year before
    // it) under the holidays of a level (TConges: 0 every level, 1 primary).
    int GetNbDemiJoursMois(int mois, int niveau = 0);
    int GetNbDemiJoursAvantMois(int mois, int niveau = 0);
    QString GetLibelleAnneeScolaire() const;
    QString GetLibelleAnneeScolaireCourt() const;
    QString GetLibelleAnneeScolaireComplet() const;
    TDateTime GetDateFinAnneeBulletin() const;
    TDateTime GetDate30Juin() const;
    TDateTime GetDateSecondeSession() const;
    TDateTime GetDateSecondeSessionBis() const;
    int AjouteVariablesEcole(QStringList &liste) const;
    QString GetDossierAppData() const;
    int GetMaxAbsMatin();
    int GetMaxAbsMidi();
    std::uint8_t GetModeCompteurAbsences();
    bool IsCodeNC(const QString &code);
    bool IsMultiImplantation() const;
    QString GetCodeImplantationEtudes();
    QString GetCommunicationEcole() const;
    void SetCommunicationEcole(const QString &texte);
    QString GetLibelleSousClasse(const TClasse *classe) const;
    void SetLibelleSousClasse(const TClasse *classe, const QString &libelle);
    bool SaveSousClasses();

    // Checks of the year, option codes, company-pathway grid
    // (QUIOCLASSE_Controles.cpp, QUIOCLASSE_Options.cpp; the company-pathway
    // operations are defined with their grid in the evaluation library).
    // Every code is bound. Each list operation empties its list first; the
    // checks return the number of lines.
    // "CLASSE GRILLE" of the open study rows (any year) whose grid is missing.
    int GetGrillesInconnues(QStringList &liste) const;
    // "CLASSE,GRILLE" of the open rows of the parameters' year without a
    // report-card definition of this year; sorted.
    int GetGrillesSansBulletin(QStringList &liste) const;
    // "CLASSE,GRILLE,subject" of the class subjects without any teacher; sorted.
    int GetMatieresSansProfesseur(QStringList &liste);
    // "CLASSE,GRILLE,NAME First,subject" of the pupils following a class
    // subject without teacher and outside any teacher's group; sorted.
    int GetElevesSansProfesseur(QStringList &liste);
    // "GRILLE;code" of the first-year common-core grids of the year lacking
    // an official subject code among their class subjects of the year.
    int GetCodesOfficielsManquants(QStringList &liste) const;
    // Short grid codes among the open rows of 2025 (that year, whatever this one).
    bool ExisteGrillesCourtes2025() const;
    // A decision is already recorded for some pupil of the pupil's class.
    bool ClasseAResultats(const TEleve *eleve) const;
    bool ExisteCompetencesPIA() const;
    void GetMatieresFormationCommune(const QString &classeCode, TMatiereLines &liste);
    void GetMatieresGrille(const QString &classeCode, const QString &grilleCode, TMatiereLines &liste);
    // The optional subjects of a kind (1 religion, 2 language with its
    // number 1 to 3 in sousType, 3 by sex) chosen by the present pupils of
    // the class; a blank grid code takes every grid. Another kind lists none.
    void GetMatieresOptionnellesClasse(const QString &classeCode, const QString &sousClasse,
                                       const QString &grilleCode, std::uint8_t typeMatiere, std::uint8_t sousType,
                                       QList<TMatiere *> &liste);
    // Adds, without clearing, the short grid codes of the year of that form and phase.
    void GetGrillesFormePhase(QStringList &liste, const QString &forme, const QString &phase) const;
    // Marks the report-card lines of those subjects changed now.
    void MarqueMatieresModifiees(const QList<TMatiere *> &matieres) const;
    void MarqueGrillesDfpc6tq(const QStringList &grilles);

    // Option codes of the grids, through the data module's grid table;
    // codes compared without regard to case. Writing a grid GRILLE does
    // not hold changes nothing and answers false, `trouvee` false; a failed
    // write shows the support message and answers false.
    void GetCodeOptionGrille(const QString &classeCode, const QString &grilleCode, QString &code) const;
    void GetLibelleOfficielGrilleTable(const QString &classeCode, const QString &grilleCode, QString &libelle) const;
    bool SetCodeOptionGrille(const QString &classeCode, const QString &grilleCode, const QString &code,
                             bool *trouvee = nullptr);
    void SetGrilleDfpc6tq(const QString &classeCode, const QString &grilleCode);
    // The grids of the qualifying classes (levels 3 and 4, professional,
    // qualifying or alternance); a grid without code takes, in memory, the
    // option of its first pupil. Returns the number of grids.
    int GetGrillesQualification(QStringList &classes, QStringList &grilles, QStringList &options);
    // The options of the attribution book's reference frame for a class code.
    int GetOptionsCadreReference(const QString &classeCode, QStringList &libelles, QStringList &codes) const;
    // The options of the pupils of a class code; the labels are added to, not cleared.
    void GetOptionsGrilles(const QString &classeCode, QStringList &options, QStringList &libelles);
    void GetGrillesSansOption(const QString &classeCode, QStringList &grilles);

    // The company-pathway grid (defined in the evaluation library). The
    // orientation is "P", "TQ", "ALT45" or empty; nothing is listed, added
    // or removed without orientation or option.
    static QString GetOrientationPVE(const struct tEtudeEleve &etude);
    // The years of study (text) with the indicators of the criterion; sorted.
    void GetIndicateursPVE(const struct tEtudeEleve &etude, const class TUUACritere *critere,
                           QList<QPair<QString, class TUUAIndicateur *>> &liste);
    // A line that is not a number is the years 4 to 6 (456). Saved line by line.
    void AjouteIndicateursPVE(const struct tEtudeEleve &etude,
                              const QList<QPair<QString, class TUUAIndicateur *>> &liste);
    void SupprimeIndicateurPVE(const struct tEtudeEleve &etude, const class TUUAIndicateur *indicateur);
    bool GetClasseGrillePVE(const class TEvaluationPVEGrille *entree, QString &classeCode, QString &grilleCode);

private:
    friend class TGrilles;

    // For each key, the first pupil in class then slot order.
    struct IndexEleves
    {
        QHash<int, TEleve *> parId;
        QHash<QString, TEleve *> parMatricule;
        QHash<QString, TEleve *> parMatriculeCle;
        QHash<QString, TEleve *> parNiss;
        QHash<QString, TEleve *> parNomPrenom;
        QHash<QString, TEleve *> parCodeCarte;
    };

    void ChargeListeEleves();
    void ChargeClasses();
    void MarqueElevesOrganisme();
    void NouvelleClasse(const TListeEleveRow &row, const QString &key);
    void NouvelEleve(const TListeEleveRow &row, TClasse *classe, bool &presentVu);
    void AjouteClassesAccueil();
    const IndexEleves &Index() const;
    // The first pupil indexed under `key` that still matches.
    template <class Key, class Match>
    TEleve *Cherche(QHash<Key, TEleve *> IndexEleves::*table, const Key &key, Match matches) const;
    // Every pupil in class then slot order, exited ones included.
    template <class Visit> void PourChaqueEleve(Visit visit) const;
    // Every class-subject list the year holds (grids' and classes').
    template <class Visit> void PourChaqueMatieresClasse(Visit visit);
    void LibereCaches();
    // The class groups point to pupils, teachers and the grids' class
    // subjects: they go before any of these is freed or reloaded.
    void LibereGroupesClasses();

    std::vector<std::unique_ptr<TClasse>> m_classes;
    QHash<QString, TClasse *> m_classesParCle;
    mutable std::unique_ptr<IndexEleves> m_index;
    std::array<TOwnedSlot, static_cast<std::size_t>(TCacheEcole::Count)> m_cache;

    // ================================================================
    // Pupil lists and selections for windows (QUIOCLASSE_Eleves.cpp).
    // The lists are the caller's; the pupils and classes put in them stay
    // the year's, and a pupil the year does not hold is never listed.
    // ================================================================
public:
    // The study rows of the year in that class code and sub-class (an empty
    // sub-class finds the rows without one), by enrolment date, none first,
    // then name: a pupil who left the class and came back comes once per row.
    // Clears the list.
    void GetElevesClasseSousClasse(const QString &classeCode, const QString &sousClasse,
                                   QList<TEleve *> &liste) const;
    // Markers of the pupils present whose learning file records special
    // needs or an adaptation, or integration; read once, until
    // ReleaseListesApprentissage.
    bool HasBesoinsSpecifiques(const TEleve *eleve);
    bool HasIntegration(const TEleve *eleve);
    // The pupils present whose learning file changed after ten seconds before
    // `depuis`, or carries no change date, each once. Clears the list;
    // returns its count.
    int GetElevesApprentissageModifies(QList<TEleve *> &liste, TDateTime depuis) const;
    // Every internship of the database ending on or after the day of
    // `depuis`, as "ELEVE_ID,EMPLOYEUR_ID,dd/mm/yyyy,dd/mm/yyyy". Clears the
    // list; returns its count.
    int GetListeStagesDepuis(QStringList &liste, TDateTime depuis) const;

    // Teacher groups. A pupil's class subject for `matiere` is taken from
    // his grid (a language under `matiereParent` by its link code), his
    // group from the class groups of his class code and site. These three
    // add to `liste` without clearing it.
    // The distinct group names (ignoring case) of the pupils of `classeCode`.
    void GetGroupesEleves(const QList<TEleve *> &eleves, const TMatiere *matiere,
                          const TMatiere *matiereParent, const QString &classeCode, QStringList &liste);
    // The pupils of class code `codeGroupes` in the group named exactly `nomGroupe`.
    void GetElevesDuGroupe(const QList<TEleve *> &eleves, const TMatiere *matiere,
                           const TMatiere *matiereParent, const QString &codeGroupes,
                           const QString &nomGroupe, QList<TEleve *> &liste);
    // The distinct class codes of the pupils whose grid has `matiere`.
    void GetCodesGroupesClasses(const QList<TEleve *> &eleves, const TMatiere *matiere, QStringList &liste);

    // The print selection: the pupils named by identifier (left or not; an
    // unknown one is skipped), then for each class key the class's present
    // pupils and the DASPA pupils attached to it that are not listed yet.
    // Lines are the upper-cased last names. Clears the list; a line that is
    // not a number raises EConvertError.
    void GetElevesSelection(const QStringList &ids, const QStringList &clesClasses, TEleveLines &liste) const;
    // The pupils, left or not, whose DASPA class code and sub-class are the
    // class's. Clears the list; 0 without a list.
    int GetElevesDaspaIntegres(const TClasse *classe, QList<TEleve *> *liste) const;
    // The class's codes and pupils plus its integrated DASPA pupils, in a
    // class of this year made when `cible` is empty; the pupils stay owned
    // by their own classes.
    void CopieClasseAvecIntegres(const TClasse *classe, std::unique_ptr<TClasse> &cible) const;
    // Classes under their label, in the year's order. Each clears the list.
    void GetClassesFondamental(TClasseLines &liste) const;
    void GetClassesSecondaire(TClasseLines &liste) const;
    // The classes where some pupil has not left.
    void GetClassesActives(TClasseLines &liste) const;
    // Adds, without clearing, the pupils whose photo changed after the day
    // of `date` began, or carries no change date.
    void GetElevesPhotosChangees(QList<TEleve *> &liste, TDateTime date) const;
    // The pupils present with a mail of their own or a second responsable's
    // mail flagged for use. Clears the list.
    void GetElevesAvecMail(QList<TEleve *> &liste) const;
    // The pupils with a report-card remark of the year holding "?". Clears
    // the list; returns its count.
    int GetElevesRemarquesAVerifier(QList<TEleve *> &liste) const;
    // The first pupil, left or not, of exactly that number; a blank one finds
    // nobody.
    TEleve *GetEleveByMatriculeQuio(const QString &numero) const;
    // Each line, an ELEVE_ID, gets its pupil; lines of pupils the year does
    // not hold are removed. A line that is not a number raises EConvertError.
    void ResoudListeEleves(TEleveLines &lignes) const;
    // The internships of the year by pupil name, as
    // "ELEVE_ID,EMPLOYEUR_ID,dd/mm/yyyy,dd/mm/yyyy,STAGE_ID". Clears the
    // list; returns its count.
    int GetListeStages(QStringList &liste) const;
    // Defined with the year's report-card definitions.
    int GetElevesModeleBulletin(const class TModeleBulletin *modele, QList<TEleve *> &liste);
    // Defined with the activities.
    void GetElevesActivite(const QList<class TActiviteEleve *> &participations, QList<TEleve *> &liste) const;
    void GetNomResponsableActivite(const class TActivite *activite, QString &nom);
    // ================================================================ end of pupil lists

    // ================================================================
    // What the devices bring back (meal scans, midday absences, meal
    // presences) and the platform's meal reservations; defined in the meals
    // library (meals/EcoleRepasScans.cpp, meals/EcoleReservationsLmv.cpp).
    // ================================================================
public:
    // Meal type identifiers of the up to ten supplements, in slot order; 0 = empty.
    using TSupplementsIds = std::array<int, 10>;

    // A midday absence of the pupil on that day; true when recorded or
    // already there, false for no pupil or any other database error.
    bool AjouteAbsenceMidi(TEleve *eleve, TDateTime date);
    // Append (no clearing) the year's pupils with a midday absence,
    // respectively a meal presence, on that day; others are skipped.
    void GetElevesAbsentsMidi(QList<TEleve *> &liste, TDateTime date);
    void GetElevesPresencesRepas(QList<TEleve *> &liste, TDateTime date);

    // A meal recorded from a device, saved at once; false when the year has
    // no meal type or the meal is a duplicate. repasTypeId 0 takes the
    // scanner's default type (SCAN_REPA1); a missing or unknown default
    // raises ENoRepasTypeDefiniPourScan. Database errors raise.
    bool EnregistreRepasScan(TEleve *eleve, int repasTypeId, TDateTime date, int borneId);
    bool EnregistreRepasScanSupplements(TEleve *eleve, int repasTypeId, TDateTime date, int borneId,
                                        const TSupplementsIds &supplements = {});
    bool EnregistreRepasSynchro(TEleve *eleve, int repasTypeId, TDateTime date, int borneId,
                                const TSupplementsIds &supplements, bool reservation);
    bool EnregistreRepasScanPersonnel(class TPersonnel *personnel, int repasTypeId, TDateTime date, int borneId,
                                      const TSupplementsIds &supplements = {});
    bool EnregistreRepasSynchroPersonnel(class TPersonnel *personnel, int repasTypeId, TDateTime date, int borneId,
                                         const TSupplementsIds &supplements, bool reservation);

    // Meal presences of the pupil within the year's bounds. Raises when the
    // presence cannot be deleted.
    void SupprimePresenceRepas(TEleve *eleve, TDateTime date);
    int GetNbPresencesRepasMois(TEleve *eleve, int mois);
    // Counts times PRIX_REPAS: the month's presences, those whose day lies
    // in the period, those of the year.
    Currency GetMontantPresencesRepasMois(TEleve *eleve, int mois);
    Currency GetMontantPresencesRepasPeriode(TEleve *eleve, TDateTime debut, TDateTime fin);
    Currency GetMontantPresencesRepasAnnee(TEleve *eleve);
    // Clears and fills the list with the presence days of the month (the
    // decimal text of the date value, sorted as text); returns 0.
    int GetDatesPresencesRepasMois(int eleveId, int mois, QStringList &liste);

    // The platform's reservations and cancellations (the text of the
    // communication library's export) applied to `repasEleves`, which holds
    // the meals of the pupils and days concerned, then saved in one
    // transaction. A malformed line refuses the whole text (EConvertError
    // naming the line) before anything changes. Returns the number of
    // active records skipped because `typesRepas` lacks their meal type.
    // eleveId is the caller's pupil; every record of the text is applied.
    int ImporteReservationsRepasLmv(const QString &texte, int eleveId, TTypesRepas *typesRepas,
                                    TRepasEleves *repasEleves);

    // ---- year clean-ups and meal balances (model/school/QUIOCLASSE_Nettoyage.cpp, meals/EcoleSoldesRepas.cpp)
public:
    // Removes the year's teacher assignments that another one makes
    // redundant, each removed row first copied to TECH_MATIERES_CLASSES_PROFS;
    // the three passes in one transaction. Returns the rows removed.
    int NettoieAttributionsProfs();
    // Removes the pupils' group rows whose assignment no longer exists (all
    // years). Returns the rows removed.
    int NettoieGroupesEleves();
    // Removes the platform reservations (kind 3, or written by the platform
    // import) from the year's first day that repeat an older row of the same
    // pupil, day and meal type, copied first to TECH_REPAS_ELEVE, in one
    // transaction. Returns the rows removed.
    int SupprimeDoublonsReservationsRepas();
    // Sets, in one pass, the cached meal balance of every loaded pupil and
    // of every staff member with meals or meal payments in the year; the
    // others keep theirs. Database errors raise.
    void ChargeSoldesRepas();

    // ---- meal statistics, places, services and reminders (meals/EcoleStatistiquesRepas.cpp)
public:
    // The recap of a period, split by payer: amounts in money, counts.
    struct TStatistiquesRepas
    {
        Currency MontantRepasEleves, MontantRepasOrganisme, MontantRepasPersonnel, MontantTotalRepas;
        int NbRepasEleves = 0, NbRepasOrganisme = 0, NbRepasGratuitsEleves = 0, NbRepasPersonnel = 0,
            NbRepasGratuitsPersonnel = 0, NbTotalRepas = 0;
        Currency MontantPaiementsParents, MontantRemboursementsEleves, MontantPaiementsOrganisme,
            MontantPaiementsPersonnel, MontantRemboursementsPersonnel;
        int NbPaiementsParents = 0, NbRemboursementsEleves = 0, NbPaiementsOrganisme = 0,
            NbPaiementsPersonnel = 0, NbRemboursementsPersonnel = 0;
        Currency MontantTransfertsPositifsEleves, MontantTransfertsNegatifsEleves,
            MontantTransfertsPositifsPersonnel, MontantTransfertsNegatifsPersonnel,
            MontantTotalTransfertsPositifs, MontantTotalTransfertsNegatifs, MontantTotalTransferts;
        int NbTransfertsPositifsEleves = 0, NbTransfertsNegatifsEleves = 0, NbTransfertsPositifsPersonnel = 0,
            NbTransfertsNegatifsPersonnel = 0, NbTotalTransfertsPositifs = 0, NbTotalTransfertsNegatifs = 0,
            NbTotalTransferts = 0;
    };
    TStatistiquesRepas StatistiquesRepas;
    // Fills StatistiquesRepas from the year's meals and payments whose day
    // lies in [premier, dernier], both days whole; an inverted period gives zeros.
    void CalculeStatistiquesRepas(TDateTime premier, TDateTime dernier);
    // Adds the cached meal balances (ChargeSoldesRepas) of every pupil,
    // exited ones included, and of every staff member to the debit total
    // (below 0) or the credit total. Loads the staff first.
    void GetTotauxSoldesRepas(Currency &debit, Currency &credit);
    // The same for the pupils' childcare balances (no staff).
    void GetTotauxSoldesGarderie(Currency &debit, Currency &credit);
    // NBR_RESERV minus the hot meals (TYPE_REPAS 1) of that day of the
    // pupils present in the year whose sub-class, on their own site, has that
    // service; each meal counted once. May be negative.
    int GetPlacesRepasRestantes(int numeroService, TDateTime jour);
    // NBR_RESER2 minus the pupils' meals of limited types (FLG_LIMITATION)
    // of that day. May be negative.
    int GetPlacesRepasLimitesRestantes(TDateTime jour);
    // The service numbers above 0 of the CLASSE2 rows and of the classes,
    // once each, sorted as texts. Clears the list.
    void GetListeServicesRepas(QStringList &liste);
    // The CLASSE2 rows and the classes with a service above 0 (not distinct).
    int GetNbServicesRepas();
    // The service numbers of the listed pupils' classes, once each (0
    // included). Clears the result.
    void GetServicesRepasEleves(const TEleveLines &eleves, QStringList &resultat);
    // The listed pupils whose class has that service, as "ELEVE_ID" lines
    // carrying the pupil. Clears the result.
    void GetElevesServiceRepas(const TEleveLines &eleves, int numeroService, TEleveLines &resultat);
    // Column 0 MONTANT, 1 to 4 TARIF_1 to TARIF_4; another column reads
    // nothing. The minimum ignores zero prices and starts at 9999; the maximum starts at 0.
    static Currency GetTarifMinimum(int colonne, const QList<class TTypeRepas *> &types);
    static Currency GetTarifMaximum(int colonne, const QList<class TTypeRepas *> &types);
    // The pupils present in the year with no paying organisation, and the
    // staff not archived, not reminded in the last 7 days (server's clock):
    // ELEVE_ID, respectively PERSONNEL_ID, lines. Clear the list.
    void GetElevesRappelRepasSms(QStringList &liste);
    void GetPersonnelsRappelRepasSms(QStringList &liste);

    // ---- student lines for the meal tablets, scanners and kiosks (meals/EcoleLignesTablettes.cpp)
public:
    // The present pupils whose study row of the year is on that site, in
    // class order; each line carries its pupil. A ";", CR or LF inside a
    // value becomes a blank; money is written as "12,5". Each clears the
    // list and returns its count. Database errors raise.
    // "ELEVE_ID;NOM;PRENOM;class label".
    int GetElevesImplantation(const QString &codeImplantation, TEleveLines &liste);
    // Ten fields, each followed by ";": number, names without accents,
    // level, class, photo stamp, card, meal balance, tariff, organisation.
    int GetLignesTablette(const QString &codeImplantation, TEleveLines &liste);
    // Twenty-seven fields, each followed by ";", sorted by level, class
    // label and name.
    int GetLignesTabletteCompletes(const QString &codeImplantation, TEleveLines &liste);
    // The pupils of the year with an open study row and a photo, once each:
    // its change time "yyyymmddhhnnss" (the year's first day for a photo
    // without one).
    int GetElevesAvecPhoto(TEleveLines &liste);
    // The same pupils whose photo changed on or after `depuis`, or since
    // 1 January 2010 for a zero date.
    int GetElevesPhotoModifiee(QList<TEleve *> &liste, TDateTime depuis);
};

// A scan without a usable default meal type.
class ENoRepasTypeDefiniPourScan : public Exception
{
public:
    using Exception::Exception;
};

template <class Visit> void TEcole::PourChaqueEleve(Visit visit) const
{
    for (const auto &classe : m_classes)
        for (int s = 0; s < classe->NbEleves(); ++s)
            visit(*classe->GetEleve(s));
}

// ---------------------------------------------------------------- component module

struct tInfoUtilisateur
{
    QString NOM;
    QString PRENOM;
    QString TELEPHONE;
    QString MAIL;
};

// One field of the letters' document rows: a text of at most `size`
// characters, the memo of the fact's summary included.
struct TChampRapport
{
    const char *name;
    int size;
    bool memo;
};
// FILLER, then the 29 fields that fill the letter placeholders 1 to 29, in
// that order.
const std::array<TChampRapport, 30> &ChampsRapport();

// The component data module. Its student list is the one of the year the
// main window marks as its own: years built by other windows, and the
// previous years of a year, never replace or close it.
class TdmComposant
{
public:
    TdmComposant();
    ~TdmComposant();
    TdmComposant(const TdmComposant &) = delete;
    TdmComposant &operator=(const TdmComposant &) = delete;

    // The main year's student list; an empty, closed list while there is none.
    const TListeEleveDataset &cdsListeEleve() const;
    TEcole *EcolePrincipale() const { return m_ecolePrincipale; }
    // The student cards' bar code: Codabar, module 1, ratio 2. The card
    // printing sets its text, place and size before each drawing.
    TBarcode &Barcode() const { return *m_barcode; }
    // The document rows of the discipline letters (and of the letters
    // window's sample): the fields of ChampsRapport(), no row at start.
    TMemTable &cdsRapport() const { return *m_rapport; }

private:
    friend class TEcole;
    TEcole *m_ecolePrincipale = nullptr;
    std::unique_ptr<TBarcode> m_barcode;
    std::unique_ptr<TMemTable> m_rapport;
};

// The program's component module, set by whoever creates it.
extern TdmComposant *dmComposant;
// dmComposant, made for the rest of the run when nobody created one.
TdmComposant &ComposantModule();

int GetNiveauClasse(const QString &classeCode);
int GetTypeEnseignementClasse(const QString &classeCode);
bool ExisteGrille(const QString &classeCode, const QString &grilleCode);
// True when a study row of any school year follows this grid.
bool IsGrilleUtilisee(const QString &classeCode, const QString &grilleCode);
QString GetLibelleOfficielGrille(const QString &classeCode, const QString &grilleCode);
QString GetDescriptifGrille(const QString &classeCode, const QString &grilleCode);
QString GetCodeOptionGrpGrille(const QString &classeCode, const QString &grilleCode);
bool IsGrilleDFPC6TQ(const QString &classeCode, const QString &grilleCode);
// A grid's grouped-option code (GRILLE.CODE_OPTION_GRP) is the official code
// as text, exactly four digits, leading zeros kept; blank is none.
bool IsCodeOptionGrp(const QString &code);
// The warning for a code the user typed or chose, empty when it can be
// stored; `obligatoire` refuses a blank code.
QString ControleCodeOptionGrp(const QString &code, bool obligatoire);
// The record is left as it was when the user is unknown.
void GetInfoUtilisateur(const QString &userCode, tInfoUtilisateur &info);

// numero counts the setting codes from 1; a number outside the table reads
// as no value and writes nothing.
QString GetParamValeur(int numero);
bool SetParamValeur(int numero, const QString &valeur);
QString GetVersionParam();
QString GetVersionDBParam();
// The number of ParamCodes for a code, 0 when unknown.
int NumeroParam(QLatin1String code);

QString GetVersionApplication();
// 1: nothing stored or the program is newer; 2: the program is older; 3: equal.
int CompareVersionApplication(bool base);

bool CheckDroitModification(const TEcole *ecole, const TEleve *eleve, const QString &userCode);
bool IsEducateurEleve(const TEleve *eleve, const QString &userCode);

// Whether the pupil follows the sub-subject: its religion, the language of
// the parent's sub-type (1 to 3) or its sex matches the sub-subject's link;
// true for any other kind of subject.
bool SuitSousMatiere(TEleve &eleve, const TMatiere &sousMatiere, int sousTypeParent);

// ensemble: bit n stands for element n of the set.
int SetToInteger(std::uint8_t ensemble);
void StretchDrawDib(QPainter &canvas, const QRect &rect, const QImage &graphic);
// Appends, without clearing, the present pupils of the year whose grid is
// one of `grilles`, filtered by the subject when one is given.
void GetElevesGrilles(TEleveLines &liste, const QList<TGrille *> &grilles, const TEcole *ecole,
                      const TMatiere *matiereParent, const TMatiere *matiere);
