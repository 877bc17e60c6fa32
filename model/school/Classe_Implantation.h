/*
 * Declares the record of one school site and the list that holds such records. TImplantation
 * carries plain values plus a few accessors, while TImplantations plugs into TDistributor through
 * the SetSQL, LoadItems and WriteItem overrides. Items are held as base-object pointers and cast
 * back on access.
 */
#pragma once

#include "core/TBaseClasse.h"

#include <QString>

// Raised when a site would take the code of another one.
class EImplantationExist : public Exception
{
public:
    using Exception::Exception;
};

class TImplantation : public TBaseObject
{
public:
    QString CODE_IMPLANTATION;
    QString LIBELLE_COURT;
    QString LIBELLE_LONG;
    QString ADRESSE;
    QString CODE_POSTAL;
    QString LOCALITE;
    QString TELEPHONE;
    QString FAX;
    int DIRECTION_CIVILITE = 0;
    QString DIRECTION_NOM;
    QString DIRECTION_PRENOM;
    QString DIRECTION_FONCTION;
    QString RESPONSABLE;
    QString RESPONSABLE_PRENOM;
    int RESPONSABLE_CODE_TITRE = 0;
    QString LIBELLE_ECOLE_COOPERANT;
    QString ADRESSE_EC;
    QString CODE_POSTAL_EC;
    QString LOCALITE_EC;
    bool OBSOLETE = false;
    QString RESPONSABLE_SIEGE;
    QString RESPONSABLE_PRENOM_SIEGE;
    int RESPONSABLE_SIEGE_CODE_TITRE = 0;
    QString LIBELLE_ECOLE_SIEGE;
    QString ADRESSE_SIEGE;
    QString CODE_POSTAL_SIEGE;
    QString LOCALITE_SIEGE;
    bool FLG_FONDAMENTAL = false;
    bool FLG_RESERV_TABLETTE = false;

    QString GetDisplayName() const;
    QString GetResponsableTitre() const;
    void SetResponsableCodeTitre(int value);
    void SetResponsableSiegeCodeTitre(int value);
};

// The school's sites. Sites are never deleted, only marked obsolete.
class TImplantations : public TDistributor
{
public:
    TImplantations();

    // The cast is unchecked, so nothing but TImplantation objects may be put in Items, and index
    // must lie within the list.
    TImplantation *GetItem(int index) const { return static_cast<TImplantation *>(Items[index]); }
    TImplantation *FindByCodeSauf(const QString &code, const TImplantation *except) const;
    // Shares the search of FindByCodeSauf, with a null exception so that there is no site to leave
    // out.
    TImplantation *FindByCode(const QString &code) const { return FindByCodeSauf(code, nullptr); }
    TImplantation *Add(TImplantation *site);
    void MarquerObsolete(TImplantation *site);
    bool IsToutesObsoletes() const;

protected:
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        // Names the module alone; the other members of TDroitEcriture keep their default values.
        return TDroitEcriture{.Module = ModuleDroit::Etablissement};
    }
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};
