#pragma once

// The rules of the certificates wizard without its widgets: which classes and
// pupils a certificate type concerns, the results grid's columns, the copy of
// the year-end decisions, the result clicks and the CESS numbers. Every
// change is written at once.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TClasse;
class TDiplome;
class TEcole;
class TEleve;
class TParamDiplomes;
class TParamResultatDiplomes;

inline constexpr int CertificatCE2D = 1;
inline constexpr int CertificatCESS = 2;
inline constexpr int CertificatEtudes = 3;
inline constexpr int CertificatCompetencesComplementaires = 6;

// The classes of the type's tree, each with the pupils it shows, class order.
struct TClasseArbreCertificat
{
    TClasse *Classe = nullptr;
    QList<TEleve *> Eleves;
};
QList<TClasseArbreCertificat> ClassesCertificat(TEcole &ecole, const TParamDiplomes &param, int type);
// Whether the grid of a class lists the pupil for that type.
bool EleveDansGrilleCertificat(TEleve &eleve, const TClasse &classe, int type);

// One result column of the grid: the result number and its heading.
struct TColonneResultat
{
    int Resultat = 0;
    QString Titre;
};
// The results the type accepts, 1 to 17, headed by their stored texts.
QList<TColonneResultat> ColonnesResultats(const TParamResultatDiplomes &param, int type);
// A result cell's text: its heading and the session, "Certificat(2)".
QString TexteResultat(const QString &titre, int session);
// A result cell's background by its column (1-based among the results); an
// invalid colour for the columns past the fourth.
QColor CouleurResultat(int colonne, int type);

inline const QString kMessageResultatDelibe =
    QStringLiteral("Ce type de diplôme est attribué à partir des résultats du module de délibération.\r\n"
                   "Vous devez vous rendre dans le module de délibération afin de changer les décisions");

class TAssistantCertificat
{
public:
    TAssistantCertificat(TEcole &ecole, const QString &codeUtilisateur);

    TEcole &Ecole;
    QString CodeUtilisateur;
    int Type = 0;
    int Session = 1;

    // The profiles a pupil's class offers for a qualification.
    std::function<QStringList(TEleve &)> ProfilsOfferts;
    // Asks which profiles were obtained (`choisis` holds the current ones on
    // entry); false when the choice is cancelled.
    std::function<bool(const QStringList &offerts, QStringList &choisis, const QString &nomEleve)> ChoixProfils;
    // Warnings shown to the user.
    std::function<void(const QString &)> Avertit;

    // The pupil's certificate of the chosen type this year; null when none.
    TDiplome *Diplome(TEleve &eleve) const;
    // Records result and session (0, 0 clears) and writes the row; false
    // when the profile choice was cancelled (nothing written).
    bool SetResultat(TEleve &eleve, int resultat, int session);
    // Brings the certificates of the deliberated types in line with the
    // year-end decisions; nothing in a read-only year, nothing for a pupil
    // the user may not change. Returns how many certificates were written.
    int MiseAJourDepuisDelibe(const QList<TEleve *> &eleves);
    // Whether the type's certificates come from the deliberation.
    bool TypeDelibere() const;

    enum class TClic { Refuse, Vide, Rempli, ChoixAnnule };
    // A click on the result column `colonne` (1-based) of the pupil's row,
    // whose cell `celluleRemplie`; the caller repaints the row from the
    // stored certificate afterwards.
    TClic ClicResultat(TEleve &eleve, int colonne, int resultat, bool celluleRemplie);
    // Records a typed CESS number; false (warned, nothing written) when it
    // does not follow the nomenclature.
    bool SetNumeroCESS(TEleve &eleve, const QString &texte);

private:
    void Avertir(const QString &texte) const;
    void VerifieQualificationAnterieure(TEleve &eleve) const;
};
