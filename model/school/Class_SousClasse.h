#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QString>

class TProfesseur;
class TProfesseurs;

// One class of a school year: a class code and a sub-class taught on a site.
class TSousClasse : public TBaseObject
{
public:
    QString CLASSE_CODE;
    QString SOUS_CLASSE;
    QString IMPLANTATION;
    QString LIBELLE;
    TProfesseur *TITULAIRE = nullptr;   // not owned
    TProfesseur *COTITULAIRE = nullptr; // not owned
    // Whether the row was read without a site: its key then holds NULL.
    bool SansImplantation = false;
    QString EDUCATEUR;
    QString ACCOMPAGNATEUR;
    TDateTime DATE_PUBLICATION;
    TDateTime DATE_PUBLICATION_SMS;
    TDateTime DATE_PUBLICATION_MAIL;
    TDateTime DATE_PUBLICATION_LMV_2;
    TDateTime DATE_PUBLICATION_SMS_2;
    TDateTime DATE_PUBLICATION_MAIL_2;
    int NUMERO_SERVICE_REPAS = 0;
    bool FLG_COURS_MERCRE_PM = false;
};

// The sub-classes of one school year. Every change of an item goes through
// Add, which sets the key by which the save finds its row again.
class TSousClasses : public TDistributorMultiKey
{
public:
    TSousClasses(int year, TProfesseurs *professeurs);

    int ANNEE_SCOLAIRE;
    TProfesseurs *Professeurs; // not owned

    TSousClasse *GetItem(int index) const { return static_cast<TSousClasse *>(Items[index]); }
    // A sub-class without site matches any site.
    TSousClasse *Find(const QString &classCode, const QString &subClass, const QString &site) const;
    TSousClasse *Add(TSousClasse *subClass);

protected:
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Etablissement};
    }
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};
