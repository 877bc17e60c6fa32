#pragma once

// The certificates and orientation attestations of the deliberation: the
// certificate panel's lines, the annex of a pupil's attestation, the
// restriction texts and the data of the attestation and decision documents,
// built without a window for the report builders.

#include "core/base/TDateTime.h"
#include "documents/TNewRapport.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TCompositeReport;
class TDiplome;
class TEcole;
class TEleve;
class TModelesAnnexes;
struct tEtudeEleve;

// ---------------------------------------------------------------- certificate panel

// Shown names of the certificate types the panel offers (4 to 7, 9, 10);
// empty for the others.
QString NomTypeCertificatPanneau(int type);
// Caption and colour of a certificate result 1..17; empty and black outside.
QString LibelleResultatCertificat(int resultat);
QColor CouleurResultatCertificat(int resultat);

struct TBoutonCertificat
{
    int Resultat = 0;
    bool Coche = false;
    bool Actif = true;
    bool Visible = true;
};

struct TLigneCertificat
{
    int Type = 0;
    QList<TBoutonCertificat> Boutons;
};

struct TContextePanneauCertificats
{
    quint32 TypesPermis = 0;                          // bit t: type t allowed for the class
    std::function<bool(int type, int resultat)> ResultatPermis;
    // The pupil's certificate of that type this year (TYPE_RESULTAT, TYPE_SESSION); null when none.
    std::function<const TDiplome *(int type)> Diplome;
    bool Article45 = false;
    int TypeEnseignement = 0;
    int Niveau = 0;
    int AnneeScolaire = 0;
    int Session = 1;
    int Modele = 0; // the pupil's report-card model
};

QList<TLigneCertificat> LignesCertificats(const TContextePanneauCertificats &contexte);

// ---------------------------------------------------------------- texts

// The restrictions of a decision whose form-section is set, in order, each
// item once (whole items compared), ", " between them.
QString TexteRestrictionsRetenues(const tEtudeEleve &etude);
QString TexteRestrictionsSections(const tEtudeEleve &etude);
QString TexteRestrictionsFormes(const tEtudeEleve &etude);

// Form and section names of a form-section 1..6 ("général", "transition"...).
QString NomFormeCertificat(int formeSection);
QString NomSectionCertificat(int formeSection);

QString ClasseOfficielle(const QString &classeCode, int niveau, int typeEnseignement);
QString ClasseOfficielle2(const QString &classeCode);

// "d mmmm yyyy" and "dd mmmm yyyy"; empty for the date 0.
QString DateLongueCertificat(TDateTime date);
QString DateLongueDeuxChiffres(TDateTime date);

// ---------------------------------------------------------------- annex of an attestation

struct TEntreeAnnexe
{
    int Niveau = 0;           // the study row's level
    QString ClasseCode;
    int TypeResultat = 0;
    int TypeEnseignement = 0; // the class's
    int AnneeScolaire = 0;
};
// The annex code from the decision (the free pupil and the attestation aside):
// empty when the rules give none.
QString CodeAnnexeDecision(const TEntreeAnnexe &entree);

struct TPresenceLibre
{
    TDateTime DateLibre;
    TDateTime DateSortie;    // 0: not left
    TDateTime DernierJour;   // the school year's last day
    bool AnneeCourante = false;
    TDateTime Aujourdhui;
};
struct TTextesLibre
{
    QString TexteEleveLibre;
    QString DateFinAttestation;
};
TTextesLibre TextesEleveLibre(const TPresenceLibre &p);

// ---------------------------------------------------------------- documents

// The documents of one print run, in order: each its data tree and its
// builder; Composite() joins them for one preview.
class TDocumentsDeliberation
{
public:
    TDocumentsDeliberation();
    ~TDocumentsDeliberation();

    TNewRapport &Ajoute(const QString &nomModele, const QString &titre, const QByteArray &modele,
                        const TReportDataTree &arbre);
    int Count() const { return int(m_documents.size()); }
    TNewRapport &Rapport(int index) { return *m_documents[size_t(index)]->Rapport; }
    const TReportDataTree &Arbre(int index) const { return *m_documents[size_t(index)]->Arbre; }
    // Every document, in order; rebuilt at each call.
    TCompositeReport &Composite();
    void Vide();

private:
    struct TDocument
    {
        std::unique_ptr<TReportDataTree> Arbre;
        std::unique_ptr<TNewRapport> Rapport;
    };
    std::vector<std::unique_ptr<TDocument>> m_documents;
    std::unique_ptr<TCompositeReport> m_composite;
};

// What the window gives the prints.
struct TContexteCertificats
{
    TEcole *Ecole = nullptr;
    int Session = 1;
    bool SignatureVisible = false; // the window's signature date picker
    TDateTime DateSignature;       // its date
    bool Debug = false;
    TDateTime Aujourdhui;
    // The pupil on screen, whose cards are never released.
    TEleve *EleveAffiche = nullptr;
    // A refusal of one pupil (the print goes on); none: not shown.
    std::function<void(const QString &)> Avertit;
    std::function<void(int position, int total, const QString &texte)> Progression;
};

// The orientation attestations ("Attestations d'orientation"), one document
// a pupil; returns how many were added to `run`.
int ImprimeCertificats(TContexteCertificats &contexte, const QList<TEleve *> &eleves, const QString &filtre,
                       int attestationId, bool toutesSessions, TDocumentsDeliberation &run);
// The year-end decision pages ("Décisions de fin d'année").
int ImprimeDecisionsFinAnnee(TContexteCertificats &contexte, const QList<TEleve *> &eleves, bool toutesSessions,
                             TDocumentsDeliberation &run);
inline const QString kAucuneDecisionSession =
    QStringLiteral("Aucune décision de délibération n'a été encodée ou les décisions ont été encodées pour une "
                   "autre session");

// The generic layouts the program carries (the official ones are not shipped).
QByteArray ModeleAnnexeGenerique(const QString &nom);
QByteArray ModeleDecisionGenerique(const QString &nom);
// Gives every template of the holder its generic layout (the group of the
// year-end decision pages the decision one, the others the annex one).
void InstalleModelesAnnexes(TModelesAnnexes &modeles);
