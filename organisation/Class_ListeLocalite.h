#pragma once

#include "core/TBaseClasse.h"

#include <QString>

// Whether the main database has the table. The staff reference lists belong
// to the staff project (PRJ_PERSO): a database where it was never switched on
// has none of them, and their lists are then empty.
bool ListePersonnelExiste(const QString &table);

// A locality of Belgium (a row of LISTE_LOCALITE).
class TListeLocalite : public TBaseObject
{
public:
    QString LIBELLE_COMMUNE;
    QString LIBELLE_LOCALITE;
    QString CODE_POSTAL;
    int TYPE_PROVINCE = 0;
    int TYPE_REGION = 0;
    int PARENT_ID = 0;
};

// The localities, in the order the server returns them.
class TListesLocalites : public TDistributor
{
public:
    TListesLocalites();

    TListeLocalite *GetLocalite(int index) const { return static_cast<TListeLocalite *>(Items[index]); }
    // Null when no locality has that identifier.
    TListeLocalite *FindLocalite(int id) const;
    // Commune, locality and postal code, separated by one space: how the
    // household dialog lists a locality.
    static QString GetLibelleComplet(const TListeLocalite &localite);

    // The labels of TYPE_REGION (0 to 3) and TYPE_PROVINCE (0 to 11); empty
    // for a code outside the table.
    static QString LibelleRegion(int typeRegion);
    static QString LibelleProvince(int typeProvince);

protected:
    // A reference list of every user's, no module's.
    std::optional<TDroitEcriture> DroitEcriture() const override { return TDroitEcriture{}; }
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};
