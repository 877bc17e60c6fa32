#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QString>
#include <QStringList>

// A family's account on the online platform.
class TParent : public TBaseObject
{
public:
    QString CODE_LOGIN;
    QString MOT_PASSE;
    QString NOM;
    QString PRENOM;
    int TYPE_CIVILITE = 0;
    bool FLG_STATUT = false; // the account is active
    bool FLG_RESP2 = false;  // the account of a second responsable
    TDateTime DATE_MODIF;
};

// Every platform account of the school (table PARENT).
class TParents : public TDistributor
{
public:
    TParents() { Load(); }
    TParent *GetItem(int index) const { return static_cast<TParent *>(Items[index]); }
    TParent *FindById(int id) const;
    // `login` when no account but the one holding `loginGarde` has it,
    // else login + "1", "2"... the first free one (compared exactly).
    QString RendLoginUnique(const QString &login, const QString &loginGarde = QString()) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // Tabs of the pupil record: the change right, no module.
    std::optional<TDroitEcriture> DroitEcriture() const override { return TDroitEcriture{}; }
};

// The link of a pupil to a platform account.
class TParentEleve : public TBaseObject
{
public:
    int ELEVE_ID = 0;
    int PARENT_ID = 0;
    bool FLG_STATUT = false; // the link gives access
    bool FLG_RESP2 = false;  // the pupil's second responsable
};

// Every link of a pupil to an account (table PARENT_ELEVE).
class TParentsEleves : public TDistributor
{
public:
    TParentsEleves() { Load(); }
    TParentEleve *GetItem(int index) const { return static_cast<TParentEleve *>(Items[index]); }
    TParentEleve *FindById(int id) const;
    // The pupil's last link of the first (second = false) or second responsable.
    TParentEleve *FindByEleve(int eleveId, bool second) const;
    // Appends the PARENT_ELEVE_ID text of every link of that account.
    void AjouteFratrie(int parentId, QStringList &list) const;
    // False when a pupil of the year (secondary, open study row) shares his
    // first responsable's names with another and has no first-responsable
    // link, or when the collection is empty.
    bool IsFratrieTerminee(int year) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // Tabs of the pupil record: the change right, no module.
    std::optional<TDroitEcriture> DroitEcriture() const override { return TDroitEcriture{}; }
};
