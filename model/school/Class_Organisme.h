#pragma once

#include "core/TBaseClasse.h"

#include <QString>

// An outside body (health centre, service...) chosen in the student records.
class TOrganisme : public TBaseObject
{
public:
    QString NOM;
    QString ADRESSE;
    QString NUMERO;
    QString BOITE;
    QString CODE_POSTAL;
    QString LOCALITE;
    QString PAYS;
    QString TELEPHONE;
    QString PERSONNE_CONTACT;
};

// The body's text columns, with the name the parameters page gives each.
struct TColonneOrganisme
{
    const char *Colonne;
    QString TOrganisme::*Membre;
    const char16_t *Libelle;
};
inline constexpr TColonneOrganisme kColonnesOrganisme[] = {
    {"NOM", &TOrganisme::NOM, u"Nom"},
    {"ADRESSE", &TOrganisme::ADRESSE, u"Adresse"},
    {"NUMERO", &TOrganisme::NUMERO, u"Numéro"},
    {"BOITE", &TOrganisme::BOITE, u"Boîte"},
    {"CODE_POSTAL", &TOrganisme::CODE_POSTAL, u"Code postal"},
    {"LOCALITE", &TOrganisme::LOCALITE, u"Localité"},
    {"PAYS", &TOrganisme::PAYS, u"Pays"},
    {"TELEPHONE", &TOrganisme::TELEPHONE, u"Téléphone"},
    {"PERSONNE_CONTACT", &TOrganisme::PERSONNE_CONTACT, u"Personne de contact"},
};

class TOrganismes : public TDistributor
{
public:
    TOrganismes();

    TOrganisme *GetItem(int index) const { return static_cast<TOrganisme *>(Items[index]); }
    TOrganisme *FindById(int id) const;
    TOrganisme *Add(TOrganisme *body)
    {
        TDistributor::Add(body);
        return body;
    }
    void Delete(TOrganisme *body) { TDistributor::Delete(body); }

protected:
    // Edited with the school's parameters.
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Etablissement};
    }
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};
