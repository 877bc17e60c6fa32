#pragma once

#include "core/TBaseClasse.h"

#include <QString>
#include <memory>

class TRepport;

// The error of the saved lists: a list needs a name.
class ERepportError : public Exception
{
public:
    using Exception::Exception;
};

// One column of a saved list (REPPORT_ITEM).
class TRepportItem : public TBaseObject
{
public:
    int ParentRepportId = -1;
    int CodeDocument = 0; // the field's CODE_DOCUMENTS identifier
    QString Titre;
    // Operator text and the ticked values joined by commas (a value holding
    // a comma cannot be told apart from two).
    QString Operateur1;
    QString Condition1;
    QString Operateur2;
    QString Condition2;
    int Position = 0; // 0-based place among the list's columns
    int Longueur = 0; // width in characters
    int IndexPos = 0; // place in the sort order from 1; 0 when not sorted
};

// The columns of one list, read with the list's identifier bound.
class TRepportItems : public TDistributor
{
public:
    explicit TRepportItems(TRepport *parent);

    TRepportItem *GetItem(int index) const { return static_cast<TRepportItem *>(Items[index]); }
    // The column's list becomes the parent's first (a list saved since the
    // columns were read has its identifier now).
    TRepportItem *Add(TRepportItem *item);
    // The column of that code; null when the list has none.
    TRepportItem *FindByCode(int codeDocumentId) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // The documents belong to no module: the change right alone.
    std::optional<TDroitEcriture> DroitEcriture() const override { return TDroitEcriture{}; }

private:
    TRepport *m_parent;
};

// One saved list (REPPORT).
class TRepport : public TBaseObject
{
public:
    TRepport();
    ~TRepport() override;

    QString Nom;
    int GroupeId = 0; // the grouping field's CODE_DOCUMENTS identifier; 0 for none
    bool PrintTotalGroupe = false;
    bool GroupeParPage = false;
    int Orientation = 1; // 1 portrait, 2 landscape

    // The list's columns, read on first use (none for a list not saved yet).
    TRepportItems *GetItems();

private:
    std::unique_ptr<TRepportItems> m_items;
};

// The saved lists, by name.
class TRepports : public TDistributor
{
public:
    TRepports();

    TRepport *GetItem(int index) const { return static_cast<TRepport *>(Items[index]); }
    TRepport *FindById(int id) const;
    // Raises ERepportError "Un nom est obligatoire pour ce rapport" for a
    // blank name; nothing is added then.
    TRepport *Add(TRepport *item);
    // The list's columns and the list itself are deleted and saved in one
    // transaction (the caller's when one is open).
    void Delete(TRepport *item);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // The documents belong to no module: the change right alone.
    std::optional<TDroitEcriture> DroitEcriture() const override { return TDroitEcriture{}; }
};

// Runs `work` in a transaction of the main database, or in the caller's when
// one is open; a failure rolls back and raises again.
void RunInRepportTransaction(const std::function<void()> &work);
