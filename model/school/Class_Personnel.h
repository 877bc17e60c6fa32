#pragma once

#include "core/TBaseClasse.h"
#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "model/school/Classe_MatieresClasse.h"

#include <QList>
#include <QPair>
#include <QString>
class QImage;
class TEcole;
class TInfosFamilles;
class TMdpDiplomes;
class TPersonnel;

using TPersonnelLines = QList<QPair<QString, TPersonnel *>>;

// One staff member (a row of PERSONNEL).
// A member's diploma and household lists, created on first use. A copy of
// the member starts without them (it reads its own on use).
class TPersonnelListes
{
public:
    TPersonnelListes() = default;
    TPersonnelListes(const TPersonnelListes &) {}
    // The member then reads its lists again on use.
    TPersonnelListes &operator=(const TPersonnelListes &);
    ~TPersonnelListes();

    TMdpDiplomes *Diplomes = nullptr;          // owned
    TInfosFamilles *InfosFamilles = nullptr;   // owned
};

class TPersonnel : public TBaseObject
{
public:
    TEcole *Ecole = nullptr; // not owned
    QString Nom;
    QString Prenom;
    QString Adresse;
    QString Numero;
    QString CodePostal;
    QString NumBoite;
    QString CodePays;
    QString Localite;
    QString Matricule;
    int TypePersonnel = 0;
    int Civilite = 0;
    int ProfId = 0; // PROFESSEUR_ID of the same person; 0 when none
    bool RepasGratuit = false;
    bool AccesBorneTech = false;
    QString CodeCarte;        // read only: the badge is written by its own update
    bool AchatDirect = false; // read only
    bool Archiver = false;
    int TypeTarif = 1;
    bool Facturer = false;
    int NumService = 1;
    int LocaliteId = 0;
    int NationaliteId = 0;
    QString Niss;
    int EtatCivilId = 0;
    TDateTime DateNaissance;
    QString LieuNaissance;
    QString Telephone1;
    QString Telephone2;
    QString Email;
    int NumeroMedical = 0;
    int CentreSanteId = 0;
    bool Handicape = false;
    QString ContactNom;
    QString ContactPrenom;
    QString ContactTelephone;
    int ContactTypeParente = 0;
    QString Iban;
    QString Bic;
    QString NomTitulaire;
    QString PrenomTitulaire;
    TDateTime DateSerment;
    bool Preste = false;
    TDateTime DatePremiereEntreeEtablissement;
    TDateTime DatePremiereEntreeFwb;
    TDateTime RepasSms;
    int PreferenceRestoId = 0;
    // What the registration wizard asks besides: SEXE "F" or "M"; the birth
    // country as a position in the country list (as NATIONALITE_ID); the
    // status 0 none, 1 temporary, 2 permanent, with its nomination dates.
    QString Sexe;
    int PaysNaissanceId = 0;
    int Statut = 0;
    TDateTime DateNomination;
    TDateTime DateArreteRoyal;
    int NombreCandidatures = 0;
    // Written by the year's meal-balance pass; 0 after a load.
    Currency SoldeRepasCache;

    QString GetNomPrenom() const;
    // Without spaces and hyphens, trimmed.
    QString GetMatriculeNettoye() const;

    // The stored JPEG of PERSONNEL.PHOTO; false, with an empty picture, when
    // there is none.
    bool GetPhoto(QImage &image) const;
    // Stores the picture as JPEG quality 80 (the caller sizes it); a null
    // picture clears the photo. Raises when the member has no row.
    void SetPhoto(const QImage &image);
    // Whether a meal, or a meal payment, names the member.
    bool HasRepas() const;
    bool HasPaiementsRepas() const;
    // Writes CODE_CARTE at once and keeps the text; raises, keeping the old
    // code, when no row was changed or another workstation changed it since
    // it was read.
    void SetCodeCarte(const QString &codeCarte);
    // The stored number read again, after such a refusal.
    void RelitCodeCarte();
    // The member's diplomas and household, read on first use and kept with
    // the member; the diplomas name items of the school's diploma lists.
    TMdpDiplomes *GetDiplomes();
    TInfosFamilles *GetInfosFamilles();

    // Meals, defined with the meal collections (quio_meals).
    // 0 while tariffs by category are off (FLG_TARIF), else 6 "Personnel
    // (2e tarif)" for TYPE_TARIF 2 and 4 "Personnel" for any other.
    int GetCategorieTarif() const;
    // Read from the database at each call: the year's payments minus the
    // cost of the year's meals (the archive for an archived past year).
    Currency GetSoldeRepas() const;
    // The payments held by the year's payment collection minus the cost of
    // the year's meals read afresh.
    Currency ComputeSoldeRepas() const;

    // The member's document log (his SMS), in the pupils' table
    // (model/school/DocumentsPersonnel.cpp): the entry is saved at once, in
    // the member's school year.
    bool AjouteDocument(const QString &texte, int type, int identifiant, TDateTime date) const;
    bool AjouteSmsOVH(const QString &texte, int identifiant, const QString &numero, TDateTime date) const;
    bool AjouteSmsUid(const QString &texte, const QString &identifiant, const QString &numero,
                      TDateTime date) const;

private:
    bool EnregistreDocument(class TDocumentEleve *document) const;
    TPersonnelListes m_listes;
};

// The school's staff. A save writes, of a row already stored, only the
// columns whose value the item changed: what another module wrote meanwhile
// in the others (a badge code, a meal reminder) stays, and a column changed
// on both sides is refused instead of overwritten.
class TPersonnels : public TDistributor
{
public:
    explicit TPersonnels(TEcole *ecole);

    TEcole *Ecole; // not owned

    TPersonnel *GetItem(int index) const { return static_cast<TPersonnel *>(Items[index]); }
    TPersonnel *GetById(int personnelId) const;
    TPersonnel *Add(TPersonnel *personnel);
    // A member never saved stays with the list until it is freed.
    void Delete(TPersonnel *personnel);
    // Creates the member when `personnel` is null (handed back through it),
    // sets the eleven fields, adds it and saves the list; a failed save
    // leaves the member in the list.
    void Enregistre(TPersonnel *&personnel, const QString &nom, const QString &prenom, const QString &adresse,
                    const QString &numero, const QString &localite, const QString &matricule,
                    const QString &codePostal, const QString &numBoite, const QString &codePays,
                    int typePersonnel, int civilite);

    // Enregistre with the arguments in the order the staff windows give them;
    // returns the member.
    TPersonnel *AddOrUpdate(TPersonnel *personnel, const QString &nom, int civilite, int typePersonnel,
                            const QString &codePays, const QString &numBoite, const QString &codePostal,
                            const QString &matricule, const QString &localite, const QString &numero,
                            const QString &adresse, const QString &prenom);

    TPersonnel *FindAchatDirect() const;
    // Spaces are ignored on both sides; a blank text finds nobody.
    TPersonnel *FindByMatricule(const QString &matricule) const;
    TPersonnel *FindByNomPrenom(const QString &nom, const QString &prenom, bool sansCasse) const;
    // An empty code finds nobody.
    TPersonnel *FindByCodeCarte(const QString &codeCarte) const;
    // Used by a pupil (with or without its spaces and hyphens) or by a staff
    // member (spaces and hyphens ignored); a blank matricule is never in use.
    bool IsMatriculeUtilise(const QString &matricule) const;
    bool MatriculeExists(const QString &matricule) const { return IsMatriculeUtilise(matricule); }
    // Each fills the cleared list with the names of the members not archived,
    // sorted, and returns its count.
    int GetListeNonArchives(TPersonnelLines &liste) const;
    // Only members linked to a teacher of the year's list who teaches in the
    // nursery or primary school.
    int GetListeProfesseursFondamental(TPersonnelLines &liste) const;
    // The teacher identifier 0 stands for none and is never found.
    bool ExisteProfId(int profId) const;
    TPersonnel *FindByProfId(int profId) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Personnel};
    }

private:
    TItemsRetires m_retires;
};
