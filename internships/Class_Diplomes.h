#pragma once

#include "core/Droits.h"
#include "core/TBaseClasse.h"

#include <QString>
#include <QStringList>

#include <QList>

#include <array>
#include <cstdint>
#include <vector>

// Certificate types (DIPLOME.TYPE_CERTIFICAT) the deliberation tests by number.
inline constexpr int CertificatQualification = 4;
inline constexpr int CertificatCEB = 7;
// Results a certificate or a year-end decision shares (TYPE_RESULTAT).
inline constexpr int ResultatObtenu = 1;
inline constexpr int ResultatPasObtenu = 4;
inline constexpr int ResultatObtenuApresAnalyse = 17;
inline constexpr int NombreProfilsCertificat = 6;

// The texts of the certificate types 1..10: long (choice lists), short
// (report-card texts) and code (study history); 0 and out of range give "".
QString NomLongCertificat(int type);
QString NomCourtCertificat(int type);
QString CodeCertificat(int type);

// A pupil's certificate of a year, class code, grid code and type (DIPLOME).
class TDiplome : public TBaseObject
{
public:
    int ANNEE_SCOLAIRE = 0;
    QString CLASSE_CODE;
    QString GRILLE_CODE; // trimmed
    std::uint8_t TYPE_CERTIFICAT = 0;
    std::uint8_t TYPE_RESULTAT = 0;
    std::uint8_t TYPE_SESSION = 0; // 1, 2; 0 not set
    QString NUMERO;
    QString RESTRICTIONS;
    std::array<QString, NombreProfilsCertificat> NOM_CQ; // NOM_CQ1..6

    // Profiles obtained: entry k fills slot k when not blank (kept as given),
    // a blank entry leaves its slot empty, entries past the sixth are ignored.
    void SetNomsCQ(const QStringList &profils);
    // The non-blank profiles, slot 1 to 6.
    QStringList GetNomsCQ() const;
    // The names other screens use for the same profiles.
    void SetProfils(const QStringList &profils) { SetNomsCQ(profils); }
    QStringList GetProfils() const { return GetNomsCQ(); }
};

// The certificates of one pupil, all years.
class TDiplomes : public TDistributor
{
public:
    // `module`: the right bit the writes need beside the change right (the
    // deliberation records results under the report cards' bit, the
    // certificates wizard under its own).
    explicit TDiplomes(int eleveId, int module = ModuleDroit::Bulletins);

    const int EleveId;
    const int Module;

    TDiplome *GetItem(int index) const
    {
        return index >= 0 && index < Count() ? static_cast<TDiplome *>(Items[index]) : nullptr;
    }
    // Keeps one row per type, year, class code and grid code: a new object
    // that repeats a held one is freed and the held one returned (its values
    // kept). A qualification not obtained loses its profiles. Callers use the
    // returned item only.
    TDiplome *Add(TDiplome *diplome);
    TDiplome *Find(int anneeScolaire, const QString &classeCode, const QString &grilleCode, int type) const;
    TDiplome *FindLastQualification() const;
    TDiplome *FindLastQualificationBefore(int anneeScolaire) const;
    // The row and its profiles are one row: written in one transaction of
    // its own unless the caller holds one.
    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override { return TDroitEcriture{.Module = Module}; }
};

class TEleve;

// The pupil's certificates as the certificates wizard writes them: under the
// certificates' right, not the report cards'. A list the pupil already holds
// under another right is replaced when it has nothing unsaved.
TDiplomes *GetDiplomesCertificats(TEleve *eleve);

// Records a result and session on the pupil's certificate of that type (this
// year's class and grid), made when missing, with the profiles when given,
// and writes it at once. Refused (EDroitRefuse) before anything changes.
TDiplome *SetResultatDiplome(TEleve *eleve, int typeCertificat, int resultat, int session,
                             const QStringList *profils = nullptr);

// Copies the year-end decision (study TYPE_RESULTAT, its session in
// RESULTAT) into each pupil's certificate of that type, skipping pupils
// without a decision or whose certificate already holds it; every change in
// one transaction. The number of certificates written.
int UpdateDiplomeFromDelibe(const QList<TEleve *> &eleves, int typeCertificat);

extern const QString kMessageNumeroCESS;
// Four digits, "-", five digits, after trimming.
bool IsNumeroCESSValide(const QString &numero);
// Writes the number on the pupil's CESS (made with no result when missing).
// A number of another form is refused: false, `erreur` gets
// kMessageNumeroCESS, nothing written.
bool SetNumeroCESS(TEleve *eleve, const QString &numero, QString *erreur = nullptr);

// Which certificate types a class level and teaching type can obtain
// (PARAM_CERTIFICAT); read once, never written. Sets are bits 0..15.
class TParamDiplomes : public TMasterDetail
{
public:
    TParamDiplomes();

    quint32 GetNiveaux(int type) const;
    quint32 GetTypesEnseignement(int type, int niveau) const;
    // The certificate types of a class level and teaching type.
    quint32 GetTypesResultat(int niveau, int typeEnseignement) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int) override {}

private:
    struct TLigne
    {
        int Niveau = 0;
        int TypeEnseignement = 0;
        int Type = 0;
    };
    std::vector<TLigne> m_lignes;
};

// The results one certificate type accepts, indexed by result number 0..17.
class TParamResultatDiplome : public TBaseObject
{
public:
    struct TEntree
    {
        std::uint8_t Resultat = 0;
        std::uint8_t Present = 0;
    };
    std::uint8_t TYPE_CERTIFICAT = 0;
    std::array<TEntree, 18> Resultats{};

    bool Accepte(int resultat) const
    {
        return resultat >= 0 && resultat < static_cast<int>(Resultats.size()) && Resultats[resultat].Present;
    }
};

// PARAM_RESULTAT_CERTIFICAT by type; never written.
class TParamResultatDiplomes : public TMasterDetail
{
public:
    TParamResultatDiplomes();

    TParamResultatDiplome *GetItem(int index) const
    {
        return static_cast<TParamResultatDiplome *>(Items[index]);
    }
    TParamResultatDiplome *FindByType(int type) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int) override {}
};
