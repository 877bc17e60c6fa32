#pragma once

// The documents of the certificates wizard as data, without a window: the
// procès-verbaux, lists and annexes as TReportDataTrees for TNewRapport, the
// annex A and the per-pupil certificates as node trees the window layer
// copies into the list builder's tree. The wizard gathers the year once into
// the plain records below; the builders only read them.

#include "core/base/TDateTime.h"
#include "documents/TNewRapport.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TClasse;
class TEcole;
class TEleve;

// What every document of a run shares: the school, its head, the signature
// page of the wizard and the chosen type and session.
struct TContexteDocumentsCertificats
{
    int AnneeScolaire = 0; // the calendar year the school year begins in
    int Session = 1;       // 1 or 2
    int TypeCertificat = 0;

    QString NomEcoleFull;
    QString NumFase; // setting FASE, as typed
    QString RueEcole;
    QString NumeroEcole;
    QString CPEcole;
    QString LocaliteEcole;

    QString NomDir;
    QString PrenomDir;
    QString FonctionDir;
    bool DirFemme = false;

    QString NomPresident;
    QString PrenomPresident;
    QString FonctionPresident;
    int CivilitePresident = 0; // 0 "Le Président", 1 "La Présidente"
    QString NomSecretaire;
    QString PrenomSecretaire;
    QString FonctionSecretaire;
    QString CiviliteSecretaire;
    bool Datee = false; // the signature page's dating box
    TDateTime DateDocument;

    TDateTime DebutAnnee;
    TDateTime FinAnnee;
    TDateTime Aujourdhui;
    // Setting CER_IMPL is "1" and the school has several sites.
    bool DetailImplantations = false;
    bool Debug = false;
    QString Version;
};

struct TImplantationCertificat
{
    QString Code;
    QString NomFull;
    QString Adresse;
    QString CP;
    QString Localite;
    // The site's cooperating school and its head.
    QString NomEcoleCooperant;
    QString NomDirectionCooperant;
    QString PrenomDirectionCooperant;
    bool DirectionCooperantFemme = false;
    QString AdresseCooperant;
    QString CPCooperant;
    QString LocaliteCooperant;
    // The head-office school, for the alternance classes.
    QString NomSiegeSocial;
    QString AdresseSiegeSocial;
    QString CPSiegeSocial;
    QString LocaliteSiegeSocial;
};

// One pupil of a class with its certificate of the chosen type for the
// wizard's year, class code and grid code (Resultat 0: none).
struct TEleveCertificat
{
    int EleveId = 0;
    QString Nom;
    QString Prenom;
    QString Sexe;     // "M" or "F"
    QString CodeSexe; // the administration's sex code
    QString Matricule;
    QString NumRegNat;
    QString LieuNaissance;
    QString PaysNaissance;     // label; empty or Belgian: not shown
    QString CodePaysNaissance; // the administration's code
    bool NeEnBelgique = true;
    TDateTime DateNaissance;
    TDateTime DateInscription;
    TDateTime DateCertificat;

    bool SortiAvantFin = false; // left before the year's last day
    bool Libre = false;         // has a free-pupil date
    bool Present() const { return !SortiAvantFin && !Libre; }

    QString SousClasse;
    bool DemandeRecouvrement = false;
    bool DispenseCG = false;
    QString Subdivision; // official label of the pupil's study
    QString OrientationEtude; // official label of the pupil's grid
    QString CleAnnexe;   // TEleve::GetCleAnnexe

    int Resultat = 0;
    int SessionDiplome = 0;
    QString Numero;
    QStringList Profils;
    int ResultatGestion = 0; // the certificate of type 5, for the transmission
    // The last qualification certificate (0: none).
    int AnneeDerniereQualification = 0;
    int ResultatDerniereQualification = 0;

    // Transmission values from the study row.
    QString CodeDominante;
    QString CodeOptionGrp;
    QString HeureOptionGrp;
    QString CodeEtnic;
    QString Langue1;
    QString Langue2;
    QString Langue3;
    // Success of the first year of the upper cycle (0: no such row).
    TDateTime ReussitePremiereSuperieur;
    // The sixth qualification year (0: no such row) and its grouped option.
    TDateTime InscriptionSixieme;
    QString OptionSixieme;

    // Per-pupil certificates.
    int Niveau = 0;            // the study's level
    QString OrientationOption; // the option group's label among the qualification profiles
    QStringList ProfilsOfferts; // the class's first qualification profiles
    QString SectionEleve;
    int OptionSpecifique = 0;
    QString AnneeOfficielle; // official year label of the class code (or in words)
    QString AnneeEtude3;
    QString FormeEnseignement2;
    bool ModeleCPU = false; // the report-card model belongs to set A
    // The last qualification certificate of an earlier year with result 1
    // (level 0: none).
    int NiveauQualificationPrec = 0;
    QString SubdivisionQualificationPrec;
    int TypeEnseignementQualificationPrec = 0;
    QString OrientationEtudePrec; // official label of the sixth year
};

struct TMembreJuryCertificat
{
    QString SousClasse; // empty: the whole grid
    QString Nom;
    QString Prenom;
};

struct TClasseCertificat
{
    QString ClasseCode;
    QString GrilleCode;
    QString Orientation; // the class's official label
    int Niveau = 0;
    int TypeEnseignement = 0;
    bool SectionTechnique = false;
    QString TypeEnseignementLibelle;  // proper-cased
    QString TypeEnseignementMasculin;
    QString TypeEnseignementFeminin;
    QString NiveauLettre;   // the level in words, proper-cased
    QString LibImplantation;
    bool AImplantation = false;
    TImplantationCertificat Implantation;
    QList<TEleveCertificat> Eleves;

    QList<TMembreJuryCertificat> Jury;
    TDateTime ApprobationJury;
    // The teachers of the class's subjects for the annexes' list.
    QStringList Professeurs;
    QStringList Matieres; // the class subjects' labels
    bool ComplementaireD3 = false;   // "1 D3 3C P", "1 D3 3C TQ", "R D3 3 C P"
    bool AnneeComplementaire = false;
    int NiveauTroisiemeDegre = 0;
};

// ---------------------------------------------------------------- texts

QString TexteSessionPV(int session);       // "1ère Session", "2ème Session"
QString SexePresident(int civilite);       // "La présidente" for 1
QString NiveauCourt(int niveau);           // "1ère", "2e"...
QString TypeEnseignementCourt(int type);   // "général", "professionnel", "technique"
// The annexes' teaching-type groups: 1, 2, 3 (technical: types 3 and 4), 5.
QString TypeEnseignementGroupe(int groupe);
bool DansGroupeAnnexe(int groupe, int typeEnseignement);

// ---------------------------------------------------------------- data trees

// Class procès-verbal (documents 1 and 22): nodes "1", "2", "3".
TReportDataTree ArbrePVClasse(const TContexteDocumentsCertificats &contexte, const TClasseCertificat &classe);
// Qualification procès-verbal (document 10), of a sub-class when given.
TReportDataTree ArbrePVQualification(const TContexteDocumentsCertificats &contexte,
                                     const TClasseCertificat &classe, const QString &sousClasse = QString());
// The sub-classes the grid's jury names, sorted; one tree each when more than one.
QStringList SousClassesJury(const TClasseCertificat &classe);
// Lists (documents 2, 14, 34): one node per class.
TReportDataTree ArbreListe(const TContexteDocumentsCertificats &contexte, const QList<TClasseCertificat> &classes,
                           int document);
// One result part of the annexes over the classes of a teaching-type group;
// `numero` is the running number, carried from part to part.
TReportDataTree ArbreAnnexe(const TContexteDocumentsCertificats &contexte, const QList<TClasseCertificat> &classes,
                            int groupe, int resultat, int &numero);
// Where the numbering of a result part starts: after the first session's
// pupils of that result in the second session.
int DebutNumerotationAnnexe(const TContexteDocumentsCertificats &contexte, const QList<TClasseCertificat> &classes,
                            int groupe, int resultat);
// The teachers' part of the annexes: two names a node.
TReportDataTree ArbreProfesseursAnnexe(const TContexteDocumentsCertificats &contexte,
                                       const QList<TClasseCertificat> &classes, int groupe);

// A record of a list-builder tree: caption, "name=value" lines, children.
struct TNoeudCertificat
{
    QString Libelle;
    QStringList Variables;
    std::vector<TNoeudCertificat> Enfants;

    QString Valeur(const QString &nom) const;
    void Pose(const QString &nom, const QString &valeur);
};

// The CESS annex A (document 18): one top node a key; empty when nobody is left.
std::vector<TNoeudCertificat> ArbreAnnexeA(const TContexteDocumentsCertificats &contexte,
                                           const QList<TClasseCertificat> &classes);
QStringList VariablesAnnexeA(const TContexteDocumentsCertificats &contexte);
inline const QString kAucunCESS =
    QStringLiteral("Les grilles sélectionnées ne contiennent aucun élève ayant obtenu un CESS");

// The per-pupil certificates (documents 11-13, 15-17, 19-21, 23, 24,
// 27-33): one top node a pupil, the school, site and cooperating values in
// each pupil's own node. A stop (missing certificate date) empties the nodes.
struct TCertificatsEleves
{
    QString Modele;
    std::vector<TNoeudCertificat> Noeuds;
    QStringList Variables;
    QStringList Avertissements;
    QString Arret;
};
// Documents 11-13, 15-17, 19-21, 23, 24 and 27-33.
bool DocumentParEleve(int document);
// The pupils a per-pupil CESS certificate of an alternance seventh year would
// print without their sixth year's label, as (class, pupil) indexes: the
// wizard asks for one each, and an unanswered one prints as dots.
QList<QPair<int, int>> ElevesSansLibelleSixieme(const TContexteDocumentsCertificats &contexte, int document,
                                                const QList<TClasseCertificat> &classes, bool inclureNonObtenus);
QString QuestionLibelleSixieme(const TEleveCertificat &eleve);
TCertificatsEleves ArbreCertificats(const TContexteDocumentsCertificats &contexte, int document,
                                    const QList<TClasseCertificat> &classes, bool inclureNonObtenus);

// ---------------------------------------------------------------- templates and printing

// The template a per-pupil document names (empty for the others).
QString ModeleCertificatEleve(int document, int anneeScolaire);
// The template of a tag-printed document (empty when none has that tag).
QString ModeleTag(int tag);
// A template in the engine's JSON; empty when the program has none.
QByteArray ModeleDocumentCertificat(const QString &nom);

// The reports of one finish of the wizard, in order, each with its tree.
class TDocumentsCertificats
{
public:
    TDocumentsCertificats();
    ~TDocumentsCertificats();
    TDocumentsCertificats(const TDocumentsCertificats &) = delete;
    TDocumentsCertificats &operator=(const TDocumentsCertificats &) = delete;

    // A data tree with its template; false (and a message) when the
    // program has no template of that name.
    bool Ajoute(const QString &nomModele, const QString &document, const TReportDataTree &arbre);
    int Count() const { return int(m_rapports.size()); }
    TNewRapport &Rapport(int index) { return *m_rapports[size_t(index)]->Rapport; }
    const TReportDataTree &Arbre(int index) const { return *m_rapports[size_t(index)]->Arbre; }

    // Node trees for the list builder (annex A): template name and variables.
    struct TListe
    {
        QString Modele;
        QString Titre;
        QStringList Variables;
        std::vector<TNoeudCertificat> Noeuds;
    };
    std::vector<TListe> Listes;
    QStringList Messages;
    // A message stopped the whole print: nothing of the run is shown.
    bool Arrete = false;
    // "Inclure les élèves n'ayant pas obtenu le certificat".
    bool InclureNonObtenus = false;

private:
    struct TRapport
    {
        std::unique_ptr<TReportDataTree> Arbre;
        std::unique_ptr<TNewRapport> Rapport;
    };
    std::vector<std::unique_ptr<TRapport>> m_rapports;
};

// The wizard's finish for the documents built here (procès-verbaux, lists,
// annexes, annex A, per-pupil certificates): fills `run`; the transmission
// files have their own entries. `classes` are the checked
// classes; `toutes` every class of the list (the annexes read them).
void ConstruitDocumentCertificat(const TContexteDocumentsCertificats &contexte, int document,
                                 const QList<TClasseCertificat> &classes, const QList<TClasseCertificat> &toutes,
                                 TDocumentsCertificats &run);

// ---------------------------------------------------------------- gathering

// The school, its head and the year, from the settings and the year object;
// the signature page's values are the wizard's to fill.
TContexteDocumentsCertificats ContexteDocumentsCertificats(TEcole &ecole, int typeCertificat, int session);
// A class and the pupils the wizard shows for it, read once: certificates,
// study rows, and what the document needs besides (the grid's jury for
// document 10, the earlier years for the transmissions 25 and 26; 0: all).
TClasseCertificat DonneesClasseCertificat(TEcole &ecole, TClasse &classe, const QList<TEleve *> &eleves,
                                          int typeCertificat, int document = 0);
